// The tube equations against the figures they give at data-sheet points, and
// the cathode's emission against the heater voltage.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/TubeModel.h"

namespace kx::sim {
namespace {

TubeParams Tube(const char* name) {
  // ASSERT_TRUE cannot be used in a function that returns a value. After the failed expectation
  // the default tube lets the test go on without reading an empty optional.
  auto t = FindTube(name);
  EXPECT_TRUE(t.has_value()) << name;
  return t.value_or(TubeParams{});
}

struct PointCase {
  const char* tube;
  double va, vs, vg;
  double ia;  // mA
  double gm;  // mA/V
  // Volts divided by mA give kOhm, so the slope below needs no scaling.
  double ra;  // kOhm
};

class TubePointTest : public ::testing::TestWithParam<PointCase> {};

// Anode current of a fully heated tube (the second section or the screen do
// not matter for the anode of the model).
double AnodeMa(const TubeParams& t, double va, double vs, double vg) {
  // The screen voltage is not used for a triode, which is why those table rows carry 0.
  if (t.kind == TubeKind::Triode) return TriodeCurrent(t, va, vg) * 1000;
  return PentodeCurrent(t, va, vs, vg).anode * 1000;
}

TEST_P(TubePointTest, ModelGivesItsPublishedFigures) {
  const PointCase& c = GetParam();
  const TubeParams t = Tube(c.tube);
  const double ia = AnodeMa(t, c.va, c.vs, c.vg);
  // Each slope is taken between points 0.01 V to either side. For the 12AX7, 0.02 V over 53.7 kOhm
  // changes the current by just 0.00037 mA, so the model has to be smooth at that scale.
  const double h = 0.01;
  const double gm = (AnodeMa(t, c.va, c.vs, c.vg + h) - AnodeMa(t, c.va, c.vs, c.vg - h)) / (2 * h);
  const double ra = 2 * h / (AnodeMa(t, c.va + h, c.vs, c.vg) - AnodeMa(t, c.va - h, c.vs, c.vg));
  EXPECT_NEAR(ia, c.ia, c.ia * 0.01) << c.tube;
  EXPECT_NEAR(gm, c.gm, c.gm * 0.02) << c.tube;
  EXPECT_NEAR(ra, c.ra, c.ra * 0.02) << c.tube;
}

INSTANTIATE_TEST_SUITE_P(DataSheetPoints, TubePointTest,
                         ::testing::Values(PointCase{"12AX7", 250, 0, -2, 0.95, 1.67, 53.7},
                                           PointCase{"12AU7", 250, 0, -8.5, 10.4, 2.48, 7.25},
                                           PointCase{"12AT7", 250, 0, -2, 12.8, 7.2, 7.9},
                                           PointCase{"300B", 300, 0, -61, 58.4, 5.16, 0.76},
                                           PointCase{"2A3", 250, 0, -45, 57.7, 5.31, 0.78},
                                           PointCase{"EL34", 250, 250, -12.2, 113, 13.1, 34},
                                           PointCase{"6L6GC", 250, 250, -14, 81, 6.9, 98}));

TEST(TubeModel, EveryNamedTubeIsKnown) {
  for (const char* name : {"12AX7", "12AU7", "12AT7", "300B", "2A3", "EL34", "6L6GC", "KT88"})
    EXPECT_TRUE(FindTube(name).has_value()) << name;
  // The lookup ignores case, and the tube keeps its own spelling.
  EXPECT_EQ(FindTube("el34")->name, "EL34");
  EXPECT_FALSE(FindTube("6V6").has_value());
  EXPECT_FALSE(FindTube("").has_value());
  EXPECT_EQ(FindTube("KT88")->kind, TubeKind::Pentode);
  EXPECT_EQ(FindTube("2A3")->ratedHeater, 2.5);
}

TEST(TubeModel, SoftPlusNeverOverflows) {
  // ln(1 + e^x) approaches x for large x, but e^x leaves the range of a double near x = 709. At
  // 1000 the function has to give x and not infinity.
  EXPECT_DOUBLE_EQ(SoftPlus(1000), 1000);
  EXPECT_DOUBLE_EQ(SoftPlus(800.5), 800.5);
  EXPECT_NEAR(SoftPlus(0), std::log(2.0), 1e-15);
  // Far below zero the result may underflow to 0, but it must not turn negative.
  EXPECT_GE(SoftPlus(-1000), 0);
  EXPECT_LT(SoftPlus(-1000), 1e-300);
  EXPECT_NEAR(SoftPlus(-5), std::log1p(std::exp(-5.0)), 1e-15);
}

TEST(TubeModel, NoCurrentWithoutAPositiveAnodeOrScreen) {
  const TubeParams ax7 = Tube("12AX7");
  EXPECT_EQ(TriodeCurrent(ax7, 0, 0), 0);
  EXPECT_EQ(TriodeCurrent(ax7, -50, 5), 0);
  const TubeParams el34 = Tube("EL34");
  EXPECT_EQ(PentodeCurrent(el34, 0, 250, -10).anode, 0);
  EXPECT_GT(PentodeCurrent(el34, 0, 250, -10).screen, 0) << "the screen draws with the anode at 0 V";
  const PentodeCurrents off = PentodeCurrent(el34, 250, 0, 0);
  EXPECT_EQ(off.anode, 0);
  EXPECT_EQ(off.screen, 0);
  // Past cut-off the current may fade out gradually, so this asks for less than 1e-12 A and not
  // for exactly 0.
  EXPECT_LT(PentodeCurrent(el34, 250, 100, -50).screen, 1e-12) << "cut off beyond -Vg2/mu";
}

TEST(TubeModel, PentodeScreenTakesWhatTheAnodeDoesNotCollect) {
  for (const char* name : {"EL34", "6L6GC", "KT88"}) {
    SCOPED_TRACE(name);
    const TubeParams t = Tube(name);
    const double vs = 250, vg = -12;
    // The base vg + vs / mu has to be positive here, since pow of a negative base with a
    // fractional exponent gives NaN.
    const double koren = std::pow(vg + vs / t.mu, t.ex) / t.kg2;
    // Far above the knee: Koren's screen current.
    EXPECT_NEAR(PentodeCurrent(t, 400, vs, vg).screen, koren, 0.01 * koren);
    // Falling anode, rising screen current; the sum changes smoothly, down
    // to the anode at 0 V, where all the cathode current goes to the screen.
    double previousScreen = 0, previousSum = -1;
    // This makes about 8000 steps. 0.05 has no exact binary form, so the loop may end just short
    // of 0, and 0 V is tested on its own afterwards.
    for (double va = 400; va >= 0; va -= 0.05) {
      const PentodeCurrents c = PentodeCurrent(t, va, vs, vg);
      EXPECT_GE(c.screen, previousScreen) << va;
      // The starting value -1 marks the first pass, which has no neighbour to compare with.
      if (previousSum >= 0) {
        EXPECT_NEAR(c.anode + c.screen, previousSum, 0.005 * previousSum) << va;
      }
      previousScreen = c.screen;
      previousSum = c.anode + c.screen;
    }
    const PentodeCurrents zero = PentodeCurrent(t, 0, vs, vg);
    // The anode current is exactly 0 at 0 V, so continuity is tested on the sum one nanovolt
    // above: the anode's share has to reappear in the screen current.
    const PentodeCurrents justAbove = PentodeCurrent(t, 1e-9, vs, vg);
    EXPECT_EQ(zero.anode, 0);
    EXPECT_NEAR(zero.screen, justAbove.anode + justAbove.screen, 1e-12);
    EXPECT_GT(zero.screen, 3 * koren) << "the screen takes the anode's share at 0 V";
  }
}

TEST(TubeModel, PositiveGridAtLowAnodeStaysFinite) {
  // kp x (1/mu + Eg / sqrt(kvb + Ep^2)) is about 600 x 5 / 17 here: e^x overflows.
  const TubeParams ax7 = Tube("12AX7");
  const double i = TriodeCurrent(ax7, 0.5, 5);
  EXPECT_TRUE(std::isfinite(i));
  EXPECT_GT(i, 0);
  EXPECT_TRUE(std::isfinite(PentodeCurrent(Tube("KT88"), 0.1, 0.1, 5).anode));
}

TEST(TubeModel, CutOffGridGivesNoMeasurableCurrent) {
  // Currents from the model are in amps, so the bound is one nanoamp.
  EXPECT_LT(TriodeCurrent(Tube("12AX7"), 250, -10), 1e-9);
  EXPECT_LT(TriodeCurrent(Tube("12AU7"), 100, -30), 1e-9);
}

TEST(Emission, FollowsTheHeaterVoltage) {
  const TubeParams t = Tube("12AX7");
  EXPECT_EQ(EmissionFraction(t, 0), 0);
  EXPECT_EQ(EmissionFraction(t, -1), 0);
  EXPECT_NEAR(EmissionFraction(t, 6.3), 1.0, 1e-12);
  EXPECT_LT(EmissionFraction(t, 2.0), 0.01) << "a third of the heater: practically cold";
  double previous = 0;
  for (double vh = 0.5; vh <= 8.0; vh += 0.5) {
    const double f = EmissionFraction(t, vh);
    // The rise has to be strict all the way to 8 V. The fraction is 1 at the rated 6.3 V, so a cap
    // at 1 would fail here, with 7 V giving the same as 6.5 V.
    EXPECT_GT(f, previous) << vh;
    previous = f;
  }
  // The 2A3's filament is rated 2.5 V: full emission there.
  EXPECT_NEAR(EmissionFraction(Tube("2A3"), 2.5), 1.0, 1e-12);
}

TEST(Emission, LimitsTheCurrentSmoothly) {
  // The arguments are the current the tube would draw and the emission available, both in amps. If
  // either is 0 the result is exactly 0, with no division by zero.
  EXPECT_EQ(EmissionLimited(0.001, 0), 0);
  EXPECT_EQ(EmissionLimited(0, 1), 0);
  EXPECT_NEAR(EmissionLimited(0.001, 0.03), 0.001, 0.001 * 1e-5) << "well below the emission";
  EXPECT_NEAR(EmissionLimited(10, 0.03), 0.03, 0.03 * 1e-3) << "far above it";
  // Equal arguments tell the smooth limit from a plain minimum, which would return 0.03 itself.
  EXPECT_LT(EmissionLimited(0.03, 0.03), 0.03);
}

TEST(Emission, ColdTubeDrawsNothingAndHeatedTubeFollowsTheModel) {
  const TubeParams t = Tube("12AU7");
  EXPECT_EQ(TubeResponse(t, 250, 250, -8.5, 0).anode, 0);
  const TubeCurrents hot = TubeResponse(t, 250, 250, -8.5, 6.3);
  // The limit takes a little off even at the rated heater voltage, and 0.1 percent leaves room for
  // that.
  EXPECT_NEAR(hot.anode, TriodeCurrent(t, 250, -8.5), TriodeCurrent(t, 250, -8.5) * 1e-3);
  EXPECT_NEAR(hot.screen, hot.anode, 1e-15) << "the second section is the same tube";
  // In a double triode the screen voltage feeds the anode of the second section. With 100 V there
  // it has to follow the triode at 100 V, while the first section stays at 250 V.
  EXPECT_NEAR(TubeResponse(t, 250, 100, -8.5, 6.3).screen, TriodeCurrent(t, 100, -8.5), 1e-6);
  EXPECT_LT(TubeResponse(t, 250, 250, -8.5, 3.0).anode, 0.5 * hot.anode) << "half heater: emission limited";
}

TEST(Emission, PentodeCathodeFeedsAnodeAndScreenInProportion) {
  const TubeParams t = Tube("EL34");
  const PentodeCurrents full = PentodeCurrent(t, 250, 250, -12.2);
  const TubeCurrents warm = TubeResponse(t, 250, 250, -12.2, 4.0);
  ASSERT_GT(warm.anode, 0);
  EXPECT_LT(warm.anode, full.anode);
  // At 4 V both currents shrink by the same factor. Limiting each one on its own would shift the
  // ratio, because the larger current would lose more.
  EXPECT_NEAR(warm.anode / warm.screen, full.anode / full.screen, 1e-9);
}

}  // namespace
}  // namespace kx::sim
