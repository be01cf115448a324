// `kathrix quicktest` against kathrix-sim: the window's result labels, in the
// window's order, and their values against the tube model's differences over
// the same points.
#include <cmath>
#include <map>

#include "app/NumberText.h"
#include "e2e/BatchModel.h"
#include "e2e/BatchSupport.h"
#include "e2e/SimProcess.h"

namespace kx::test {
namespace {

// Runs the quick test as a child process on a set-up file written by the test, reads the printed
// results back and compares them with values computed from the tube model. The model is evaluated
// at the anode and screen voltages the program itself printed, so a voltage slightly off its set
// point does not count as an error in the current. The two tab-separated tests share one path:
// RunQuickTest starts a simulator with a log and returns the output, ReadTsv splits it, and Scaled
// brings values to base units. The log is read only after the run has ended. The last test uses
// the simulator inside the program and checks the printed table instead.
class BatchQuickTest : public BatchFixture {};

// The names keep the printed order and any repeats, while the map finds a value by name and keeps
// the last one of a repeated name. Comparing the names therefore also catches a label printed
// twice.
struct Tsv {
  std::vector<std::string> names;
  std::map<std::string, std::string> text;
  // A missing or unreadable value is recorded as a failure and the test goes on. The NAN returned
  // fails the later range and nearness checks too, since it compares false with every number.
  double number(const std::string& name) const {
    const auto it = text.find(name);
    if (it == text.end()) {
      ADD_FAILURE() << name << " missing";
      return NAN;
    }
    const auto n = ParseNumber(it->second);
    if (!n) {
      ADD_FAILURE() << name << " is no number: \"" << it->second << "\"";
      return NAN;
    }
    return *n;
  }
  // Works on a const object and records no failure itself. A missing unit comes back as
  // "(missing)", which Scaled then reports as an unknown unit.
  std::string operator[](const std::string& name) const {
    const auto it = text.find(name);
    return it == text.end() ? "(missing)" : it->second;
  }
};

Tsv ReadTsv(const std::string& out) {
  Tsv t;
  for (const std::string& line : SplitLines(out)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) {
      ADD_FAILURE() << "no tab: " << line;
      continue;
    }
    // The split is at the first tab, so further tabs would stay in the value.
    t.names.push_back(line.substr(0, tab));
    t.text[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return t;
}

// A value shown with its unit label, in base units (ohm, mA/V).
double Scaled(const Tsv& t, const std::string& value, const std::string& unit) {
  const double v = t.number(value);
  const std::string u = t[unit];
  // The program chooses the unit by size, so both are accepted: 7.7 kohm becomes 7700, and below,
  // 250 uA/V becomes 0.25 mA/V.
  if (u == "kohm") return v * 1000;
  if (u == "ohm" || u == "mA/V") return v;
  if (u == "uA/V") return v / 1000;
  ADD_FAILURE() << unit << " reads \"" << u << "\"";
  return NAN;
}

void ExpectRelative(double shown, double model, double fraction, const std::string& what) {
  // The allowance scales with the size of the model value, negative ones included: a model of 7700
  // with 0.05 allows 385 either way. A model value of zero allows no deviation, so such a result
  // needs an absolute limit.
  EXPECT_NEAR(shown, model, std::fabs(model) * fraction)
      << what << ": shown " << shown << ", model " << model;
}

KathrixResult RunQuickTest(const QString& runDir, const std::string& setup, const char* kind,
                           const char* tube, const QString& log) {
  // The simulator lives until this function returns, which is after the program has ended, because
  // RunKathrix waits for it.
  SimProcess sim({"--tube", tube, "--log"}, log);
  if (!sim.error().empty()) {
    ADD_FAILURE() << sim.error();
    // An empty result has `finished` false, so the caller's first assertion ends the test.
    return {};
  }
  return RunKathrix({"quicktest", kind, QString::fromStdString(setup), "--port",
                     QString::fromStdString(sim.device()), "--tsv"},
                    runDir);
}

TEST_F(BatchQuickTest, TriodeOfA12AU7WithBothSections) {
  const std::string setup = setupPath("12au7 qt.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) {
    AppState& s = app.s;
    s.dblQTTVa1 = 250;
    s.dblQTTVa2 = 250;
    s.dblQTTVg = -8.5;
    // Percent of the set point to either side: 10 % of 250 V is 25 V, and 10 % of -8.5 V is 0.85
    // V. The model differences below use these steps and must change along with these values.
    s.dblQTTVa1Proc = s.dblQTTVa2Proc = s.dblQTTVgProc = 10;
    s.dblQTTIa1Nom = s.dblQTTIa2Nom = 10.5;
    s.intQTtype = 2;  // the command line chooses the window, not the set-up
  }));
  const QString log = logPath("sim.log");
  const KathrixResult r = RunQuickTest(runDir, setup, "triode", "12AU7", log);
  ASSERT_TRUE(r.finished);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Tsv t = ReadTsv(r.out);
  EXPECT_EQ(t.names,
            (std::vector<std::string>{"lblVa1Ia1", "lblVa1Ia1ohm", "lblIa1Vg", "lblIa1VgmA", "lblMu1",
                                      "lblVa2Ia2", "lblVa2Ia2ohm", "lblIa2Vg", "lblIa2VgmA", "lblMu2",
                                      "lblIa1", "lblVa1", "lblIa1Proc", "lblIa2", "lblVa2", "lblIa2Proc"}));

