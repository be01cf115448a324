// The quick-test set-point fields: steps, bias ranges and the one message.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "quicktest/QuickTest.h"
#include "quicktest/QuickTestFields.h"
#include "support/Fakes.h"

namespace kx {
namespace {

// A window's fields as shown, in the order: first row center, percent, step;
// second row; grid row.
struct RowTexts {
  std::string center, percent, step;
};

struct Fixture {
  test::TestApp t;
  App& app = t.app;
  // Opens the window of `kind` (1 triode, 2 pentode) with the state's values.
  void open(int kind) {
    app.s.intQTtype = static_cast<int16>(kind);
    cmdQT_Click(app);
  }
  std::string& field(int kind, int code) {
    auto& w = app.qtt;
    auto& p = app.qtp;
    switch (code) {
      case 21:
        return kind == 1 ? w.txtVa1 : p.txtVa;
      case 22:
        return kind == 1 ? w.txtVa1Proc : p.txtVaProc;
      case 23:
        return kind == 1 ? w.txtVa1Step : p.txtVaStep;
      case 31:
        return kind == 1 ? w.txtVa2 : p.txtVs;
      case 32:
        return kind == 1 ? w.txtVa2Proc : p.txtVsProc;
      case 33:
        return kind == 1 ? w.txtVa2Step : p.txtVsStep;
      case 41:
        return kind == 1 ? w.txtVg : p.txtVg;
      case 42:
        return kind == 1 ? w.txtVgProc : p.txtVgProc;
      case 43:
        return kind == 1 ? w.txtVgStep : p.txtVgStep;
      case 11:
        return kind == 1 ? w.txtIa1Nom : p.txtIaNom;
      default:
        return w.txtIa2Nom;
    }
  }
  RowTexts row(int kind, int tens) {
    return {field(kind, tens * 10 + 1), field(kind, tens * 10 + 2), field(kind, tens * 10 + 3)};
  }
  // Types a sequence of (code, text) and confirms each one.
  void type(int kind, const std::vector<std::pair<int, std::string>>& entries) {
    for (const auto& [code, text] : entries) {
      field(kind, code) = text;
      if (kind == 1) {
        QTT_CheckFields(app, code);
      } else {
        QTP_CheckFields(app, code);
      }
    }
  }
};

void ExpectRow(const RowTexts& got, const RowTexts& want, const std::string& what) {
  EXPECT_EQ(got.center, want.center) << what << " center";
  EXPECT_EQ(got.percent, want.percent) << what << " percent";
  EXPECT_EQ(got.step, want.step) << what << " step";
}

TEST(QuickTestFields, DefaultsShownInBothWindows) {
  for (int kind : {1, 2}) {
    Fixture f;
    f.open(kind);
    ExpectRow(f.row(kind, 2), {"250", "10", "25"}, "anode");
    ExpectRow(f.row(kind, 3), {"250", "10", "25"}, "second row");
    ExpectRow(f.row(kind, 4), {"-10", "10", "1"}, "grid");
    EXPECT_EQ(f.field(kind, 11), "1");
    if (kind == 1) {
      EXPECT_EQ(f.field(kind, 12), "1");
    }
    EXPECT_TRUE(f.t.dlg.shown.empty());
  }
}

// One edit per case, on a window opened with the defaults; the row named by
// the code's tens digit is compared, and the messages counted.
struct CheckCase {
  const char* name;
  std::vector<std::pair<int, std::string>> typed;
  int rowTens;  // 1: the nominal currents
  RowTexts want;
  int messages;
};

// A step field shows the step recomputed from center and percent, floored:
// a step cut to 10 V at 290 V keeps the percent 10 / 290 x 100, and 290 / 100
// times that percent lies just below 10 in double precision, so the field
// reads 9.99 (likewise 1.99 for the grid's 2 V at -48 V).
const std::vector<CheckCase> kCheckCases = {
    {"va 290 cuts the step to the upper bound", {{21, "290"}}, 2, {"290", "3.44", "9.99"}, 1},
    {"va 1 becomes 2 and the step 0", {{21, "1"}}, 2, {"2", "0", "0"}, 1},
    {"a 250 V step at 100 V ends at 98", {{21, "100"}, {23, "250"}}, 2, {"100", "98", "98"}, 1},
    {"a step within the bounds sets the percent", {{23, "50"}}, 2, {"250", "20", "50"}, 0},
    {"a percent sets the step", {{22, "4"}}, 2, {"250", "4", "10"}, 0},
    {"a percent above 100", {{21, "100"}, {22, "150"}}, 2, {"100", "98", "98"}, 1},
    {"a negative percent", {{22, "-5"}}, 2, {"250", "0", "0"}, 1},
    {"a negative step", {{23, "-3"}}, 2, {"250", "0", "0"}, 1},
    {"va above 300", {{21, "400"}}, 2, {"300", "0", "0"}, 1},
    {"second row alike", {{31, "290"}}, 3, {"290", "3.44", "9.99"}, 1},
    {"vg -48 with 10 % gives 2 V", {{41, "-48"}}, 4, {"-48", "4.16", "1.99"}, 1},
    // A grid center of 0 steps by nothing but keeps its percent for the next center.
    {"vg above 0", {{41, "3"}}, 4, {"0", "10", "0"}, 1},
    {"vg below -50", {{41, "-60"}}, 4, {"-50", "0", "0"}, 1},
    {"a grid step past 0", {{43, "15"}}, 4, {"-10", "100", "10"}, 1},
    {"a grid step within the range", {{43, "2.5"}}, 4, {"-10", "25", "2.5"}, 0},
    {"a negative grid step", {{43, "-1"}}, 4, {"-10", "0", "0"}, 1},
    {"a grid center of 0 has no step", {{41, "0"}, {43, "5"}}, 4, {"0", "10", "0"}, 1},
    {"a percent on a zero grid", {{41, "0"}, {42, "20"}}, 4, {"0", "20", "0"}, 0},
    {"a zero grid checked again", {{41, "0"}, {41, "0"}, {42, "10"}}, 4, {"0", "10", "0"}, 0},
    {"a center after a zero grid steps by its percent", {{41, "0"}, {41, "-20"}}, 4, {"-20", "10", "2"}, 0},
    {"the comma of the locale", {{21, "250,75"}}, 2, {"250.75", "10", "25.07"}, 0},
    {"letters keep the previous value", {{21, "abc"}}, 2, {"250", "10", "25"}, 1},
    {"an empty step keeps the step", {{23, ""}}, 2, {"250", "10", "25"}, 1},
    {"a text with a number inside is no number", {{22, "12 %"}}, 2, {"250", "10", "25"}, 1},
};

TEST(QuickTestFields, CheckTable) {
  for (int kind : {1, 2}) {
    for (const auto& c : kCheckCases) {
      Fixture f;
      f.open(kind);
      f.type(kind, c.typed);
      const std::string what = std::string(c.name) + (kind == 1 ? " (triode)" : " (pentode)");
      ExpectRow(f.row(kind, c.rowTens), c.want, what);
      const auto w = f.t.dlg.warnings();
      EXPECT_EQ(static_cast<int>(w.size()), c.messages) << what;
      for (const auto& text : w)
        EXPECT_EQ(text, "Some values have been adjusted to accomodate maximum bias ranges") << what;
    }
  }
}

TEST(QuickTestFields, NominalCurrentsLimited) {
  struct C {
    int code;
    const char* typed;
    const char* shown;
    int messages;
  };
  const C cases[] = {{11, "0", "0.01", 1}, {11, "500", "300", 1}, {11, "2.5", "2.5", 0},
                     {12, "0", "0.01", 1}, {12, "500", "300", 1}, {12, "x", "1", 1}};
  for (const auto& c : cases) {
    Fixture f;
    f.open(1);
    f.type(1, {{c.code, c.typed}});
    EXPECT_EQ(f.field(1, c.code), c.shown) << c.code << " " << c.typed;
    EXPECT_EQ(static_cast<int>(f.t.dlg.warnings().size()), c.messages) << c.code << " " << c.typed;
  }
  Fixture f;
  f.open(2);
  f.type(2, {{11, "500"}});
  EXPECT_EQ(f.app.s.dblQTPIaNom, 300);
  EXPECT_EQ(f.field(2, 11), "300");
}

TEST(QuickTestFields, StateKeepsFullValueWhileFieldShowsFloor) {
  Fixture f;
  f.open(1);
  f.type(1, {{21, "290"}});
  EXPECT_DOUBLE_EQ(f.app.s.dblQTTVa1Proc, 10.0 / 290 * 100);
  EXPECT_NEAR(f.app.qtt.dblVa1Step, 10.0, 1e-12);
  f.type(1, {{41, "-48"}});
  EXPECT_NEAR(f.app.qtt.dblVgStep, 2.0, 1e-12);
  EXPECT_DOUBLE_EQ(f.app.s.dblQTTVgProc, 2.0 / 48 * 100);
  // The other rows and the other window are left alone.
  EXPECT_EQ(f.app.s.dblQTTVa2Proc, 10);
  EXPECT_EQ(f.app.s.dblQTPVaProc, 10);
}

// A dialog double that looks at the window's model when a warning is shown.
struct PeekingDialogs : test::ScriptedDialogs {
  std::function<void()> onWarning;
  void warning(const std::string& t) override {
    if (onWarning) onWarning();
    ScriptedDialogs::warning(t);
  }
};

TEST(QuickTestFields, MessageComesAfterTheFieldsAreCorrected) {
  test::FakeClock clock;
  test::FakeEventPump pump{clock};
  PeekingDialogs dlg;
  test::RecordingCanvas canvas;
  test::ScriptedPort port{clock};
  App app{dlg, pump, clock, canvas, port};
  cmdQT_Click(app);
  std::vector<std::string> seen;
  dlg.onWarning = [&] { seen = {app.qtt.txtVa1, app.qtt.txtVa1Proc, app.qtt.txtVa1Step}; };
  app.qtt.txtVa1 = "1";
  QTT_CheckFields(app, 21);
  EXPECT_EQ(seen, (std::vector<std::string>{"2", "0", "0"}));
}

// Center values out of range come only from a set-up file: editing the
// percent or step of such a row still leaves a step that is a magnitude.
TEST(QuickTestFields, OutOfRangeCenterFromFileNeverGivesNegativeStep) {
  const double centers[] = {0, 1, -5, 400};
  for (double v : centers) {
    Fixture f;
    f.app.s.dblQTTVa1 = v;
    f.open(1);
    f.type(1, {{22, "10"}});
    EXPECT_GE(f.app.qtt.dblVa1Step, 0) << v;
    EXPECT_GE(f.app.s.dblQTTVa1Proc, 0) << v;
    EXPECT_TRUE(std::isfinite(f.app.s.dblQTTVa1Proc)) << v;
    f.type(1, {{23, "3"}});
    EXPECT_GE(f.app.qtt.dblVa1Step, 0) << v;
    EXPECT_TRUE(std::isfinite(f.app.s.dblQTTVa1Proc)) << v;
  }
  const double grids[] = {5, -60, 0};
  for (double v : grids) {
    Fixture f;
    f.app.s.dblQTPVg = v;
    f.open(2);
    f.type(2, {{42, "10"}, {43, "3"}});
    EXPECT_GE(f.app.qtp.dblVgStep, 0) << v;
    EXPECT_TRUE(std::isfinite(f.app.s.dblQTPVgProc)) << v;
  }
}

TEST(QuickTestFields, UpdateFieldsCreatesAMissingWindowHidden) {
  Fixture f;
  f.app.s.dblQTTVa1 = 200;
  f.app.s.dblQTPVs = 150;
  QTT_UpdateFields(f.app);
  QTP_UpdateFields(f.app);
  EXPECT_TRUE(f.app.qtt.loaded);
  EXPECT_FALSE(f.app.qtt.visible);
  EXPECT_TRUE(f.app.qtp.loaded);
  EXPECT_FALSE(f.app.qtp.visible);
  EXPECT_EQ(f.app.qtt.txtVa1, "200");
  EXPECT_EQ(f.app.qtt.txtVa1Step, "20");
  EXPECT_EQ(f.app.qtp.txtVs, "150");
  EXPECT_EQ(f.app.qtp.txtVsStep, "15");
  // A set-up loaded later rewrites the fields of the existing window, results
  // stay.
  f.app.qtt.lblMu1 = "88";
  f.app.s.dblQTTVg = -2;
  QTT_UpdateFields(f.app);
  EXPECT_EQ(f.app.qtt.txtVg, "-2");
  EXPECT_EQ(f.app.qtt.txtVgStep, "0.2");
  EXPECT_EQ(f.app.qtt.lblMu1, "88");
}

TEST(QuickTestWindows, QuickTestButtonOpensTheChosenKind) {
  Fixture f;
  f.app.s.intQTtype = 2;
  cmdQT_Click(f.app);
  EXPECT_TRUE(f.app.qtp.visible);
  EXPECT_FALSE(f.app.qtt.loaded);
  f.app.s.intQTtype = 3;
  f.app.qtp.visible = false;
  cmdQT_Click(f.app);
  EXPECT_FALSE(f.app.qtp.visible);
  EXPECT_FALSE(f.app.qtt.loaded);
}

TEST(QuickTestWindows, SwitchBoxesHideOneAndShowTheOther) {
  Fixture f;
  f.open(1);
  f.app.qtt.lblVa1Ia1 = "47.5";  // a result from an earlier test
  f.app.qtt.chkPentode = true;   // the user's click
  QTT_chkPentode_Click(f.app);
  EXPECT_FALSE(f.app.qtt.visible);
  EXPECT_TRUE(f.app.qtt.loaded);
  EXPECT_FALSE(f.app.qtt.chkPentode);
  EXPECT_EQ(f.app.s.intQTtype, 2);
  EXPECT_TRUE(f.app.qtp.visible);
  EXPECT_TRUE(f.app.qtp.chkPentode);
  EXPECT_FALSE(f.app.qtp.chkTriode);

  f.app.qtp.chkTriode = true;
  QTP_chkTriode_Click(f.app);
  EXPECT_FALSE(f.app.qtp.visible);
  EXPECT_FALSE(f.app.qtp.chkTriode);
  EXPECT_EQ(f.app.s.intQTtype, 1);
  EXPECT_TRUE(f.app.qtt.visible);
  EXPECT_EQ(f.app.qtt.lblVa1Ia1, "47.5");  // hidden, not destroyed

  // The main window's button now opens the triode again.
  f.app.qtt.visible = false;
  cmdQT_Click(f.app);
  EXPECT_TRUE(f.app.qtt.visible);
}

TEST(QuickTestWindows, ClosingDestroysAndReopeningStartsAfresh) {
  Fixture f;
  f.open(1);
  f.app.qtt.lblVa1Ia1 = "47.5";
  f.app.qtt.lblVa1Ia1ohm = "kohm";
  f.app.qtt.txtVa1 = "typed but not confirmed";
  frmQTtriode_Unload(f.app);
  EXPECT_FALSE(f.app.qtt.loaded);
  EXPECT_FALSE(f.app.qtt.visible);
  f.open(1);
  EXPECT_EQ(f.app.qtt.lblVa1Ia1, "- - -");
  EXPECT_EQ(f.app.qtt.lblVa1Ia1ohm, "ohm");
  EXPECT_EQ(f.app.qtt.txtVa1, "250");
}

TEST(QuickTestWindows, TestNeedsHeaterOn) {
  for (MeasStat state : {MeasStat::Idle, MeasStat::Heating, MeasStat::HeatingToFull,
                         MeasStat::HeaterSwitchingOff, MeasStat::Measuring}) {
    for (int kind : {1, 2}) {
      Fixture f;
      f.open(kind);
      f.app.s.intMeasStat = state;
      const int commands = static_cast<int>(f.t.port.commands.size());
      EXPECT_EQ(kind == 1 ? QTT_cmdTest_Click(f.app) : QTP_cmdTest_Click(f.app), Outcome::Aborted);
      ASSERT_EQ(f.t.dlg.warnings().size(), 1u);
      EXPECT_EQ(f.t.dlg.warnings()[0], "Quicktest only possible when heater is on");
      EXPECT_EQ(f.app.s.intMeasStat, state);
      EXPECT_EQ(kind == 1 ? f.app.qtt.cmdTestCaption : f.app.qtp.cmdTestCaption, "Test");
      EXPECT_EQ(static_cast<int>(f.t.port.commands.size()), commands);
    }
  }
}

}  // namespace
}  // namespace kx
