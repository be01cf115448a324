// `kathrix model` and `kathrix measure --model` as a user runs them: the real
// program, the data files it writes read back and fitted, its output lines,
// its model files and its exit statuses.
#include <QFileInfo>
#include <cmath>

#include "e2e/BatchSupport.h"
#include "e2e/SimProcess.h"
#include "export/DataFiles.h"
#include "model/ModelFiles.h"
#include "support/ResultChecks.h"
#include "support/SimApp.h"
#include "support/SimFamily.h"

namespace kx::test {
namespace {

// Measures a tube family on the simulator inside this process, writes it to files and hands those
// to the real program as a child process, then checks what comes back. Tests that start from ready
// data call WriteFamilyFiles and then Run; both use runDir, so bare file names in the arguments
// find the data. Printed turns standard output into name and value pairs, Names gives their order
// so that a test may index into them, and Line looks one up by name. The last test starts only the
// simulator, with noise options.
class BatchTubeModel : public BatchFixture {
 protected:
  // A 12AU7 family measured in this process (fake clock, no heater wait) and
  // written as the program writes it: the matrix file and the CSV file.
  void WriteFamilyFiles() {
    SimTestApp t("12AU7");
    Measure(t, kFamily);
    ASSERT_TRUE(SaveMeasMXToPath(t.app, runPath("family.kxd").toStdString()));
    ASSERT_TRUE(SaveCsvToPath(t.app, runPath("family.csv").toStdString()));
  }
  KathrixResult Run(const QStringList& args) { return RunKathrix(args, runDir); }

