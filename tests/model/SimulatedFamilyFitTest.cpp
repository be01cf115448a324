// Families of the simulator's tubes measured through the real link (codec,
// echo handshake, run loop, auto-ranging converter, shunt drops and the grid's
// 50/1023 V steps) and fitted: the fit must find the tube the simulator was
// given.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "sim/TubeModel.h"
#include "support/SimFamily.h"

namespace kx {
namespace {

using model::ModelKind;
using test::FamilyCase;
using test::MeasureAndFit;

// Measures tube families with MeasureAndFit and holds each fit against what the simulator knows.
// Triodes are compared parameter by parameter with sim::FindTube's values through Off, the
// relative deviation, so a limit of 0.03 allows 3 % to either side. Pentodes are judged by the RMS
// error of the fit and by having screen points. The noisy families are compared by current,
// recomputed from the fitted values over a grid of voltages.
double Off(double fitted, double truth) { return std::abs(fitted / truth - 1.0); }

class TriodeFamilyFit : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(TriodeFamilyFit, FindsTheSimulatedTriode) {
  const FamilyCase& c = GetParam();
  const auto truth = *sim::FindTube(c.tube);
  const model::FitResult fit = MeasureAndFit(c, ModelKind::Triode);
  // Stops here when there is no fit, so that the parameters below are not read from a failed one;
  // the reason is printed.
  ASSERT_TRUE(fit.fitted) << fit.why;
  EXPECT_LE(Off(fit.value("mu"), truth.mu), 0.03) << fit.value("mu");
  EXPECT_LE(Off(fit.value("ex"), truth.ex), 0.03) << fit.value("ex");
  EXPECT_LE(Off(fit.value("kg1"), truth.kg1), 0.03) << fit.value("kg1");
  // kp is given 10 %, more than three times the margin of the parameters above.
  EXPECT_LE(Off(fit.value("kp"), truth.kp), 0.10) << fit.value("kp");
  EXPECT_LE(fit.rmsPercent, 1.0);
  // Every curve must bring all its 31 points into the fit: seven grid voltages make 217, six make
  // 186. A point dropped on the way shows here even if the parameters still come out right.
  EXPECT_EQ(fit.points, 31 * static_cast<int>(c.grids.size()));
  EXPECT_EQ(fit.curves.size(), c.grids.size());
}

// The tube's name becomes the test's name, so it may hold only letters, digits and underscores,
// and a tube can appear once in this list.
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
  // The anode error alone would not show that screen readings were counted.
  EXPECT_GT(fit.screenPoints, 0);
}

// Readings with 1 % noise: the fitted model must still follow the tube
// itself (its noise-free currents) over the measured range. Single parameters
// are less sure with noise (ex and kg1 trade against each other), so it is
// the currents that are compared.
TEST(NoisyFamilyFit, FollowsTheSimulatedTubeThroughTheNoise) {
  struct Case {
    FamilyCase family;
    ModelKind kind;
  };
  const Case cases[] = {
      {{"12AU7", 300, {-2, -4, -6, -8, -10, -12, -14}, 200, 1.0, 42}, ModelKind::Triode},
      {{"300B", 300, {-50, -60, -70, -80, -90, -100}, 200, 1.0, 7}, ModelKind::Triode},
      {{"KT88", 300, {-14, -18, -22, -26, -30}, 250, 1.0, 3}, ModelKind::Pentode},
  };
  for (const Case& c : cases) {
    // All families run inside one test, so a failure needs the tube's name beside it.
    SCOPED_TRACE(c.family.tube);
    const auto truth = *sim::FindTube(c.family.tube);
    const model::FitResult fit = MeasureAndFit(c.family, c.kind);
    ASSERT_TRUE(fit.fitted) << fit.why;
    EXPECT_LE(fit.rmsPercent, 1.0);
    // A lower limit as well: an error this small would mean that the noise never reached the
    // readings being fitted.
    EXPECT_GT(fit.rmsPercent, 0.05) << "the noise shows in the error figures";
    double largest = 0, worst = 0;
    // Covers the measured grid voltages, with the anode in steps of 2 V from 2 V, so points
    // between the measured ones count too.
    for (double vg : c.family.grids)
      for (double va = 2; va <= c.family.vaStop; va += 2) {
        const double tube = c.kind == ModelKind::Triode
                                ? sim::TriodeCurrent(truth, va, vg)
                                : sim::PentodeCurrent(truth, va, c.family.screen, vg).anode;
        const double fitted =
            model::ModelAnodeCurrent(c.kind, fit.values, {1, va, c.family.screen, vg, 0, 0});
        // The scale comes from the tube and not from the fit, so a model that runs too high cannot
        // enlarge its own allowance.
        largest = std::max(largest, tube);
        worst = std::max(worst, std::abs(fitted - tube));
      }
    // The worst deviation is set against the largest current of the family, not the current at
    // that point: with a peak of 50 mA, 1 mA is allowed anywhere. Near cut-off a relative error
    // would grow without limit.
    EXPECT_LE(worst / largest, 0.02) << "within twice the noise of one reading, in the family's corners too";
  }
}

INSTANTIATE_TEST_SUITE_P(Tubes, PentodeFamilyFit,
                         ::testing::Values(FamilyCase{"EL34", 300, {-10, -14, -18, -22, -26}, 250},
                                           FamilyCase{"6L6GC", 300, {-12, -16, -20, -24, -28}, 250},
                                           FamilyCase{"KT88", 300, {-14, -18, -22, -26, -30}, 250}),
                         [](const auto& info) { return std::string(info.param.tube); });

}  // namespace
}  // namespace kx
