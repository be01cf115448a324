// How a batch run ends when it does not end normally: Ctrl-C during the run,
// and link faults injected into the simulated instrument.
#include <algorithm>

#include "app/FileIO.h"
#include "e2e/BatchSupport.h"
#include "e2e/SimProcess.h"
#include "support/ResultChecks.h"

namespace kx::test {
namespace {

class BatchAbort : public BatchFixture {};

// Every signal that would end the program ends a run as Ctrl-C does.
struct SignalCase {
  const char* name;
  int sig;
};
class BatchAbortBySignal : public BatchFixture, public ::testing::WithParamInterface<SignalCase> {};
std::string SignalName(const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; }

const char* const kFixConnection = "Fix Connection with Kathrix and Restart Measurement";
const char* const kNewCalibration = "A new calibration file has been created";

// Two curves of six points of a 12AU7's anode family.
void SmallFamily(App& app, double delay) {
  AppState& s = app.s;
  s.dblVar1Start = 50;
  s.dblVar1Stop = 200;
  s.intVar1Nintv = 5;
  s.intVar2Count = 2;
  s.dblVar2[0] = 0;
  s.dblVar2[1] = -2;
  s.dblConst1 = 200;
  s.dblDelay = delay;
}

std::ptrdiff_t LastIndexOf(const std::vector<std::string>& commands, const std::string& code) {
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(commands.size()) - 1; i >= 0; --i)
    if (commands[static_cast<std::size_t>(i)].rfind(code, 0) == 0) return i;
  return -1;
}

// Ctrl-C (or Ctrl-\\) while a point waits out its settling delay: that point
// is still measured, the run ends with its end-of-run command, the files hold
// what was measured, the heater is switched off, and the program exits with
// the status its usage text gives for an interrupted run.
TEST_P(BatchAbortBySignal, DuringTheRunEndsItAndSwitchesTheHeaterOff) {
  const std::string setup = setupPath("delayed.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) { SmallFamily(app, 1.0); }));
  const QString log = logPath("sim.log");
  SimProcess sim({"--tube", "12AU7", "--log"}, log);
  ASSERT_TRUE(sim.error().empty()) << sim.error();

  KathrixProcess kathrix(
      {"measure", QString::fromStdString(setup), "--port", QString::fromStdString(sim.device()), "--matrix",
       "partial.kxd", "--list", "is.kxd", "--param", "is", "--no-text"},
      runDir, Waits::RealTime);  // the settling delay keeps the run going until the signal comes
  ASSERT_TRUE(kathrix.started());
  // The second point has been applied and is settling: the heater ramp is
  // over and one point is measured.
  ASSERT_TRUE(WaitForCommands(log, "20", 2, 40000)) << "the run did not reach its second point";
  kathrix.signal(GetParam().sig);
  const KathrixResult r = kathrix.wait(30000);
  ASSERT_TRUE(r.finished) << "the program did not end after the signal";
  ASSERT_TRUE(r.normalExit) << "the signal must not kill the program before the heater is off";

  const KathrixResult help = RunKathrix({"measure", "--help"}, runDir);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("130 interrupted"), std::string::npos) << help.out;
  EXPECT_EQ(r.exitCode, 130);
  EXPECT_EQ(r.errLines(), std::vector<std::string>{kNewCalibration});

  const auto commands = SimCommands(log);
  const int applied = CountWithCode(commands, "20");
  const int measured = CountWithCode(commands, "10");
  EXPECT_GE(measured, 2);
  EXPECT_LT(measured, 12) << "the run went on after Ctrl-C";
  EXPECT_EQ(measured, applied) << "a point begun is measured to its end";
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands.back(), kHeaterOffCommand);
  EXPECT_EQ(commands[commands.size() - 2], kEndOfRunCommand);
  EXPECT_EQ(LastIndexOf(commands, "10"), static_cast<std::ptrdiff_t>(commands.size()) - 3);

  // The files hold the points measured, and only those.
  const auto mx = FileLines(runPath("partial.kxd"));
  EXPECT_EQ(mx.size(), 1u + static_cast<std::size_t>(measured));
  const auto list = FileLines(runPath("is.kxd"));
  int values = 0;
  for (const auto& l : list) {
    if (l == " ") continue;
    const auto v = Numbers(l);
    ASSERT_EQ(v.size(), 2u) << "no text lines: " << l;
    EXPECT_GT(v[1], 5.0) << "the second section's current at 200 V";
    ++values;
  }
  EXPECT_EQ(values, measured);
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchAbortBySignal,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT}, SignalCase{"CtrlBackslash", SIGQUIT}),
                         SignalName);

