// The fit against an independent solve in higher precision, on anode-current
// families that the simulated instrument measured through the run loop: at
// every degree the fit must be the least-squares polynomial of the points,
// its values and its slopes alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/MeasMatrix.h"
#include "graph/Fitting.h"
#include "graph/Regression.h"
#include "instrument/Measurement.h"
#include "support/Instrument.h"
#include "support/SimApp.h"

namespace kx {
namespace {

// At least 33 significant digits where the compiler has a quadruple type,
// the extended type otherwise; both far beyond double's 16.
#if defined(__SIZEOF_FLOAT128__)
__extension__ typedef __float128 Wide;
#else
typedef long double Wide;
#endif

struct Curve {
  std::vector<double> x, y;
};

// The least-squares polynomial of degree n computed without the code under
// test: x mapped to [-1, 1], the Chebyshev columns made orthogonal by
// modified Gram-Schmidt, run twice, without normalisation (no square roots),
// all in Wide. Gives the Chebyshev coefficients and the map.
struct WideFit {
  Wide center = 0, halfWidth = 1;
  std::vector<Wide> cheb;

  WideFit(const Curve& c, int n) {
    const auto [lo, hi] = std::minmax_element(c.x.begin(), c.x.end());
    center = (Wide(*lo) + Wide(*hi)) / 2;
    halfWidth = (Wide(*hi) - Wide(*lo)) / 2;
    const std::size_t rows = c.x.size(), cols = static_cast<std::size_t>(n) + 1;
    std::vector<std::vector<Wide>> q(cols, std::vector<Wide>(rows));
    for (std::size_t i = 0; i < rows; ++i) {
      const Wide t = (Wide(c.x[i]) - center) / halfWidth;
      q[0][i] = 1;
      if (cols > 1) q[1][i] = t;
      for (std::size_t j = 2; j < cols; ++j) q[j][i] = 2 * t * q[j - 1][i] - q[j - 2][i];
    }
    // T = Q R with R unit upper triangular; lengths holds |q_j|^2.
    std::vector<std::vector<Wide>> r(cols, std::vector<Wide>(cols, Wide(0)));
    std::vector<Wide> lengths(cols);
    const auto dot = [rows](const std::vector<Wide>& a, const std::vector<Wide>& b) {
      Wide s = 0;
      for (std::size_t i = 0; i < rows; ++i) s += a[i] * b[i];
      return s;
    };
    for (std::size_t j = 0; j < cols; ++j) {
      r[j][j] = 1;
      for (int pass = 0; pass < 2; ++pass)
        for (std::size_t k = 0; k < j; ++k) {
          const Wide f = dot(q[k], q[j]) / lengths[k];
          r[k][j] += f;
          for (std::size_t i = 0; i < rows; ++i) q[j][i] -= f * q[k][i];
        }
      lengths[j] = dot(q[j], q[j]);
    }
    std::vector<Wide> resid(c.y.begin(), c.y.end()), g(cols, Wide(0));
    for (int pass = 0; pass < 2; ++pass)
      for (std::size_t k = 0; k < cols; ++k) {
        const Wide f = dot(q[k], resid) / lengths[k];
        g[k] += f;
        for (std::size_t i = 0; i < rows; ++i) resid[i] -= f * q[k][i];
      }
    cheb.assign(cols, Wide(0));
    for (std::size_t k = cols; k-- > 0;) {
      Wide s = g[k];
      for (std::size_t j = k + 1; j < cols; ++j) s -= r[k][j] * cheb[j];
      cheb[k] = s;
    }
  }

