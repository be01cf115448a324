/*
 * These tests confirm typed set-up text and check the numbers, the rewritten text and the warnings
 * that come out. Choosing a type first fills the fields with its defaults; a case then overwrites
 * some of them and runs ProcessFields for the single fields or ProcessVar2String for the stepping
 * list. ProcessFields reads the texts into numbers first and then checks ranges, reporting one
 * range fault per run. Unreadable text keeps the former number, while a range fault puts a
 * replacement into both number and text. Most cases are table rows run by two parameterized tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "setup/MeasTypes.h"
#include "setup/Validation.h"
#include "support/Fakes.h"

namespace kx {
namespace {

using Typed = std::vector<std::pair<std::string AppState::*, std::string>>;

struct FieldCase {
  const char* name;
  int type;
  // Pairs of a pointer to a text member and the text typed into it, so a table row can address any
  // text field without code of its own.
  Typed typed;
  // Compared in order and in full; an empty list demands that no warning appears.
  std::vector<std::string> warnings;
  // Runs after the confirmation and looks at just the fields that matter to the case.
  std::function<void(const AppState&)> check;
};

// Prints only the case name, since the member pointers and the check function have no readable
// form.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class Fields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Fields, ConfirmingReadsChecksAndCorrects) {
  const FieldCase& c = GetParam();
  test::TestApp t;
  t.app.s.cboMeasType = c.type;
  // Must precede the typing, because it rewrites the text fields. The fields a case leaves alone
  // keep the defaults and pass the checks, so only the typed ones can cause warnings.
  cboMeasType_Click(t.app);
  for (const auto& [field, text] : c.typed) t.app.s.*field = text;
  ProcessFields(t.app);
  // Wording is matched character by character, down to a trailing blank, so a changed message
  // needs a changed table row.
  EXPECT_EQ(t.dlg.warnings(), c.warnings);
  c.check(t.app.s);
}

// Expected values rest on the defaults of the type: type 0 sweeps -10 to 0 in 10 intervals with a
// first constant of 200, type 2 sweeps 2 to 200 in 30. A value out of range usually moves to the
// limit it broke, but some fields return to a default instead.
const FieldCase kFieldCases[] = {
    {"StartBelowItsMinimum",
     0,
     {{&AppState::txtMeasStart, "-60"}},
     {"Var1 Start value has to be larger than -50"},
     [](const AppState& s) {
       // The start moves to the limit -50, not back to the default -10.
       EXPECT_EQ(s.dblVar1Start, -50);
       EXPECT_EQ(s.txtMeasStart, "-50");
     }},
    {"StartNotBelowStop",
     0,
     {{&AppState::txtMeasStart, "5"}},
     {"Var1 Start has to less than Stop value"},
     [](const AppState& s) {
       // 5 is above the stop of 0. Both ends are then reset to the outer limits of the type, so
       // the start becomes -50 rather than the earlier -10.
       EXPECT_EQ(s.dblVar1Start, -50);
       EXPECT_EQ(s.dblVar1Stop, 0);
       EXPECT_EQ(s.txtMeasStart, "-50");
       EXPECT_EQ(s.txtMeasStop, "0");
     }},
    {"StartEqualToStop",
     2,
     {{&AppState::txtMeasStart, "50"}, {&AppState::txtMeasStop, "50"}},
     {"Var1 Start has to less than Stop value"},
     [](const AppState& s) {
       // Equal ends are refused too, since they leave nothing to sweep. The stop becomes the limit
       // 300, not the default 200.
       EXPECT_EQ(s.dblVar1Start, 2);
       EXPECT_EQ(s.dblVar1Stop, 300);
     }},
    {"StopAboveItsMaximumStartNotLookedAt",
     2,
     {{&AppState::txtMeasStop, "350"}, {&AppState::txtMeasStart, "1"}},
     {"Var1 Stop value has to be less than 300"},
     [](const AppState& s) {
       EXPECT_EQ(s.dblVar1Stop, 300);
       // 1 is below the minimum of 2 for this type, yet it stays: the fault in the stop ended the
       // checks before the start was looked at.
       EXPECT_EQ(s.dblVar1Start, 1);
       EXPECT_EQ(s.txtMeasStop, "300");
     }},
    {"NoIntervalsType0",
     0,
     {{&AppState::txtMeasNintv, "0"}},
     {"The number of steps in Var1 has to be larger than one"},
     [](const AppState& s) { EXPECT_EQ(s.intVar1Nintv, 10); }},
    {"NoIntervalsType2",
     2,
     {{&AppState::txtMeasNintv, "0"}},
     {"The number of steps in Var1 has to be larger than one"},
     [](const AppState& s) {
       // No limit is used here; the interval count returns to the default of the type, 30 for type
       // 2 and 10 for type 0.
       EXPECT_EQ(s.intVar1Nintv, 30);
       EXPECT_EQ(s.txtMeasNintv, "30");
     }},
    {"TooManyIntervals",
     2,
     {{&AppState::txtMeasNintv, "101"}},
     {"The number of intervals in Var1 has to be smaller than 100"},
     [](const AppState& s) { EXPECT_EQ(s.intVar1Nintv, 30); }},
    {"HundredIntervalsPass",
     2,
     {{&AppState::txtMeasNintv, "100"}},
     {},
     [](const AppState& s) { EXPECT_EQ(s.intVar1Nintv, 100); }},
    {"TextStaysAsTypedWhenValid",
     0,
     {{&AppState::txtMeasNintv, "07"}, {&AppState::txtConst1, "150.0"}},
     {},
     [](const AppState& s) {
       EXPECT_EQ(s.intVar1Nintv, 7);
       // Only a corrected or refused field is rewritten, so the leading zero survives although the
       // number read is 7.
       EXPECT_EQ(s.txtMeasNintv, "07");
       EXPECT_EQ(s.dblConst1, 150);
       EXPECT_EQ(s.txtConst1, "150.0");
     }},
    {"DelayHalfRoundsDown",
     0,
     {{&AppState::txtDelay, "2.5"}},
     {},
     [](const AppState& s) {
       // Halves go to the even neighbour: 2.5 becomes 2, and 3.5 in the next case becomes 4.
       // Rounding is not a correction, so the text keeps 2.5.
       EXPECT_EQ(s.dblDelay, 2);
       EXPECT_EQ(s.txtDelay, "2.5");
     }},
    {"DelayHalfRoundsUp",
     0,
     {{&AppState::txtDelay, "3.5"}},
     {},
     [](const AppState& s) { EXPECT_EQ(s.dblDelay, 4); }},
    {"DelayTooLong",
     0,
     {{&AppState::txtDelay, "301"}},
     {"Delay has to be less than 300"},
     [](const AppState& s) {
       EXPECT_EQ(s.dblDelay, 300);
       EXPECT_EQ(s.txtDelay, "300");
     }},
    {"DelayNegative",
     0,
     {{&AppState::txtDelay, "-1"}},
     {"Dealy has to be larger than 0"},
     [](const AppState& s) { EXPECT_EQ(s.dblDelay, 0); }},
    {"Const1TooLow",
     0,
     {{&AppState::txtConst1, "1"}},
     {"Const1 has to be larger than 2"},
     [](const AppState& s) { EXPECT_EQ(s.dblConst1, 2); }},
    {"Const1TooHigh",
     3,
     {{&AppState::txtConst1, "0.5"}},
     {"Const1 has to be less than 0"},
     [](const AppState& s) { EXPECT_EQ(s.dblConst1, 0); }},
    {"BoundariesPass",
     0,
     {{&AppState::txtMeasStart, "-50"}, {&AppState::txtConst1, "300"}, {&AppState::txtConst2, "19.5"}},
     {},
     [](const AppState& s) {
       // Limits are inclusive: -50, 300 and 19.5 are accepted unchanged.
       EXPECT_EQ(s.dblVar1Start, -50);
       EXPECT_EQ(s.dblConst2, 19.5);
     }},
    {"HeaterSupplyTooLow",
     0,
     {{&AppState::txtVheat, "0.5"}},
     {"Heater voltage has to be at least 1V "},
     [](const AppState& s) {
       // Unlike the constants, a refused supply voltage does not move to the nearest limit. Both
       // 0.5 and 45 lead back to 19.5.
       EXPECT_EQ(s.dblExtVheat, 19.5);
       EXPECT_EQ(s.txtVheat, "19.5");
     }},
    {"HeaterSupplyTooHigh",
     0,
     {{&AppState::txtVheat, "45"}},
     {"Heater voltage must be less than 40V"},
     [](const AppState& s) { EXPECT_EQ(s.txtVheat, "19.5"); }},
    // Both limits of the external heater supply pass; just outside either is refused.
    {"HeaterSupplyOneVoltPasses",
     0,
     {{&AppState::txtVheat, "1"}},
     {},
     [](const AppState& s) { EXPECT_EQ(s.dblExtVheat, 1); }},
    {"HeaterSupplyFortyVoltsPasses",
     0,
     {{&AppState::txtVheat, "40"}},
     {},
     [](const AppState& s) { EXPECT_EQ(s.dblExtVheat, 40); }},
    {"HeaterSupplyJustBelowOneVolt",
     0,
     {{&AppState::txtVheat, "0.99"}},
     {"Heater voltage has to be at least 1V "},
     [](const AppState& s) { EXPECT_EQ(s.dblExtVheat, 19.5); }},
    {"HeaterSupplyJustAboveFortyVolts",
     0,
     {{&AppState::txtVheat, "40.01"}},
     {"Heater voltage must be less than 40V"},
     [](const AppState& s) { EXPECT_EQ(s.dblExtVheat, 19.5); }},
    {"Const2TooHigh",
     0,
     {{&AppState::txtConst2, "20"}},
     {"Const2 has to be less than 19.5"},
     [](const AppState& s) { EXPECT_EQ(s.dblConst2, 19.5); }},
    {"Const2TooLow",
     8,
     {{&AppState::txtConst2, "1"}},
     {"Const2 has to be larger than 2"},
     [](const AppState& s) { EXPECT_EQ(s.dblConst2, 2); }},
    {"HiddenConst2IsNotCheckedType1",
     1,
     {{&AppState::txtConst2, "999"}},
     {},
     [](const AppState& s) { EXPECT_EQ(s.dblConst2, 999); }},
    {"HiddenConst2IsNotCheckedType4",
     4,
     {{&AppState::txtConst2, "-5"}},
     {},
     [](const AppState& s) { EXPECT_EQ(s.dblConst2, -5); }},
    {"OneFaultPerConfirmation",
     0,
     {{&AppState::txtMeasStart, "-60"}, {&AppState::txtConst1, "1"}},
     {"Var1 Start value has to be larger than -50"},
     [](const AppState& s) {
       EXPECT_EQ(s.dblConst1, 1);  // found at the next confirmation
       // The number is already 1 because reading comes before checking, but the start fault ended
       // the checks, so this text was not corrected.
       EXPECT_EQ(s.txtConst1, "1");
     }},
    // Text that is no number is refused and the field shows the value kept.
    {"NotANumber",
     0,
     {{&AppState::txtConst1, "abc"}},
     {"Vs: \"abc\" is not a number; the value 200 is kept"},
     [](const AppState& s) {
       // Refused text leaves the number alone, and the field is rewritten from it, so text and
       // number agree again.
       EXPECT_EQ(s.dblConst1, 200);
       EXPECT_EQ(s.txtConst1, "200");
     }},
    {"EmptyField",
     2,
     {{&AppState::txtMeasStop, ""}},
     {"Stop: \"\" is not a number; the value 200 is kept"},
     [](const AppState& s) { EXPECT_EQ(s.txtMeasStop, "200"); }},
    {"TwoNumbersInOneField",
     0,
     {{&AppState::txtMeasStart, "-5 -6"}},
     {"Start: \"-5 -6\" is not a number; the value -10 is kept"},
     [](const AppState& s) { EXPECT_EQ(s.dblVar1Start, -10); }},
    {"WholeNumberBeyond16Bits",
     0,
     {{&AppState::txtMeasNintv, "70000"}},
     {"Nintervals: \"70000\" is not a whole number from -32768 to 32767; the value 10 is kept"},
     [](const AppState& s) {
       // Cut to 16 bits, 70000 would turn into 4464. It is refused while being read, and the
       // former 10 stays.
       EXPECT_EQ(s.intVar1Nintv, 10);
       EXPECT_EQ(s.txtMeasNintv, "10");
     }},
    {"DelayBeyond16Bits",
     0,
     {{&AppState::txtDelay, "-40000"}},
     {"Delay: \"-40000\" is not a whole number from -32768 to 32767; the value 0 is kept"},
     [](const AppState& s) {
       // The range of a 16-bit whole number is tested on reading, so -40000 gets this message and
       // not the one for a negative delay.
       EXPECT_EQ(s.dblDelay, 0);
       EXPECT_EQ(s.txtDelay, "0");
     }},
    {"TickFieldNotANumber",
     0,
     {{&AppState::txtY1major, "ten"}},
     {"Y1 Ticks: \"ten\" is not a whole number from -32768 to 32767; the value 10 is kept"},
     [](const AppState& s) { EXPECT_EQ(s.txtY1major, "10"); }},
    {"RefusalDoesNotStopTheChecks",
     0,
     {{&AppState::txtConst1, "x"}, {&AppState::txtMeasStart, "-60"}},
     {"Vs: \"x\" is not a number; the value 200 is kept", "Var1 Start value has to be larger than -50"},
     [](const AppState& s) { EXPECT_EQ(s.dblVar1Start, -50); }},
    // The constants are named by the voltage their label shows for the type.
    {"SecondConstantNamedByItsLabel",
     3,
     {{&AppState::txtConst2, "six"}},
     {"Vh: \"six\" is not a number; the value 6.3 is kept"},
     [](const AppState& s) { EXPECT_EQ(s.dblConst2, 6.3); }},
    {"GridConstantNamedByItsLabel",
     3,
     {{&AppState::txtConst1, "-"}},
     {"Vg: \"-\" is not a number; the value -10 is kept"},
     [](const AppState& s) { EXPECT_EQ(s.dblConst1, -10); }},
    {"AxisFieldNamedByRowAndColumn",
     0,
     {{&AppState::txtXmax, "max"}},
     {"X Max.: \"max\" is not a number; the value 0 is kept"},
     [](const AppState& s) { EXPECT_EQ(s.txtXmax, "0"); }},
    {"ScaleFieldsAreRead",
     0,
     {{&AppState::txtXmin, "-8"}, {&AppState::txtY2max, "12.5"}},
     {},
     [](const AppState& s) {
       // Axis limits are taken over as typed, here a negative minimum and a fraction.
       EXPECT_EQ(s.dblXaxisMin, -8);
       EXPECT_EQ(s.dblY2axisMax, 12.5);
     }},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Validation, Fields, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three confirmations in a row: the first corrects the start to -50, the second reaches the
// constant and raises it to 2, and the third finds nothing left to report.
TEST(Validation, SecondFaultIsFoundAtTheNextConfirmation) {
  test::TestApp t;
  t.app.s.cboMeasType = 0;
  cboMeasType_Click(t.app);
  t.app.s.txtMeasStart = "-60";
  t.app.s.txtConst1 = "1";
  ProcessFields(t.app);
  // Drops the warning of the first run, so that the comparison below sees only what the second one
  // adds.
  t.dlg.clear();
  ProcessFields(t.app);
  EXPECT_EQ(t.dlg.warnings(), std::vector<std::string>{"Const1 has to be larger than 2"});
  EXPECT_EQ(t.app.s.dblConst1, 2);
  t.dlg.clear();
  ProcessFields(t.app);
  EXPECT_TRUE(t.dlg.shown.empty());
}

// ---- the stepping list ----------------------------------------------------

struct SteppingCase {
  const char* name;
  int type;
  std::string typed;
  std::vector<std::string> warnings;
  // The values expected to survive, in typed order; the length also gives the expected count.
  std::vector<double> values;
  // The field text afterwards, rebuilt from the surviving values with single blanks.
  std::string shown;
};

void PrintTo(const SteppingCase& c, std::ostream* os) { *os << "\"" << c.typed << "\""; }

class Stepping : public ::testing::TestWithParam<SteppingCase> {};

TEST_P(Stepping, ParsesTheList) {
  const SteppingCase& c = GetParam();
  test::TestApp t;
  AppState& s = t.app.s;
  s.cboMeasType = c.type;
  cboMeasType_Click(t.app);
  s.txtVar2 = c.typed;
  ProcessVar2String(t.app);
  EXPECT_EQ(t.dlg.warnings(), c.warnings);
  // A wrong count ends the test here, before the loop compares entries that may not have been
  // filled.
  ASSERT_EQ(s.intVar2Count, static_cast<int16>(c.values.size()));
  for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(s.dblVar2[i], c.values[i]) << i;
  EXPECT_EQ(s.txtVar2, c.shown);
  // The text as typed is kept beside the tidied field text, so the two differ whenever a piece was
  // dropped.
  EXPECT_EQ(s.strVar2, c.typed);
}

// Both ends are included, so 2 to 22 gives 21 numbers. The blank goes before each number but the
// first, because a trailing blank would count as a non-numeric piece and add a warning.
std::string countingList(int from, int to) {
  std::string s;
  for (int v = from; v <= to; ++v) s += (s.empty() ? "" : " ") + std::to_string(v);
  return s;
}

// The numeric counterpart of countingList; use the same bounds for both so that text and values
// match.
std::vector<double> countingValues(int from, int to) {
  std::vector<double> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// Must stay above the table: objects in one source file are initialized in order of definition,
// and the table copies this string.
const std::string kNonNumeric = "Stepping var contains non-numeric values";

// Pieces are judged one by one: a bad piece costs its own warning and is dropped, and the others
// stay. In "50 abc 500 150" the word and the 500 go, leaving 50 and 150. If nothing survives, the
// default 200 steps in. Range is checked before the limit of 21: 2 to 26 plus 999 gives a range
// warning for 999, then 25 - 21 = 4 values are ignored.
const SteppingCase kSteppingCases[] = {
    {"MixedList",
     0,
     "50 abc 500 150",
     {kNonNumeric, "Stepping var has to be smaller than 300"},
     {50, 150},
     "50 150"},
    {"DoubleBlank", 0, "100  200", {kNonNumeric}, {100, 200}, "100 200"},
    {"LeadingAndTrailingBlank", 0, " 100 ", {kNonNumeric, kNonNumeric}, {100}, "100"},
    {"EmptyFieldGivesTheDefault", 0, "", {}, {200}, "200"},
    {"OnlyBadPiecesGiveTheDefault",
     0,
     "abc 1 301",
     {kNonNumeric, "Stepping var has to be larger than 2", "Stepping var has to be smaller than 300"},
     {200},
     "200"},
    {"GridSteps",
     2,
     "-1 -2.5 -60 1 0",
     {"Stepping var has to be larger than -50", "Stepping var has to be smaller than 0"},
     {-1, -2.5, 0},
     "-1 -2.5 0"},
    {"UnsortedAndDuplicatesKept", 0, "200 100 200", {}, {200, 100, 200}, "200 100 200"},
    {"BoundariesPass", 0, "2 300", {}, {2, 300}, "2 300"},
    {"TwentyOneFit", 0, countingList(2, 22), {}, countingValues(2, 22), countingList(2, 22)},
    {"OneMoreThanTwentyOne",
     0,
     countingList(2, 23),
     {"Stepping var holds more than 21 values: the first 21 are used, the other 1 is ignored"},
     countingValues(2, 22),
     countingList(2, 22)},
    {"MoreThanTwentyOne",
     0,
     countingList(2, 26) + " 999",
     {"Stepping var has to be smaller than 300",
      "Stepping var holds more than 21 values: the first 21 are used, the other 4 are ignored"},
     countingValues(2, 22),
     countingList(2, 22)},
};

INSTANTIATE_TEST_SUITE_P(Validation, Stepping, ::testing::ValuesIn(kSteppingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Validation, SteppingPiecesAreKept) {
  test::TestApp t;
  t.app.s.cboMeasType = 0;
  cboMeasType_Click(t.app);
  t.app.s.txtVar2 = "100  200";
  ProcessVar2String(t.app);
  // Splitting at each blank leaves an empty piece between two blanks, which explains the
  // non-numeric warning for such text. The pieces are stored before bad ones are dropped.
  EXPECT_EQ(t.app.s.strVar2Parts, (std::vector<std::string>{"100", "", "200"}));
}

TEST(Validation, SteppingListRewritesTheOtherFieldsToo) {
  test::TestApp t;
  t.app.s.cboMeasType = 0;
  cboMeasType_Click(t.app);
  t.app.s.txtMeasStart = "-7";  // typed, not yet confirmed
  t.app.s.txtVar2 = "150";
  ProcessVar2String(t.app);
  // The other fields are refilled from the stored numbers. The typed -7 was never read into a
  // number, so the field falls back to -10; text that should survive has to be confirmed with
  // ProcessFields first.
  EXPECT_EQ(t.app.s.txtMeasStart, "-10");
}

}  // namespace
}  // namespace kx
