// The laws with grid current fitted to families measured on the simulated
// instrument in both modes (the anode curves at negative grid, and the "+Vg
// mode" with the grid on the screen output), the uncertainty a fit reports,
// the fits it refuses to trust, and the CSV route giving the program's fit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "batch/ModelRun.h"
#include "export/DataFiles.h"
#include "export/DataReader.h"
#include "model/ModelFit.h"
#include "support/SimFamily.h"
#include "tubelaw/Laws.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using model::ModelKind;

double Off(double fitted, double truth) { return std::abs(fitted / truth - 1.0); }

using test::BothModes;
using test::kAnodeCurves;
using test::kPositiveGrid;
using test::MeasureBothModes;
using test::MeasureSweep;
using test::Sweep;

TEST(GridLawFit, TheSimulatorsPositiveGridModeGivesOneCurvePerAnodeVoltage) {
  const BothModes m = MeasureBothModes("12AX7-DZ");
  ASSERT_EQ(m.positive.curveCount(), 5);
  // The grid current depends on the grid alone; the anode current rises
  // with the anode voltage: five different curves, not five copies.
  double lastTop = 0;
  for (int curve = 1; curve <= 5; ++curve) {
    const model::FamilyPoint* top = nullptr;
    for (const auto& p : m.positive.points)
      if (p.curve == curve) top = &p;
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->positiveGrid);
    EXPECT_GT(top->vg, 2.0);
    EXPECT_GT(top->ia, lastTop * 1.05) << curve;
    lastTop = top->ia;
    const double truth = tubelaw::GridCurrent(tubelaw::kDempwolf12AX7Grid, top->vg);
    EXPECT_NEAR(top->is, truth, 0.01 * truth) << "the screen channel reads the grid current";
  }
}

TEST(GridLawFit, TheDempwolfFitFindsTheDempwolfTubeAndKorensFitsItWorse) {
  const BothModes m = MeasureBothModes("12AX7-DZ");
  const model::FitResult fit = model::FitModel(ModelKind::Dempwolf, m.both);
  ASSERT_TRUE(fit.fitted) << fit.why;
  const tubelaw::DempwolfParams k = tubelaw::kDempwolf12AX7;
  const tubelaw::GridParams g = tubelaw::kDempwolf12AX7Grid;
  const struct {
    const char* name;
    double truth;
  } truths[] = {{"G", k.G},   {"C", k.C},   {"mu", k.mu}, {"gamma", k.gamma},
                {"Gg", g.Gg}, {"Cg", g.Cg}, {"xi", g.xi}};
  for (const auto& t : truths)
    EXPECT_LE(Off(fit.value(t.name), t.truth), 0.03) << t.name << " " << fit.value(t.name);
  EXPECT_GT(fit.gridPoints, 100);
  // The fitted grid law against the tube's over the measured grid range.
  double largest = 0, worst = 0;
  for (double vg = -0.6; vg <= 2.4; vg += 0.01) {
    const double truth = tubelaw::GridCurrent(g, vg);
    const double fitted = model::ModelCurrents(ModelKind::Dempwolf, fit.values, {1, 100, 0, vg}).grid;
    largest = std::max(largest, truth);
    worst = std::max(worst, std::abs(fitted - truth));
  }
  EXPECT_LE(worst / largest, 0.02);
  EXPECT_LE(fit.gridMaxPercent, 2.0);
  EXPECT_FALSE(fit.doubtful);

  const model::FitResult koren = model::FitModel(ModelKind::Triode, m.both);
  ASSERT_TRUE(koren.fitted) << koren.why;
  EXPECT_GT(koren.rmsPercent, 2 * fit.rmsPercent);
  EXPECT_GT(koren.maxPercent, fit.maxPercent);
  // Koren's triode with the grid law: the grid current as well as Dempwolf's.
  const model::FitResult korenGrid = model::FitModel(ModelKind::TriodeGrid, m.both);
  ASSERT_TRUE(korenGrid.fitted) << korenGrid.why;
  EXPECT_LE(korenGrid.gridMaxPercent, 2.0);
  EXPECT_LE(Off(korenGrid.value("xi"), g.xi), 0.03);
}

