// The fitted model's files: the SPICE subcircuit run by ngspice over the set
// points of the measurement must give the program's own model currents, and
// the texts must say what the model is and where it comes from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "model/ModelFiles.h"
#include "support/ResultChecks.h"
#include "support/SimFamily.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using model::ModelKind;

// Gives each test its own scratch directory, named after the test, and runs ngspice inside it.
// RunNgspice leaves the netlist, the log and the result table there, and LogOf reads the log from
// the same place, so tests run side by side do not overwrite one another's files.
class ModelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::current_path() /
          ("modelfiles_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Files left by an aborted run must go first: an old out.txt would otherwise be read as this
    // run's result.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs a netlist with ngspice in batch mode; the rows it wrote, each a list
  // of numbers. ngspice missing or failing fails the test: the export's proof
  // needs it (scripts/deps.sh installs it).
  std::vector<std::vector<double>> RunNgspice(const std::string& netlist) {
    std::string error;
    // The checks here are EXPECT, not ASSERT: GoogleTest's fatal assertions return without a value
    // and so compile only in functions returning void.
    EXPECT_TRUE(test::Ok(WriteFileAtomically((dir / "run.cir").string(), netlist)));
    // The netlists name out.txt without a path, so ngspice has to be started in the test's
    // directory for the table to land where it is read below. Both output streams go to the log,
    // which the failure messages and LogOf use.
    const std::string cmd = "cd '" + dir.string() + "' && ngspice -b run.cir > ngspice.log 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream log(dir / "ngspice.log");
    std::stringstream logText;
    logText << log.rdbuf();
    EXPECT_EQ(rc, 0) << "ngspice did not run (install it with scripts/deps.sh):\n" << logText.str();
    std::vector<std::vector<double>> rows;
    std::ifstream out(dir / "out.txt");
    std::string line;
    // Each line is read up to its first non-number, and lines without a leading number are
    // dropped, so the row counts in the tests count data rows.
    while (std::getline(out, line)) {
      std::istringstream in(line);
      std::vector<double> row;
      double v = 0;
      while (in >> v) row.push_back(v);
      if (!row.empty()) rows.push_back(row);
    }
    EXPECT_FALSE(rows.empty()) << logText.str();
    return rows;
  }

  fs::path dir;
};

// The sweep command over a family's set points: the anode from 2 V in 30
// intervals, the grid from its lowest to its highest value in equal steps.
std::string DcSweep(const test::FamilyCase& c) {
  const double lo = c.grids.back(), hi = c.grids.front();
  // The grids must be listed highest first, equally spaced, and at least two: a single one would
  // divide by zero. For {0, -0.5, ..., -3} this gives lo -3, hi 0 and a step of 3 / 6 = 0.5 V.
  const double step = (hi - lo) / static_cast<double>(c.grids.size() - 1);
  // The first source named is the inner sweep, so the anode runs through its 31 points at each
  // grid voltage. A vaStop of 300 makes its step 298 / 30 = 9.933 V.
  return "dc Va 2 " + model::ExactNumber(c.vaStop) + " " + model::ExactNumber((c.vaStop - 2) / 30) + " Vg " +
         model::ExactNumber(lo) + " " + model::ExactNumber(hi) + " " + model::ExactNumber(step) + "\n";
}

// Within 0.1 % of the program's current, or far below anything measurable.
void ExpectClose(double spice, double program, const std::string& where) {
  // At 1 mA the margin is 1 uA. The fixed 1 pA matters near cut-off, where a purely relative
  // margin would shrink to nothing.
  EXPECT_NEAR(spice, program, 1e-3 * std::abs(program) + 1e-12) << where;
}

