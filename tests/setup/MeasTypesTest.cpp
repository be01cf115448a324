/*
 * Checks what choosing a measurement type does to the application state: it installs captions,
 * defaults, ranges and axes, makes the defaults the current values and shows them as field texts.
 * Tests set state fields directly, as typing or clicking would, call the handler and read the
 * state back. The later tests cover the external heater supply, where accepting a change restarts
 * the set-up and so discards typed values, while refusing it brings the old setting back. Scripted
 * dialogs supply the answers and record the questions and warnings.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "setup/MeasTypes.h"
#include "support/Fakes.h"

namespace kx {
namespace {

// Sets the selection first and then calls the click handler, which takes the type from it. Setting
// intMeasType directly would not do, as the handler replaces it with the selection.
void choose(App& app, int type) {
  app.s.cboMeasType = type;
  cboMeasType_Click(app);
}

// What choosing a type must show and install, written out per type.
struct TypeCase {
  int type;
  const char *lblVar1, *txtNameVar1, *lblVar2, *lblConst1, *lblConst2;  // lblConst2 nullptr: hidden
  // These are compared as text, so "6.3" must appear in just this form. A null const2 goes with a
  // null lblConst2: the field is hidden and its old content is not compared.
  const char *start, *stop, *nintv, *var2, *const1, *const2, *delay;    // field texts; const2 nullptr: kept
  double var1Min, var1Max, var2Min, var2Max, const1Min, const1Max;
  int xCol;
  const char* xName;
  double xMin, xMax;
  int xTicks;
  double xLow, xHigh, yMax;
};

// The heater is constant 2 in most rows, but constant 1 in the tied types 1 and 4 and the swept
// variable in types 8 and 9. Its upper limit of 19.5 in those four rows holds while the external
// supply is switched off.
const TypeCase kTypes[] = {
    {0,   "Vg", "   Vg", "Va",  "Vs",  "Vh", "-10",
     "0", "10", "200",   "200", "6.3", "0",  -50,
     0,   2,    300,     2,     300,   4,    "Control Grid (V)",
     -10, 0,    10,      -60,   0,     10},
    {1,   "Vg", "   Vg", "Va=Vs", "Vh",    nullptr, "-10",
     "0", "10", "200",   "6.3",   nullptr, "0",     -50,
     0,   2,    300,     0,       19.5,    4,       "Control Grid (V)",
     -10, 0,    10,      -60,     0,       10},
    {2,     "Va", "  Va", "Vg",  "Vs",  "Vh", "2",
     "200", "30", "-1",   "200", "6.3", "0",  2,
     300,   -50,  0,      2,     300,   6,    "Anode Voltage (V)",
     0,     200,  4,      0,     400,   200},
    {3,     "Va", "  Va", "Vs",  "Vg",  "Vh", "2",
     "200", "30", "200",  "-10", "6.3", "0",  2,
     300,   2,    300,    -50,   0,     6,    "Anode Voltage (V)",
     0,     200,  4,      0,     400,   200},
    {4,     "Va = Vs", "  Va = Vs", "Vg",  "Vh",    nullptr, "2",
     "200", "10",      "-1",        "6.3", nullptr, "0",     2,
     300,   -50,       0,           0,     19.5,    6,       "Anode and Screen (V)",
     0,     200,       4,           0,     400,     10},
    {5,   "Vs", "  Vs", "Vg", "Va", "Vh", "2",          "200", "10", "-1", "200", "6.3", "0", 2,
     300, -50,  0,      2,    300,  5,    "Screen (V)", 0,     200,  4,    0,     400,   10},
    {6,    "+Vg", " +Vg", "Va", "Vg",  "Vh", "2",
     "50", "10",  "200",  "0",  "6.3", "0",  2,
     300,  2,     300,    -50,  0,     5,    "Positive Grid (V)",
     0,    200,   4,      0,    400,   10},
    {7,     "Va", "  Va", "+Vg", "Vg",  "Vh", "2",
     "200", "30", "10",   "0",   "6.3", "0",  2,
     300,   2,    300,    -50,   0,     6,    "Anode Voltage (V)",
     0,     200,  4,      0,     400,   200},
    {8,    "Vh", "  Vh", "Vg", "Va", "Vs", "0",          "6.3", "10", "-1", "200", "200", "1", 0,
     19.5, -50,  0,      2,    300,  3,    "Heater (V)", 0,     7,    7,    0,     20,    10},
    {9,    "Vh", "  Vh", "Va", "Vg", "Vs", "0",          "6.3", "10", "200", "0", "200", "1", 0,
     19.5, 2,    300,    -50,  0,    3,    "Heater (V)", 0,     7,    7,     0,   20,    10},
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << "type " << c.type; }

class EachType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(EachType, InstallsItsNamesDefaultsRangesAndAxes) {
  const TypeCase& c = GetParam();
  test::TestApp t;
  AppState& s = t.app.s;
  // Whatever was typed or chosen before is replaced.
  choose(t.app, c.type == 5 ? 6 : 5);
  // Values that no type installs, set after a different type was chosen. A field that the second
  // choice forgets to replace then shows up as a mismatch.
  s.txtMeasStart = "77";
  s.dblVar1Start = 77;
  s.chkMeasLog = true;
  s.intVar2Count = 4;
  s.dblDelay = 9;
  s.blnComplianceError = true;
  choose(t.app, c.type);

  EXPECT_EQ(s.intMeasType, c.type);
  EXPECT_EQ(s.lblNameVar1, c.lblVar1);
  EXPECT_EQ(s.txtNameVar1, c.txtNameVar1);
  EXPECT_EQ(s.lblNameVar2, c.lblVar2);
  EXPECT_EQ(s.lblNameConst1, c.lblConst1);
  const bool const2Shown = c.lblConst2 != nullptr;
  EXPECT_EQ(s.lblNameConst2Visible, const2Shown);
  EXPECT_EQ(s.txtConst2Visible, const2Shown);
  // A type without constant 2 leaves the caption and text of the type before it, which here
  // depends on the test's own first choice, so they are compared only when shown.
  if (const2Shown) {
    EXPECT_EQ(s.lblNameConst2, c.lblConst2);
    EXPECT_EQ(s.txtConst2, c.const2);
  }
  EXPECT_FALSE(s.chkMeasLog);
  EXPECT_EQ(s.txtMeasStart, c.start);
  EXPECT_EQ(s.txtMeasStop, c.stop);
  EXPECT_EQ(s.txtMeasNintv, c.nintv);
  EXPECT_EQ(s.txtVar2, c.var2);
  EXPECT_EQ(s.txtConst1, c.const1);
  EXPECT_EQ(s.txtDelay, c.delay);
  // The default for variable 2 is a single value, so a longer list entered before must shrink to
  // one.
  EXPECT_EQ(s.intVar2Count, 1);
  EXPECT_EQ(s.dblVar1Min, c.var1Min);
  EXPECT_EQ(s.dblVar1Max, c.var1Max);
  EXPECT_EQ(s.intVar1NintvMax, 100);
  EXPECT_EQ(s.dblVar2Min, c.var2Min);
  EXPECT_EQ(s.dblVar2Max, c.var2Max);
  EXPECT_EQ(s.dblConst1Min, c.const1Min);
  EXPECT_EQ(s.dblConst1Max, c.const1Max);
  EXPECT_EQ(s.dblDelayMin, 0);
  EXPECT_EQ(s.dblDelayMax, 300);
  // The current values are the defaults.
  EXPECT_EQ(s.dblVar1Start, s.dblVar1StartDefault);
  EXPECT_EQ(s.dblVar1Stop, s.dblVar1StopDefault);
  EXPECT_EQ(s.intVar1Nintv, s.intVar1NintvDefault);
  EXPECT_EQ(s.dblVar2[0], s.dblVar2Default);
  EXPECT_EQ(s.dblConst1, s.dblConst1Default);
  EXPECT_EQ(s.dblConst2, s.dblConst2Default);
  EXPECT_EQ(s.dblDelay, s.dblDelayDefault);

  EXPECT_EQ(s.intXaxisCol, c.xCol);
  EXPECT_EQ(s.strXaxisName, c.xName);
  EXPECT_EQ(s.dblXaxisMin, c.xMin);
  EXPECT_EQ(s.dblXaxisMax, c.xMax);
  EXPECT_EQ(s.dblXaxisMinDefault, c.xMin);
  EXPECT_EQ(s.dblXaxisMaxDefault, c.xMax);
  EXPECT_EQ(s.intXaxisTicks, c.xTicks);
  EXPECT_EQ(s.dblXaxisLowLimit, c.xLow);
  EXPECT_EQ(s.dblXaxisHighLimit, c.xHigh);
  // The tuples hold copies, which is enough for reading, and run both Y axes through the same
  // checks. The current maximum is 10 or 200 depending on the type, but the default maximum is 200
  // throughout: type 0 starts at 10 with a default of 200.
  for (auto [min, max, ticks, minDef, maxDef] : {std::tuple{s.dblY1axisMin, s.dblY1axisMax, s.intY1axisTicks,
                                                            s.dblY1axisMinDefault, s.dblY1axisMaxDefault},
                                                 std::tuple{s.dblY2axisMin, s.dblY2axisMax, s.intY2axisTicks,
                                                            s.dblY2axisMinDefault, s.dblY2axisMaxDefault}}) {
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, c.yMax);
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(minDef, 0);
    EXPECT_EQ(maxDef, 200);
  }
  EXPECT_FALSE(s.blnComplianceError);
}

INSTANTIATE_TEST_SUITE_P(MeasTypes, EachType, ::testing::ValuesIn(kTypes),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

TEST(MeasTypes, TiedAnodeAndScreenKeepThePreviousConstant2) {
  for (int tied : {1, 4}) {
    test::TestApp t;
    AppState& s = t.app.s;
    choose(t.app, 8);  // constant 2 is Vs here: 200 in [2, 300]
    // The typed 150 does not survive. A tied type installs no new default or range for constant 2,
    // yet the current value is still reset to the default, which is the 200 left by type 8.
    s.dblConst2 = 150;
    s.txtConst2 = "150";
    choose(t.app, tied);
    EXPECT_FALSE(s.txtConst2Visible) << tied;
    EXPECT_FALSE(s.lblNameConst2Visible) << tied;
    EXPECT_EQ(s.lblNameConst2, "Vs") << "caption left as it was, type " << tied;
    EXPECT_EQ(s.dblConst2, 200) << tied;  // the previous type's default
    EXPECT_EQ(s.dblConst2Min, 2) << tied;
    EXPECT_EQ(s.dblConst2Max, 300) << tied;
    choose(t.app, 0);
    EXPECT_TRUE(s.txtConst2Visible);
    EXPECT_EQ(s.lblNameConst2, "Vh");
  }
}

// The limit follows the heater to wherever the type puts it: constant 2 in type 0, constant 1 in
// type 1 and variable 1 in types 8 and 9. A limit of 12 must therefore appear in a different field
// each time the role changes.
TEST(MeasTypes, ExternalHeaterSupplyIsTheHeaterLimit) {
  test::TestApp t;
  AppState& s = t.app.s;
  s.chkExtVheat = true;
  s.dblExtVheat = 12;
  choose(t.app, 0);
  EXPECT_EQ(s.dblConst2Min, 0);
  EXPECT_EQ(s.dblConst2Max, 12);
  EXPECT_EQ(s.dblConst2, 6.3);  // the default is not clipped
  choose(t.app, 1);
  EXPECT_EQ(s.dblConst1Max, 12);
  EXPECT_EQ(s.dblConst1, 6.3);
  choose(t.app, 8);
  EXPECT_EQ(s.dblVar1Max, 12);
  EXPECT_EQ(s.dblVar1Stop, 6.3);
  EXPECT_EQ(s.txtVheat, "12");
  // Unchecked, the instrument's own 19.5 V applies whatever dblExtVheat says.
  s.chkExtVheat = false;
  choose(t.app, 9);
  EXPECT_EQ(s.dblVar1Max, 19.5);
}

TEST(MeasTypes, SelectEmptiesTheMeasurementAndFitsButKeepsTheStoredCopy) {
  test::TestApp t;
  AppState& s = t.app.s;
  // Three rows get distinct values in the curve column. Rows 0 and 2000 must be overwritten with
  // the end marker, while row 1000 must still hold its 2.
  s.dblMeasMX(0, kColCurve) = 3;
  s.dblMeasMX(1000, kColCurve) = 2;
  s.dblMeasMX(2000, kColCurve) = 1;
  s.blnCursor = true;
  s.cboIaRange = 3;
  s.cboAverage = 2;
  s.cboCompliance = 5;
  choose(t.app, 3);
  EXPECT_EQ(s.dblMeasMX(0, kColCurve), kEndMarker);
  EXPECT_EQ(s.dblMeasMX(2000, kColCurve), kEndMarker);
  EXPECT_EQ(s.dblMeasMX(1000, kColCurve), 2);
  EXPECT_FALSE(s.blnCursor);
  EXPECT_EQ(s.cboIaRange, 3);
  EXPECT_EQ(s.cboAverage, 2);
  EXPECT_EQ(s.cboCompliance, 5);
}

TEST(MeasTypes, UnknownTypeReappliesTheCurrentDefaults) {
  test::TestApp t;
  AppState& s = t.app.s;
  choose(t.app, 2);
  // Set directly, since choose would go through the selection. Type 12 matches no known type, so
  // captions and stored defaults remain those of type 2, and only the step that copies defaults
  // runs: the start value goes from 77 back to 2.
  s.intMeasType = 12;  // only a set-up file can bring this
  s.dblVar1Start = 77;
  s.intVar2Count = 3;
  s.lblNameVar1 = "x";
  SelectMeas(t.app);
  EXPECT_EQ(s.dblVar1Start, 2);
  EXPECT_EQ(s.intVar2Count, 1);
  EXPECT_EQ(s.txtMeasStart, "2");
  EXPECT_EQ(s.lblNameVar1, "x");  // nothing new installed
}

TEST(MeasTypes, FieldsShowTheShortestForms) {
  test::TestApp t;
  AppState& s = t.app.s;
  s.dblVar1Start = -0.5;
  s.dblVar1Stop = 12.25;
  s.intVar1Nintv = 7;
  s.dblConst1 = 1e-3;
  s.dblConst2 = 6.3;
  s.dblDelay = 2;
  s.dblExtVheat = 19.5;
  s.dblVar2 = {50, 150.5, -1};
  s.intVar2Count = 3;
  UpdateMeasFields(t.app);
  // Texts carry no padding or exponent here: 1e-3 becomes "0.001" and a whole number has no
  // decimal point. List entries are separated by one blank, with none after the last.
  EXPECT_EQ(s.txtMeasStart, "-0.5");
  EXPECT_EQ(s.txtMeasStop, "12.25");
  EXPECT_EQ(s.txtMeasNintv, "7");
  EXPECT_EQ(s.txtConst1, "0.001");
  EXPECT_EQ(s.txtConst2, "6.3");
  EXPECT_EQ(s.txtDelay, "2");
  EXPECT_EQ(s.txtVheat, "19.5");
  EXPECT_EQ(s.txtVar2, "50 150.5 -1");
  // A count from a damaged set-up file never reads past the list.
  s.intVar2Count = 500;
  UpdateMeasFields(t.app);
  // Only the first twelve characters are compared. The blank after -1 shows that further entries
  // follow, as the count of 500 exceeds the three values set; what those entries hold is left
  // open.
  EXPECT_EQ(s.txtVar2.substr(0, 12), "50 150.5 -1 ");
}

// ---- the external heater supply -------------------------------------------

const char* const kSourceQuestion =
    "Changing the heater supply source will force a restart of the GUI. Do you want to continue?";
const char* const kVoltageQuestion =
    "changing the external heater supply voltage will force a restart of the GUI. Do you want to "
    "continue?";

struct SourceCase {
  const char* name;
  MeasStat measStat;
  // The scripted reply to the question. It has no effect in the cases that end in a warning,
  // because no question is asked there.
  bool answer;
  bool checkedAfter;
  std::vector<test::ScriptedDialogs::Shown> shown;
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class HeaterSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(HeaterSource, CheckingTheBox) {
  const SourceCase& c = GetParam();
  test::TestApp t;
  AppState& s = t.app.s;
  choose(t.app, 0);
  s.intMeasStat = c.measStat;
  s.dblConst1 = 150;  // typed earlier: survives unless the set-up restarts
  s.dblExtVheat = 12;
  t.dlg.answers = {c.answer};
  s.chkExtVheat = true;  // the user's click has already changed the box
  chkExtVheat_Click(t.app);
  ASSERT_EQ(t.dlg.shown.size(), c.shown.size());
  for (std::size_t i = 0; i < c.shown.size(); ++i) {
    EXPECT_EQ(t.dlg.shown[i].kind, c.shown[i].kind);
    EXPECT_EQ(t.dlg.shown[i].text, c.shown[i].text);
  }
  EXPECT_EQ(s.chkExtVheat, c.checkedAfter);
  EXPECT_EQ(s.txtVheatVisible, c.checkedAfter);
  EXPECT_FALSE(s.blnExtVheatRevert);
  // Type 0 has a default of 200 for constant 1, so 200 means that the set-up was restarted and 150
  // that it was left alone. The heater limit must agree: 12 after a restart, otherwise still 19.5.
  EXPECT_EQ(s.dblConst1, c.checkedAfter ? 200 : 150);
  EXPECT_EQ(s.dblConst2Max, c.checkedAfter ? 12 : 19.5);
}

// In the three states other than Idle the handler refuses before asking, so the box goes back to
// unchecked although the scripted answer is yes.
INSTANTIATE_TEST_SUITE_P(
    MeasTypes, HeaterSource,
    ::testing::Values(
        SourceCase{"Yes", MeasStat::Idle, true, true, {{"question", kSourceQuestion}}},
        SourceCase{"No", MeasStat::Idle, false, false, {{"question", kSourceQuestion}}},
        SourceCase{"HeaterOn", MeasStat::Ready, true, false, {{"warning", "switch of heater first!"}}},
        SourceCase{"Measuring", MeasStat::Measuring, true, false, {{"warning", "switch of heater first!"}}},
        SourceCase{"Heating", MeasStat::Heating, true, false, {{"warning", "switch of heater first!"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeasTypes, UncheckingTheBoxReturnsToTheInternalSupply) {
  test::TestApp t;
  AppState& s = t.app.s;
  s.dblExtVheat = 12;
  s.chkExtVheat = true;
  chkExtVheat_Click(t.app);
  // Stops here if the external limit never took effect, since finding 19.5 afterwards would then
  // prove nothing about unchecking.
  ASSERT_EQ(s.dblConst2Max, 12);
  s.chkExtVheat = false;
  chkExtVheat_Click(t.app);
  EXPECT_FALSE(s.txtVheatVisible);
  EXPECT_EQ(s.dblConst2Max, 19.5);
}

TEST(MeasTypes, ConfirmingTheHeaterVoltage) {
  struct Case {
    const char* typed;
    bool answer;
    double extVheat;
    const char* txtVheat;
    std::vector<std::string> warnings;
  } cases[] = {
      {"12", true, 12, "12", {}},
      {"19.5", true, 19.5, "19.5", {}},  // unchanged: still asks, still restarts
      {"12", false, 19.5, "19.5", {}},
      {"0.5", true, 19.5, "19.5", {"Heater voltage has to be at least 1V "}},
      {"45", true, 19.5, "19.5", {"Heater voltage must be less than 40V"}},
  };
  // The question comes before the range check, so even a bad value is asked about first. Typing 45
  // and answering yes gives the question, then the warning; the voltage and its text stay at 19.5,
  // yet the set-up still restarts and constant 1 goes from 150 to 200. Typing 12 and answering no
  // puts the text back to 19.5 and keeps the 150.
  for (const Case& c : cases) {
    test::TestApp t;
    AppState& s = t.app.s;
    choose(t.app, 0);
    s.chkExtVheat = true;
    s.txtVheatVisible = true;
    s.dblConst1 = 150;
    s.txtConst1 = "150";
    s.txtVheat = c.typed;
    t.dlg.answers = {c.answer};
    txtVheat_Confirm(t.app);
    ASSERT_FALSE(t.dlg.shown.empty());
    EXPECT_EQ(t.dlg.shown[0].kind, "question");
    EXPECT_EQ(t.dlg.shown[0].text, kVoltageQuestion);
    EXPECT_EQ(t.dlg.warnings(), c.warnings) << c.typed;
    EXPECT_EQ(s.dblExtVheat, c.extVheat) << c.typed;
    EXPECT_EQ(s.txtVheat, c.txtVheat) << c.typed;
    // Yes restarts the set-up with the new limit; No changes nothing.
    EXPECT_EQ(s.dblConst1, c.answer ? 200 : 150) << c.typed;
    EXPECT_EQ(s.dblConst2Max, c.answer ? c.extVheat : 19.5) << c.typed;
  }
}

}  // namespace
}  // namespace kx