  // Seven grid voltages make seven curves; at 31 points each the files hold the 217 points that
  // the fit is expected to report.
  const FamilyCase kFamily{"12AU7", 300, {-2, -4, -6, -8, -10, -12, -14}, 200};
};

// The printed lines as name and value; fails on a line of another form.
std::vector<std::pair<std::string, double>> Printed(const std::string& out) {
  std::vector<std::pair<std::string, double>> lines;
  for (const std::string& line : SplitLines(out)) {
    const std::size_t tab = line.find('\t');
    // Without the check for npos, tab + 1 would wrap to 0 and a bare number with no name would
    // pass as a value.
    const auto value = tab == std::string::npos ? std::nullopt : ParseNumber(line.substr(tab + 1));
    EXPECT_TRUE(value.has_value()) << "not name<TAB>value: " << line;
    // A malformed line is left out after its failure is recorded, so the list of names no longer
    // matches either.
    if (value) lines.emplace_back(line.substr(0, tab), *value);
  }
  return lines;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, double>>& lines) {
  std::vector<std::string> names;
  for (const auto& l : lines) names.push_back(l.first);
  return names;
}

// The order counts as well as the names: the tests read mu, ex, kg1 and kp as lines[0] to lines[3]
// once this list has matched.
const std::vector<std::string> kTriodeLines = {"mu",          "ex",          "kg1",    "kp",    "kvb",
                                               "mu_se",       "ex_se",       "kg1_se", "kp_se", "kvb_se",
                                               "rms_percent", "max_percent", "points"};

double Line(const std::vector<std::pair<std::string, double>>& lines, const std::string& name) {
  for (const auto& l : lines)
    if (l.first == name) return l.second;
  ADD_FAILURE() << "no line " << name;
  // NAN makes the caller's own comparison fail too, since every ordered or equal comparison with
  // it is false.
  return NAN;
}

TEST_F(BatchTubeModel, FitsTheCsvFileAndSavesTheModel) {
  WriteFamilyFiles();
  const KathrixResult r = Run(
      {"model", "triode", "family.csv", "--spice", "12au7.lib", "--json", "12au7.json", "--name", "12AU7"});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto lines = Printed(r.out);
  ASSERT_EQ(Names(lines), kTriodeLines);
  const auto tube = *sim::FindTube("12AU7");
  // Dividing by the simulated tube's value makes the tolerance relative: for a mu of 20, 0.03
  // would allow 0.6 either way. kp is given 10 percent instead of 3.
  EXPECT_NEAR(lines[0].second / tube.mu, 1, 0.03);
  EXPECT_NEAR(lines[1].second / tube.ex, 1, 0.03);
  EXPECT_NEAR(lines[2].second / tube.kg1, 1, 0.03);
  EXPECT_NEAR(lines[3].second / tube.kp, 1, 0.10);
  EXPECT_LE(Line(lines, "rms_percent"), 1.0);
  EXPECT_GE(Line(lines, "max_percent"), Line(lines, "rms_percent"));
  EXPECT_EQ(Line(lines, "points"), 7 * 31);
  // The standard error covers the tube's own value.
  EXPECT_LE(std::abs(lines[0].second - tube.mu), 3 * Line(lines, "mu_se") + 0.01 * tube.mu);
  const auto lib = FileLines(runPath("12au7.lib"));
  EXPECT_NE(
      std::find(lib.begin(), lib.end(), ".subckt 12AU7 A G K params: Cgk=1.6e-12 Cga=1.5e-12 Cak=5e-13"),
      lib.end());
  // The printed mu is parsed and formatted again, so this matches only if standard output carries
  // enough digits to give back the very number saved in the library file.
  EXPECT_NE(std::find(lib.begin(), lib.end(), ".param mu=" + model::ExactNumber(lines[0].second)), lib.end());
  const auto json = FileLines(runPath("12au7.json"));
  ASSERT_FALSE(json.empty());
  EXPECT_NE(std::find(json.begin(), json.end(), "  \"points\": 217,"), json.end());
}

TEST_F(BatchTubeModel, TheMatrixFileFitsTooAndItsTwoDecimalsAreSaid) {
  WriteFamilyFiles();
  const KathrixResult r = Run({"model", "triode", "family.kxd"});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The remark about the decimals goes to standard error while the exit status stays 0, so it is a
  // notice and standard output still holds only the result lines.
  EXPECT_NE(r.err.find("2 decimals"), std::string::npos) << r.err;
  const auto lines = Printed(r.out);
  ASSERT_EQ(Names(lines), kTriodeLines);
  // The tolerance is 5 percent here against 3 for the CSV file, because the matrix file holds
  // rounded values.
  EXPECT_NEAR(lines[0].second / sim::FindTube("12AU7")->mu, 1, 0.05);
}

TEST_F(BatchTubeModel, RefusedAndUnfittableInputs) {
  WriteFamilyFiles();
  auto lines = FileLines(runPath("family.csv"));
  ASSERT_GT(lines.size(), 10u);
  // The assertion inside returns from the lambda with no value, so the lambda has to return void.
  auto write = [&](const char* name, const std::vector<std::string>& ls) {
    std::string text;
    for (const auto& l : ls) text += l + "\r\n";
    ASSERT_TRUE(test::Ok(WriteFileAtomically(runPath(name).toStdString(), text)));
  };
  std::vector<std::string> damaged = lines;
  damaged[4] = "1,4,-2,oops";
  write("damaged.csv", damaged);
  write("empty.csv", {lines[0]});
  // The header and four points: readable data, but too little for a triode fit, so it ends with
  // status 3 and not 2.
  write("few.csv", {lines[0], lines[1], lines[2], lines[3], lines[4]});
  struct Case {
    QStringList args;
    int exitCode;
    const char* says;  // on standard error
  };
  // Status 2 stands for a refused command line or a data file that can't be read, 3 for data that
  // reads well but can't be fitted. No s.kxs is ever written, so the measure cases also show that
  // the options are checked before the set-up file is missed.
  const Case cases[] = {
      {{"model", "triode", "damaged.csv"}, 2, "damaged.csv: line 5: expected 12 fields"},
      {{"model", "triode", "missing.csv"}, 2, "missing.csv"},
      {{"model", "diode", "family.csv"},
       2,
       "model wants triode, pentode, triode-grid or dempwolf, got \"diode\""},
      {{"model", "triode"}, 2, "a data file expected"},
      {{"model", "triode", "family.csv", "--weight", "square"},
       2,
       "--weight wants relative, absolute or robust"},
      {{"model", "triode", "family.csv", "--port", "sim"}, 2, "unknown option \"--port\""},
      {{"model", "triode", "family.csv", "--spice", "family.csv"}, 2, "same file as the data file"},
      {{"model", "triode", "family.csv", "--json", "."}, 2, "is a directory"},
      {{"model", "triode", "empty.csv"}, 3, "no measured point"},
      {{"model", "triode", "few.csv"}, 3, "Too few points"},
      {{"measure", "s.kxs", "--port", "sim", "--spice", "x.lib"},
       2,
       "--spice saves a fitted model: it needs --model"},
      {{"measure", "s.kxs", "--port", "sim", "--model", "tetrode"}, 2, "--model wants triode, pentode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(" ").toStdString());
    const KathrixResult r = Run(c.args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "nothing printed without a fit";
  }
  // The refused measure command named x.lib, and a refusal must leave no model file behind.
  EXPECT_FALSE(QFileInfo::exists(runPath("x.lib")));
}

TEST_F(BatchTubeModel, MeasureFitsTheFamilyRightAfterTheRun) {
  // The path is absolute because the set-up file lies in setupDir while the program runs in
  // runDir. The blank in the name matters: with no --name given, the subcircuit is expected to be
  // called EL34_family.
  const std::string setup = setupPath("EL34 family.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) {
    AppState& s = app.s;
    s.dblVar1Start = 2;
    s.dblVar1Stop = 300;
    // 30 intervals give 31 points on a curve, so the five grid voltages make 5 * 31 = 155 points.
    s.intVar1Nintv = 30;
    s.intVar2Count = 5;
    const double grids[] = {-10, -14, -18, -22, -26};
    for (int k = 0; k < 5; ++k) s.dblVar2[static_cast<std::size_t>(k)] = grids[k];
    s.dblConst1 = 250;
    s.dblConst2 = 6.3;
  }));
  const KathrixResult r =
      Run({"measure", QString::fromStdString(setup), "--port", "sim:EL34", "--csv", "family.csv", "--model",
           "pentode", "--spice", "el34.lib", "--json", "el34.json"});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto lines = Printed(r.out);
  ASSERT_EQ(Names(lines),
            (std::vector<std::string>{"mu", "ex", "kg1", "kg2", "kp", "kvb", "mu_se", "ex_se", "kg1_se",
                                      "kg2_se", "kp_se", "kvb_se", "rms_percent", "max_percent", "points"}));
  // Values are looked up by name here, since kg2 shifts the positions after kg1 compared with the
  // triode list.
  EXPECT_LE(Line(lines, "rms_percent"), 2.0);
  EXPECT_EQ(Line(lines, "points"), 5 * 31);
  const auto lib = FileLines(runPath("el34.lib"));
  EXPECT_NE(std::find(lib.begin(), lib.end(),
                      ".subckt EL34_family A S G K params: Cg1k=1.52e-11 Cg1a=1.1e-12 Cak=8.4e-12"),
            lib.end());
  // The same family fitted again from the CSV file the run wrote: the same model.
  const KathrixResult again = Run({"model", "pentode", "family.csv"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  // Equal text means equal digits throughout: the CSV file must keep the measured values precisely
  // enough that a fit from it doesn't differ from the fit made straight after the run.
  EXPECT_EQ(again.out, r.out);
}

TEST(SimulatorNoise, OptionsAreCheckedAndAcceptedOnesServe) {
  struct Case {
    QStringList args;
    const char* refusal;  // nullptr: accepted, the device is printed
  };
  // Both sides of the range are tried: 0 is accepted as the lower end, while -1 and 101 fall just
  // outside it.
  const Case cases[] = {
      {{"--noise", "1.5", "--seed", "9"}, nullptr},
      {{"--noise", "0"}, nullptr},
      {{"--noise", "abc"}, "--noise takes a percentage from 0 to 100, not \"abc\""},
      {{"--noise", "-1"}, "--noise takes a percentage"},
      {{"--noise", "101"}, "--noise takes a percentage"},
      {{"--seed", "x1"}, "--seed takes a whole number, not \"x1\""},
      {{"--seed", "-3"}, "--seed takes a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(" ").toStdString());
    SimProcess sim(c.args);
    if (c.refusal) {
      // A refused option must stop the simulator before it offers a device, so a caller can't
      // connect to one with the wrong settings.
      EXPECT_TRUE(sim.device().empty());
      EXPECT_NE(sim.error().find(c.refusal), std::string::npos) << sim.error();
    } else {
      EXPECT_TRUE(sim.error().empty()) << sim.error();
      EXPECT_EQ(sim.device().rfind("/dev/", 0), 0u) << sim.device();
    }
  }
}

}  // namespace
}  // namespace kx::test