TEST_F(ModelFiles, NgspiceRunsTheTriodeAsTheProgramComputesIt) {
  const test::FamilyCase c{"12AX7", 300, {0, -0.5, -1, -1.5, -2, -2.5, -3}, 200};
  const auto fit = test::MeasureAndFit(c, ModelKind::Triode);
  ASSERT_TRUE(fit.fitted) << fit.why;
  // The hyphen in the name is deliberate work for SpiceName: the subcircuit comes out as
  // 12AX7_test, and the X1 line below has to call it by that name.
  const std::string sub = model::SpiceSubcircuit(fit, {"12AX7-test", "Triode family", "2026-12-24"});
  // SPICE takes the first line of a netlist as its title, so the comment must stay in front of the
  // subcircuit. "quit 0" ends the batch run with the exit code RunNgspice expects.
  const auto rows =
      RunNgspice("* triode check\n" + sub + "Va a 0 DC 0\nVg g 0 DC 0\nX1 a g 0 12AX7_test\n.control\n" +
                 DcSweep(c) + "wrdata out.txt i(Va) v(g)\nquit 0\n.endc\n.end\n");
  // 30 intervals have 31 points, and with seven grids that makes 217 rows; a sweep that stopped
  // early fails here.
  ASSERT_EQ(rows.size(), 31u * c.grids.size());
  for (const auto& r : rows) {
    // wrdata puts the sweep variable before every vector, so two vectors make four columns: Va,
    // i(Va), Va, v(g). SPICE counts current into a source's positive terminal as positive, hence
    // the minus sign for a source that delivers it.
    ASSERT_EQ(r.size(), 4u);
    const double va = r[0], ia = -r[1], vg = r[3];  // the source gives the current
    ExpectClose(ia, model::TriodeAnodeCurrent(fit.koren(), va, vg),
                "Va " + std::to_string(va) + " Vg " + std::to_string(vg));
  }
}

TEST_F(ModelFiles, NgspiceRunsThePentodeAsTheProgramComputesIt) {
  const test::FamilyCase c{"EL34", 300, {-10, -14, -18, -22, -26}, 250};
  const auto fit = test::MeasureAndFit(c, ModelKind::Pentode);
  ASSERT_TRUE(fit.fitted) << fit.why;
  const std::string sub = model::SpiceSubcircuit(fit, {"EL34", "Pentode family", "2026-12-24"});
  const auto rows = RunNgspice("* pentode check\n" + sub +
                               "Va a 0 DC 0\nVs s 0 DC 250\nVg g 0 DC 0\nX1 a s g 0 EL34\n.control\n" +
                               DcSweep(c) + "wrdata out.txt i(Va) i(Vs) v(g)\nquit 0\n.endc\n.end\n");
  ASSERT_EQ(rows.size(), 31u * c.grids.size());
  for (const auto& r : rows) {
    // Three vectors, each with its own copy of the sweep variable: the values stand in columns 1,
    // 3 and 5.
    ASSERT_EQ(r.size(), 6u);
    const double va = r[0], ia = -r[1], is = -r[3], vg = r[5];
    // The 250 V repeats the Vs line of the netlist; change both together.
    const auto m = model::PentodeCurrent(fit.koren(), va, 250, vg);
    const std::string where = "Va " + std::to_string(va) + " Vg " + std::to_string(vg);
    ExpectClose(ia, m.anode, where);
    ExpectClose(is, m.screen, where);
  }
}

// ngspice's log, for the convergence messages it must not hold.
std::string LogOf(const fs::path& dir) {
  // Call this after RunNgspice. Each run overwrites the log, so it holds the latest run alone.
  std::ifstream log(dir / "ngspice.log");
  std::stringstream text;
  text << log.rdbuf();
  return text.str();
}

void ExpectNoConvergenceTrouble(const std::string& log) {
  // Gmin and source stepping are ngspice's fallbacks when the plain iteration finds no operating
  // point, so a mention of them counts as trouble even if the run then succeeded. The search is
  // case-sensitive.
  for (const char* bad : {"converge", "Timestep too small", "singular", "gmin", "source stepping", "Warning"})
    EXPECT_EQ(log.find(bad), std::string::npos) << bad << "\n" << log;
}

