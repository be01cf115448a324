// The quick-test runs against a scripted instrument: the points composed,
// the commands sent, the end of the run however it ends, and the analysis.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/NumberText.h"
#include "instrument/ComWindowEvents.h"
#include "instrument/Measurement.h"
#include "quicktest/QuickTest.h"
#include "support/Fakes.h"
#include "support/Instrument.h"

namespace kx {
namespace {

// A reply with the given raw current fields, gain index 0 for both currents
// and a supply reading of about 19 V.
std::string Reply(int ia, int is) { return test::InstrumentReply(ia, is); }

// One raw converter step of current in mA, with neutral calibration.
constexpr double kMilliampsPerStep = 5.0 / 1024.0 * 1000.0 / 17.8;

class QuickTestRun : public ::testing::Test {
 protected:
  QuickTestRun() {
    // Type 0 with its defaults (heater constant 6.3 V).
    test::UseType0AtRest(app);
    AppState& s = app.s;
    // The set voltages stay in the rows, so the analysis sees known steps.
    app.com.chkcorrection = false;
    port.onCommand = [this](const std::string& cmd) -> std::string {
      sent.push_back(cmd);
      if (!cmd.starts_with("10")) return "";
      const std::size_t point = measured++;
      if (point == replyLostAt) return "";
      if (point < raw.size()) return Reply(raw[point].first, raw[point].second);
      return Reply(0x100, 0x100);
    };
    s.intMeasStat = MeasStat::Ready;  // heater on
  }

  std::vector<std::string> Codes() const {
    std::vector<std::string> out;
    for (const auto& c : sent) out.push_back(c.substr(0, 2));
    return out;
  }

  test::TestApp t;
  App& app = t.app;
  test::ScriptedPort& port = t.port;
  std::vector<std::string> sent;
  std::vector<std::pair<int, int>> raw;  // (Ia, Is) raw fields of each point in turn
  std::size_t measured = 0;
  std::size_t replyLostAt = 1000;
};

TEST_F(QuickTestRun, TriodePointsAroundTheOperatingPoint) {
  app.s.dblQTTVa1 = 250;
  app.s.dblQTTVa1Proc = 10;
  app.s.dblQTTVa2 = 200;
  app.s.dblQTTVa2Proc = 5;
  app.s.dblQTTVg = -2;
  app.s.dblQTTVgProc = 25;
  MeasMatrix& m = app.s.dblMeasMX;
  m(1, kColIa) = 7.5;  // an old current stays until the point is measured
  ComposeQTTMatrix(app);
  const double want[5][3] = {
      {225, 190, -2}, {250, 200, -2.5}, {250, 200, -2}, {250, 200, -1.5}, {275, 210, -2}};
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(m(r, kColCurve), -1) << r;
    EXPECT_DOUBLE_EQ(m(r, kColVf), 6.3) << r;
    EXPECT_DOUBLE_EQ(m(r, kColVa), want[r][0]) << r;
    EXPECT_DOUBLE_EQ(m(r, kColVs), want[r][1]) << r;
    EXPECT_DOUBLE_EQ(m(r, kColVg), want[r][2]) << r;
  }
  EXPECT_EQ(m(5, kColCurve), 0);
  EXPECT_EQ(m(1, kColIa), 7.5);
  // What the sweep composed after the list stays as it was.
  EXPECT_EQ(m(6, kColCurve), -1);
  EXPECT_DOUBLE_EQ(m(6, kColVg), -4);
}

TEST_F(QuickTestRun, PentodePointsVaryOneVoltageAPair) {
  app.s.dblQTPVa = 250;
  app.s.dblQTPVs = 200;
  app.s.dblQTPVsProc = 5;
  app.s.dblQTPVg = -12;
  app.s.dblQTPVgProc = 25;
  ComposeQTPMatrix(app);
  const MeasMatrix& m = app.s.dblMeasMX;
  const double want[7][3] = {{250, 200, -15}, {250, 200, -12}, {250, 200, -9}, {225, 200, -12},
                             {275, 200, -12}, {250, 190, -12}, {250, 210, -12}};
  for (int r = 0; r < 7; ++r) {
    EXPECT_EQ(m(r, kColCurve), -1) << r;
    EXPECT_DOUBLE_EQ(m(r, kColVf), 6.3) << r;
    EXPECT_DOUBLE_EQ(m(r, kColVa), want[r][0]) << r;
    EXPECT_DOUBLE_EQ(m(r, kColVs), want[r][1]) << r;
    EXPECT_DOUBLE_EQ(m(r, kColVg), want[r][2]) << r;
  }
  EXPECT_EQ(m(7, kColCurve), 0);
}

TEST_F(QuickTestRun, HeaterVoltageComesFromTheSweepOfTheChosenType) {
  // The heater sweeps of types 8 and 9 start at their start value, which the
  // heater ramp drove to.
  app.s.intMeasType = 8;
  app.s.dblVar1Start = 4.5;
  app.s.dblVar1Stop = 6.3;
  app.s.dblConst1 = 250;
  app.s.dblConst2 = 250;
  ComposeQTTMatrix(app);
  for (int r = 0; r < 5; ++r) EXPECT_DOUBLE_EQ(app.s.dblMeasMX(r, kColVf), 4.5) << r;
}

TEST_F(QuickTestRun, TriodeRunMeasuresFivePointsEndsTheRunAndAnalyses) {
  // Section 1 rises 40 steps over the 50 V anode step, 70 steps over the
  // 2 V grid step (mu 43.75); section 2 stays at 100 steps.
  raw = {{200, 100}, {180, 100}, {220, 100}, {250, 100}, {240, 100}};
  app.s.dblQTTVg = -10;
  cmdQT_Click(app);
  const auto drawn = t.canvas.ops.size();
  EXPECT_EQ(QTT_cmdTest_Click(app), Outcome::Completed);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"00", "10", "10", "10", "10", "10", "30"}));
  EXPECT_EQ(sent.back(), "300000000000000000");
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "Measure Curve");
  EXPECT_EQ(app.qtt.cmdTestCaption, "Test");
  EXPECT_EQ(t.canvas.ops.size(), drawn);  // no redraw during a quick test
  const MeasMatrix& m = app.s.dblMeasMX;
  for (int r = 0; r < 5; ++r) EXPECT_EQ(m(r, kColCurve), 1) << r;
  const double ra = 50 / (40 * kMilliampsPerStep / 1000);
  const double gm = 70 * kMilliampsPerStep / 2;
  EXPECT_EQ(app.qtt.lblVa1Ia1, ShortForm(Decimals(ra / 1000, 2)));
  EXPECT_EQ(app.qtt.lblVa1Ia1ohm, "kohm");
  EXPECT_EQ(app.qtt.lblIa1Vg, ShortForm(Decimals(gm, 2)));
  EXPECT_EQ(app.qtt.lblIa1VgmA, "mA/V");
  EXPECT_EQ(app.qtt.lblMu1, "43");
  EXPECT_EQ(app.qtt.lblVa2Ia2, "> 1M");
  EXPECT_EQ(app.qtt.lblIa2Vg, "0");
  EXPECT_EQ(app.qtt.lblMu2, "N.A.");
  EXPECT_EQ(app.qtt.lblIa1, ShortForm(Decimals(220 * kMilliampsPerStep, 2)));
  EXPECT_EQ(app.qtt.lblVa1, "250");
}

