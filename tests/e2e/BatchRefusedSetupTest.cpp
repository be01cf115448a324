// `kathrix measure` with a set-up that cannot give what the run is asked for:
// refused with status 2 and the reason before the instrument hears anything,
// so no tube is heated for a run without results.
#include "e2e/BatchSupport.h"
#include "e2e/SimProcess.h"

namespace kx::test {
namespace {

class BatchRefusedSetup : public BatchFixture {};

// Type 2 (the anode family) with a sweep that measures.
void Family(App& app) {
  AppState& s = app.s;
  s.dblVar1Start = 2;
  s.dblVar1Stop = 200;
  s.intVar1Nintv = 4;
  s.intVar2Count = 2;
  s.dblVar2[0] = 0;
  s.dblVar2[1] = -2;
  s.dblConst1 = 200;
  s.dblConst2 = 6.3;
}

struct RefusedCase {
  const char* name;
  std::function<void(AppState&)> change;
  QStringList outputs;
  const char* why;
};

const RefusedCase kRefused[] = {
    {"NoInterval",
     [](AppState& s) { s.intVar1Nintv = 0; },
     {"--csv", "out.csv"},
     "Line 14: the number of intervals is 0, outside 1 to 100"},
    // Values past what the measurement type and the instrument allow: a
    // damaged or hand-edited file never drives the tube.
    {"Heater50V",
     [](AppState& s) { s.dblConst2 = 50; },
     {"--csv", "out.csv"},
     "Line 17: constant 2 (Vh) is 50 V, outside 0 to 19.5 V"},
    {"Screen900V",
     [](AppState& s) { s.dblConst1 = 900; },
     {"--csv", "out.csv"},
     "Line 16: constant 1 (Vs) is 900 V, outside 0 to 400 V"},
    {"GridStepPlus50V",
     [](AppState& s) { s.dblVar2[1] = 50; },
     {"--csv", "out.csv"},
     "Line 21: stepping value 2 (Vg) is 50 V, outside -50 to 0 V"},
    {"ExternalHeater90VOn100VSupply",
     [](AppState& s) {
       s.chkExtVheat = true;
       s.dblExtVheat = 100;
       s.dblConst2 = 90;
     },
     {"--csv", "out.csv"},
     "Line 1: the external heater supply is 100 V, outside 1 to 40 V"},
    {"Intervals32767",
     [](AppState& s) { s.intVar1Nintv = 32767; },
     {"--csv", "out.csv"},
     "Line 14: the number of intervals is 32767, outside 1 to 100"},
    {"Delay2000000s",
     [](AppState& s) { s.dblDelay = 2000000; },
     {"--csv", "out.csv"},
     "Line 18: the delay is 2000000 s, outside 0 to 300 s"},
    {"NoLogarithmicSpan",
     [](AppState& s) {
       s.chkMeasLog = true;
       s.dblVar1Start = 50;
       s.dblVar1Stop = 10;
     },
     {"--csv", "out.csv"},
     "log needs Stop above Start - 1"},
    {"ScreenBeyondItsField",
     [](AppState& s) { s.dblConst1 = 2147483.647; },
     {"--matrix", "out.kxd"},
     "Line 16: constant 1 (Vs) is 2147483.647 V, outside 0 to 400 V"},
    {"FittedListWithoutAFit",
     [](AppState& s) { s.cboY2Var = 1; },
     {"--list", "out.kxd", "--param", "iafit"},
     "--param iafit: the set-up fits no curve"},
    {"FittedBlockWithADegreeBeyond25",
     [](AppState& s) {
       s.cboY2Var = 5;  // "  dV/dIa"
       s.txtDegree = "30";
     },
     {"--block", "out.kxd", "--param", "dvdia"},
     "--param dvdia: the degree of the fit in the set-up, \"30\", is not one of 0 to 25"},
};

TEST_F(BatchRefusedSetup, RefusedWithStatus2BeforeAnythingIsSent) {
  for (const RefusedCase& c : kRefused) {
    SCOPED_TRACE(c.name);
    const std::string setup = setupPath("refused.kxs");
    ASSERT_TRUE(WriteSetup(setup, 2, [&c](App& app) {
      Family(app);
      c.change(app.s);
    }));
    const QString log = logPath((std::string(c.name) + ".log").c_str());
    SimProcess sim({"--log"}, log);
    ASSERT_TRUE(sim.error().empty()) << sim.error();
    QStringList args = {"measure", QString::fromStdString(setup), "--port",
                        QString::fromStdString(sim.device())};
    args += c.outputs;
    const KathrixResult r = RunKathrix(args, runDir);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("refused.kxs"), std::string::npos) << r.err;
    EXPECT_TRUE(SimCommands(log).empty())
        << "the instrument heard " << SimCommands(log).size() << " commands";
    EXPECT_FALSE(QFile::exists(runPath(c.outputs[1].toUtf8().constData()))) << "an output was written";
  }
}

// The same outputs from a set-up that can give them: the checks refuse only
// what cannot be measured or fitted.
TEST_F(BatchRefusedSetup, AFittedListFromASetUpThatFitsIsWritten) {
  const std::string setup = setupPath("fits.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) {
    Family(app);
    app.s.cboY1Var = 4;  // "  dIa/dV"
    app.s.txtDegree = "2";
  }));
  const KathrixResult r = RunKathrix(
      {"measure", QString::fromStdString(setup), "--port", "sim", "--list", "out.kxd", "--param", "diadv"},
      runDir);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(FileLines(runPath("out.kxd")).empty());
}

}  // namespace
}  // namespace kx::test