// The laws with grid current: a Dempwolf tube measured in both modes.
const test::BothModes& DempwolfFamilies() {
  // Measured at the first call and kept for the other tests in the same process.
  static const test::BothModes m = test::MeasureBothModes("12AX7-DZ");
  return m;
}

TEST_F(ModelFiles, NgspiceRunsTheGridLawsAsTheProgramComputesThem) {
  for (const ModelKind kind : {ModelKind::Dempwolf, ModelKind::TriodeGrid}) {
    SCOPED_TRACE(model::KindName(kind));
    const auto fit = model::FitModel(kind, DempwolfFamilies().both);
    ASSERT_TRUE(fit.fitted) << fit.why;
    const std::string sub = model::SpiceSubcircuit(fit, {"12AX7", "Both modes", "2026-12-24"});
    EXPECT_NE(sub.find("Bg G K I="), std::string::npos);
    const auto rows =
        RunNgspice("* grid law check\n" + sub +
                   "Va a 0 DC 0\nVg g 0 DC 0\nX1 a g 0 12AX7\n.control\n"
                   "dc Va 10 300 10 Vg -3 2.5 0.25\nwrdata out.txt i(Va) i(Vg) v(g)\nquit 0\n.endc\n.end\n");
    // The anode takes 30 values from 10 to 300 V, the grid (2.5 + 3) / 0.25 + 1 = 23.
    ASSERT_EQ(rows.size(), 30u * 23u);
    // Makes sure that the sweep really reaches grid current, more than 1 mA somewhere; otherwise
    // the comparison of ig could pass on currents near zero.
    double largestGrid = 0;
    for (const auto& r : rows) largestGrid = std::max(largestGrid, -r[3]);
    EXPECT_GT(largestGrid, 1e-3);
    for (const auto& r : rows) {
      ASSERT_EQ(r.size(), 6u);
      const double va = r[0], ia = -r[1], ig = -r[3], vg = r[5];
      const auto m = model::ModelCurrents(kind, fit.values, {1, va, 0, vg});
      const std::string where = "Va " + std::to_string(va) + " Vg " + std::to_string(vg);
      // The margin is 0.5 % here, wider than that of ExpectClose: 5 uA at 1 mA.
      EXPECT_NEAR(ia, m.anode, 5e-3 * std::abs(m.anode) + 1e-12) << where;
      EXPECT_NEAR(ig, m.grid, 5e-3 * std::abs(m.grid) + 1e-12) << where;
    }
    // Checked inside the loop, because the next law's run replaces the log.
    ExpectNoConvergenceTrouble(LogOf(dir));
  }
}

// A resistance-coupled stage: its gain at low frequencies, and the Miller
// pole the grid-anode capacitance makes with the source resistance.
TEST_F(ModelFiles, NgspiceShowsTheMillerPoleOfAStage) {
  const auto fit = model::FitModel(ModelKind::Dempwolf, DempwolfFamilies().both);
  ASSERT_TRUE(fit.fitted) << fit.why;
  const std::string sub = model::SpiceSubcircuit(fit, {"12AX7", "Both modes", "2026-12-24"});
  // The source has an AC amplitude of 1, so vm(a) is the stage's gain itself. The sweep takes 50
  // points per decade over six decades; the end is written 10meg because SPICE reads a plain M as
  // milli.
  const auto rows = RunNgspice("* miller check\n" + sub +
                               "Vb b 0 DC 250\nRa b a 100k\nVin in 0 DC -1.5 AC 1\nRs in g 100k\n"
                               "X1 a g 0 12AX7\n.control\nac dec 50 10 10meg\n"
                               "wrdata out.txt vm(a)\nquit 0\n.endc\n.end\n");
  ASSERT_GT(rows.size(), 100u);
  // The first row, at 10 Hz, serves as the low-frequency gain.
  const double a0 = rows.front()[1];
  EXPECT_GT(a0, 30) << "a 12AX7 stage gains tens";
  double f3 = 0;
  // Looks for the first pair of neighbouring points between which the gain falls through a0 /
  // sqrt(2), the -3 dB point. If there is none, f3 stays 0 and the comparison below fails.
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i][1] < a0 / std::sqrt(2.0) && rows[i - 1][1] >= a0 / std::sqrt(2.0)) {
      // The fraction is linear in gain but applied to the logarithm of the frequency, as the
      // points are spaced by a constant ratio. With a0 = 60 the threshold is 42.43; between gains
      // of 43 and 42, t is 0.57, and f3 is the lower frequency times 1.047^0.57, about 1.027.
      const double t = (rows[i - 1][1] - a0 / std::sqrt(2.0)) / (rows[i - 1][1] - rows[i][1]);
      f3 = rows[i - 1][0] * std::pow(rows[i][0] / rows[i - 1][0], t);
      break;
    }
  // The input sees Cgk and Cga multiplied by the gain (Miller): about
  // 1.6 + 1.7 * (1 + A) pF against 100 k.
  const double miller = 1.0 / (2 * std::numbers::pi * 100e3 * (1.6e-12 + 1.7e-12 * (1 + a0)));
  EXPECT_NEAR(f3, miller, 0.05 * miller) << "gain " << a0;
  ExpectNoConvergenceTrouble(LogOf(dir));
}

