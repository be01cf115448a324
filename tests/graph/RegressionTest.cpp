#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

#include "graph/Regression.h"

namespace kx {
namespace {

struct FitCase {
  const char* name;
  int degree;
  std::vector<std::pair<double, double>> points;
  int effectiveDegree;
  std::vector<double> coeffs;  // exponents 0.. (higher ones must read 0)
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class RegressionTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(RegressionTable, SolvesToTheExpectedPolynomial) {
  const FitCase& c = GetParam();
  RegressionObject reg;
  reg.Degree(c.degree);
  for (const auto& [x, y] : c.points) reg.XYAdd(x, y);
  EXPECT_EQ(reg.XYCount(), static_cast<int>(c.points.size()));
  EXPECT_EQ(reg.EffectiveDegree(), c.effectiveDegree);
  for (std::size_t e = 0; e < c.coeffs.size(); ++e)
    EXPECT_NEAR(reg.Coeff(static_cast<int>(e)), c.coeffs[e], 1e-9) << "exponent " << e;
  for (int e = static_cast<int>(c.coeffs.size()); e <= RegressionObject::kMaxDegree + 1; ++e)
    EXPECT_EQ(reg.Coeff(e), 0.0) << "exponent " << e;
  // The value is the polynomial of the coefficients, everywhere.
  for (double x : {-2.0, 0.0, 0.5, 3.0}) {
    double expect = 0.0;
    for (std::size_t e = 0; e < c.coeffs.size(); ++e) expect += c.coeffs[e] * std::pow(x, e);
    EXPECT_NEAR(reg.RegVal(x), expect, 1e-8) << "x " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegressionTable,
    ::testing::Values(
        FitCase{"ExactParabola", 2, {{0, 1}, {1, 3}, {2, 7}}, 2, {1, 1, 1}},
        // Two points at degree 3: a line; the pivot search swaps the rows (4 > 2).
        FitCase{"TwoPointsGiveALine", 3, {{1, 2}, {3, 6}}, 1, {0, 2}},
        FitCase{"DegreeZeroIsTheMean", 0, {{1, 2}, {2, 4}, {3, 9}}, 0, {5}},
        FitCase{"OnePointIsAConstant", 5, {{4, -1.5}}, 0, {-1.5}},
        FitCase{"LeastSquaresLine", 1, {{0, 0}, {1, 1}, {2, 1}, {3, 3}}, 1, {-0.1, 0.9}},
        // Three points at one x cannot carry a parabola or a line: the mean.
        FitCase{"SingularFallsBackToConstant", 2, {{2, 1}, {2, 2}, {2, 6}}, 0, {3}},
        FitCase{"SingularAtInexactX", 2, {{0.1, 1}, {0.1, 2}, {0.1, 6}}, 0, {3}},
        // Two distinct x values at degree 2: the line through their means.
        FitCase{"TwoDistinctXGiveALine", 2, {{1, 1}, {1, 3}, {3, 6}}, 1, {0, 2}},
        // The same at x values that binary fractions cannot hold, where rounding
        // leaves a tiny pivot instead of a zero one: still the line.
        FitCase{"TwoDistinctInexactXGiveALine", 2, {{0.1, 1}, {0.1, 3}, {0.7, 5}}, 1, {1.5, 5}},
        FitCase{"TwoDistinctXAtTheHighestDegree",
                25,
                {{0.1, 1}, {0.1, 3}, {0.1, 1}, {0.1, 3}, {0.7, 5}, {0.7, 5}, {0.7, 5}, {0.7, 5}},
                1,
                {1.5, 5}},
        FitCase{"ThreeDistinctInexactXAtDegreeFive",
                5,
                {{0.1, 1.11}, {0.1, 1.11}, {0.3, 1.39}, {0.3, 1.39}, {0.7, 2.19}, {0.7, 2.19}},
                2,
                {1, 1, 1}},
        FitCase{"CubicThroughFivePoints", 3, {{-2, -7}, {-1, 0}, {0, 1}, {1, 2}, {2, 9}}, 3, {1, 0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Regression, StartsEmptyAtDegreeTwo) {
  RegressionObject reg;
  EXPECT_EQ(reg.Degree(), 2);
  EXPECT_EQ(reg.XYCount(), 0);
  EXPECT_EQ(reg.Coeff(0), 0.0);
  EXPECT_EQ(reg.RegVal(3.0), 0.0);
  EXPECT_EQ(reg.EffectiveDegree(), -1);
}

TEST(Regression, ParabolaQueries) {
  RegressionObject reg;
  reg.Degree(2);
  reg.XYAdd(0, 1);
  reg.XYAdd(1, 3);
  reg.XYAdd(2, 7);
  EXPECT_EQ(reg.Coeff(-1), reg.Coeff(1));
  EXPECT_NEAR(reg.RegVal(3), 13.0, 1e-9);
  EXPECT_EQ(reg.Coeff(3), 0.0);
}

TEST(Regression, WritingDegreeDiscardsThePoints) {
  RegressionObject reg;
  reg.XYAdd(0, 1);
  reg.XYAdd(1, 3);
  reg.XYAdd(2, 7);
  EXPECT_NE(reg.Coeff(0), 0.0);
  reg.Degree(3);
  EXPECT_EQ(reg.Degree(), 3);
  EXPECT_EQ(reg.XYCount(), 0);
  for (int e = 0; e <= 3; ++e) EXPECT_EQ(reg.Coeff(e), 0.0);
}

TEST(Regression, InvalidDegreeRaises6000AndChangesNothing) {
  for (int bad : {26, -1}) {
    RegressionObject reg;
    reg.Degree(1);
    reg.XYAdd(0, 1);
    reg.XYAdd(1, 3);
    try {
      reg.Degree(bad);
      FAIL() << "no error for " << bad;
    } catch (const RegressionError& e) {
      EXPECT_EQ(e.number(), 6000);
      EXPECT_EQ(e.source(), "RegressionObject");
      EXPECT_EQ(e.description(), std::to_string(bad) + " is an invalid property value! Use 0<= Degree <= 25");
    }
    EXPECT_EQ(reg.Degree(), 1);
    EXPECT_EQ(reg.XYCount(), 2);
    EXPECT_NEAR(reg.Coeff(1), 2.0, 1e-12);
  }
}

TEST(Regression, PointAddedAfterQueryIsIncluded) {
  RegressionObject reg;
  reg.Degree(1);
  reg.XYAdd(0, 0);
  reg.XYAdd(1, 1);
  EXPECT_NEAR(reg.Coeff(1), 1.0, 1e-12);
  reg.XYAdd(2, 4);
  // Least squares over (0,0), (1,1), (2,4): slope 2, intercept -1/3.
  EXPECT_NEAR(reg.Coeff(1), 2.0, 1e-12);
  EXPECT_NEAR(reg.Coeff(0), -1.0 / 3.0, 1e-12);
  EXPECT_EQ(reg.XYCount(), 3);
}

TEST(Regression, InitKeepsTheDegree) {
  RegressionObject reg;
  reg.Degree(7);
  reg.XYAdd(1, 1);
  reg.Init();
  EXPECT_EQ(reg.Degree(), 7);
  EXPECT_EQ(reg.XYCount(), 0);
  EXPECT_EQ(reg.RegVal(1), 0.0);
}

TEST(Regression, HugeXValuesKeepTheFullDegree) {
  // x up to 4e11, whose 50th power no double holds: mapped onto [-1, 1] the
  // solve still carries degree 25, and the line comes out exact.
  RegressionObject reg;
  reg.Degree(25);
  for (int i = 0; i < 40; ++i) {
    const double x = 1e10 * i;
    reg.XYAdd(x, 3.0 + 2e-10 * x);
  }
  EXPECT_EQ(reg.EffectiveDegree(), 25);
  for (int e = 0; e <= 25; ++e) EXPECT_TRUE(std::isfinite(reg.Coeff(e))) << e;
  EXPECT_NEAR(reg.RegVal(5e10), 13.0, 1e-9);
  EXPECT_NEAR(reg.RegSlope(5e10), 2e-10, 1e-18);
}

TEST(Regression, NearlyCoincidentXLowersTheDegree) {
  // Four distinct x values, two of them one rounding step apart: the cubic
  // term rests on nothing but that step, so the parabola is solved instead.
  RegressionObject reg;
  reg.Degree(3);
  for (double x : {1.0, std::nextafter(1.0, 2.0), 2.0, 3.0}) reg.XYAdd(x, x * x);
  EXPECT_EQ(reg.EffectiveDegree(), 2);
  EXPECT_NEAR(reg.RegVal(2.5), 6.25, 1e-9);
  EXPECT_NEAR(reg.RegSlope(2.5), 5.0, 1e-9);
}

TEST(Regression, SlopeIsTheDerivative) {
  struct SlopeCase {
    int degree;
    std::vector<std::pair<double, double>> points;
    double x, slope;
  };
  for (const SlopeCase& c : {SlopeCase{2, {{0, 1}, {1, 3}, {2, 7}}, 3.0, 7.0},  // 1 + x + x^2
                             SlopeCase{0, {{1, 2}, {2, 4}}, 1.5, 0.0},          // a constant
                             SlopeCase{5, {{4, -1.5}}, 4.0, 0.0},               // one point
                             SlopeCase{1, {{0, 0}, {1, 1}, {2, 1}, {3, 3}}, -7.0, 0.9},
                             SlopeCase{3, {{-2, -7}, {-1, 0}, {0, 1}, {1, 2}, {2, 9}}, 2.0, 12.0}}) {
    RegressionObject reg;
    reg.Degree(c.degree);
    for (const auto& [x, y] : c.points) reg.XYAdd(x, y);
    EXPECT_NEAR(reg.RegSlope(c.x), c.slope, 1e-9) << "degree " << c.degree << " at " << c.x;
  }
  RegressionObject empty;
  EXPECT_EQ(empty.RegSlope(1.0), 0.0);
}

TEST(Regression, HighDegreeOverASweepStaysFiniteAndClose) {
  // A degree-25 request over a typical anode sweep: whatever degree the solve
  // can carry, the result must be a usable curve through the points.
  RegressionObject reg;
  reg.Degree(25);
  auto ia = [](double va) { return 0.0004 * std::pow(va, 1.5); };
  for (int i = 0; i <= 100; ++i) reg.XYAdd(2.0 * i, ia(2.0 * i));
  for (int e = 0; e <= 25; ++e) ASSERT_TRUE(std::isfinite(reg.Coeff(e))) << e;
  for (int i = 0; i <= 100; i += 10) EXPECT_NEAR(reg.RegVal(2.0 * i), ia(2.0 * i), 0.05) << i;
}

TEST(Regression, NonFiniteValuesGiveTheZeroPolynomial) {
  RegressionObject reg;
  reg.Degree(2);
  reg.XYAdd(1, std::numeric_limits<double>::quiet_NaN());
  reg.XYAdd(2, 1);
  EXPECT_EQ(reg.EffectiveDegree(), 0);
  EXPECT_EQ(reg.Coeff(0), 0.0);
  EXPECT_EQ(reg.RegVal(5), 0.0);
}

}  // namespace
}  // namespace kx