  // Five points: the anode pair, the grid pair and the operating point; the
  // end of the run and the heater off follow.
  const auto commands = SimCommands(log);
  EXPECT_EQ(CountWithCode(commands, "10"), 5);
  // Guards the index of the last but one command below.
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[commands.size() - 2], kEndOfRunCommand);
  EXPECT_EQ(commands.back(), kHeaterOffCommand);

  const sim::TubeParams tube = *sim::FindTube("12AU7");
  for (const char* section : {"1", "2"}) {
    SCOPED_TRACE(std::string("section ") + section);
    const std::string n = section;
    // The second section is read as the screen current, so the model gets the same voltage for
    // anode and screen and is asked for the other current.
    const bool screen = n == "2";
    // The operating point as measured: the anode a little below its set
    // point (shunt and output stage).
    const double va = t.number("lblVa" + n);
    EXPECT_GT(va, 248.0);
    EXPECT_LE(va, 250.0);
    const auto ia = [&](double a, double g) { return ModelAt(tube, a, a, g, 6.3, screen); };
    const ModelReading op = ia(va, -8.5);
    EXPECT_NEAR(t.number("lblIa" + n), op.ia, op.tol + 0.01);
    EXPECT_NEAR(op.ia, 10.4, 1.0) << "the data-sheet point of the 12AU7";
    // The percentage of the nominal 10.5 mA, rounded down: 10.4 mA gives 99.05 and so 99. Two
    // points of slack cover a small current error that crosses a whole number.
    EXPECT_NEAR(t.number("lblIa" + n + "Proc"), std::floor(op.ia / 10.5 * 100), 2.0);

    // Ra is the full 50 V span over the change of current, turned from mA into A to give ohms: 6.5
    // mA gives about 7692 ohm. The grid span below is 1.7 V, and mA over V needs no conversion.
    const double ra = 50.0 / ((ia(va + 25, -8.5).ia - ia(va - 25, -8.5).ia) / 1000);
    const double gm = (ia(va, -8.5 + 0.85).ia - ia(va, -8.5 - 0.85).ia) / 1.7;
    EXPECT_EQ(t["lblVa" + n + "Ia" + n + "ohm"], "kohm");
    EXPECT_EQ(t["lblIa" + n + "VgmA"], "mA/V");
    ExpectRelative(Scaled(t, "lblVa" + n + "Ia" + n, "lblVa" + n + "Ia" + n + "ohm"), ra, 0.05, "Ra");
    ExpectRelative(Scaled(t, "lblIa" + n + "Vg", "lblIa" + n + "VgmA"), gm, 0.05, "gm");
    // gm is in mA/V, hence the division by 1000: 2.2 mA/V times 7700 ohm gives 16.94. The
    // allowance is doubled because the errors of gm and Ra can add up.
    ExpectRelative(t.number("lblMu" + n), gm * ra / 1000, 0.1, "mu");
  }
}