// An overdriven stage: the grid current clamps the grid near 0 V on the
// positive peaks, and the run has no trouble converging.
TEST_F(ModelFiles, NgspiceRunsAnOverdrivenStage) {
  const auto fit = model::FitModel(ModelKind::Dempwolf, DempwolfFamilies().both);
  ASSERT_TRUE(fit.fitted) << fit.why;
  const std::string sub = model::SpiceSubcircuit(fit, {"12AX7", "Both modes", "2026-12-24"});
  // The cathode sits above ground on its own resistor, so the grid voltage is written as v(g,k),
  // relative to the cathode. The 10 ms hold ten periods of the 1 kHz sine.
  const auto rows = RunNgspice("* overdrive\n" + sub +
                               "Vb b 0 DC 250\nRa b a 100k\nVin in 0 SIN(0 20 1k)\nCc in c 100n\nRs c g 47k\n"
                               "Rg g k 1meg\nRk k 0 1.5k\nCk k 0 22u\nX1 a g k 12AX7\n.control\n"
                               "tran 2u 10m\nwrdata out.txt v(g,k) v(a)\nquit 0\n.endc\n.end\n");
  // ngspice picks its own time steps in a transient run, so the number of rows has a lower bound
  // here, not an exact value.
  ASSERT_GT(rows.size(), 1000u);
  double highest = -INFINITY, lowest = INFINITY;
  // The first 5 ms, five periods, are skipped as start-up. Were no row left after them, lowest
  // would stay at infinity and fail its check.
  for (const auto& r : rows)
    if (r[0] > 5e-3) {
      highest = std::max(highest, r[1]);
      lowest = std::min(lowest, r[1]);
    }
  EXPECT_LT(highest, 1.5) << "the grid current clamps the positive peaks";
  EXPECT_LT(lowest, -15) << "the negative ones pass";
  ExpectNoConvergenceTrouble(LogOf(dir));
}

