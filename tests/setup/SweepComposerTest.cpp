/*
 * These tests compose a measurement list and read it back row by row. A test builds a fake
 * application, usually picks a measurement type so that the click handler loads its defaults,
 * overrides some set-up fields and calls ComposeMatrix. Overrides must follow the choice of type,
 * which would otherwise replace them. In the result a negative curve number marks a point to
 * measure and 0 marks the end of the list. The last group compares FirstPointHeater, which works
 * from the set-up alone, with row 0 of the composed list.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "setup/MeasTypes.h"
#include "setup/SweepComposer.h"
#include "support/Fakes.h"

namespace kx {
namespace {

// Goes through the click handler rather than setting intMeasType, so the defaults of the type are
// loaded as well.
void choose(App& app, int type) {
  app.s.cboMeasType = type;
  cboMeasType_Click(app);
}

// Writes numbers straight into the stepping list and bypasses the text parser. There is no bound
// check here, so callers must stay within the 21 values the list holds.
void setStepping(AppState& s, const std::vector<double>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) s.dblVar2[i] = values[i];
  s.intVar2Count = static_cast<int16>(values.size());
}

TEST(SweepComposer, Type0DefaultsGiveOneGridSweep) {
  test::TestApp t;
  AppState& s = t.app.s;
  choose(t.app, 0);
  ComposeMatrix(t.app);
  for (int r = 0; r <= 10; ++r) {
    EXPECT_EQ(s.dblMeasMX(r, kColCurve), -1) << r;
    EXPECT_EQ(s.dblMeasMX(r, kColVf), 6.3) << r;
    // Ten intervals from -10 to 0 give eleven rows one volt apart, so row 3 holds -7.
    EXPECT_DOUBLE_EQ(s.dblMeasMX(r, kColVg), -10 + r) << r;
    EXPECT_EQ(s.dblMeasMX(r, kColVs), 200) << r;
    EXPECT_EQ(s.dblMeasMX(r, kColVa), 200) << r;
  }
  // The row after the last point must carry 0, or a reader would run on into old rows.
  EXPECT_EQ(s.dblMeasMX(11, kColCurve), 0);
  EXPECT_EQ(s.dblMeasMX(0, kColVg), -10);
  EXPECT_EQ(s.dblMeasMX(10, kColVg), 0);
}

TEST(SweepComposer, Type2DefaultsGiveOneAnodeSweep) {
  test::TestApp t;
  AppState& s = t.app.s;
  choose(t.app, 2);
  ComposeMatrix(t.app);
  for (int r = 0; r <= 30; ++r) {
    EXPECT_EQ(s.dblMeasMX(r, kColCurve), -1) << r;
    // The step is (200 - 2) / 30 = 6.6, so row 30 ends at 200. The tolerance absorbs rounding in
    // the computed points.
    EXPECT_NEAR(s.dblMeasMX(r, kColVa), 2 + 6.6 * r, 1e-9) << r;
    EXPECT_EQ(s.dblMeasMX(r, kColVg), -1) << r;
    EXPECT_EQ(s.dblMeasMX(r, kColVs), 200) << r;
    EXPECT_EQ(s.dblMeasMX(r, kColVf), 6.3) << r;
  }
  EXPECT_EQ(s.dblMeasMX(31, kColCurve), 0);
}

// Where the swept value (W), the stepping value (T) and the constants (1, 2)
// land, per type, in the columns Vh, Vg, Vs, Va.
struct Placement {
  int type;
  // One letter per column: "2W1T" means the second constant in Vh, the swept value in Vg, the
  // first constant in Vs and the stepping value in Va.
  const char* cols;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Placement.
void PrintTo(const Placement& p, std::ostream* os) { *os << "type " << p.type << " " << p.cols; }

class PlacementPerType : public ::testing::TestWithParam<Placement> {};

TEST_P(PlacementPerType, EveryColumnGetsItsValue) {
  const Placement& p = GetParam();
  test::TestApp t;
  AppState& s = t.app.s;
  choose(t.app, p.type);
  // One interval gives two points per curve, and two stepping values give two curves, hence four
  // rows. The numbers all differ, so a value in the wrong column cannot pass by chance.
  s.dblVar1Start = 1;
  s.dblVar1Stop = 2;
  s.intVar1Nintv = 1;
  setStepping(s, {33, 44});
  s.dblConst1 = 111;
  s.dblConst2 = 222;
  ComposeMatrix(t.app);
  // The order must match the letters of Placement::cols; what is called Vh there is column kColVf.
  const int cols[4] = {kColVf, kColVg, kColVs, kColVa};
  // Rows: curve 1 at start and stop, then curve 2 at start and stop.
  const double swept[4] = {1, 2, 1, 2};
  // Stepping is the outer loop: it changes only after a complete sweep.
  const double stepping[4] = {33, 33, 44, 44};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(s.dblMeasMX(r, kColCurve), r < 2 ? -1 : -2);
    for (int c = 0; c < 4; ++c) {
      // A letter outside the four cases leaves 0, which none of the values set above equals, so a
      // typing error in the table fails.
      double want = 0;
      switch (p.cols[c]) {
        case 'W':
          want = swept[r];
          break;
        case 'T':
          want = stepping[r];
          break;
        case '1':
          want = 111;
          break;
        case '2':
          want = 222;
          break;
      }
      EXPECT_EQ(s.dblMeasMX(r, cols[c]), want) << "type " << p.type << " row " << r << " column " << cols[c];
    }
  }
  EXPECT_EQ(s.dblMeasMX(4, kColCurve), 0);
}

// A repeated letter means two columns move together: type 1 steps Vs with Va, type 4 sweeps both.
// Types 3 and 7 share one placement.
INSTANTIATE_TEST_SUITE_P(SweepComposer, PlacementPerType,
                         ::testing::Values(Placement{0, "2W1T"}, Placement{1, "1WTT"}, Placement{2, "2T1W"},
                                           Placement{3, "21TW"}, Placement{4, "1TWW"}, Placement{5, "2TW1"},
                                           Placement{6, "21WT"}, Placement{7, "21TW"}, Placement{8, "WT21"},
                                           Placement{9, "W12T"}),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

TEST(SweepComposer, HeaterSweepsPutTheirStartIntoRowZero) {
  for (int type : {8, 9}) {
    test::TestApp t;
    AppState& s = t.app.s;
    choose(t.app, type);
    ComposeMatrix(t.app);
    // The sweep starts with a cold heater, and row 0 must hold that 0 rather than a nominal heater
    // voltage.
    EXPECT_EQ(s.dblMeasMX(0, kColVf), 0) << type;
    EXPECT_DOUBLE_EQ(s.dblMeasMX(10, kColVf), 6.3) << type;
  }
}

TEST(SweepComposer, LogarithmicSpacingCrowdsNearTheStart) {
  test::TestApp t;
  AppState& s = t.app.s;
  choose(t.app, 2);
  s.dblVar1Start = 2;
  s.dblVar1Stop = 200;
  s.intVar1Nintv = 4;
  s.chkMeasLog = true;
  ComposeMatrix(t.app);
  // The points follow start - 1 + (stop - start + 1)^(r / n). For row 2 that is 1 + 199^(2/4) =
  // 15.11.
  const double want[5] = {2, 4.76, 15.11, 53.98, 200};
  EXPECT_EQ(s.dblMeasMX(0, kColVa), 2);
  // The inner values are listed to two decimals, hence the wide tolerance; the end point is held
  // to a much tighter one.
  for (int r = 1; r < 4; ++r) EXPECT_NEAR(s.dblMeasMX(r, kColVa), want[r], 0.005) << r;
  EXPECT_NEAR(s.dblMeasMX(4, kColVa), 200, 1e-9);
  EXPECT_EQ(s.dblMeasMX(5, kColCurve), 0);
}

TEST(SweepComposer, OneIntervalGivesStartAndStopInBothLaws) {
  for (bool log : {false, true}) {
    test::TestApp t;
    AppState& s = t.app.s;
    choose(t.app, 2);
    s.intVar1Nintv = 1;
    s.chkMeasLog = log;
    ComposeMatrix(t.app);
    EXPECT_EQ(s.dblMeasMX(0, kColVa), 2) << log;
    EXPECT_NEAR(s.dblMeasMX(1, kColVa), 200, 1e-9) << log;
    EXPECT_EQ(s.dblMeasMX(2, kColCurve), 0) << log;
  }
}

TEST(SweepComposer, MoreThanAThousandPointsFillRowsToTheEnd) {
  test::TestApp t;
  AppState& s = t.app.s;
  choose(t.app, 2);
  s.intVar1Nintv = 100;
  // Eleven curves of 101 points would need 1111 rows, but composing has to stop after row 999.
  setStepping(s, {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11});
  s.dblMeasMX(1000, kColCurve) = 5;  // the stored copy must not be touched
  s.dblMeasMX(1000, kColVa) = 77;
  ComposeMatrix(t.app);
  for (int r = 0; r < 1000; ++r) {
    // Nine full curves fill rows 0 to 908, so curve 10 begins at row 909. The stepping values are
    // the negated curve numbers, which lets one expression check both columns.
    const int curve = r / 101 + 1;
    ASSERT_EQ(s.dblMeasMX(r, kColCurve), -curve) << r;
    ASSERT_EQ(s.dblMeasMX(r, kColVg), -curve) << r;
  }
  EXPECT_EQ(s.dblMeasMX(908, kColCurve), -9);
  EXPECT_EQ(s.dblMeasMX(909, kColCurve), -10);
  EXPECT_NEAR(s.dblMeasMX(999, kColVa), 2 + 90 * 1.98, 1e-9);  // point 91 of curve 10
  EXPECT_EQ(s.dblMeasMX(1000, kColCurve), 5);
  EXPECT_EQ(s.dblMeasMX(1000, kColVa), 77);
  // The surplus points are dropped without a message.
  EXPECT_TRUE(t.dlg.shown.empty());
}

TEST(SweepComposer, ClearsTheOldListAndLeavesTheCurrents) {
  test::TestApp t;
  AppState& s = t.app.s;
  // Fills every row beforehand, so that clearing and keeping can both be seen afterwards.
  for (int r = 0; r < 1000; ++r) {
    s.dblMeasMX(r, kColCurve) = 7;
    s.dblMeasMX(r, kColIa) = 1.5;
  }
  choose(t.app, 0);
  ComposeMatrix(t.app);
  // The type 0 defaults occupy rows 0 to 10; the rest must lose the old 7.
  for (int r = 11; r < 1000; ++r) ASSERT_EQ(s.dblMeasMX(r, kColCurve), 0) << r;
  for (int r = 0; r < 1000; ++r) ASSERT_EQ(s.dblMeasMX(r, kColIa), 1.5) << r;
}

// Set-ups that only a set-up file can bring: nothing to measure, no crash.
TEST(SweepComposer, SetupsThatCannotBeComposedGiveAnEmptyList) {
  struct Case {
    const char* name;
    int nintv;
    bool log;
    // The logarithmic law needs stop - start + 1 to be positive: 200 to 2 gives -197, and 10 to 9
    // gives exactly 0.
    double start, stop;
    int count;
  } cases[] = {
      {"no intervals", 0, false, 2, 200, 1},
      {"negative intervals", -5, true, 2, 200, 1},
      {"log span below one volt", 10, true, 200, 2, 1},
      {"log span exactly zero", 10, true, 10, 9, 1},
      {"no stepping values", 10, false, 2, 200, 0},
      {"negative stepping count", 10, false, 2, 200, -3},
  };
  for (const Case& c : cases) {
    test::TestApp t;
    AppState& s = t.app.s;
    choose(t.app, 2);
    // Makes each row look like a point to measure, so an early return without clearing would fail.
    for (int r = 0; r < 1000; ++r) s.dblMeasMX(r, kColCurve) = -1;
    s.intVar1Nintv = static_cast<int16>(c.nintv);
    s.chkMeasLog = c.log;
    s.dblVar1Start = c.start;
    s.dblVar1Stop = c.stop;
    s.intVar2Count = static_cast<int16>(c.count);
    ComposeMatrix(t.app);
    for (int r = 0; r < 1000; ++r) ASSERT_EQ(s.dblMeasMX(r, kColCurve), 0) << c.name << " row " << r;
    // The heater ramp still finds this set-up's heater voltage in row 0.
    EXPECT_EQ(s.dblMeasMX(0, kColVf), 6.3) << c.name;
    EXPECT_TRUE(t.dlg.shown.empty()) << c.name;
  }
}

TEST(SweepComposer, SteppingCountBeyondTheListIsCutToTwentyOne) {
  test::TestApp t;
  AppState& s = t.app.s;
  choose(t.app, 0);
  // Two points per curve keep the total far below 1000 rows, so only the limit on stepping values
  // can end the list: 21 * 2 = 42 rows, 0 to 41.
  s.intVar1Nintv = 1;
  s.intVar2Count = 30000;
  ComposeMatrix(t.app);
  EXPECT_EQ(s.dblMeasMX(41, kColCurve), -21);
  EXPECT_EQ(s.dblMeasMX(42, kColCurve), 0);
}

TEST(SweepComposer, UnknownTypeWritesNothing) {
  test::TestApp t;
  AppState& s = t.app.s;
  choose(t.app, 0);
  // Set directly because the known types are 0 to 9. The 42 below shows whether a voltage column
  // gets written anyway.
  s.intMeasType = 10;
  s.dblMeasMX(0, kColVg) = 42;
  ComposeMatrix(t.app);
  EXPECT_EQ(s.dblMeasMX(0, kColCurve), 0);
  EXPECT_EQ(s.dblMeasMX(0, kColVg), 42);
}

// The heater ramp takes its target from the set-up without composing the
// sweep: it must be the heater voltage the composed first point gets, for
// every type (the heater is swept in types 8 and 9, constant or stepping
// elsewhere), linear and logarithmic, and for a set-up that composes nothing.
struct FirstHeaterCase {
  int type;
  bool log;
  int intervals;
  int steppingCount;
};

class FirstPointHeaterTest : public ::testing::TestWithParam<FirstHeaterCase> {};

TEST_P(FirstPointHeaterTest, IsTheHeaterVoltageOfTheComposedFirstPoint) {
  const FirstHeaterCase& c = GetParam();
  test::TestApp t;
  AppState& s = t.app.s;
  choose(t.app, c.type);
  s.chkMeasLog = c.log;
  s.intVar1Nintv = static_cast<int16>(c.intervals);
  // Values that change under (x + 1) - 1, so a different formula shows.
  s.dblVar1Start = 1e-17 + 0.3;
  s.dblVar1Stop = 5.7;
  s.dblConst1 = 4.1;
  s.dblConst2 = 6.3;
  s.dblVar2Default = 3.3;
  setStepping(s, {2.5, 12.6});
  // Overrides the count that setStepping stored. With 0 the values stay in the array but no longer
  // count as present.
  s.intVar2Count = static_cast<int16>(c.steppingCount);
  s.dblMeasMX(0, kColVf) = -99;  // stale
  // Has to run before ComposeMatrix, while row 0 still holds the stale -99, to prove that the
  // result does not come from the matrix.
  const auto heater = FirstPointHeater(s);
  ComposeMatrix(t.app);
  // Stops here on an empty result, because the next line dereferences it.
  ASSERT_TRUE(heater);
  // Compares exactly: both paths must arrive at the same double, not merely a close one.
  EXPECT_EQ(*heater, s.dblMeasMX(0, kColVf));
}

INSTANTIATE_TEST_SUITE_P(AllTypes, FirstPointHeaterTest,
                         ::testing::Values(FirstHeaterCase{0, false, 10, 1}, FirstHeaterCase{1, false, 10, 2},
                                           FirstHeaterCase{2, true, 10, 2}, FirstHeaterCase{3, false, 4, 1},
                                           FirstHeaterCase{4, false, 10, 1}, FirstHeaterCase{5, true, 3, 1},
                                           FirstHeaterCase{6, false, 10, 1}, FirstHeaterCase{7, false, 10, 2},
                                           FirstHeaterCase{8, false, 10, 1}, FirstHeaterCase{8, true, 10, 2},
                                           FirstHeaterCase{9, true, 7, 1},
                                           FirstHeaterCase{9, false, 0, 1},     // nothing to compose
                                           FirstHeaterCase{8, false, 10, 0}));  // no stepping value

// Empty is distinct from 0 volts, which is a genuine first heater voltage in types 8 and 9.
TEST(SweepComposer, FirstPointHeaterOfATypeThatPlacesNothingIsEmpty) {
  test::TestApp t;
  t.app.s.intMeasType = 10;
  EXPECT_FALSE(FirstPointHeater(t.app.s));
}

}  // namespace
}  // namespace kx