TEST_F(BatchQuickTest, PentodeOfAnEL34) {
  const std::string setup = setupPath("el34 qt.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) {
    AppState& s = app.s;
    s.dblQTPVa = 250;
    s.dblQTPVs = 250;
    s.dblQTPVg = -12.2;
    // As with the triode these are percentages: 25 V for anode and screen and 1.22 V for the grid,
    // the steps used for the model further down.
    s.dblQTPVaProc = s.dblQTPVsProc = s.dblQTPVgProc = 10;
    s.dblQTPIaNom = 100;
  }));
  const QString log = logPath("sim.log");
  const KathrixResult r = RunQuickTest(runDir, setup, "pentode", "EL34", log);
  ASSERT_TRUE(r.finished);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Tsv t = ReadTsv(r.out);
  EXPECT_EQ(t.names,
            (std::vector<std::string>{"lblVaIa", "lblVaIaohm", "lblIaVs", "lblIaVsmA", "lblIaVg", "lblIaVgmA",
                                      "lblIsVa", "lblIsVamA", "lblVsIs", "lblVsIsohm", "lblIsVg", "lblIsVgmA",
                                      "lblMu", "lblIa", "lblVa", "lblIs", "lblVs", "lblIaProc"}));
  const auto commands = SimCommands(log);
  // Two points each for the anode, the screen and the grid, and one operating point.
  EXPECT_EQ(CountWithCode(commands, "10"), 7);
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), kHeaterOffCommand);

  const sim::TubeParams tube = *sim::FindTube("EL34");
  const double va = t.number("lblVa");
  const double vs = t.number("lblVs");
  EXPECT_GT(va, 246.0);
  EXPECT_GT(vs, 248.0);
  // Gives the current alone, for the differences; the two readings below keep the tolerance as
  // well.
  const auto at = [&](double a, double s, double g, bool screen) {
    return ModelAt(tube, a, s, g, 6.3, screen).ia;
  };
  const ModelReading ia = ModelAt(tube, va, vs, -12.2, 6.3, false);
  const ModelReading is = ModelAt(tube, va, vs, -12.2, 6.3, true);
  EXPECT_NEAR(t.number("lblIa"), ia.ia, ia.tol + 0.01);
  EXPECT_NEAR(t.number("lblIs"), is.ia, is.tol + 0.01);
  EXPECT_NEAR(ia.ia, 113, 5) << "the data-sheet point of the EL34";
  // The nominal current is 100 mA, so the percentage is the current itself rounded down.
  EXPECT_NEAR(t.number("lblIaProc"), std::floor(ia.ia), 2.0);

  const double dVg = 1.22, dVa = 25, dVs = 25;
  // Each difference moves one electrode to both sides and holds the others at the operating point.
  // Resistances divide volts by amperes, hence the 1000; the other slopes stay in mA/V.
  const double gm = (at(va, vs, -12.2 + dVg, false) - at(va, vs, -12.2 - dVg, false)) / (2 * dVg);
  const double ra = 2 * dVa / ((at(va + dVa, vs, -12.2, false) - at(va - dVa, vs, -12.2, false)) / 1000);
  const double iaVs = (at(va, vs + dVs, -12.2, false) - at(va, vs - dVs, -12.2, false)) / (2 * dVs);
  const double vsIs = 2 * dVs / ((at(va, vs + dVs, -12.2, true) - at(va, vs - dVs, -12.2, true)) / 1000);
  const double isVg = (at(va, vs, -12.2 + dVg, true) - at(va, vs, -12.2 - dVg, true)) / (2 * dVg);
  ExpectRelative(Scaled(t, "lblIaVg", "lblIaVgmA"), gm, 0.05, "gm");
  // The anode current changes by little more than a converter step of its
  // range over the anode pair: Ra and mu only roughly.
  ExpectRelative(Scaled(t, "lblVaIa", "lblVaIaohm"), ra, 0.3, "Ra");
  ExpectRelative(t.number("lblMu"), gm * ra / 1000, 0.3, "mu");
  ExpectRelative(Scaled(t, "lblIaVs", "lblIaVsmA"), iaVs, 0.1, "dIa/dVs");
  ExpectRelative(Scaled(t, "lblVsIs", "lblVsIsohm"), vsIs, 0.05, "dVs/dIs");
  ExpectRelative(Scaled(t, "lblIsVg", "lblIsVgmA"), isVg, 0.05, "dIs/dVg");
  // The model's screen current does not depend on the anode voltage.
  EXPECT_LE(std::fabs(Scaled(t, "lblIsVa", "lblIsVamA")), 0.005) << t["lblIsVa"] << " " << t["lblIsVamA"];
}

// Without --tsv the same results come as a table for people.
TEST_F(BatchQuickTest, TriodeTableOnTheBuiltInSimulator) {
  const std::string setup = setupPath("table.kxs");
  // Only the grid voltage is set; the other quick test values stay as start-up and the chosen type
  // leave them.
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) { app.s.dblQTTVg = -8.5; }));
  const KathrixResult r =
      RunKathrix({"quicktest", "triode", QString::fromStdString(setup), "--port", "sim:12AU7"}, runDir);
  ASSERT_TRUE(r.finished);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = SplitLines(r.out);
  // A heading and six rows. The count is asserted first because the rows are then taken by index.
  ASSERT_EQ(lines.size(), 7u) << r.out;
  const char* rows[] = {"", "Ra", "gm", "mu", "I (mA)", "V (V)", "emission"};
  // Starts at 1 to skip the heading; finding the name at position 0 means the row begins with it.
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(rows[i], 0), 0u) << lines[i];
  EXPECT_NE(lines[0].find("section 1"), std::string::npos);
  EXPECT_NE(lines[0].find("section 2"), std::string::npos);
  EXPECT_NE(lines[1].find("kohm"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("mA/V"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[6].find("- - -"), std::string::npos) << "every result filled in: " << lines[6];
  // Both sections' anode currents near the 12AU7's 10 mA at 250 V, -8.5 V.
  const auto currents = Numbers(lines[4].substr(6));
  ASSERT_EQ(currents.size(), 2u) << lines[4];
  EXPECT_NEAR(currents[0], 10.4, 1.0);
  EXPECT_NEAR(currents[1], 10.4, 1.0);
}

}  // namespace
}  // namespace kx::test