// With the screen at or below 0 V no current flows, and the currents come
// down to it continuously, a positive grid too.
TEST_F(ModelFiles, NgspiceSeesThePentodesCurrentsVanishWithTheScreenVoltage) {
  const test::FamilyCase c{"EL34", 300, {-10, -14, -18, -22, -26}, 250};
  const auto fit = test::MeasureAndFit(c, ModelKind::Pentode);
  ASSERT_TRUE(fit.fitted) << fit.why;
  const std::string sub = model::SpiceSubcircuit(fit, {"EL34", "Pentode family", "2026-12-24"});
  // Here the screen is the inner sweep, with the anode fixed at 250 V: 20 / 0.05 + 1 = 401 screen
  // voltages at each of the four grid voltages -2, -1, 0 and 1 V.
  const auto rows =
      RunNgspice("* screen check\n" + sub +
                 "Va a 0 DC 250\nVs s 0 DC 0\nVg g 0 DC 0\nX1 a s g 0 EL34\n.control\n"
                 "dc Vs -10 10 0.05 Vg -2 1 1\nwrdata out.txt i(Va) i(Vs)\nquit 0\n.endc\n.end\n");
  ASSERT_EQ(rows.size(), 401u * 4u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double vs = rows[i][0], ia = -rows[i][1], is = -rows[i][3];
    if (vs <= 0) {
      EXPECT_LT(std::abs(ia), 1e-12) << vs;
      EXPECT_LT(std::abs(is), 1e-12) << vs;
    }
    // No step between neighbouring points of the sweep.
    if (i > 0 && rows[i - 1][0] < vs) {
      // The rows hold the source's current, with the opposite sign, so this sum is the difference
      // between neighbours. The condition above leaves out the jump from 10 V back to -10 V where
      // the next grid voltage starts.
      EXPECT_LT(std::abs(ia + rows[i - 1][1]), 2e-4) << vs;
      EXPECT_LT(std::abs(is + rows[i - 1][3]), 2e-4) << vs;
    }
  }
}

// A result filled in by hand, without a fit, so that the tests of the texts know every figure in
// advance.
model::FitResult FittedPentode() {
  model::FitResult f;
  f.fitted = true;
  f.kind = ModelKind::Pentode;
  // In the order mu, ex, kg1, kg2, kp, kvb, as the expected texts below name them.
  f.values = {11, 1.35, 650, 4200, 60, 24};
  f.points = 155;
  f.leftOut = 2;
  // Currents are in amperes here and in milliamperes in the texts: 0.125 must appear as 125.
  f.largestCurrent = 0.125;
  f.rmsPercent = 0.25;
  f.maxPercent = 1.5;
  f.curves = {{1, 31, 0.2, 1.5}, {2, 31, 0.3, 0.9}};
  f.screenPoints = 40;
  f.largestScreenCurrent = 0.0125;
  f.screenRmsPercent = 2.5;
  f.screenMaxPercent = 7;
  return f;
}

TEST_F(ModelFiles, TheSubcircuitSaysWhatItIsAndWhereItComesFrom) {
  // The space and both brackets of the name each become an underscore, giving EL34__Mullard_, and
  // the line break in the title must become a space.
  const std::string t = model::SpiceSubcircuit(FittedPentode(), {"EL34 (Mullard)", "My\nEL34", "2026-12-24"});
  for (const char* part :
       {".subckt EL34__Mullard_ A S G K params: Cg1k=1.52e-11 Cg1a=1.1e-12 Cak=8.4e-12\n", ".param mu=11\n",
        ".param ex=1.35\n", ".param kg1=650\n", ".param kg2=4200\n", ".param kp=60\n", ".param kvb=24\n",
        ".ends EL34__Mullard_\n", "Measurement: My EL34, measured 2026-12-24", "155 points in 2 curves",
        "2 left out at the compliance limit", "RMS 0.25 %, largest 1.5 %", "125 mA", "Screen current error",
        "RMS 2.5 %, largest 7 %", "No grid current", "Pins: anode screen grid cathode"})
    EXPECT_NE(t.find(part), std::string::npos) << part << "\n" << t;
  // Only functions both simulators know the same way.
  for (const char* banned : {"pow(", "pwr(", "**", "^", "if(", "?"})
    EXPECT_EQ(t.find(banned), std::string::npos) << banned;
  // Every line is a comment, a dot command or an element: no stray line
  // from the title's line break.
  std::istringstream in(t);
  std::string line;
  // An empty line fails too, since its line[0] is the null character.
  while (std::getline(in, line))
    EXPECT_TRUE(line[0] == '*' || line[0] == '.' || line[0] == 'B' || line[0] == 'C') << line;
}

