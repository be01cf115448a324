// What a batch run tells on standard error besides the windows' messages -
// calibration lines it did not use, a run that met the compliance limit,
// names shown with their control characters escaped - and the outputs and
// signals it meets on the way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/BatchSupport.h"
#include "e2e/SimProcess.h"
#include "support/ResultChecks.h"
#include "support/TempFiles.h"

namespace kx::test {
namespace {

class BatchNotices : public BatchFixture {};

const char* const kNewCalibration = "A new calibration file has been created";

// A small anode family: two curves of six points.
void SmallFamily(App& app) {
  AppState& s = app.s;
  s.dblVar1Start = 50;
  s.dblVar1Stop = 300;
  s.intVar1Nintv = 5;
  s.intVar2Count = 2;
  s.dblVar2[0] = 0;
  s.dblVar2[1] = -20;
  s.dblConst1 = 200;
  s.dblConst2 = 5.0;
}

TEST_F(BatchNotices, EachDamagedCalibrationLineIsOneLineOnStandardError) {
  ASSERT_TRUE(
      test::Ok(WriteFileAtomically(runPath("Kathrix_3d10.cal").toStdString(),
                                   " 1000\r\n 1000\r\n abc 'Ia Gain\r\n 0\r\n 1000\r\n 1000\r\n 1000\r\n"
                                   " 1000\r\n 1000\r\n 1000\r\n 0 'COM port number\r\n")));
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

// The calibration file under another name - a hard link, a symbolic link -
// is still the calibration file: no output may be written over it.
TEST_F(BatchNotices, AnOutputThatIsTheCalibrationFileUnderAnotherNameIsRefused) {
  const std::string setup = setupPath("s.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, SmallFamily));
  const std::string cal = runPath("Kathrix_3d10.cal").toStdString();
  std::string error;
  const std::string calText =
      " 1012 'Va Gain\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n "
      "1\r\n";
  ASSERT_TRUE(test::Ok(WriteFileAtomically(cal, calText)));
  ASSERT_EQ(::link(cal.c_str(), runPath("hard.csv").toStdString().c_str()), 0);
  ASSERT_EQ(::symlink("Kathrix_3d10.cal", runPath("soft.kxd").toStdString().c_str()), 0);
  for (const char* out : {"hard.csv", "soft.kxd"}) {
    SCOPED_TRACE(out);
    const KathrixResult r =
        RunKathrix({"measure", QString::fromStdString(setup), "--port", "sim", "--csv", out}, runDir, 30000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("is the same file as the calibration file"), std::string::npos) << r.err;
    const Result<std::string> kept = ReadWholeFile(cal);
    EXPECT_EQ(test::ValueOr(kept, kept.error()), calText);
  }
}

// A run that meets the compliance limit says so, naming the first point;
// its outputs go to a device and to standard output as they stand.
TEST_F(BatchNotices, ARunThatMetTheComplianceLimitNamesItsFirstPoint) {
  const std::string setup = setupPath("limited.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) {
    SmallFamily(app);
    app.s.dblConst1 = 0;      // the second section draws nothing
    app.s.cboCompliance = 4;  // 100 mA
  }));
  SimProcess sim({"--tube", "300B"});
  ASSERT_TRUE(sim.error().empty()) << sim.error();
  const KathrixResult r =
      RunKathrix({"measure", QString::fromStdString(setup), "--port", QString::fromStdString(sim.device()),
                  "--csv", "run.csv", "--matrix", "-", "--list", "/dev/null"},
                 runDir);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The first point, from the currents the run measured.
  std::string where;
  const auto csv = FileLines(runPath("run.csv"));
  ASSERT_GT(csv.size(), 1u);
  for (std::size_t i = 1; i < csv.size() && where.empty(); ++i) {
    const auto f = SplitFields(csv[i], ',');
    ASSERT_GE(f.size(), 9u) << csv[i];
    if (std::stod(f[7]) > 100 || std::stod(f[8]) > 100)
      where = "first at curve " + f[0] + " point " + f[1] + " (Va ";
  }
  ASSERT_FALSE(where.empty()) << "the family never reaches 100 mA";
  // Not a curve's first point: the message must name the point itself.
  EXPECT_EQ(where.find(" point 1 ("), std::string::npos) << where;
  const auto lines = r.errLines();
  ASSERT_EQ(lines.size(), 2u) << r.err;
  EXPECT_EQ(lines[0], kNewCalibration);
  EXPECT_EQ(lines[1].rfind("kathrix: the compliance limit (100 mA) was reached, " + where, 0), 0u)
      << lines[1];
  // The matrix went to standard output, the list into the device.
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(SplitLines(r.out).front().rfind("Point    Curve", 0), 0u) << r.out.substr(0, 200);
  EXPECT_EQ(SplitLines(r.out).size(), csv.size()) << "one line per point and the header";
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is still a device";
  EXPECT_EQ(runFiles(), (std::vector<std::string>{"Kathrix_3d10.cal", "run.csv"}));
}

// A quick test's points are measured as a run's are: one that met the limit
// says so too, and still gives its results.
TEST_F(BatchNotices, AQuickTestThatMetTheComplianceLimitSaysSo) {
  const std::string setup = setupPath("qt.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, nullptr));
  SimProcess sim({"--tube", "12AU7", "--fault", "compliance"});
  ASSERT_TRUE(sim.error().empty()) << sim.error();
  const KathrixResult r = RunKathrix({"quicktest", "triode", QString::fromStdString(setup), "--port",
                                      QString::fromStdString(sim.device()), "--tsv"},
                                     runDir);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto lines = r.errLines();
  ASSERT_EQ(lines.size(), 2u) << r.err;
  EXPECT_EQ(
      lines[1].rfind("kathrix: the compliance limit (200 mA) was reached, first at curve 1 point 1 (", 0), 0u)
      << lines[1];
  EXPECT_FALSE(r.out.empty()) << "the results are printed all the same";
}

// A signal ends the run at any point with status 130 - here while it waits
// to write its results into a FIFO that nobody reads.
TEST_F(BatchNotices, ASignalEndsARunWaitingOnAFifoWithStatus130) {
  const std::string setup = setupPath("s.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, SmallFamily));
  ASSERT_EQ(::mkfifo(runPath("results.csv").toStdString().c_str(), 0644), 0);
  const QString log = logPath("sim.log");
  SimProcess sim({"--tube", "12AU7", "--log"}, log);
  ASSERT_TRUE(sim.error().empty()) << sim.error();
  KathrixProcess kathrix({"measure", QString::fromStdString(setup), "--port",
                          QString::fromStdString(sim.device()), "--csv", "results.csv"},
                         runDir);
  ASSERT_TRUE(kathrix.started());
  // The run is over and the heater off: what is left is the wait for a reader.
  ASSERT_TRUE(WaitForCommands(log, "30", 1, 60000)) << "the run did not end";
  WaitUntil(
      [&] {
        const auto commands = SimCommands(log);
        return !commands.empty() && commands.back() == kHeaterOffCommand;
      },
      10000);
  ASSERT_EQ(SimCommands(log).back(), kHeaterOffCommand) << "the heater was not switched off";
  QThread::msleep(300);
  ASSERT_TRUE(kathrix.running()) << "the run did not wait for the FIFO's reader";
  kathrix.signal(SIGTERM);
  const KathrixResult r = kathrix.wait(10000);
  ASSERT_TRUE(r.finished) << "the signal did not end the wait";
  ASSERT_TRUE(r.normalExit);
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_EQ(SimCommands(log).back(), kHeaterOffCommand);
  struct stat st {};
  ASSERT_EQ(::stat(runPath("results.csv").toStdString().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(TempFilesIn(runDir.toStdString()), std::vector<std::string>{});
}

// Control characters in the names a run quotes on standard error are shown
// escaped: a file or device name cannot clear the screen or hide a message.
TEST_F(BatchNotices, ControlCharactersInNamesAreShownEscaped) {
  struct Case {
    const char* name;
    QStringList args;
    const char* shown;
  };
  const Case cases[] = {
      {"set-up file", {"measure", "set\x1b[2Jup.kxs", "--port", "sim"}, "set\\x1b[2Jup.kxs"},
      {"output file",
       {"measure", "s.kxs", "--port", "sim", "--csv", "no/such/\x07\r.csv"},
       "no/such/\\x07\\r.csv"},
      {"device", {"measure", "s.kxs", "--port", "/dev/tty\x1b]0;owned\x07"}, "/dev/tty\\x1b]0;owned\\x07"},
      {"argument", {"measure", "s.kxs", "--port", "sim", "--fast\x1b[8m"}, "--fast\\x1b[8m"},
      {"model data file", {"model", "triode", "no\x1bsuch.kxd"}, "no\\x1bsuch.kxd"},
      {"library", {"library", "list", "--library", "no/such/\x07.db"}, "no/such/\\x07.db"},
  };
  ASSERT_TRUE(WriteSetup((runDir + "/s.kxs").toStdString(), 2, SmallFamily));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KathrixResult r = RunKathrix(c.args, runDir, 30000);
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
    for (char ch : r.err)
      EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << "a raw control character";
  }
}

}  // namespace
}  // namespace kx::test