// A signal while the heater rises: the ramp goes straight to 0 V, nothing is
// measured and no file is written. On the real clock: the ramp takes its ten
// seconds, as it does with a tube in the socket.
class BatchAbortInTheRamp : public BatchAbortBySignal {};
TEST_P(BatchAbortInTheRamp, SwitchesTheHeaterOff) {
  const std::string setup = setupPath("ramp.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) { SmallFamily(app, 0.0); }));
  const QString log = logPath("sim.log");
  SimProcess sim({"--tube", "12AU7", "--log"}, log);
  ASSERT_TRUE(sim.error().empty()) << sim.error();
  KathrixProcess kathrix({"measure", QString::fromStdString(setup), "--port",
                          QString::fromStdString(sim.device()), "--csv", "c.csv"},
                         runDir, Waits::RealTime);
  ASSERT_TRUE(kathrix.started());
  ASSERT_TRUE(WaitForCommands(log, "40", 2, 20000)) << "the heater ramp did not begin";
  kathrix.signal(GetParam().sig);
  const KathrixResult r = kathrix.wait(20000);
  ASSERT_TRUE(r.finished);
  ASSERT_TRUE(r.normalExit);
  EXPECT_EQ(r.exitCode, 130);
  EXPECT_EQ(r.errLines(), std::vector<std::string>{kNewCalibration});
  const auto commands = SimCommands(log);
  const int heaterSteps = CountWithCode(commands, "40");
  EXPECT_GE(heaterSteps, 3);
  EXPECT_LT(heaterSteps, 11) << "the ramp went on";
  EXPECT_EQ(CountWithCode(commands, "10"), 0);
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), kHeaterOffCommand);
  EXPECT_EQ(runFiles(), std::vector<std::string>{"Kathrix_3d10.cal"});
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchAbortInTheRamp,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Quit", SIGQUIT},
                                           SignalCase{"Usr1", SIGUSR1}, SignalCase{"Usr2", SIGUSR2},
                                           SignalCase{"Alrm", SIGALRM}, SignalCase{"Xcpu", SIGXCPU},
                                           SignalCase{"FirstRealTime", SIGRTMIN}),
                         SignalName);

struct FaultCase {
  const char* name;     // the test's name
  const char* fault;    // kathrix-sim --fault; nullptr: no simulator, `device` instead
  const char* device;   // used when there is no simulator
  const char* command;  // "measure", "triode" or "pentode"
  const char* linkMessage;
  bool prefixOnly;   // the link's message starts with linkMessage (it names the device)
  int measured;      // measure commands complete before the fault
  bool heaterWasOn;  // the instrument answered, so the heater is switched off after the fault
};

// Characters the instrument receives before a run's first measure command:
// settings and ping, ten heater steps, the settings of the run.
constexpr int kBeforeRun = 18 + 18 + 10 * 18 + 18;
static_assert(kBeforeRun + 2 * 18 == 270, "the garbage case's character");

const FaultCase kFaults[] = {
    {"SilentInstrument", "silence", nullptr, "measure",
     "Error, Kathrix failed to echo character in reasonable time", false, 0, false},
    {"WrongEchoInTheThirdPoint", nullptr, nullptr, "measure", "Error, Kathrix echoed the wrong character",
     false, 2, true},
    {"WrongEchoInAQuickTest", nullptr, nullptr, "triode", "Error, Kathrix echoed the wrong character", false,
     1, true},
    // Noise after the second point's reply: its first character is taken as
    // the next echo, the rest must not be taken as the heater command's.
    {"GarbageAfterTheSecondReply", "garbage:270", nullptr, "measure",
     "Error, Kathrix echoed the wrong character", false, 2, true},
    {"DeviceThatDoesNotExist", nullptr, "/nonexistent/ttyKathrix", "measure",
     "Error, the serial port could not be opened: Com Port 1 (/nonexistent/ttyKathrix)", true, 0, false},
};

void PrintTo(const FaultCase& f, std::ostream* os) { *os << f.name; }