TEST_F(ModelFiles, FilesOfSimulatedCurvesSayThatNoTubeWasMeasured) {
  const model::ModelSource real{"12AX7", "family", "2026-12-24"};
  const model::ModelSource sim{"12AX7", "family", "2026-12-24", "simulated 12AX7"};
  const std::string spice = model::SpiceSubcircuit(FittedPentode(), sim);
  EXPECT_NE(spice.find("* Not a real tube: the curves came from the simulated 12AX7 of the simulator\n"),
            std::string::npos)
      << spice;
  // The reverse check: a source without the fourth field must not carry the note, nor, below, the
  // JSON key.
  EXPECT_EQ(model::SpiceSubcircuit(FittedPentode(), real).find("Not a real tube"), std::string::npos);
  const std::string json = model::ParametersJson(FittedPentode(), sim);
  EXPECT_NE(json.find("\"simulated\": \"simulated 12AX7\",\n"), std::string::npos) << json;
  EXPECT_EQ(model::ParametersJson(FittedPentode(), real).find("simulated"), std::string::npos);
}

TEST_F(ModelFiles, SpiceNames) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Each character that is not a letter, digit or underscore becomes one underscore, and an empty
  // name falls back to TUBE, as a subcircuit needs some name.
  for (const Case c : {Case{"12AX7", "12AX7"}, Case{"6L6-GC", "6L6_GC"}, Case{"", "TUBE"},
                       Case{"a b/c", "a_b_c"}, Case{"KT_88", "KT_88"}})
    EXPECT_EQ(model::SpiceName(c.in), c.out);
}

TEST_F(ModelFiles, TheParametersFileHoldsEveryFigure) {
  const std::string j =
      model::ParametersJson(FittedPentode(), {"EL34", "A \"quoted\" title\\", "2026-12-24"});
  for (const char* part :
       {"\"model\": \"koren-pentode\"", "\"name\": \"EL34\"", "\"title\": \"A \\\"quoted\\\" title\\\\\"",
        "\"date\": \"2026-12-24\"",
        "\"parameters\": {\"mu\": 11, \"ex\": 1.35, \"kg1\": 650, \"kg2\": 4200, \"kp\": 60, \"kvb\": 24}",
        "\"rms_percent\": 0.25", "\"max_percent\": 1.5", "\"points\": 155", "\"left_out\": 2",
        "\"largest_current_ma\": 125",
        "\"screen\": {\"rms_percent\": 2.5, \"max_percent\": 7, \"points\": 40",
        "{\"curve\": 2, \"points\": 31, \"rms_percent\": 0.3, \"max_percent\": 0.9}"})
    EXPECT_NE(j.find(part), std::string::npos) << part << "\n" << j;
  // Brackets balance outside strings.
  int depth = 0;
  // Brackets inside strings are text and must not count, so the scan keeps track of whether it is
  // in one.
  bool inString = false;
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (inString) {
      // A backslash takes the next character with it. The title ends in an escaped backslash, so
      // the quote after that pair is the one that closes the string.
      if (j[i] == '\\')
        ++i;
      else if (j[i] == '"')
        inString = false;
    } else if (j[i] == '"') {
      inString = true;
    } else if (j[i] == '{' || j[i] == '[') {
      ++depth;
    } else if (j[i] == '}' || j[i] == ']') {
      --depth;
      // Catches a bracket closed before it was opened, which a final depth of 0 alone would miss.
      EXPECT_GE(depth, 0);
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_FALSE(inString);
  // The copy keeps the pentode's screen figures and changes just the kind and the values, so the
  // absence of "screen" below shows that the kind decides what is written.
  model::FitResult triode = FittedPentode();
  triode.kind = ModelKind::Triode;
  triode.values = {11, 1.35, 650, 60, 24};
  const std::string t = model::ParametersJson(triode, {"x", "", ""});
  EXPECT_NE(t.find("\"parameters\": {\"mu\": 11, \"ex\": 1.35, \"kg1\": 650, \"kp\": 60, \"kvb\": 24}"),
            std::string::npos)
      << t;
  EXPECT_EQ(t.find("screen"), std::string::npos);
}

}  // namespace
}  // namespace kx