TEST(GridLawFit, EveryLawSideBySide) {
  const BothModes m = MeasureBothModes("12AX7-DZ");
  const auto all = model::FitAllLaws(m.both);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].kind, ModelKind::Triode);
  EXPECT_TRUE(all[0].fitted);
  EXPECT_FALSE(all[1].fitted) << "a +Vg family drives no screen";
  EXPECT_NE(all[1].why.find("+Vg mode"), std::string::npos);
  EXPECT_TRUE(all[2].fitted);
  EXPECT_TRUE(all[3].fitted);
  EXPECT_LT(all[3].rmsPercent, all[0].rmsPercent);
}

TEST(GridLawFit, WithoutAPositiveGridTheGridIsHeldAndSaidSo) {
  test::SimTestApp t("12AX7");
  Form1_Load(t.app);
  t.dlg.shown.clear();
  const model::Family f = MeasureSweep(t, kAnodeCurves);
  const model::FitResult fit = model::FitModel(ModelKind::TriodeGrid, f);
  ASSERT_TRUE(fit.fitted) << fit.why;
  ASSERT_EQ(fit.held.size(), 9u);
  for (std::size_t j = 5; j < 9; ++j) EXPECT_TRUE(fit.held[j]) << j;
  EXPECT_TRUE(std::isnan(fit.standardErrors[5]));
  bool said = false;
  for (const auto& w : fit.warnings)
    said = said || w.find("No grid current was measured") != std::string::npos;
  EXPECT_TRUE(said);
  const model::FitResult koren = model::FitModel(ModelKind::Triode, f);
  EXPECT_NEAR(fit.value("mu"), koren.value("mu"), 1e-9 * koren.value("mu")) << "the anode law alone";
}

// One noisy curve cannot fix five parameters: the fit must say how unsure
// it is, and its errors must cover the tube's own values.
TEST(Uncertainty, ANoisyCurveReportsErrorsThatCoverTheTruthAndWarns) {
  const test::FamilyCase c{"12AX7", 300, {-1}, 0, 1.0, 11};
  const model::FitResult fit = test::MeasureAndFit(c, ModelKind::Triode);
  ASSERT_TRUE(fit.fitted) << fit.why;
  const auto truth = *sim::FindTube("12AX7");
  const struct {
    const char* name;
    double truth;
  } truths[] = {{"mu", truth.mu}, {"ex", truth.ex}, {"kg1", truth.kg1}, {"kp", truth.kp}, {"kvb", truth.kvb}};
  ASSERT_EQ(fit.standardErrors.size(), 5u);
  for (std::size_t j = 0; j < 5; ++j) {
    const double se = fit.standardErrors[j];
    EXPECT_GT(se, 0) << truths[j].name;
    // Three standard errors, and the distance of a bound where the fit
    // sits on one (the error there is of the bounded problem).
    EXPECT_LE(std::abs(fit.values[j] - truths[j].truth), 3 * se)
        << truths[j].name << " " << fit.values[j] << " +- " << se;
  }
  EXPECT_FALSE(fit.warnings.empty());
  // The correlation matrix is symmetric with ones on its diagonal.
  ASSERT_EQ(fit.correlation.size(), 5u);
  for (std::size_t a = 0; a < 5; ++a)
    for (std::size_t b = 0; b < 5; ++b) {
      EXPECT_NEAR(fit.correlation[a][b], fit.correlation[b][a], 1e-12);
      if (a == b) {
        EXPECT_EQ(fit.correlation[a][b], 1.0);
      }
    }
}

TEST(Uncertainty, AWholeFamilyPinsTheParametersDown) {
  const test::FamilyCase c{"12AU7", 300, {-2, -4, -6, -8, -10, -12, -14}, 200, 1.0, 42};
  const model::FitResult fit = test::MeasureAndFit(c, ModelKind::Triode);
  ASSERT_TRUE(fit.fitted) << fit.why;
  const auto truth = *sim::FindTube("12AU7");
  EXPECT_LT(fit.standardErrors[0] / fit.values[0], 0.02) << "mu";
  EXPECT_LE(std::abs(fit.values[0] - truth.mu), 3 * fit.standardErrors[0]);
  EXPECT_FALSE(fit.doubtful);
}