class BatchLinkFault : public BatchFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BatchLinkFault, GivesItsMessagesAndStatusOneAndKeepsWhatWasMeasured) {
  const FaultCase& f = GetParam();
  const std::string setup = setupPath("faulty.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) { SmallFamily(app, 0.0); }));
  // A wrong echo at the fifth character of the given measure command.
  const std::string fault =
      f.fault ? f.fault : "wrongecho:" + std::to_string(kBeforeRun + 18 * f.measured + 5);
  const QString log = logPath("fault.log");
  std::unique_ptr<SimProcess> sim;
  QString device = f.device;
  if (!f.device) {
    sim = std::make_unique<SimProcess>(
        QStringList{"--tube", "12AU7", "--log", "--fault", QString::fromStdString(fault)}, log);
    ASSERT_TRUE(sim->error().empty()) << sim->error();
    device = QString::fromStdString(sim->device());
  }
  QStringList args;
  if (std::string(f.command) == "measure") {
    args = {"measure",    QString::fromStdString(setup), "--port", device, "--matrix", "partial.kxd", "--csv",
            "partial.csv"};
  } else {
    args = {"quicktest", f.command, QString::fromStdString(setup), "--port", device, "--tsv"};
  }
  const KathrixResult r = RunKathrix(args, runDir);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // The calibration message of start-up, then the link's own message and
  // the request to fix the connection; nothing else.
  const auto lines = r.errLines();
  ASSERT_EQ(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[0], kNewCalibration);
  if (f.prefixOnly) {
    EXPECT_EQ(lines[1].rfind(f.linkMessage, 0), 0u) << lines[1];
  } else {
    EXPECT_EQ(lines[1], f.linkMessage);
  }
  EXPECT_EQ(lines[2], kFixConnection);
  EXPECT_TRUE(r.out.empty()) << "no results after a fault: " << r.out;
  if (std::string(f.command) == "measure" && f.measured > 0) {
    // The points measured before the fault are written, and only they.
    EXPECT_EQ(runFiles(), (std::vector<std::string>{"Kathrix_3d10.cal", "partial.csv", "partial.kxd"}));
    const auto matrix = ReadWholeFile(runPath("partial.kxd").toStdString());
    ASSERT_TRUE(test::Ok(matrix));
    EXPECT_EQ(SplitLines(*matrix).size(), 1u + static_cast<std::size_t>(f.measured)) << *matrix;
  } else {
    EXPECT_EQ(runFiles(), std::vector<std::string>{"Kathrix_3d10.cal"})
        << "nothing measured, nothing written";
  }

  if (!sim) return;
  const auto commands = SimCommands(log);
  EXPECT_EQ(CountWithCode(commands, "10"), f.measured);
  EXPECT_EQ(CountWithCode(commands, "30"), 0) << "no end of run on the fault path";
  if (f.heaterWasOn) {
    // The escape drops the broken command, then the heater goes off.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], "'");
    EXPECT_EQ(commands.back(), kHeaterOffCommand);
  } else {
    EXPECT_TRUE(commands.empty()) << "the silent instrument got no whole command";
  }
}

// An instrument that falls silent in the run: the attempt to switch its
// heater off fails as well, and is told naming the device as it was given.
TEST_F(BatchAbort, AHeaterThatCannotBeSwitchedOffIsToldNamingTheDevice) {
  const std::string setup = setupPath("silent.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) { SmallFamily(app, 0.0); }));
  const QString log = logPath("silent.log");
  SimProcess sim({"--tube", "12AU7", "--log", "--fault", QString("noecho:%1").arg(kBeforeRun + 18 * 2 + 5)},
                 log);
  ASSERT_TRUE(sim.error().empty()) << sim.error();
  const KathrixResult r = RunKathrix({"measure", QString::fromStdString(setup), "--port",
                                      QString::fromStdString(sim.device()), "--matrix", "partial.kxd"},
                                     runDir);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const auto lines = r.errLines();
  ASSERT_EQ(lines.size(), 4u) << r.err;
  EXPECT_EQ(lines[1], "Error, Kathrix failed to echo character in reasonable time");
  EXPECT_EQ(lines[2], kFixConnection);
  EXPECT_EQ(lines[3].rfind(
                "kathrix: the heater of the instrument on " + sim.device() + " could not be switched off", 0),
            0u)
      << lines[3];
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchLinkFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kx::test
