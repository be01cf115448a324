// What a batch run tells on standard error besides the windows' messages:
// calibration lines it did not use, one line each.
#include "e2e/BatchSupport.h"

namespace kx::test {
namespace {

class BatchNotices : public BatchFixture {};

TEST_F(BatchNotices, EachDamagedCalibrationLineIsOneLineOnStandardError) {
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(runPath("Kathrix_3d10.cal").toStdString(),
                                  " 1000\r\n 1000\r\n abc 'Ia Gain\r\n 0\r\n 1000\r\n 1000\r\n 1000\r\n"
                                  " 1000\r\n 1000\r\n 1000\r\n 0 'COM port number\r\n",
                                  error))
      << error;
  // The run stops at the missing set-up file, after start-up has read the
  // calibration.
  const KathrixResult r = RunKathrix({"measure", "missing.kxs", "--port", "sim"}, runDir, 30000);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  const std::vector<std::string> lines = r.errLines();
  const std::vector<std::string> notes = {
      "Kathrix_3d10.cal line 3: \"abc\" is not a gain; 1.000 used",
      "Kathrix_3d10.cal line 4: \"0\" is not a gain; 1.000 used",
      "Kathrix_3d10.cal line 11: 0 is not a port number of 1..10; no port is selected",
  };
  ASSERT_GE(lines.size(), notes.size() + 1) << r.err;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), notes) << r.err;
  EXPECT_NE(r.err.find("could not be read"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kx::test
