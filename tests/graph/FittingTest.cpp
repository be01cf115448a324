#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/MeasMatrix.h"
#include "graph/Fitting.h"
#include "support/Fakes.h"

namespace kx {
namespace {

// Writes `curves` measured curves of `points` points each into rows 0.., X in
// column xCol from x0 in steps of dx, Ia from ia(curve, x); a 0 row after.
void MakeSweep(AppState& s, int curves, int points, int xCol, double x0, double dx,
               const std::function<double(int, double)>& ia) {
  MeasMatrix& mx = s.dblMeasMX;
  int r = 0;
  for (int k = 1; k <= curves; ++k)
    for (int p = 0; p < points; ++p, ++r) {
      const double x = x0 + p * dx;
      mx(r, kColCurve) = k;
      mx(r, xCol) = x;
      mx(r, kColIa) = ia(k, x);
    }
  mx(r, kColCurve) = 0;
}

class Fitting : public ::testing::Test {
 protected:
  test::TestApp t;
  AppState& s = t.app.s;
  MeasMatrix& mx = t.app.s.dblMeasMX;
};

TEST_F(Fitting, ThreeCurvesFillRows2000To2299) {
  s.intXaxisCol = kColVa;
  // Exact cubics: the fit reproduces them.
  auto ia = [](int k, double x) { return k + 0.01 * x + 1e-6 * x * x * x; };
  MakeSweep(s, 3, 11, kColVa, 0, 20, ia);
  FitCurves(t.app.s, 0, 3, 0, 200);
  for (int k = 1; k <= 3; ++k)
    for (int p = 0; p < 100; ++p) {
      const int r = 2000 + (k - 1) * 100 + p;
      const double x = 2.0 * p;
      ASSERT_EQ(mx(r, kColCurve), k) << r;
      ASSERT_EQ(mx(r, kColVa), x) << r;
      EXPECT_NEAR(mx(r, kColIa), ia(k, x), 1e-7) << r;
      const double slope = 0.01 + 3e-6 * x * x;
      EXPECT_NEAR(mx(r, kColIs), slope, 1e-8) << r;
      EXPECT_NEAR(mx(r, kColVf), 1.0 / (slope + 1e-8), 1e-3) << r;
    }
  EXPECT_EQ(mx(2300, kColCurve), -1);
  EXPECT_EQ(FitDvDiaColumn(s), kColVf);
  const auto fits = WalkRegion(mx, kFitRegion);
  ASSERT_EQ(fits.size(), 3u);
  EXPECT_EQ(fits[2].last, 2299);
}

TEST_F(Fitting, OnePointCurveIsAConstant) {
  s.intXaxisCol = kColVg;
  mx(0, kColCurve) = 1;
  mx(0, kColVg) = -2;
  mx(0, kColIa) = 4.25;
  mx(1, kColCurve) = 0;
  FitCurves(t.app.s, 0, 3, -10, 0);
  for (int r = 2000; r < 2100; ++r) {
    EXPECT_DOUBLE_EQ(mx(r, kColIa), 4.25);
    EXPECT_EQ(mx(r, kColIs), 0.0);
    EXPECT_DOUBLE_EQ(mx(r, kColVf), 1e8);
  }
  EXPECT_EQ(mx(2100, kColCurve), -1);
  // Tabulated over the whole axis, never at its maximum.
  EXPECT_EQ(mx(2000, kColVg), -10);
  EXPECT_NEAR(mx(2099, kColVg), -0.1, 1e-12);
}

TEST_F(Fitting, ElevenCurvesFitTenAndNothingPastRow3000) {
  s.intXaxisCol = kColVa;
  MakeSweep(s, 11, 20, kColVa, 0, 10, [](int k, double x) { return k * 0.1 * x; });
  mx(3000, kColIa) = -77;  // only the end marker may go into the last row
  FitCurves(t.app.s, 0, 1, 0, 200);
  const auto fits = WalkRegion(mx, kFitRegion);
  ASSERT_EQ(fits.size(), 10u);
  EXPECT_EQ(fits.back().number, 10);
  EXPECT_EQ(fits.back().last, 2999);
  EXPECT_EQ(mx(3000, kColCurve), -1);
  EXPECT_EQ(mx(3000, kColIa), -77);
  EXPECT_NEAR(mx(2999, kColIa), 10 * 0.1 * 198, 1e-9);
}

TEST_F(Fitting, EmptyMeasurementLeavesTheFitRegionEmpty) {
  mx(0, kColCurve) = -1;
  mx(2000, kColCurve) = 3;  // stale fit
  FitCurves(t.app.s, 0, 3, 0, 200);
  EXPECT_EQ(mx(2000, kColCurve), -1);
  EXPECT_TRUE(WalkRegion(mx, kFitRegion).empty());
}

TEST_F(Fitting, AbortedSweepFitsOnlyMeasuredPoints) {
  s.intXaxisCol = kColVa;
  MakeSweep(s, 2, 5, kColVa, 0, 50, [](int, double x) { return 0.05 * x; });
  for (int r = 5; r < 10; ++r) mx(r, kColCurve) = -2;  // second curve not measured yet
  mx(5, kColCurve) = 2;
  mx(5, kColIa) = 7;                                  // one point of curve 2 measured
  for (int r = 6; r < 10; ++r) mx(r, kColIa) = 1000;  // must not count
  FitCurves(t.app.s, 0, 2, 0, 200);
  const auto fits = WalkRegion(mx, kFitRegion);
  ASSERT_EQ(fits.size(), 2u);
  EXPECT_NEAR(mx(2150, kColIa), 7.0, 1e-9);
}

TEST_F(Fitting, HeaterSweepKeepsXAndDvDiaApart) {
  s.intXaxisCol = kColVf;
  ASSERT_EQ(FitDvDiaColumn(s), kColVg);
  MakeSweep(s, 2, 11, kColVf, 0, 0.63, [](int k, double vf) { return k * 2.0 * vf; });
  FitCurves(t.app.s, 0, 1, 0, 6.3);
  for (int p = 0; p < 100; ++p) {
    const int r = 2000 + p;
    const double x = mx(r, kColVf);
    EXPECT_NEAR(x, 0.063 * p, 1e-9) << r;  // drawn against the heater voltage
    EXPECT_NEAR(mx(r, kColIa), 2.0 * x, 1e-9) << r;
    EXPECT_NEAR(mx(r, kColIs), 2.0, 1e-9) << r;
    EXPECT_NEAR(mx(r, kColVg), 1.0 / (2.0 + 1e-8), 1e-12) << r;
  }
}

TEST_F(Fitting, OutOfRangeDegreeIsClamped) {
  s.intXaxisCol = kColVa;
  MakeSweep(s, 1, 11, kColVa, 0, 20, [](int, double x) { return 1 + 0.5 * x; });
  FitCurves(t.app.s, 0, -1, 0, 200);  // as degree 0: the mean
  EXPECT_NEAR(mx(2000, kColIa), 51.0, 1e-9);
  EXPECT_EQ(mx(2050, kColIs), 0.0);
  FitCurves(t.app.s, 0, 300, 0, 200);  // as degree 25: a finite curve
  for (int r = 2000; r < 2100; ++r) ASSERT_TRUE(std::isfinite(mx(r, kColIa))) << r;
  EXPECT_NEAR(mx(2050, kColIa), 51.0, 1e-3);
}

TEST_F(Fitting, StoreCopiesTheMeasurementRegion) {
  for (int r = 0; r < 1000; ++r)
    for (int c = 0; c < kMatrixCols; ++c) mx(r, c) = r * 10 + c + 0.5;
  mx(0, kColCurve) = 1;
  mx(1, kColCurve) = -1;  // unmeasured rows are copied as they stand
  mx(2000, kColCurve) = 4;
  cmdStore_Click(t.app);
  for (int r = 0; r < 1000; ++r)
    for (int c = 0; c < kMatrixCols; ++c) ASSERT_EQ(mx(r + 1000, c), mx(r, c)) << r << "," << c;
  EXPECT_EQ(mx(2000, kColCurve), 4);  // the fits are not touched
  EXPECT_EQ(WalkRegion(mx, kStoredRegion).size(), 1u);
}

}  // namespace
}  // namespace kx
