// The set-up checks and the stepping list read on their own, without the
// window's warnings: what each returns is what the handlers show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/State.h"
#include "setup/Validation.h"

namespace kx {
namespace {

// The parts list holds the pieces the text splits into, rejected ones included, while values holds
// just the accepted numbers, so the two can differ in length: "-1 11 x" gives three parts and no
// value.
struct ReadCase {
  const char* text;
  double minimum, maximum;
  std::vector<std::string> parts;
  std::vector<double> values;
  std::vector<std::string> warnings;
};

class ReadSteppingValuesTest : public ::testing::TestWithParam<ReadCase> {};

// The limits are the ones passed; an empty result is left empty (the default
// value is the handler's business).
TEST_P(ReadSteppingValuesTest, PiecesValuesAndWarnings) {
  const ReadCase& c = GetParam();
  const SteppingValues r = ReadSteppingValues(c.text, c.minimum, c.maximum);
  EXPECT_EQ(r.parts, c.parts) << c.text;
  EXPECT_EQ(r.values, c.values) << c.text;
  EXPECT_EQ(r.warnings, c.warnings) << c.text;
}

std::string Counting(int from, int to) {
  std::string s;
  // The blank goes before each number but the first, so 1 to 3 gives "1 2 3". A leading blank
  // would add an empty piece and a warning, as the " 3" case shows.
  for (int v = from; v <= to; ++v) s += (s.empty() ? "" : " ") + std::to_string(v);
  return s;
}

std::vector<std::string> CountingParts(int from, int to) {
  std::vector<std::string> p;
  for (int v = from; v <= to; ++v) p.push_back(std::to_string(v));
  return p;
}

std::vector<double> CountingValues(int from, int to) {
  std::vector<double> p;
  // Whole numbers this small are exact as doubles, so the vectors can be compared with plain
  // equality.
  for (int v = from; v <= to; ++v) p.push_back(v);
  return p;
}

// The limits themselves are accepted: 10 passes with a maximum of 10. A bad piece does not stop
// the reading: "-0.5 -2" keeps -0.5 and warns about -2 alone, naming the limit passed in.
INSTANTIATE_TEST_SUITE_P(
    Lists, ReadSteppingValuesTest,
    ::testing::Values(
        ReadCase{"", 0, 10, {}, {}, {}}, ReadCase{"1 2.5 10", 0, 10, {"1", "2.5", "10"}, {1, 2.5, 10}, {}},
        ReadCase{" 3", 0, 10, {"", "3"}, {3}, {"Stepping var contains non-numeric values"}},
        ReadCase{"-1 11 x",
                 0,
                 10,
                 {"-1", "11", "x"},
                 {},
                 {"Stepping var has to be larger than 0", "Stepping var has to be smaller than 10",
                  "Stepping var contains non-numeric values"}},
        ReadCase{
            "-0.5 -2", -1.5, -0.25, {"-0.5", "-2"}, {-0.5}, {"Stepping var has to be larger than -1.5"}}));

TEST(ReadSteppingValues, AtMostTheMostACurveFamilyHolds) {
  const SteppingValues r = ReadSteppingValues(Counting(1, 24), 0, 100);
  EXPECT_EQ(r.parts, CountingParts(1, 24));
  // Parts keeps all 24 pieces and only values is cut. The expected warning spells out 21 and 24 -
  // 21 = 3, so a change of kMaxSteppingValues needs that text changed too.
  EXPECT_EQ(r.values, CountingValues(1, kMaxSteppingValues));
  EXPECT_EQ(r.warnings,
            std::vector<std::string>{"Stepping var holds more than 21 values: the first 21 are used, "
                                     "the other 3 are ignored"});
}

// Within every limit: the checks pass on it.
AppState Passing() {
  // Each test spoils fields of its own copy, so a new check in CorrectMeasFields needs a value
  // here that passes it, or the tests that expect no warning fail.
  AppState s;
  s.dblVar1Min = 0;
  s.dblVar1Max = 300;
  s.dblVar1Start = 10;
  s.dblVar1Stop = 200;
  s.intVar1Nintv = 10;
  s.intVar1NintvMax = 100;
  s.intVar1NintvDefault = 20;
  s.dblConst1Min = -50;
  s.dblConst1Max = 0;
  s.dblConst1 = -2;
  s.dblDelayMin = 0;
  s.dblDelayMax = 1000;
  s.dblDelay = 10;
  s.dblExtVheat = 12;
  s.txtConst2Visible = true;
  s.dblConst2Min = 0;
  s.dblConst2Max = 300;
  s.dblConst2 = 100;
  return s;
}

TEST(CorrectMeasFields, OneFaultAtATimeEachCorrected) {
  AppState s = Passing();
  ASSERT_EQ(CorrectMeasFields(s), std::nullopt);
  s.dblVar1Stop = 400;  // over the maximum
  s.dblConst1 = 5;      // over its maximum, found only once the first is mended
  EXPECT_EQ(CorrectMeasFields(s), "Var1 Stop value has to be less than 300");
  EXPECT_EQ(s.dblVar1Stop, 300);
  EXPECT_EQ(s.dblConst1, 5) << "only the first fault is corrected";
  // The second call no longer stops at Var1, which now sits exactly on its limit of 300, and so
  // reaches Const1.
  EXPECT_EQ(CorrectMeasFields(s), "Const1 has to be less than 0");
  EXPECT_EQ(s.dblConst1, 0);
  EXPECT_EQ(CorrectMeasFields(s), std::nullopt);
}

TEST(CorrectMeasFields, HiddenConstantTwoTakesNoPart) {
  AppState s = Passing();
  s.dblConst2 = -5;
  s.txtConst2Visible = false;
  EXPECT_EQ(CorrectMeasFields(s), std::nullopt);
  // A hidden field is neither reported nor changed; showing it again brings the same -5 under the
  // check.
  EXPECT_EQ(s.dblConst2, -5);
  s.txtConst2Visible = true;
  EXPECT_EQ(CorrectMeasFields(s), "Const2 has to be larger than 0");
  EXPECT_EQ(s.dblConst2, 0);
}

TEST(CorrectMeasFields, HeaterSupplyOutsideItsRangeGoesBackToItsDefault) {
  // One value lies below 1 V and one above 40 V. Both end at 19.5, not at the nearer limit as the
  // other fields do.
  for (const double v : {0.5, 41.0}) {
    AppState s = Passing();
    s.dblExtVheat = v;
    const auto warning = CorrectMeasFields(s);
    // Stops here when there is no warning, since the next check dereferences the optional.
    ASSERT_TRUE(warning.has_value()) << v;
    EXPECT_EQ(*warning,
              v < 1 ? "Heater voltage has to be at least 1V " : "Heater voltage must be less than 40V");
    EXPECT_EQ(s.dblExtVheat, 19.5);
  }
}

}  // namespace
}  // namespace kx
