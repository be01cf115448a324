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

}  // namespace
}  // namespace kx