  // Value and slope at x by the recurrences of T_j and T_j'.
  void at(double x, double& value, double& slope) const {
    const Wide t = (Wide(x) - center) / halfWidth;
    Wide t0 = 1, t1 = t, d0 = 0, d1 = 1;
    Wide v = cheb[0], s = 0;
    if (cheb.size() > 1) {
      v += cheb[1] * t1;
      s += cheb[1] * d1;
    }
    for (std::size_t j = 2; j < cheb.size(); ++j) {
      const Wide t2 = 2 * t * t1 - t0, d2 = 2 * t1 + 2 * t * d1 - d0;
      v += cheb[j] * t2;
      s += cheb[j] * d2;
      t0 = t1;
      t1 = t2;
      d0 = d1;
      d1 = d2;
    }
    value = static_cast<double>(v);
    slope = static_cast<double>(s / halfWidth);
  }
};

// A 12AX7 measured at Vs 200 V, Vh 6.3 V: Ia against Va from 0 to 300 V in
// `intervals` steps, one curve per grid voltage 0, -1, -2 and -3 V.
std::vector<Curve> MeasureFamily(int intervals, test::SimTestApp& sim) {
  App& app = sim.app;
  AppState& s = app.s;
  test::UseType0AtRest(app);
  s.intMeasType = 2;
  s.cboMeasType = 2;
  s.intXaxisCol = kColVa;
  s.dblVar1Start = 0;
  s.dblVar1Stop = 300;
  s.intVar1Nintv = static_cast<std::int16_t>(intervals);
  s.intVar2Count = 4;
  for (int k = 0; k < 4; ++k) s.dblVar2[static_cast<std::size_t>(k)] = -k;
  s.dblConst1 = 200;
  s.dblConst2 = 6.3;
  cmdMeasStart_Click(app);  // heater on
  cmdMeasStart_Click(app);  // measure
  std::vector<Curve> family;
  for (const CurveSpan& span : WalkRegion(s.dblMeasMX, kMeasRegion)) {
    Curve c;
    for (int r = span.first; r <= span.last; ++r) {
      c.x.push_back(s.dblMeasMX(r, kColVa));
      c.y.push_back(s.dblMeasMX(r, kColIa));
    }
    family.push_back(c);
  }
  return family;
}

struct Case {
  int intervals;
  int degree;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::to_string(info.param.intervals + 1) + "PointsDegree" + std::to_string(info.param.degree);
}

class FitAccuracy : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    family = MeasureFamily(GetParam().intervals, sim);
    ASSERT_EQ(family.size(), 4u);
    for (const Curve& c : family) {
      ASSERT_EQ(c.x.size(), static_cast<std::size_t>(GetParam().intervals) + 1);
      ASSERT_GT(*std::max_element(c.y.begin(), c.y.end()), 0.1);
    }
    // A real family: several mA at Vg = 0 V, a few hundred uA at -3 V.
    ASSERT_GT(*std::max_element(family[0].y.begin(), family[0].y.end()), 5.0);
  }
  test::SimTestApp sim;
  std::vector<Curve> family;
};

// Largest |value| and |slope| of the reference over the checked points, the
// scale the differences are measured against.
struct Scale {
  double value = 0, slope = 0;
};

// 1e-9 of the curve's own size: the old normal equations missed by 1e-2 and
// more at degree 20 and by 100 % in the slope at degree 12.
constexpr double kRelTolerance = 1e-9;

TEST_P(FitAccuracy, ValuesAndSlopesAreTheLeastSquaresPolynomial) {
  const int degree = GetParam().degree;
  RegressionObject reg;
  reg.Degree(degree);
  for (const Curve& c : family) {
    reg.Init();
    for (std::size_t i = 0; i < c.x.size(); ++i) reg.XYAdd(c.x[i], c.y[i]);
    ASSERT_EQ(reg.EffectiveDegree(), degree);
    const WideFit ref(c, degree);
    // The measured voltages and points between them, both ends included.
    std::vector<double> xs = c.x;
    for (int p = 0; p <= 200; ++p) xs.push_back(1.5 * p);
    Scale scale;
    std::vector<double> vals, slopes;
    for (double x : xs) {
      double v, s;
      ref.at(x, v, s);
      vals.push_back(v);
      slopes.push_back(s);
      scale.value = std::max(scale.value, std::fabs(v));
      scale.slope = std::max(scale.slope, std::fabs(s));
    }
    for (std::size_t i = 0; i < xs.size(); ++i) {
      EXPECT_NEAR(reg.RegVal(xs[i]), vals[i], kRelTolerance * scale.value) << "Va " << xs[i];
      EXPECT_NEAR(reg.RegSlope(xs[i]), slopes[i], kRelTolerance * scale.slope) << "Va " << xs[i];
    }
  }
}

TEST_P(FitAccuracy, FittedRowsHoldTheLeastSquaresPolynomial) {
  const int degree = GetParam().degree;
  AppState& s = sim.app.s;
  FitCurves(sim.app.s, kMeasRegion, static_cast<std::int16_t>(degree), 0.0, 300.0);
  const std::vector<CurveSpan> fits = WalkRegion(s.dblMeasMX, kFitRegion);
  ASSERT_EQ(fits.size(), family.size());
  for (std::size_t k = 0; k < family.size(); ++k) {
    const WideFit ref(family[k], degree);
    std::vector<double> vals, slopes;
    Scale scale;
    for (int r = fits[k].first; r <= fits[k].last; ++r) {
      double v, sl;
      ref.at(s.dblMeasMX(r, kColVa), v, sl);
      vals.push_back(v);
      slopes.push_back(sl);
      scale.value = std::max(scale.value, std::fabs(v));
      scale.slope = std::max(scale.slope, std::fabs(sl));
    }
    for (int r = fits[k].first; r <= fits[k].last; ++r) {
      const auto i = static_cast<std::size_t>(r - fits[k].first);
      EXPECT_NEAR(s.dblMeasMX(r, kColIa), vals[i], kRelTolerance * scale.value) << "row " << r;
      EXPECT_NEAR(s.dblMeasMX(r, kColIs), slopes[i], kRelTolerance * scale.slope) << "row " << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TwelveAX7, FitAccuracy,
                         ::testing::Values(Case{30, 3}, Case{30, 12}, Case{30, 20}, Case{30, 25},
                                           Case{100, 3}, Case{100, 12}, Case{100, 20}, Case{100, 25}),
                         CaseName);

}  // namespace
}  // namespace kx
