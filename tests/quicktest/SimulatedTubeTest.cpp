// Quick tests end to end on the simulated instrument: heater on, then the
// test of a real tube model. What the windows show must be the tube's own
// finite differences over the same points, apart from what the instrument's
// converter resolution and gains make of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/NumberText.h"
#include "instrument/Measurement.h"
#include "program/Startup.h"
#include "protocol/Circuit.h"
#include "quicktest/QuickTest.h"
#include "sim/TubeModel.h"
#include "support/SimApp.h"

namespace kx {
namespace {

using test::SimTestApp;

// A shown resistance in ohms, or NaN when no value is shown.
double Ohms(const std::string& value, const std::string& unit) {
  const auto v = ParseNumber(value);
  if (!v) return NAN;
  return unit == "kohm" ? *v * 1000 : *v;
}

// A shown transconductance in mA/V.
double MilliampsPerVolt(const std::string& value, const std::string& unit) {
  const auto v = ParseNumber(value);
  if (!v) return NAN;
  return unit == "uA/V" ? *v / 1000 : *v;
}

double Shown(const std::string& value) { return ParseNumber(value).value_or(NAN); }

// mA of one converter step of a current read at the given gain index.
double StepMa(int gainIndex) {
  return circuit::kVoltsPerStep * 1000.0 / circuit::kShuntOhm / circuit::kGainTable[gainIndex];
}

// Volts of one step of the anode and screen read-back.
constexpr double kReadBackStep =
    circuit::kVoltsPerStep * (circuit::kHvDividerTop + circuit::kHvDividerBottom) / circuit::kHvDividerBottom;

// The allowed separation of a quotient dX / dY: 2 %, widened by what one
// converter step on each difference can change it (each end is quantized,
// so a difference is off by up to one step), and by the last digit that the
// label floors away.
double Tolerance(double dX, double stepX, double dY, double stepY, double shown, double lastDigit) {
  return 0.02 + stepX / std::fabs(dX) + stepY / std::fabs(dY) + lastDigit / std::fabs(shown);
}

void HeaterOn(SimTestApp& t) {
  Form1_Load(t.app);
  cmdMeasStart_Click(t.app);
  ASSERT_EQ(t.app.s.intMeasStat, MeasStat::Ready) << (t.dlg.shown.empty() ? "" : t.dlg.shown.back().text);
  ASSERT_NEAR(t.instrument().heaterVolts(), 6.3, 0.05);
}

// Runs a test by its button and records what the instrument applied and
// measured at every point, in order. The run lets user actions in at the
// start of each point, when the previous point's reading is the last one.
std::vector<sim::Reading> RunRecorded(SimTestApp& t, Outcome (*click)(App&)) {
  std::vector<sim::Reading> points;
  bool first = true;
  t.pump.onProcessEvents = [&] {
    if (t.app.s.intMeasStat != MeasStat::Measuring) return;
    if (!first) points.push_back(t.instrument().lastReading());
    first = false;
  };
  EXPECT_EQ(click(t.app), Outcome::Completed);
  points.push_back(t.instrument().lastReading());
  t.pump.onProcessEvents = nullptr;
  return points;
}

// The tube's own finite difference over two of the points as the instrument
// applied them. The grid is not read back: the analysis divides by the set
// grid span, and so does this (the instrument floors the grid to steps of
// 50/1023 V, so the span it applies can differ from the set one).
double Slope(const sim::Reading& lo, const sim::Reading& hi, double sim::Reading::*current, double dV) {
  return (hi.*current - lo.*current) / dV;
}

TEST(SimulatedTube, TriodeQuickTestOfA12AX7) {
  SimTestApp t("12AX7");
  HeaterOn(t);
  t.dlg.clear();
  cmdQT_Click(t.app);
  t.app.qtt.txtVg = "-2";
  QTT_CheckFields(t.app, 41);
  ASSERT_TRUE(t.dlg.shown.empty());
  const auto p = RunRecorded(t, QTT_cmdTest_Click);
  ASSERT_TRUE(t.dlg.shown.empty()) << t.dlg.shown.front().text;
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(t.app.s.intMeasStat, MeasStat::Ready);
  EXPECT_EQ(t.app.qtt.cmdTestCaption, "Test");
  EXPECT_EQ(t.instrument().commands().back().substr(0, 2), "30");
  // The points: both anodes stepped together, then the grid.
  EXPECT_NEAR(p[0].vaOut, 225, 0.5);
  EXPECT_NEAR(p[4].vsOut, 275, 0.5);
  EXPECT_NEAR(p[1].vg, -2.2, 0.05);
  EXPECT_NEAR(p[3].vg, -1.8, 0.05);
  EXPECT_NEAR(p[2].vh, 6.3, 0.05);

  const auto& w = t.app.qtt;
  struct Section {
    const char* name;
    double sim::Reading::*va;
    double sim::Reading::*i;
    int sim::Reading::*gain;
    const std::string &ra, &raUnit, &gm, &gmUnit, &mu, &current;
  };
  const Section sections[] = {
      {"section 1", &sim::Reading::vaElectrode, &sim::Reading::ia, &sim::Reading::iaGainIndex, w.lblVa1Ia1,
       w.lblVa1Ia1ohm, w.lblIa1Vg, w.lblIa1VgmA, w.lblMu1, w.lblIa1},
      {"section 2", &sim::Reading::vsElectrode, &sim::Reading::is, &sim::Reading::isGainIndex, w.lblVa2Ia2,
       w.lblVa2Ia2ohm, w.lblIa2Vg, w.lblIa2VgmA, w.lblMu2, w.lblIa2},
  };
  for (const auto& s : sections) {
    const double dVa = p[4].*s.va - p[0].*s.va;
    const double dIa = p[4].*s.i - p[0].*s.i;
    const double ra = dVa / (dIa / 1000);
    const double gm = Slope(p[1], p[3], s.i, 0.4);
    const double mu = gm * ra / 1000;
    int lowestGain = 7;
    for (const auto& r : p) lowestGain = std::min(lowestGain, r.*s.gain);
    const double step = StepMa(lowestGain);

    // The 12AX7's currents are read at a high gain, so the converter moves
    // these quotients by well under 2 % (Ra mostly by the anode read-back).
    EXPECT_LT(Tolerance(dVa, kReadBackStep, dIa, step, ra, 10) - 0.02, 0.01) << s.name;
    EXPECT_NEAR(Ohms(s.ra, s.raUnit) / ra, 1, 0.02)
        << s.name << ": " << s.ra << " " << s.raUnit << ", model " << ra;
    EXPECT_EQ(s.raUnit, "kohm") << s.name;
    EXPECT_NEAR(MilliampsPerVolt(s.gm, s.gmUnit) / gm, 1, 0.02)
        << s.name << ": " << s.gm << " " << s.gmUnit << ", model " << gm;
    EXPECT_EQ(s.gmUnit, "mA/V") << s.name;
    EXPECT_NEAR(Shown(s.mu) / mu, 1, 0.02) << s.name << ": " << s.mu << ", model " << mu;
    EXPECT_NEAR(Shown(s.current), p[2].*s.i, step + 0.01) << s.name << ": " << s.current;
  }
  EXPECT_NEAR(Shown(w.lblVa1), p[2].vaElectrode, kReadBackStep + 0.1) << w.lblVa1;
  // Emission against the default nominal 1 mA.
  EXPECT_NEAR(Shown(w.lblIa1Proc), p[2].ia * 100, 1.5) << w.lblIa1Proc;
  EXPECT_NEAR(w.ProgressBar1, p[2].ia * 100 * 0.66666, 1.0);
}

TEST(SimulatedTube, PentodeQuickTestOfAnEL34) {
  SimTestApp t("EL34");
  HeaterOn(t);
  t.dlg.clear();
  t.app.s.intQTtype = 2;
  cmdQT_Click(t.app);
  t.app.qtp.txtVg = "-12.2";
  QTP_CheckFields(t.app, 41);
  ASSERT_TRUE(t.dlg.shown.empty());
  const auto p = RunRecorded(t, QTP_cmdTest_Click);
  ASSERT_TRUE(t.dlg.shown.empty()) << t.dlg.shown.front().text;
  ASSERT_EQ(p.size(), 7u);
  EXPECT_EQ(t.app.s.intMeasStat, MeasStat::Ready);
  EXPECT_EQ(t.app.qtp.cmdTestCaption, "Test");
  EXPECT_NEAR(p[0].vg, -13.42, 0.05);
  EXPECT_NEAR(p[3].vaOut, 225, 0.5);
  EXPECT_NEAR(p[6].vsOut, 275, 0.5);

  const double dVa = p[4].vaElectrode - p[3].vaElectrode;
  const double dIa = p[4].ia - p[3].ia;
  const double ra = dVa / (dIa / 1000);
  const double dVg = 12.2 / 100 * 10 * 2;
  const double gm = Slope(p[0], p[2], &sim::Reading::ia, dVg);
  const double mu = gm * ra / 1000;
  int lowestGain = 7;
  for (const auto& r : p) lowestGain = std::min(lowestGain, r.iaGainIndex);
  const double step = StepMa(lowestGain);

  const auto& w = t.app.qtp;
  const double shownRa = Ohms(w.lblVaIa, w.lblVaIaohm);
  // At about 110 mA the anode current is read at a low gain: its 1.5 mA
  // change over the anode step is only some ten converter steps, which bounds
  // how close Ra (and so mu) can come; gm's 30 mA change is resolved finely.
  const double tolRa = Tolerance(dVa, kReadBackStep, dIa, step, shownRa, 10);
  EXPECT_NEAR(shownRa / ra, 1, tolRa) << w.lblVaIa << " " << w.lblVaIaohm << ", model " << ra;
  EXPECT_NEAR(MilliampsPerVolt(w.lblIaVg, w.lblIaVgmA) / gm, 1, 0.02)
      << w.lblIaVg << " " << w.lblIaVgmA << ", model " << gm;
  EXPECT_NEAR(Shown(w.lblMu) / mu, 1, tolRa + 0.02 + 1 / mu) << w.lblMu << ", model " << mu;
  EXPECT_EQ(w.lblVaIaohm, "kohm");
  EXPECT_EQ(w.lblIaVgmA, "mA/V");

  // The screen takes a little more as the anode falls toward the knee: a
  // small negative slope, as the readings over the anode step give it (each
  // end read to one converter step, the label to 1 uA/V).
  const double isVa = (p[4].is - p[3].is) / dVa;
  const double shownIsVa = MilliampsPerVolt(w.lblIsVa, w.lblIsVamA);
  EXPECT_LT(shownIsVa, 0) << w.lblIsVa << " " << w.lblIsVamA;
  EXPECT_NEAR(shownIsVa, isVa, 2 * StepMa(p[3].isGainIndex) / std::fabs(dVa) + 0.001)
      << w.lblIsVa << " " << w.lblIsVamA << ", model " << isVa;
  EXPECT_NEAR(Shown(w.lblIa), p[1].ia, step + 0.01) << w.lblIa;
  EXPECT_NEAR(Shown(w.lblIs), p[1].is, StepMa(p[1].isGainIndex) + 0.01) << w.lblIs;
  EXPECT_EQ(w.lblIaProc, ">>>");  // against the default nominal 1 mA
  EXPECT_FLOAT_EQ(w.ProgressBar1, static_cast<float>(150 * 0.66666));
}

TEST(SimulatedTube, AbortedTestStillShowsResults) {
  SimTestApp t("12AX7");
  HeaterOn(t);
  cmdQT_Click(t.app);
  t.app.qtt.txtVg = "-2";
  QTT_CheckFields(t.app, 41);
  int rows = 0;
  t.pump.onProcessEvents = [&] {
    // "Abort !" while the third point (the operating point) begins.
    if (t.app.s.intMeasStat == MeasStat::Measuring && ++rows == 3) cmdMeasStop_Click(t.app);
  };
  QTT_cmdTest_Click(t.app);
  EXPECT_EQ(t.app.s.intMeasStat, MeasStat::Ready);
  EXPECT_EQ(t.app.qtt.cmdTestCaption, "Test");
  EXPECT_EQ(t.instrument().commands().back().substr(0, 2), "30");
  const MeasMatrix& m = t.app.s.dblMeasMX;
  for (int r = 0; r < 3; ++r) EXPECT_EQ(m(r, kColCurve), 1) << r;
  EXPECT_EQ(m(3, kColCurve), -1);
  EXPECT_EQ(m(4, kColCurve), -1);
  // The point begun was completed: the operating point is shown.
  EXPECT_EQ(t.app.qtt.lblIa1, ShortForm(Decimals(m(2, kColIa), 2)));
  EXPECT_GT(Shown(t.app.qtt.lblIa1), 0.5);
  // The high anode point was never measured and holds no current, so Ra comes
  // out of the rows as they stand: the current seems to fall as Va rises.
  EXPECT_EQ(m(4, kColIa), 0);
  EXPECT_LT(Ohms(t.app.qtt.lblVa1Ia1, t.app.qtt.lblVa1Ia1ohm), 0) << t.app.qtt.lblVa1Ia1;
  EXPECT_NE(t.app.qtt.lblIa1Vg, "- - -");
  EXPECT_NE(t.app.qtt.lblMu1, "- - -");
}

}  // namespace
}  // namespace kx
