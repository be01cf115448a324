// A set-up file whose values lie outside what its measurement type allows is
// refused whole, naming the line and the value, before anything of it is
// applied; a file within the limits loads as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FileIO.h"
#include "program/MainWindowEvents.h"
#include "program/Startup.h"
#include "setup/MeasTypes.h"
#include "setup/SetupFile.h"
#include "setup/SetupLimits.h"
#include "support/Fakes.h"
#include "support/ResultChecks.h"
#include "support/RichSetup.h"

namespace kx {
namespace {

// A line of the file (1-based) and its new text.
struct Edit {
  int line;
  const char* text;
};

struct LimitCase {
  const char* name;
  int type;
  std::vector<Edit> edits;
  const char* expected;  // words of the warning; nullptr: the file loads
};

// The start-up set-up of `type`, saved, with the edits made to the file.
std::vector<std::string> FileOfType(int type, const std::vector<Edit>& edits) {
  test::TestApp other;
  Form1_Load(other.app);
  other.app.s.cboMeasType = type;
  cboMeasType_Click(other.app);
  const auto text = SetupFileText(other.app.s);
  EXPECT_TRUE(text) << text.error();
  std::vector<std::string> lines = SplitLines(text ? *text : "");
  for (const Edit& e : edits) lines.at(static_cast<std::size_t>(e.line - 1)) = e.text;
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// Lines of the layout: 1 external supply, 2 its flag, 11 type, 12 start,
// 13 stop, 14 intervals, 16 constant 1, 17 constant 2, 18 delay, 20 the first
// stepping value.
const LimitCase kCases[] = {
    // The four files a damaged or hand-edited set-up turns up as.
    {"Heater50V",
     2,
     {{17, " 50000 Constant 2 (*1000)"}},
     "Line 17: constant 2 (Vh) is 50 V, outside 0 to 19.5 V"},
    {"Screen900V",
     0,
     {{16, " 900000 Constant 1 (*1000)"}},
     "Line 16: constant 1 (Vs) is 900 V, outside 0 to 400 V"},
    {"GridStepPlus50V",
     2,
     {{20, " 50000 stepping variable:   1 "}},
     "Line 20: stepping value 1 (Vg) is 50 V, outside -50 to 0 V"},
    {"ExternalHeater90VOn100VSupply",
     2,
     {{1, " 100000 external heater voltage (*1000)"},
      {2, " 1 external heater flag"},
      {17, " 90000 Constant 2"}},
     "Line 1: the external heater supply is 100 V, outside 1 to 40 V"},
    {"Intervals32767",
     2,
     {{14, " 32767 Variable 1 number of intervals"}},
     "Line 14: the number of intervals is 32767"},
    {"NoInterval", 2, {{14, " 0 Variable 1 number of intervals"}}, "Line 14: the number of intervals is 0"},
    {"Delay2000000s",
     2,
     {{18, " 2000000000 Delay (*1000)"}},
     "Line 18: the delay is 2000000 s, outside 0 to 300 s"},
    {"NegativeDelay", 2, {{18, "-1 Delay (*1000)"}}, "Line 18: the delay is -0.001 s"},
    {"AnodeStopBeyond400V",
     2,
     {{13, " 400001 Variable 1 Stop (*1000)"}},
     "Line 13: the stop of the sweep (Va)"},
    {"PositiveGridStepBeyond400V",
     7,
     {{20, " 400001 stepping variable:    1 "}},
     "Line 20: stepping value 1 (+Vg)"},
    {"GridStartBelow50V",
     0,
     {{12, "-50001 Variable 1 Start (*1000)"}},
     "Line 12: the start of the sweep (Vg)"},
    // Types 8 and 9 sweep the heater itself: up to the supply.
    {"HeaterSweepBeyondTheInternalSupply",
     8,
     {{13, " 19501 Variable 1 Stop"}},
     "Line 13: the stop of the sweep (Vh)"},
    {"HeaterSweepBeyondTheExternalSupply",
     9,
     {{1, " 12000 external"}, {2, " 1 external heater flag"}, {13, " 12001 Variable 1 Stop"}},
     "outside 0 to 12 V"},
    // Types 1 and 4 hold the heater in constant 1.
    {"HeaterAsConstant1", 1, {{16, " 19600 Constant 1"}}, "Line 16: constant 1 (Vh) is 19.6 V"},
    {"SupplyBelow1V", 2, {{1, " 999 external heater voltage (*1000)"}}, "Line 1: the external heater supply"},
    // The quick-test set points of a file with one stepping value: lines 106
    // to 120, a set point and its step in percent by turns.
    {"QuickTestAnode900V",
     2,
     {{106, " 900000 Quick Test"}},
     "Line 106: the triode quick test's anode 1 voltage is 900 V"},
    {"QuickTestScreenBelow0V",
     2,
     {{116, "-1000 Quick Test"}},
     "Line 116: the pentode quick test's screen voltage"},
    {"QuickTestGridPlus5V",
     2,
     {{118, " 5000 Quick Test"}},
     "Line 118: the pentode quick test's grid voltage is 5 V"},
    {"QuickTestPercent150",
     2,
     {{109, " 150000 Quick Test"}},
     "Line 109: the step of the triode quick test's anode 2"},
    {"QuickTestStepPast400V",
     2,
     {{114, " 390000 Quick Test"}, {115, " 10000 Quick Test"}},
     "Line 115: a step of 10 % around 390 V takes the pentode quick test's anode voltage to 429 V, outside 0 "
     "to 400 V"},
    {"QuickTestGridStepPast50V",
     2,
     {{110, "-48000 Quick Test"}, {111, " 10000 Quick Test"}},
     "Line 111: a step of 10 % around -48 V takes the triode quick test's grid voltage to -52.8 V"},
    {"QuickTestAtTheEnds",
     2,
     {{106, " 200000 Quick Test"},
      {107, " 100000 Quick Test"},
      {110, "-25000 Quick Test"},
      {111, " 100000 Quick"}},
     nullptr},
    // Within the limits, the ends included.
    {"EveryEndOfTheRanges",
     2,
     {{12, " 2000 start"},
      {13, " 400000 stop"},
      {14, " 100 intervals"},
      {16, " 400000 Constant 1"},
      {17, " 19500 Constant 2"},
      {18, " 300000 Delay"},
      {20, "-50000 stepping variable:    1 "}},
     nullptr},
    {"LowerEnds", 2, {{14, " 1 intervals"}, {16, " 2000 c1"}, {17, " 0 c2"}, {18, " 0 Delay"}}, nullptr},
    // Beyond the window's 2 to 300 V an anode or screen voltage may go from 0
    // to 400 V, the instrument's full scale.
    {"AnodeFrom0V", 2, {{12, " 0 start"}, {16, " 0 Constant 1"}}, nullptr},
    {"NegativeAnode",
     2,
     {{12, "-1 start"}},
     "Line 12: the start of the sweep (Va) is -0.001 V, outside 0 to 400 V"},
    {"NegativeScreenStep",
     3,
     {{20, "-1000 stepping variable:    1 "}},
     "Line 20: stepping value 1 (Vs) is -1 V"},
    {"ExternalSupplyOf40VFeedsAHeaterOf40V",
     8,
     {{1, " 40000 external"}, {2, " 1 external heater flag"}, {13, " 40000 Variable 1 Stop"}},
     nullptr},
    // Constant 2 is hidden with Va and Vs tied and reaches nothing.
    {"HiddenConstant2IsNotLookedAt", 4, {{17, " 900000 Constant 2"}}, nullptr},
};

class SetupLimitsTest : public ::testing::TestWithParam<LimitCase> {
 protected:
  void SetUp() override {
    Form1_Load(app);
    t.dlg.clear();
  }
  test::TestApp t;
  App& app = t.app;
};

TEST_P(SetupLimitsTest, OutOfRangeIsRefusedNamingLineAndValueAndChangesNothing) {
  const LimitCase& c = GetParam();
  const std::string text = Joined(FileOfType(c.type, c.edits));
  // Another set-up first, so that applying any of the file would show.
  test::MakeRichSetup(app.s);
  app.s.chkExtVheat = false;
  const AppState before = app.s;
  t.dlg.answers.push_back(true);  // a change of the heater supply is confirmed
  const auto read = ApplySetupFileText(app, text);
  if (!c.expected) {
    EXPECT_TRUE(read) << read.error();
    EXPECT_EQ(app.s.intMeasType, c.type);
    return;
  }
  EXPECT_FALSE(read);
  EXPECT_NE(read.error().find(c.expected), std::string::npos) << read.error();
  EXPECT_TRUE(app.s == before);
  EXPECT_TRUE(t.dlg.shown.empty());  // nothing asked either
}

INSTANTIATE_TEST_SUITE_P(Files, SetupLimitsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LimitCase>& i) {
                           return std::string(i.param.name);
                         });

// The window's load shows the reason in its warning and keeps what it had.
TEST(SetupLimitsWindowTest, TheWarningNamesTheFileTheLineAndTheValue) {
  test::TestApp t;
  Form1_Load(t.app);
  t.dlg.clear();
  const std::string path = "SetupLimitsWindowTest.kxs";
  std::string error;
  ASSERT_TRUE(
      test::Ok(WriteFileAtomically(path, Joined(FileOfType(2, {{17, " 50000 Constant 2 (*1000)"}})))));
  const AppState before = t.app.s;
  EXPECT_FALSE(LoadSetupFromPath(t.app, path));
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_EQ(
      t.dlg.warnings()[0],
      "The set-up file \"" + path +
          "\" was not loaded. Line 17: constant 2 (Vh) is 50 V, outside 0 to 19.5 V (measurement type 2). "
          "Nothing has been changed.");
  EXPECT_TRUE(t.app.s == before);
}

// A file that feeds the heater from a 30 V external supply asks to switch
// to it; answered No, the instrument's own 19.5 V stays the heater's limit,
// and a heater of 25 V is then refused with the state as it was.
TEST(SetupLimitsWindowTest, AHeaterBeyondTheSupplyThatStaysIsRefused) {
  const std::string text = Joined(FileOfType(2, {{1, " 30000 external heater voltage (*1000)"},
                                                 {2, " 1 external heater flag"},
                                                 {17, " 25000 Constant 2"}}));
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    test::TestApp t;
    Form1_Load(t.app);
    t.dlg.clear();
    t.dlg.answers.push_back(yes);
    const AppState before = t.app.s;
    const auto read = ApplySetupFileText(t.app, text);
    if (yes) {
      EXPECT_TRUE(read && *read == SetupRead::loadedWithQuickTest) << read.error();
      EXPECT_TRUE(t.app.s.chkExtVheat);
      EXPECT_EQ(t.app.s.dblConst2, 25);
    } else {
      EXPECT_FALSE(read);
      EXPECT_NE(read.error().find("Line 17: constant 2 (Vh) is 25 V, outside 0 to 19.5 V"), std::string::npos)
          << read.error();
      EXPECT_TRUE(t.app.s == before);
    }
  }
}

// The same with the heater on: the supply cannot change, and the file is
// refused after the window's own warning.
TEST(SetupLimitsWindowTest, WithTheHeaterOnTheSupplyStaysAndTheHeaterIsRefused) {
  const std::string text = Joined(FileOfType(2, {{1, " 30000 external heater voltage (*1000)"},
                                                 {2, " 1 external heater flag"},
                                                 {17, " 25000 Constant 2"}}));
  test::TestApp t;
  Form1_Load(t.app);
  t.app.s.intMeasStat = MeasStat::Ready;
  t.dlg.clear();
  const AppState before = t.app.s;
  const auto read = ApplySetupFileText(t.app, text);
  EXPECT_FALSE(read);
  EXPECT_EQ(t.dlg.warnings(), std::vector<std::string>{"switch of heater first!"});
  EXPECT_NE(read.error().find("Line 17"), std::string::npos) << read.error();
  EXPECT_TRUE(t.app.s == before);
}

// Every type's start-up set-up lies within its own limits, for both supplies.
TEST(SetupLimitsOfTypesTest, EveryTypesDefaultsPass) {
  for (int type = 0; type <= 9; ++type) {
    for (const bool external : {false, true}) {
      SCOPED_TRACE(std::to_string(type) + (external ? " external" : " internal"));
      std::vector<Edit> edits;
      if (external) edits = {{2, " 1 external heater flag"}};
      test::TestApp t;
      Form1_Load(t.app);
      t.app.s.chkExtVheat = external;
      const auto read = ApplySetupFileText(t.app, Joined(FileOfType(type, edits)));
      EXPECT_TRUE(read) << read.error();
    }
  }
}

}  // namespace
}  // namespace kx
