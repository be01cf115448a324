/*
 * Pins down the arithmetic behind the graph's axes: tick counts, automatic maxima, the mapping of
 * a value to canvas units, what each Y selection shows, and the checks on limits the user typed.
 * AppState carries nearly all of it: a test sets scale modes, sweep and limits there, calls one
 * function, and reads back the numbers together with the text fields made from them. ResolveScales
 * chooses the axes from the scale modes, while CheckGraphFields reports one fault at a time and
 * repairs it. Tests build their own state, so their order does not matter. Messages and captions
 * are compared literally, so rewording one means changing it here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graph/GraphSettings.h"
#include "support/Fakes.h"

namespace kx {
namespace {

using test::TestApp;

// ---- GetXmajor ---------------------------------------------------------------

struct XmajorCase {
  // The axis ends as they are passed in, before any rounding.
  double xmin, xmax;
  int ticks;
};

class GetXmajorTable : public ::testing::TestWithParam<XmajorCase> {};

TEST_P(GetXmajorTable, TickCountFromRoundedSpan) {
  const auto& c = GetParam();
  // No case expects -99, so a call that left the count unwritten would fail.
  std::int16_t ticks = -99;
  GetXmajor(c.xmin, c.xmax, ticks);
  EXPECT_EQ(ticks, c.ticks) << c.xmin << " .. " << c.xmax;
}

// Both ends are rounded to whole numbers first, halves to the even one, and the rows agree with
// taking the smallest divisor that splits the span evenly into at most ten parts. For 0 to 300, 25
// would give 12 parts, so 50 is used and gives 6. For 0 to 37 nothing fits and the count falls
// back to 10. A span that rounds to zero gives 0, which ResolveScales has to handle.
INSTANTIATE_TEST_SUITE_P(Spans, GetXmajorTable,
                         ::testing::Values(XmajorCase{0, 200, 10},     // divisor 20
                                           XmajorCase{-10, 0, 10},     // divisor 1
                                           XmajorCase{-4.5, 0, 4},     // -4.5 rounds to -4
                                           XmajorCase{0, 37, 10},      // no divisor qualifies
                                           XmajorCase{0, 300, 6},      // divisor 50
                                           XmajorCase{0, 7, 7},        // divisor 1
                                           XmajorCase{0, 6.3, 6},      // rounded span
                                           XmajorCase{2.5, 12.5, 10},  // 2 .. 12 both half to even
                                           XmajorCase{-0.4, 0, 0},     // nothing left of the span
                                           XmajorCase{0, 15, 3},       // divisor 5
                                           XmajorCase{0, 70, 7},       // divisor 10
                                           XmajorCase{0, 140, 7},      // divisor 20
                                           XmajorCase{0, 175, 7},      // divisor 25
                                           XmajorCase{0, 250, 10},     // divisor 25, exactly ten
                                           XmajorCase{0, 500, 10}));   // divisor 50, exactly ten

// ---- AutoScale ---------------------------------------------------------------

struct AutoCase {
  // The values go into column 1 on successive rows, all under curve number 1.
  std::vector<double> values;  // one curve; empty: region empty
  double maximum;
  int ticks;
};

class AutoScaleTable : public ::testing::TestWithParam<AutoCase> {};

TEST_P(AutoScaleTable, RoundsTheLargestValueUp) {
  const auto& c = GetParam();
  MeasMatrix mx;
  int r = 0;
  for (double v : c.values) {
    mx(r, 0) = 1;
    mx(r, 1) = v;
    ++r;
  }
  // Ends the region right after the last value; with no values the marker lands in row 0 and the
  // region is empty.
  mx(r, 0) = kEndMarker;
  // Neither start value is an expected result, so both outputs must really be written, for an
  // empty region too.
  double maximum = -1;
  std::int16_t ticks = -1;
  AutoScale(mx, 0, 1, maximum, ticks);
  EXPECT_DOUBLE_EQ(maximum, c.maximum);
  EXPECT_EQ(ticks, c.ticks);
}

// The maximum goes up to the next round figure and the ticks follow from it: 37.2 gives 40 in 8
// steps of 5, and 2.0000001 gives 2.5 in 5 steps of 0.5, while exactly 2 stays 2. The result stays
// between 0.1, used for empty or negative data, and 1e6, which 5e6 is cut down to. The 1.0005 row
// pins a value just above 1 that still gives 1.
INSTANTIATE_TEST_SUITE_P(
    Maxima, AutoScaleTable,
    ::testing::Values(AutoCase{{1, 37.2, 5}, 40, 8}, AutoCase{{150}, 150, 6}, AutoCase{{2.0}, 2, 4},
                      AutoCase{{2.0000001}, 2.5, 5}, AutoCase{{}, 0.1, 10}, AutoCase{{5e6}, 1e6, 10},
                      AutoCase{{1.0005}, 1, 10}, AutoCase{{-3, -1}, 0.1, 10},  // negatives never raise it
                      AutoCase{{1000}, 1000, 10}, AutoCase{{7.9}, 8, 8}, AutoCase{{0.37}, 0.4, 8}));

TEST(AutoScale, WalksEveryCurveAndStopsAtUnmeasuredPoints) {
  MeasMatrix mx;
  mx(0, 0) = 1;
  mx(0, 1) = 3;
  mx(1, 0) = 2;
  mx(1, 1) = 9;    // second curve holds the largest measured value
  // A negative curve number ends the walk, so row 2 is not read although it holds a value. The
  // largest measured value is 9, which rounds up to 10.
  mx(2, 0) = -3;   // not yet measured
  mx(2, 1) = 500;  // must not count
  double maximum = 0;
  std::int16_t ticks = 0;
  AutoScale(mx, 0, 1, maximum, ticks);
  EXPECT_DOUBLE_EQ(maximum, 10);
  EXPECT_EQ(ticks, 10);
}

// ---- intScale ----------------------------------------------------------------

TEST(IntScale, ClampsAndRoundsHalfToEven) {
  // An axis of 0 to 2000 is mapped to 0 to 1000 units, so odd values end in a half: 3 gives 1.5
  // and goes to 2, 5 gives 2.5 and also goes to 2. Values off the axis, such as 2500 and -5, land
  // on its ends.
  struct {
    double v;
    int expected;
  } cases[] = {{0, 0}, {1, 0}, {3, 2}, {5, 2}, {7, 4}, {2000, 1000}, {2500, 1000}, {-5, 0}, {1000, 500}};
  for (const auto& c : cases) EXPECT_EQ(intScale(c.v, 0, 2000), c.expected) << c.v;
}

TEST(IntScale, NotANumberLandsOnTheEdge) {
  // Every ordered comparison with NaN is false, so a plain clamp can let it through, and turning
  // it into an integer is undefined in C++. The result has to be the lower edge instead.
  EXPECT_EQ(intScale(std::nan(""), 0, 10), 0);
  // Far beyond the range of an int, so the clamping has to come before the conversion.
  EXPECT_EQ(intScale(1e300, 0, 10), 1000);
}

// ---- Y quantity selection ----------------------------------------------------

TEST(SelectYQuantities, UnitLabelsAndEnabling) {
  // Indexed by the Y selection; entry 0 is no quantity and has no unit.
  const char* units[] = {"", "mA", "mA", "mA", "mA/V", "kohm", "mA", "mA"};
  for (int i = 0; i < 8; ++i) {
    TestApp t;
    t.app.s.cboY1Var = i;
    // Y2 runs through the list backwards, so each selection is tried on both axes and the two
    // never match. A mix-up of the axes would show.
    t.app.s.cboY2Var = 7 - i;
    SelectYQuantities(t.app.s);
    EXPECT_EQ(t.app.s.lblY1Unit, units[i]);
    EXPECT_EQ(t.app.s.lblY2Unit, units[7 - i]);
    EXPECT_EQ(t.app.s.y1ControlsEnabled, i != 0);
    // Y2 is at selection 0 when i is 7, and only then are its controls disabled.
    EXPECT_EQ(t.app.s.y2ControlsEnabled, i != 7);
  }
}

TEST(YQuantityOf, SourcesAndCaptions) {
  AppState s;
  struct {
    // The row is the start of the region that is read: 0 for the measurement, 1000 for the stored
    // curves, 2000 for the fits. An index outside the list, such as 42, gives the same result as
    // 0.
    int index, row, column;
    const char* caption;
  } cases[] = {{0, 0, 0, ""},
               {1, 0, 1, "Ia (mA)"},
               {2, 0, 2, "Is (ma)"},
               {3, 2000, 1, "Ia fit (mA)"},
               {4, 2000, 2, "dIa/dV (mA/V)"},
               {6, 1000, 1, "store Ia (mA)"},
               {7, 1000, 2, "store Is (mA)"},
               {42, 0, 0, ""}};
  for (const auto& c : cases) {
    const YQuantity q = YQuantityOf(s, c.index);
    EXPECT_EQ(q.row, c.row) << c.index;
    EXPECT_EQ(q.column, c.column) << c.index;
    EXPECT_EQ(q.caption, c.caption) << c.index;
  }
  // Checked apart from the table and without its column, because dV/dIa has no fixed place: it
  // lies in the Vf column, but moves to the Vg column when Vf is the X axis.
  const YQuantity dv = YQuantityOf(s, 5);
  EXPECT_EQ(dv.row, 2000);
  EXPECT_EQ(dv.caption, "dV/dIa (kohm)");
}

// ---- Scale resolution --------------------------------------------------------

TEST(ResolveScales, TrackXAnodeSweepStartsAtZero) {
  TestApp t;
  auto& s = t.app.s;
  s.cboXScale = 0;
  s.intMeasType = 2;
  // Below 2.1 V, so the axis starts at 0 and not at 2.
  s.dblVar1Start = 2;
  s.dblVar1Stop = 200;
  ResolveScales(t.app.s);
  EXPECT_EQ(s.dblXaxisMin, 0);
  EXPECT_EQ(s.dblXaxisMax, 200);
  EXPECT_EQ(s.intXaxisTicks, 10);
  // The text fields must follow the numbers in the same call, without a separate update.
  EXPECT_EQ(s.txtXmin, "0");
  EXPECT_EQ(s.txtXmax, "200");
  EXPECT_EQ(s.txtXmajor, "10");
}

// Track X starts at zero for the types that sweep an anode, screen or positive
// grid voltage (2 to 7) when the sweep starts below 2.1 V; every other type,
// and a start of 2.1 V or more, keeps the sweep's own start.
struct TrackStartCase {
  int type;
  double start;
  double xmin;
};

class TrackXStart : public ::testing::TestWithParam<TrackStartCase> {};

TEST_P(TrackXStart, MinimumFollowsTypeAndStart) {
  const TrackStartCase& c = GetParam();
  TestApp t;
  auto& s = t.app.s;
  s.cboXScale = 0;
  s.intMeasType = static_cast<std::int16_t>(c.type);
  s.dblVar1Start = c.start;
  // The same stop for all types, above every start in the table, so only type and start decide the
  // minimum.
  s.dblVar1Stop = 300;
  ResolveScales(t.app.s);
  EXPECT_EQ(s.dblXaxisMin, c.xmin) << "type " << c.type << ", start " << c.start;
}

// 2.09 and 2.1 sit on either side of the limit, which itself keeps its start. Types 2 and 7 are
// the ends of the range that moves to zero, 1 and 8 their neighbours outside it. A negative start
// counts as below the limit, so type 4 goes from -3 to 0.
INSTANTIATE_TEST_SUITE_P(Types, TrackXStart,
                         ::testing::Values(TrackStartCase{2, 2.09, 0}, TrackStartCase{7, 2.09, 0},
                                           TrackStartCase{4, -3, 0}, TrackStartCase{2, 2.1, 2.1},
                                           TrackStartCase{5, 2.2, 2.2}, TrackStartCase{1, 1, 1},
                                           TrackStartCase{8, 1, 1}, TrackStartCase{9, 0.5, 0.5},
                                           TrackStartCase{0, -4.5, -4.5}));

TEST(ResolveScales, TrackXGridSweepKeepsNegativeStart) {
  TestApp t;
  auto& s = t.app.s;
  // The X scale mode is not set here, so the test relies on a fresh state being in Track mode.
  s.intMeasType = 0;
  s.dblVar1Start = -4.5;
  s.dblVar1Stop = 0;
  ResolveScales(t.app.s);
  EXPECT_EQ(s.dblXaxisMin, -4.5);
  // Only the tick count uses the rounded end: -4.5 becomes -4 and gives 4 ticks, while the axis
  // itself still starts at -4.5.
  EXPECT_EQ(s.intXaxisTicks, 4);
  EXPECT_EQ(s.txtXmin, "-4.5");
}

TEST(ResolveScales, TrackXSpanRoundingToNothingGetsOneTick) {
  TestApp t;
  auto& s = t.app.s;
  s.intMeasType = 0;
  s.dblVar1Start = -0.4;
  s.dblVar1Stop = 0;
  ResolveScales(t.app.s);
  // GetXmajor returns 0 for this span; ResolveScales raises it to 1, the lowest count
  // CheckGraphFields accepts.
  EXPECT_EQ(s.intXaxisTicks, 1);
  EXPECT_EQ(s.txtXmajor, "1");
}

TEST(ResolveScales, ManualXKeepsTheFields) {
  TestApp t;
  auto& s = t.app.s;
  s.cboXScale = 1;
  s.dblXaxisMin = 5;
  s.dblXaxisMax = 55;
  s.intXaxisTicks = 5;
  // The sweep differs from the typed axis at both ends, so any tracking would change the values
  // checked below.
  s.dblVar1Start = 0;
  s.dblVar1Stop = 300;
  ResolveScales(t.app.s);
  EXPECT_EQ(s.dblXaxisMin, 5);
  EXPECT_EQ(s.dblXaxisMax, 55);
  EXPECT_EQ(s.intXaxisTicks, 5);
}

TEST(ResolveScales, TrackTableByRange) {
  const double maxima[] = {200, 100, 40, 20, 10, 5, 2, 1};
  const int ticks[] = {10, 10, 8, 8, 10, 5, 8, 10};
  for (int i = 0; i < 8; ++i) {
    TestApp t;
    auto& s = t.app.s;
    s.cboY1Scale = 2;
    s.cboY2Scale = 2;
    s.cboIaRange = i;
    // The two axes get opposite ranges, so each must read its own: i = 0 gives Y1 a maximum of 200
    // and Y2 a maximum of 1.
    s.cboIsRange = 7 - i;
    // A leftover minimum that Track has to put back to 0.
    s.dblY1axisMin = 3;
    ResolveScales(t.app.s);
    EXPECT_EQ(s.dblY1axisMin, 0);
    EXPECT_EQ(s.dblY1axisMax, maxima[i]);
    EXPECT_EQ(s.intY1axisTicks, ticks[i]);
    EXPECT_EQ(s.dblY2axisMax, maxima[7 - i]);
    EXPECT_EQ(s.intY2axisTicks, ticks[7 - i]);
  }
}

TEST(ResolveScales, TrackAutomaticAfterManualKeepsTheMaximum) {
  TestApp t;
  auto& s = t.app.s;
  s.cboY1Scale = 1;  // Manual 0 .. 37 as typed
  s.dblY1axisMin = 0;
  s.dblY1axisMax = 37;
  s.intY1axisTicks = 4;
  ResolveScales(t.app.s);
  EXPECT_EQ(s.dblY1axisMax, 37);
  s.cboY1Scale = 2;  // Track
  // One past the eight ranges of the Track table, so there is no maximum to look up and the one
  // already on the axis stays. The minimum and the tick count are set anew: 1 becomes 0 and 4
  // becomes 10.
  s.cboIaRange = 8;  // "Automatic"
  s.dblY1axisMin = 1;
  ResolveScales(t.app.s);
  EXPECT_EQ(s.dblY1axisMin, 0);
  EXPECT_EQ(s.dblY1axisMax, 37);
  EXPECT_EQ(s.intY1axisTicks, 10);
  EXPECT_EQ(s.txtY1max, "37");
  EXPECT_EQ(s.txtY1major, "10");
}

TEST(ResolveScales, AutoOnNoneScalesToCurveNumbersAndCopyFollowsY1) {
  TestApp t;
  auto& s = t.app.s;
  for (int r = 0; r < 9; ++r) {
    // Integer division gives three rows each to curves 1, 2 and 3.
    s.dblMeasMX(r, 0) = 1 + r / 3;
    s.dblMeasMX(r, 1) = 100;  // would give 0 .. 100 if Ia were read
  }
  s.dblMeasMX(9, 0) = 0;
  // Selection 0 points at column 0, the curve numbers, so the automatic scale finds 3 as the
  // largest value and divides the axis into 6 steps of 0.5.
  s.cboY1Var = 0;
  s.cboY1Scale = 0;
  // Mode 3 takes over the Y1 axis, so Y1 has to be resolved before Y2. The 7 set below must give
  // way to the 0 of Y1.
  s.cboY2Scale = 3;
  s.dblY2axisMin = 7;
  ResolveScales(t.app.s);
  EXPECT_EQ(s.dblY1axisMin, 0);
  EXPECT_EQ(s.dblY1axisMax, 3);
  EXPECT_EQ(s.intY1axisTicks, 6);
  EXPECT_EQ(s.dblY2axisMin, 0);
  EXPECT_EQ(s.dblY2axisMax, 3);
  EXPECT_EQ(s.intY2axisTicks, 6);
  EXPECT_EQ(s.txtY2max, "3");
}

TEST(UpdateGraphFields, ShortestFormAndPlainTicks) {
  TestApp t;
  auto& s = t.app.s;
  s.dblXaxisMin = -4.5;
  s.dblXaxisMax = 0.25;
  s.intXaxisTicks = 7;
  s.dblY1axisMax = 2.5;
  // Negative zero has to be shown as "0", without a sign.
  s.dblY2axisMin = -0.0;
  UpdateGraphFields(t.app);
  EXPECT_EQ(s.txtXmin, "-4.5");
  EXPECT_EQ(s.txtXmax, "0.25");
  EXPECT_EQ(s.txtXmajor, "7");
  EXPECT_EQ(s.txtY1max, "2.5");
  EXPECT_EQ(s.txtY2min, "0");
}

// ---- CheckGraphFields --------------------------------------------------------

// A graph state in which every check passes.
void validGraph(AppState& s) {
  // A faulty axis end is replaced by its default. X has separate low and high limits, whereas on
  // the Y axes the default minimum is also the lowest value allowed.
  s.dblXaxisMinDefault = 0;
  s.dblXaxisMaxDefault = 300;
  s.dblXaxisLowLimit = 0;
  s.dblXaxisHighLimit = 400;
  s.dblXaxisMin = 0;
  s.dblXaxisMax = 300;
  s.intXaxisTicks = 6;
  s.dblY1axisMinDefault = 0;
  s.dblY1axisMaxDefault = 40;
  s.dblY1axisMin = 0;
  s.dblY1axisMax = 40;
  s.intY1axisTicks = 8;
  // Differs from the minimum of 0 set below, so a reset to the default can be told from a value
  // left alone.
  s.dblY2axisMinDefault = -5;
  s.dblY2axisMaxDefault = 10;
  s.dblY2axisMin = 0;
  s.dblY2axisMax = 10;
  s.intY2axisTicks = 5;
  s.txtDegree = "3";
}

struct CheckCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*spoil)(AppState&);
  const char* message;  // empty: nothing reported
  // Runs for passing cases too, to show that an accepted value was left as it was.
  void (*verify)(const AppState&);
};

class CheckGraphFieldsTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckGraphFieldsTable, ReportsFirstFaultAndCorrectsIt) {
  const auto& c = GetParam();
  TestApp t;
  // Starts from a state without faults, so any warning comes from what the case spoils.
  validGraph(t.app.s);
  c.spoil(t.app.s);
  CheckGraphFields(t.app);
  const auto w = t.dlg.warnings();
  if (std::string(c.message).empty()) {
    EXPECT_TRUE(w.empty()) << c.name;
  } else {
    ASSERT_EQ(w.size(), 1u) << c.name;
    EXPECT_EQ(w[0], c.message) << c.name;
  }
  c.verify(t.app.s);
}

// Halves round to even before the degree is checked: 25.5 counts as 26 and fails, 24.5 counts as
// 24 and passes, and an accepted text stays as typed. The replacement depends on the fault: a
// degree above 25 becomes 10, a negative one 0, and text that is no number, or empty, 3.
INSTANTIATE_TEST_SUITE_P(
    Checks, CheckGraphFieldsTable,
    ::testing::Values(
        CheckCase{"XminEqualsXmax",
                  [](AppState& s) {
                    // Equal ends are a fault as well, and both go back to their defaults, since
                    // neither can be singled out as the wrong one.
                    s.dblXaxisMin = 50;
                    s.dblXaxisMax = 50;
                    s.dblY1axisMax = 2000;  // a second fault waits for the next call
                  },
                  "X-min has to less than X-max",
                  [](const AppState& s) {
                    EXPECT_EQ(s.dblXaxisMin, 0);
                    EXPECT_EQ(s.dblXaxisMax, 300);
                    EXPECT_EQ(s.txtXmax, "300");
                    // Still 2000: the call stops after the first fault it corrects.
                    EXPECT_EQ(s.dblY1axisMax, 2000);
                  }},
        CheckCase{"XmaxAboveLimit", [](AppState& s) { s.dblXaxisMax = 450.5; },
                  "X-max has to be less than 400", [](const AppState& s) { EXPECT_EQ(s.dblXaxisMax, 300); }},
        CheckCase{"XminBelowLimit",
                  [](AppState& s) {
                    s.dblXaxisLowLimit = -2.5;
                    // Set apart from the limit of -2.5, to show that the minimum goes back to its
                    // default of 1 and not to the nearest value allowed.
                    s.dblXaxisMinDefault = 1;
                    s.dblXaxisMin = -3;
                  },
                  "X-min has to be larger than -2.5", [](const AppState& s) { EXPECT_EQ(s.dblXaxisMin, 1); }},
        CheckCase{"Y1minAboveMax",
                  [](AppState& s) {
                    s.dblY1axisMin = 50;
                    s.dblY1axisMax = 20;
                  },
                  "Y1-min has to less than Y1-max",
                  [](const AppState& s) {
                    EXPECT_EQ(s.dblY1axisMin, 0);
                    EXPECT_EQ(s.dblY1axisMax, 40);
                  }},
        CheckCase{"Y1max1000Passes", [](AppState& s) { s.dblY1axisMax = 1000; }, "",
                  [](const AppState& s) { EXPECT_EQ(s.dblY1axisMax, 1000); }},
        CheckCase{"Y1maxAbove1000", [](AppState& s) { s.dblY1axisMax = 1000.5; },
                  "Y1-max has to be less than 1000",
                  [](const AppState& s) {
                    // The limit of 1000 itself is accepted; anything above goes back to the
                    // default of 40, not down to 1000.
                    EXPECT_EQ(s.dblY1axisMax, 40);
                    EXPECT_EQ(s.txtY1max, "40");
                  }},
        CheckCase{"Y1minBelowDefault",
                  [](AppState& s) {
                    // The default serves twice here: 0.25 is refused because it lies below 0.5,
                    // and 0.5 then replaces it.
                    s.dblY1axisMinDefault = 0.5;
                    s.dblY1axisMin = 0.25;
                  },
                  "Y1-min has to be larger than 0.5",
                  [](const AppState& s) { EXPECT_EQ(s.dblY1axisMin, 0.5); }},
        CheckCase{"Y2minEqualsMax",
                  [](AppState& s) {
                    s.dblY2axisMin = 10;
                    s.dblY2axisMax = 10;
                  },
                  "Y2-min has to less than Y2-max",
                  [](const AppState& s) {
                    EXPECT_EQ(s.dblY2axisMin, -5);
                    EXPECT_EQ(s.dblY2axisMax, 10);
                  }},
        CheckCase{"Y2maxAbove1000", [](AppState& s) { s.dblY2axisMax = 1001; },
                  "Y2-max has to be less than 1000",
                  [](const AppState& s) { EXPECT_EQ(s.dblY2axisMax, 10); }},
        CheckCase{"Y2minBelowDefault", [](AppState& s) { s.dblY2axisMin = -6; },
                  "Y2-min has to be larger than -5",
                  [](const AppState& s) { EXPECT_EQ(s.dblY2axisMin, -5); }},
        CheckCase{"XTicksZero", [](AppState& s) { s.intXaxisTicks = 0; }, "Major ticks has to be >=1",
                  [](const AppState& s) {
                    // Tick counts go to the nearest end of the range 1 to 10, unlike axis ends,
                    // which go back to a default.
                    EXPECT_EQ(s.intXaxisTicks, 1);
                    EXPECT_EQ(s.txtXmajor, "1");
                  }},
        CheckCase{"XTicksEleven", [](AppState& s) { s.intXaxisTicks = 11; }, "Minor ticks has to be =< 10",
                  [](const AppState& s) { EXPECT_EQ(s.intXaxisTicks, 10); }},
        CheckCase{"Y1TicksNegative", [](AppState& s) { s.intY1axisTicks = -2; }, "Major ticks has to be >=1",
                  [](const AppState& s) { EXPECT_EQ(s.intY1axisTicks, 1); }},
        CheckCase{"Y1TicksEleven", [](AppState& s) { s.intY1axisTicks = 11; }, "Minor ticks has to be =< 10",
                  [](const AppState& s) { EXPECT_EQ(s.intY1axisTicks, 10); }},
        CheckCase{"Y2TicksZero", [](AppState& s) { s.intY2axisTicks = 0; }, "Major ticks has to be >=1",
                  [](const AppState& s) { EXPECT_EQ(s.intY2axisTicks, 1); }},
        CheckCase{"Y2TicksTwelve", [](AppState& s) { s.intY2axisTicks = 12; }, "Minor ticks has to be =< 10",
                  [](const AppState& s) { EXPECT_EQ(s.intY2axisTicks, 10); }},
        CheckCase{"Degree26", [](AppState& s) { s.txtDegree = "26"; }, "Degree has to be =< 25",
                  [](const AppState& s) { EXPECT_EQ(s.txtDegree, "10"); }},
        CheckCase{"Degree25_5RoundsTo26", [](AppState& s) { s.txtDegree = "25.5"; }, "Degree has to be =< 25",
                  [](const AppState& s) { EXPECT_EQ(s.txtDegree, "10"); }},
        CheckCase{"Degree25Passes", [](AppState& s) { s.txtDegree = "25"; }, "",
                  [](const AppState& s) { EXPECT_EQ(s.txtDegree, "25"); }},
        CheckCase{"Degree24_5RoundsTo24", [](AppState& s) { s.txtDegree = "24.5"; }, "",
                  [](const AppState& s) { EXPECT_EQ(s.txtDegree, "24.5"); }},
        CheckCase{"DegreeHuge", [](AppState& s) { s.txtDegree = "99999"; }, "Degree has to be =< 25",
                  [](const AppState& s) { EXPECT_EQ(s.txtDegree, "10"); }},
        CheckCase{"DegreeNegative", [](AppState& s) { s.txtDegree = "-1"; }, "Degree has to be >= 0",
                  [](const AppState& s) { EXPECT_EQ(s.txtDegree, "0"); }},
        CheckCase{"DegreeMinusHalfRoundsToZero", [](AppState& s) { s.txtDegree = "-0.5"; }, "",
                  [](const AppState& s) { EXPECT_EQ(s.txtDegree, "-0.5"); }},
        CheckCase{"DegreeHugelyNegative", [](AppState& s) { s.txtDegree = "-1e9"; }, "Degree has to be >= 0",
                  [](const AppState& s) { EXPECT_EQ(s.txtDegree, "0"); }},
        CheckCase{"DegreeNotANumber", [](AppState& s) { s.txtDegree = "three"; }, "Degree has to be a number",
                  [](const AppState& s) { EXPECT_EQ(s.txtDegree, "3"); }},
        CheckCase{"DegreeEmpty", [](AppState& s) { s.txtDegree = ""; }, "Degree has to be a number",
                  [](const AppState& s) { EXPECT_EQ(s.txtDegree, "3"); }},
        CheckCase{"TicksBeforeDegree",
                  [](AppState& s) {
                    // Two faults at once: the tick count is reported first, and the degree keeps
                    // its "-3" until the next call.
                    s.intY2axisTicks = 11;
                    s.txtDegree = "-3";
                  },
                  "Minor ticks has to be =< 10", [](const AppState& s) { EXPECT_EQ(s.txtDegree, "-3"); }}),
    [](const ::testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.name); });

TEST(CheckGraphFields, ValidStateReportsNothingAndTouchesNoField) {
  TestApp t;
  validGraph(t.app.s);
  // A text that no number would produce, so any rewriting of the field would show. Fields are
  // rewritten when a fault is corrected, not when all checks pass.
  t.app.s.txtXmax = "typed";
  CheckGraphFields(t.app);
  EXPECT_TRUE(t.dlg.shown.empty());
  EXPECT_EQ(t.app.s.txtXmax, "typed");
}

}  // namespace
}  // namespace kx