// A family with one wild reading: the robust loss keeps the parameters it
// finds on the clean family; relative weighting is pulled away.
TEST(Weighting, OneSpikeDoesNotMoveTheRobustFit) {
  test::SimTestApp t("12AU7");
  Form1_Load(t.app);
  t.dlg.shown.clear();
  const model::Family clean = MeasureSweep(t, {2, 2, 300, 30, {-2, -4, -6, -8, -10}, 0});
  model::Family spiked = clean;
  spiked.points[40].ia *= 20.0;
  const model::FitOptions robust{model::Weighting::Robust};
  const model::FitResult relativeClean = model::FitModel(ModelKind::Triode, clean);
  const model::FitResult relativeSpiked = model::FitModel(ModelKind::Triode, spiked);
  const model::FitResult robustClean = model::FitModel(ModelKind::Triode, clean, robust);
  const model::FitResult robustSpiked = model::FitModel(ModelKind::Triode, spiked, robust);
  ASSERT_TRUE(relativeClean.fitted && relativeSpiked.fitted && robustClean.fitted && robustSpiked.fitted);
  EXPECT_EQ(robustSpiked.weighting, model::Weighting::Robust);
  for (std::size_t j : {0u, 1u, 2u}) {
    const double moved = std::abs(relativeSpiked.values[j] / relativeClean.values[j] - 1);
    const double robustMoved = std::abs(robustSpiked.values[j] / robustClean.values[j] - 1);
    EXPECT_LT(robustMoved, 1e-4) << j;
    EXPECT_LT(robustMoved, moved / 10) << j << " relative moved " << moved;
  }
  // The robust fit of the clean family is the tube's.
  EXPECT_LE(Off(robustClean.value("mu"), 21.5), 0.03);
  // Absolute weighting is plain least squares in amperes: on this clean
  // family it finds the tube as well.
  const model::FitResult absolute = model::FitModel(ModelKind::Triode, clean, {model::Weighting::Absolute});
  ASSERT_TRUE(absolute.fitted);
  EXPECT_LE(Off(absolute.value("mu"), 21.5), 0.03);
}

TEST(Refusal, AnAbsurdCurrentIsNamedAndLeftOut) {
  test::SimTestApp t("12AU7");
  Form1_Load(t.app);
  t.dlg.shown.clear();
  model::Family f = MeasureSweep(t, {2, 2, 300, 30, {-2, -4, -6, -8, -10}, 0});
  const model::FitResult reference = model::FitModel(ModelKind::Triode, f);
  f.points[33].ia = 1e300;  // curve 2, point 3
  const model::FitResult fit = model::FitModel(ModelKind::Triode, f);
  ASSERT_TRUE(fit.fitted) << fit.why;
  EXPECT_EQ(fit.absurd, 1);
  ASSERT_FALSE(fit.warnings.empty());
  EXPECT_NE(fit.warnings[0].find("curve 2, point 3"), std::string::npos) << fit.warnings[0];
  EXPECT_NE(fit.warnings[0].find("1e+303 mA"), std::string::npos) << fit.warnings[0];
  EXPECT_NEAR(fit.value("mu"), reference.value("mu"), 1e-3 * reference.value("mu"));
}

class BatchModel : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::current_path() /
          ("gridlaw_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(BatchModel, AnAllZeroFamilyEndsWithStatus3) {
  std::string csv = "Curve,Point,Stepping Vg (V),Va (V),Vs (V),Vg (V),Vf (V),Ia (mA),Is (mA)\n";
  for (int c = 1; c <= 3; ++c)
    for (int p = 1; p <= 11; ++p)
      csv += std::to_string(c) + "," + std::to_string(p) + "," + std::to_string(-c) + "," +
             std::to_string(p * 20) + ",0," + std::to_string(-c) + ",6.3,0,0\n";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(Path("zero.csv"), csv, error)) << error;
  batch::Args a;
  a.model = "triode";
  a.data = Path("zero.csv");
  a.dataFiles = {a.data};
  EXPECT_EQ(batch::RunModel(a), batch::kExitNoFit);
}

// The family of a triode fitted as a pentode: the files are written with the
// warnings, and the status says not to trust them.
TEST_F(BatchModel, ADoubtfulFitWritesItsFilesAndEndsWithStatus3) {
  test::SimTestApp t("12AX7");
  Form1_Load(t.app);
  t.dlg.shown.clear();
  Sweep triode = kAnodeCurves;
  triode.constant = 150;  // the second section's anode: a "screen" current
  MeasureSweep(t, triode);
  ASSERT_TRUE(SaveCsvToPath(t.app, Path("triode.csv")));
  batch::Args a;
  a.model = "pentode";
  a.data = Path("triode.csv");
  a.dataFiles = {a.data};
  a.json = Path("bad.json");
  a.spice = Path("bad.lib");
  EXPECT_EQ(batch::RunModel(a), batch::kExitNoFit);
  std::string why;
  const auto json = ReadWholeFile(a.json, why);
  ASSERT_TRUE(json.has_value()) << why;
  EXPECT_NE(json->find("\"doubtful\": true"), std::string::npos) << *json;
  EXPECT_NE(json->find("\"warnings\": [\n    \""), std::string::npos) << *json;
  EXPECT_NE(json->find("\"standard_errors\": {\"mu\": "), std::string::npos);
  EXPECT_NE(json->find("\"correlation\": [\n    [1, "), std::string::npos) << *json;
  EXPECT_TRUE(fs::exists(a.spice));
  // The same family as the triode it is: trusted.
  a.model = "triode";
  EXPECT_EQ(batch::RunModel(a), batch::kExitOk);
}

