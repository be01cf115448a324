// Families of the simulator's tubes measured through the real link (codec,
// echo handshake, run loop, auto-ranging converter, shunt drops and the grid's
// 50/1023 V steps) and fitted: the fit must find the tube the simulator was
// given.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "instrument/Measurement.h"
#include "model/ModelFit.h"
#include "program/Startup.h"
#include "setup/MeasTypes.h"
#include "sim/TubeModel.h"
#include "support/SimApp.h"

namespace kx {
namespace {

using model::ModelKind;

struct FamilyCase {
  const char* tube;
  double vaStop;  // anode swept from 2 V, 30 intervals
  std::vector<double> grids;
  double screen;  // Vs (pentodes; the second section's anode of a triode)
};
void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.tube; }

// Measures anode curves (type 2: Ia against Va, one curve per grid voltage)
// with the heater at its rated voltage.
void Measure(test::SimTestApp& t, const FamilyCase& c) {
  const auto tube = sim::FindTube(c.tube);
  ASSERT_TRUE(tube.has_value());
  Form1_Load(t.app);
  t.dlg.shown.clear();  // a first start tells of the new calibration file
  AppState& s = t.app.s;
  s.intMeasType = 2;
  SelectMeas(t.app);
  s.dblVar1Start = 2;
  s.dblVar1Stop = c.vaStop;
  s.intVar1Nintv = 30;
  for (std::size_t k = 0; k < c.grids.size(); ++k) s.dblVar2[k] = c.grids[k];
  s.intVar2Count = static_cast<int16>(c.grids.size());
  s.dblConst1 = c.screen;
  s.dblConst2 = tube->ratedHeater;
  cmdMeasStart_Click(t.app);  // heater on
  ASSERT_EQ(s.intMeasStat, 4) << (t.dlg.shown.empty() ? "" : t.dlg.shown.back().text);
  cmdMeasStart_Click(t.app);  // the run
  ASSERT_EQ(s.intMeasStat, 4);
  ASSERT_TRUE(t.dlg.shown.empty()) << t.dlg.shown.front().text;
}

model::FitResult MeasureAndFit(const FamilyCase& c, ModelKind kind) {
  test::SimTestApp t(c.tube);
  Measure(t, c);
  std::string why;
  const auto family = model::FamilyFromMeasurement(t.app.s, why);
  EXPECT_TRUE(family.has_value()) << why;
  if (!family) return {};
  EXPECT_EQ(family->curveCount(), static_cast<int>(c.grids.size()));
  return model::FitModel(kind, *family);
}

double Off(double fitted, double truth) { return std::abs(fitted / truth - 1.0); }

class TriodeFamilyFit : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(TriodeFamilyFit, FindsTheSimulatedTriode) {
  const FamilyCase& c = GetParam();
  const auto truth = *sim::FindTube(c.tube);
  const model::FitResult fit = MeasureAndFit(c, ModelKind::Triode);
  ASSERT_TRUE(fit.fitted) << fit.why;
  EXPECT_LE(Off(fit.params.mu, truth.mu), 0.03) << fit.params.mu;
  EXPECT_LE(Off(fit.params.ex, truth.ex), 0.03) << fit.params.ex;
  EXPECT_LE(Off(fit.params.kg1, truth.kg1), 0.03) << fit.params.kg1;
  EXPECT_LE(Off(fit.params.kp, truth.kp), 0.10) << fit.params.kp;
  EXPECT_LE(fit.rmsPercent, 1.0);
  EXPECT_EQ(fit.points, 31 * static_cast<int>(c.grids.size()));
  EXPECT_EQ(fit.curves.size(), c.grids.size());
}

INSTANTIATE_TEST_SUITE_P(Tubes, TriodeFamilyFit,
                         ::testing::Values(FamilyCase{"12AX7", 300, {0, -0.5, -1, -1.5, -2, -2.5, -3}, 200},
                                           FamilyCase{"12AU7", 300, {-2, -4, -6, -8, -10, -12, -14}, 200},
                                           FamilyCase{"12AT7", 300, {-1, -1.5, -2, -2.5, -3, -3.5, -4}, 200},
                                           FamilyCase{"300B", 300, {-50, -60, -70, -80, -90, -100}, 200},
                                           FamilyCase{"2A3", 300, {-50, -60, -70, -80, -90, -100}, 200}),
                         [](const auto& info) { return std::string(info.param.tube); });

class PentodeFamilyFit : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(PentodeFamilyFit, FollowsTheSimulatedPentodesAnodeCurrent) {
  const FamilyCase& c = GetParam();
  const model::FitResult fit = MeasureAndFit(c, ModelKind::Pentode);
  ASSERT_TRUE(fit.fitted) << fit.why;
  EXPECT_LE(fit.rmsPercent, 2.0);
  EXPECT_GT(fit.screenPoints, 0);
}

INSTANTIATE_TEST_SUITE_P(Tubes, PentodeFamilyFit,
                         ::testing::Values(FamilyCase{"EL34", 300, {-10, -14, -18, -22, -26}, 250},
                                           FamilyCase{"6L6GC", 300, {-12, -16, -20, -24, -28}, 250},
                                           FamilyCase{"KT88", 300, {-14, -18, -22, -26, -30}, 250}),
                         [](const auto& info) { return std::string(info.param.tube); });

}  // namespace
}  // namespace kx