TEST_F(QuickTestRun, PentodeRunMeasuresSevenPoints) {
  raw = {{100, 10}, {110, 11}, {120, 12}, {109, 11}, {112, 11}, {105, 10}, {115, 12}};
  app.s.dblQTPVg = -10;
  app.s.intQTtype = 2;
  cmdQT_Click(app);
  EXPECT_EQ(QTP_cmdTest_Click(app), Outcome::Completed);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"00", "10", "10", "10", "10", "10", "10", "10", "30"}));
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
  EXPECT_EQ(app.qtp.cmdTestCaption, "Test");
  const double ra = 50 / (3 * kMilliampsPerStep / 1000);
  const double gm = 20 * kMilliampsPerStep / 2;
  EXPECT_EQ(app.qtp.lblVaIa, ShortForm(Decimals(ra / 1000, 2)));
  EXPECT_EQ(app.qtp.lblIaVg, ShortForm(Decimals(gm, 2)));
  EXPECT_EQ(app.qtp.lblMu, "166");  // 10 steps per volt x 50 / 3 V per step
  EXPECT_EQ(app.qtp.lblIsVa, "0");  // the screen current ignores the anode
  EXPECT_EQ(app.qtp.lblIa, ShortForm(Decimals(110 * kMilliampsPerStep, 2)));
}

TEST_F(QuickTestRun, SettlingDelayAppliesEachPointFirst) {
  app.s.dblDelay = 1.9;  // whole seconds count: 1
  cmdQT_Click(app);
  QTT_cmdTest_Click(app);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"00", "20", "10", "20", "10", "20", "10", "20", "10", "20",
                                               "10", "30"}));
}

