// Found by fuzzing the reply decoder with calibration factors as a calibration
// file can set them: a factor of 0 (a line "0 'Vs Gain") made the decoder
// divide by zero and store an infinite screen voltage in the measured row, with
// no fault reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/FileIO.h"
#include "instrument/CodecAdapters.h"
#include "setup/Calibration.h"
#include "support/Fakes.h"
#include "support/ResultChecks.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Status 00, Ia and Is fields, Va and Vs 0A00, supply 0100, gains 3 and 6.
const char* const kReply = "0002000200004000400A000A00010003000306";

class ZeroCalibrationFactor : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    path_ = (fs::current_path() / ("zero-factor-" + std::to_string(::getpid()) + ".cal")).string();
  }
  void TearDown() override { fs::remove(path_); }
  std::string path_;
};

TEST_P(ZeroCalibrationFactor, DecodedReplyIsFiniteOrAFault) {
  const int zeroLine = GetParam();
  std::string text;
  for (int line = 1; line <= 10; ++line) text += line == zeroLine ? " 0 'factor\r\n" : " 1000 'factor\r\n";
  text += " 1 'COM port number\r\n";
  std::string error;
  ASSERT_TRUE(test::Ok(WriteFileAtomically(path_, text)));

  test::TestApp t;
  t.app.s.strCalFile = path_;
  LoadCalFile(t.app);
  t.app.s.cboAverage = 0;
  t.app.com.chkcorrection = true;

  std::array<double, 7> row{1, 0, 0, 6.3, -10, 250, 200};
  bool fault = false;
  DeComposeStringInto(t.app, row, kReply, fault);
  if (fault) {
    EXPECT_FALSE(t.dlg.warnings().empty()) << "a fault without a message";
    return;
  }
  for (int c = 0; c < 7; ++c) EXPECT_TRUE(std::isfinite(row[c])) << "column " << c << " is " << row[c];
  EXPECT_TRUE(std::isfinite(t.app.s.dblVsupMeasured));
}

// Lines 1 and 2 are the Va and Vs gains, which divide the measured voltages.
INSTANTIATE_TEST_SUITE_P(GainLines, ZeroCalibrationFactor, ::testing::Values(1, 2));

TEST_F(ZeroCalibrationFactor, AGainOfZeroOrBelowIsReadAsNoNumber) {
  std::string text;
  const char* const values[] = {" 0",    "-1000", " 950",  "-1",    " 1",
                                " 1000", " 1000", " 1000", " 1000", " 1000"};
  for (const char* v : values) text += std::string(v) + " 'factor\r\n";
  text += " 3 'COM port number\r\n";
  std::string error;
  ASSERT_TRUE(test::Ok(WriteFileAtomically(path_, text)));
  test::TestApp t;
  t.app.s.strCalFile = path_;
  LoadCalFile(t.app);
  EXPECT_EQ(t.app.s.dblCalVar[1], 1.0);
  EXPECT_EQ(t.app.s.dblCalVar[2], 1.0);
  EXPECT_EQ(t.app.s.dblCalVar[3], 0.95);
  EXPECT_EQ(t.app.s.dblCalVar[4], 1.0);
  EXPECT_EQ(t.app.s.dblCalVar[5], 0.001);
  EXPECT_EQ(t.app.s.intCOMport, 3);
}

}  // namespace
}  // namespace kx