// `kathrix model dempwolf anode.csv positive.csv`: the two families of one
// tube fitted together, every law compared, the grid current in the files.
TEST_F(BatchModel, TwoFilesOfOneTubeFitTheGridLaw) {
  test::SimTestApp t("12AX7-DZ");
  Form1_Load(t.app);
  t.dlg.shown.clear();
  MeasureSweep(t, kAnodeCurves);
  ASSERT_TRUE(SaveCsvToPath(t.app, Path("anode.csv")));
  t.instrument().setWiring(sim::Wiring::PositiveGrid);
  MeasureSweep(t, kPositiveGrid);
  ASSERT_TRUE(SaveCsvToPath(t.app, Path("positive.csv")));
  batch::Args a;
  a.model = "dempwolf";
  a.dataFiles = {Path("anode.csv"), Path("positive.csv")};
  a.data = a.dataFiles.front();
  a.compare = true;
  a.weighting = "robust";
  a.json = Path("dz.json");
  a.spice = Path("dz.lib");
  a.name = "12AX7";
  testing::internal::CaptureStdout();
  const int status = batch::RunModel(a);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, batch::kExitOk);
  for (const char* line :
       {"G\t", "Gg_se\t", "grid_rms_percent\t", "grid_points\t155\n", "compare.triode.rms_percent\t",
        "compare.dempwolf.curve12_rms_percent\t", "compare.triode-grid.grid_max_percent\t"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("compare.pentode."), std::string::npos) << "the pentode is not fitted to a +Vg family";
  std::string why;
  const auto json = ReadWholeFile(a.json, why);
  ASSERT_TRUE(json.has_value()) << why;
  for (const char* part : {"\"law\": \"dempwolf\"", "\"weighting\": \"robust\"", "\"held\": [\"Ig0\"]",
                           "\"grid\": {\"rms_percent\": ", "\"Ig0\": null", "\"doubtful\": false"})
    EXPECT_NE(json->find(part), std::string::npos) << part << "\n" << *json;
  const auto lib = ReadWholeFile(a.spice, why);
  ASSERT_TRUE(lib.has_value());
  EXPECT_NE(lib->find("Bg G K I="), std::string::npos);
}

// The CSV holds what the instrument applied: the fit from it is the fit in
// the program, whatever the grid's calibration.
TEST_F(BatchModel, TheFitFromTheCsvIsTheFitInTheProgram) {
  for (const bool positiveGrid : {false, true}) {
    SCOPED_TRACE(positiveGrid ? "+Vg mode" : "anode curves");
    test::SimTestApp t("12AX7-DZ");
    Form1_Load(t.app);
    t.dlg.shown.clear();
    t.app.s.dblCalVar[6] = 1.03;  // the grid's gain
    if (positiveGrid) t.instrument().setWiring(sim::Wiring::PositiveGrid);
    const model::Family inProgram = MeasureSweep(t, positiveGrid ? kPositiveGrid : kAnodeCurves);
    ASSERT_TRUE(SaveCsvToPath(t.app, Path("family.csv")));
    DataReadError error;
    const auto data = ReadMeasuredFile(Path("family.csv"), error);
    ASSERT_TRUE(data.has_value()) << error.text();
    std::string why;
    const auto fromCsv = model::FamilyFromData(*data, why);
    ASSERT_TRUE(fromCsv.has_value()) << why;
    const ModelKind law = positiveGrid ? ModelKind::Dempwolf : ModelKind::Triode;
    const model::FitResult a = model::FitModel(law, inProgram), b = model::FitModel(law, *fromCsv);
    ASSERT_TRUE(a.fitted && b.fitted) << a.why << b.why;
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.gridPoints, b.gridPoints);
    EXPECT_EQ(a.rmsPercent, b.rmsPercent);
  }
}

}  // namespace
}  // namespace kx