TEST_F(QuickTestRun, AbortStillEndsTheRunAndAnalysesTheRowsAsTheyStand) {
  raw = {{200, 100}, {180, 100}, {220, 100}, {260, 100}, {240, 100}};
  cmdQT_Click(app);
  t.pump.onProcessEvents = [this] {
    if (measured == 2 && app.s.intMeasStat == MeasStat::Measuring) cmdMeasStop_Click(app);  // "Abort !"
  };
  app.s.dblMeasMX(3, kColIa) = 5.0;  // left over from an earlier measurement
  EXPECT_EQ(QTT_cmdTest_Click(app), Outcome::Aborted);
  // The row begun when the abort came is still measured.
  EXPECT_EQ(Codes(), (std::vector<std::string>{"00", "10", "10", "10", "30"}));
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
  EXPECT_EQ(app.qtt.cmdTestCaption, "Test");
  const MeasMatrix& m = app.s.dblMeasMX;
  for (int r = 0; r < 3; ++r) EXPECT_EQ(m(r, kColCurve), 1) << r;
  EXPECT_EQ(m(3, kColCurve), -1);
  EXPECT_EQ(m(4, kColCurve), -1);
  // gm from the measured row 1 and the stale current of row 3.
  const double gm = (5.0 - 180 * kMilliampsPerStep) / 2;
  EXPECT_EQ(app.qtt.lblIa1Vg, ShortForm(Decimals(gm, 2)));
  EXPECT_NE(app.qtt.lblVa1Ia1, "- - -");
}

TEST_F(QuickTestRun, SecondTestClickDuringARunOnlyWarns) {
  cmdQT_Click(app);
  app.s.intQTtype = 2;
  cmdQT_Click(app);
  int clicks = 0;
  t.pump.onProcessEvents = [&] {
    if (clicks++ == 1) {
      EXPECT_EQ(QTT_cmdTest_Click(app), Outcome::Aborted);  // refused: a test is running
      QTP_cmdTest_Click(app);
      EXPECT_EQ(app.qtt.cmdTestCaption, "Wait!");
      EXPECT_EQ(app.qtp.cmdTestCaption, "Test");
    }
  };
  EXPECT_EQ(QTT_cmdTest_Click(app), Outcome::Completed);
  EXPECT_EQ(t.dlg.warnings(), (std::vector<std::string>{"Quicktest only possible when heater is on",
                                                        "Quicktest only possible when heater is on"}));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"00", "10", "10", "10", "10", "10", "30"}));
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
}

TEST_F(QuickTestRun, NominalCurrentIsReadWhenTheResultsAreComputed) {
  raw = {{200, 100}, {180, 100}, {365, 100}, {260, 100}, {240, 100}};  // about 100 mA
  cmdQT_Click(app);
  t.pump.onProcessEvents = [this] {
    app.qtt.txtIa1Nom = "200";
    QTT_CheckFields(app, 11);
  };
  QTT_cmdTest_Click(app);
  EXPECT_EQ(app.qtt.lblIa1Proc, ShortForm(Decimals(365 * kMilliampsPerStep / 2, 0)));
}

struct FaultCase {
  const char* name;
  int failAt;  // the command (0-based) whose echo is missing; -1: none
  std::size_t lostReply;
  std::vector<std::string> codes;
};

class QuickTestFault : public QuickTestRun, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(QuickTestFault, EndsOnTheFaultPathWithoutAnalysis) {
  const FaultCase& c = GetParam();
  replyLostAt = c.lostReply;
  if (c.failAt >= 0) {
    port.echo = [this, c](int, char ch) -> std::optional<char> {
      if (static_cast<int>(sent.size()) == c.failAt) return std::nullopt;
      return ch;
    };
  }
  cmdQT_Click(app);
  EXPECT_EQ(QTT_cmdTest_Click(app), Outcome::LinkFault);
  EXPECT_EQ(Codes(), c.codes);
  const auto w = t.dlg.warnings();
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w.back(), "Fix Connection with Kathrix and Restart Measurement");
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "Heater on!");
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(app.qtt.cmdTestCaption, "Test");
  EXPECT_EQ(app.qtt.lblVa1Ia1, "- - -");
  EXPECT_EQ(app.qtt.lblIa1, "- - -");
}

// A missing echo stops the command at its first character, so it never
// reaches the instrument's list of complete commands.
INSTANTIATE_TEST_SUITE_P(Steps, QuickTestFault,
                         ::testing::Values(FaultCase{"Settings", 0, 1000, {}},
                                           FaultCase{"ThirdPoint", 3, 1000, {"00", "10", "10"}},
                                           FaultCase{"Reply", -1, 1, {"00", "10", "10"}},
                                           FaultCase{
                                               "EndOfRun", 6, 1000, {"00", "10", "10", "10", "10", "10"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuickTestRun, WindowClosedDuringTheRunGetsTheResultsHidden) {
  cmdQT_Click(app);
  t.pump.onProcessEvents = [this] {
    if (app.qtt.loaded) frmQTtriode_Unload(app);
  };
  QTT_cmdTest_Click(app);
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
  EXPECT_TRUE(app.qtt.loaded);
  EXPECT_FALSE(app.qtt.visible);
  EXPECT_EQ(app.qtt.cmdTestCaption, "Test");
  EXPECT_NE(app.qtt.lblVa1Ia1, "- - -");
}

}  // namespace
}  // namespace kx
