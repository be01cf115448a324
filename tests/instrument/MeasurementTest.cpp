// Measurement control against a scripted instrument and the fake clock: the
// state buttons, the supply check, the heater ramp, the run loop, and the
// fault path at every step of a transfer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "instrument/CodecAdapters.h"
#include "instrument/ComWindowEvents.h"
#include "instrument/Measurement.h"
#include "support/Fakes.h"
#include "support/Instrument.h"

namespace kx {
namespace {

using test::Hex4;

using test::TestApp;

// In the fault tests one of the three link messages below comes first, from the transfer that
// broke, and this one second, from the fault path. MeasurePoints on its own shows the link message
// without this one, which is how the tests tell whether the fault path has run.
const char* const kFix = "Fix Connection with Kathrix and Restart Measurement";
const char* const kWrongEcho = "Error, Kathrix echoed the wrong character";
const char* const kNoEcho = "Error, Kathrix failed to echo character in reasonable time";
const char* const kInterrupted = "Error, The result string from the Kathrix was interrupted";

// A reply in the instrument's layout, as the scripted instrument sends it.
std::string Reply(int ia = 0x0100, int is = 0x0040, int vpower = 0x032E, const std::string& status = "00") {
  // The default vpower of 0x032E is 814 counts. With a calibration factor of 1 that is 814 *
  // 5/1024 * 8600/1800, about 18.99 V, which lies between the limits of 17 and 22 V, so a test
  // that isn't about the supply gets no warning from the ping.
  return test::InstrumentReply(ia, is, vpower, status);
}

// One command as the port handed it over, with the fake clock's time at that moment. The timing
// tests take differences of t, so what they measure is simulated seconds, not how long the test
// runs.
struct Sent {
  std::string cmd;
  double t;
};

// Fixture that plays the instrument: every command handed over by the port is logged in sent, and
// the codes that expect an answer get one. The tests then press the two buttons and compare the
// log, the dialogs and the matrix with what should have happened.
class MeasurementTest : public ::testing::Test {
 protected:
  MeasurementTest() {
    test::UseType0AtRest(app);
    port.onCommand = [this](const std::string& cmd) -> std::string {
      // Logged before the reply is made, so a replyFor or a later hook that counts commands
      // already finds this one in the list.
      sent.push_back({cmd, t.clock.now()});
      // replyFor is looked up anew for each command, so a test can install one half way and set it
      // back to nullptr to return to the default reply. Codes other than 10 and 50 get an empty
      // string, that is, no reply.
      if (cmd.starts_with("10") || cmd.starts_with("50")) return replyFor ? replyFor(cmd) : Reply();
      return "";
    };
  }

  // Returns the full text of the matching commands in the order sent, so back() is the latest one
  // and the size says how far a ramp or run has come. Hooks use that size to pick their moment.
  std::vector<std::string> Commands(const std::string& code) const {
    std::vector<std::string> out;
    for (const auto& c : sent)
      if (c.cmd.starts_with(code)) out.push_back(c.cmd);
    return out;
  }
  // Cuts each command to its two-character code, which lets a test compare the whole sequence
  // without the set points.
  std::vector<std::string> Codes() const {
    std::vector<std::string> out;
    for (const auto& c : sent) out.push_back(c.cmd.substr(0, 2));
    return out;
  }

  // Runs the complete ramp before it returns, since the fake clock passes the seconds. It needs
  // the Idle state: the same button measures when the state is Ready. A failed ASSERT here leaves
  // this helper but not the calling test, which goes on with the failure recorded.
  void HeaterOn() {
    ASSERT_EQ(app.s.intMeasStat, MeasStat::Idle);
    ASSERT_EQ(cmdMeasStart_Click(app), Outcome::Completed);
    ASSERT_EQ(app.s.intMeasStat, MeasStat::Ready);
  }
  Outcome Measure() {
    // EXPECT instead of ASSERT, because the fatal form needs a function that returns void and this
    // one hands back the outcome.
    EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
    return cmdMeasStart_Click(app);
  }
  // A comparison the user kept, and fits, to see what the fault path keeps.
  void StoreAndFit() {
    MeasMatrix& mx = app.s.dblMeasMX;
    // Five stored rows with Ia 10 to 14, values that differ from row to row, so ExpectStoredKept
    // notices a shifted row as well as a cleared one.
    for (int r = 0; r < 5; ++r) {
      mx(kStoredRegion + r, kColCurve) = 1;
      mx(kStoredRegion + r, kColIa) = 10.0 + r;
    }
    // A curve number of 0 ends the list, as it does behind the measured rows.
    mx(kStoredRegion + 5, kColCurve) = 0;
    for (int r = 0; r < 100; ++r) mx(kFitRegion + r, kColCurve) = 1;
    mx(kFitRegion + 100, kColCurve) = -1;
  }
  void ExpectStoredKept() {
    const MeasMatrix& mx = app.s.dblMeasMX;
    for (int r = 0; r < 5; ++r) {
      EXPECT_EQ(mx(kStoredRegion + r, kColCurve), 1) << r;
      EXPECT_EQ(mx(kStoredRegion + r, kColIa), 10.0 + r) << r;
    }
  }
  // The state after a link fault: idle, progress at 0, port closed, fits dropped, stored copy
  // kept. StoreAndFit must have run before; without it the stored rows hold no values to find
  // again.
  void ExpectGround() {
    EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle);
    EXPECT_EQ(app.s.ProgressBar1, 0);
    EXPECT_EQ(app.s.cmdMeasStartCaption, "Heater on!");
    EXPECT_FALSE(port.isOpen());
    // StoreAndFit put a 1 here, so finding the end marker shows that the fits were really removed.
    EXPECT_EQ(app.s.dblMeasMX(kFitRegion, kColCurve), kEndMarker);
    ExpectStoredKept();
  }

  // Must stay ahead of app and port: members are initialised in the order they are declared, and
  // both references bind into this object.
  TestApp t;
  App& app = t.app;
  test::ScriptedPort& port = t.port;
  std::vector<Sent> sent;
  std::function<std::string(const std::string&)> replyFor;
};

// ---- the check before a run ---------------------------------------------------

// The check composes the sweep aside: the curves measured before and every
// other region stay as they are, whether it accepts or refuses.
TEST_F(MeasurementTest, TheSweepCheckLeavesTheMatrixAsItIs) {
  struct Case {
    const char* name;
    std::function<void(AppState&)> setUp;
    std::string refusal;  // empty: accepted
  };
  const Case cases[] = {
      {"composes", [](AppState&) {}, ""},
      {"no interval", [](AppState& s) { s.intVar1Nintv = 0; },
       "The sweep cannot be measured: Nintervals is 0: a sweep needs at least 1 interval."},
      {"anode beyond the instrument", [](AppState& s) { s.dblVar2[0] = 1e6; },
       "The sweep cannot be measured: the set point Va = 1000000 V of curve 1 is outside the range of the "
       "Kathrix."},
  };
  for (const Case& c : cases) {
    // A new application for each case, so that a setting broken by one case can't be the reason
    // for the refusal in the next.
    TestApp fresh;
    test::UseType0AtRest(fresh.app);
    AppState& s = fresh.app.s;
    // Three points that look measured, with an end row behind them. A check that composed its
    // sweep in place would overwrite them with set points.
    for (int r = 0; r < 3; ++r) {
      s.dblMeasMX(r, kColCurve) = 1;  // measured before
      s.dblMeasMX(r, kColIa) = 1.5 + r;
      s.dblMeasMX(r, kColVa) = 42;
    }
    s.dblMeasMX(3, kColCurve) = 0;
    c.setUp(s);
    // A full copy, so the comparison below covers the regions behind the measured rows too.
    const MeasMatrix before = s.dblMeasMX;
    const Status checked = CheckSweepRuns(s, false);
    EXPECT_EQ(checked.ok(), c.refusal.empty()) << c.name;
    // For an accepted sweep the refusal is empty, so this also demands that success carries no
    // error text.
    EXPECT_EQ(checked.error(), c.refusal) << c.name;
    EXPECT_TRUE(s.dblMeasMX == before) << c.name << ": the check must not touch the matrix";
  }
}

// ---- the two buttons ---------------------------------------------------------

TEST_F(MeasurementTest, CommandUpdateFollowsTheState) {
  struct Row {
    MeasStat state;
    const char* caption;
    bool enabledAndVisible;
    bool inProgress;
  };
  // Measuring has to stay the last row: the check after the loop sets a state without a row and
  // expects the caption and label of this one to be still in place.
  const Row rows[] = {
      {MeasStat::Idle, "Heater on!", true, false},
      {MeasStat::Heating, "Heating ...", true, false},
      {MeasStat::HeatingToFull, "Heater 100% ...", true, false},
      {MeasStat::HeaterSwitchingOff, "Heater off ...", true, false},
      {MeasStat::Ready, "Measure Curve", true, false},
      {MeasStat::Measuring, "In Progress ...", false, true},
  };
  for (const Row& r : rows) {
    app.s.intMeasStat = r.state;
    CommandUpdate(app);
    EXPECT_EQ(app.s.cmdMeasStartCaption, r.caption) << r.state;
    EXPECT_EQ(app.s.cmdMeasStartEnabled, r.enabledAndVisible) << r.state;
    EXPECT_EQ(app.s.cmdMeasStartVisible, r.enabledAndVisible) << r.state;
    EXPECT_EQ(app.s.lblInProgressVisible, r.inProgress) << r.state;
  }
  // A value without a row changes nothing.
  app.s.intMeasStat = static_cast<MeasStat>(7);
  CommandUpdate(app);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "In Progress ...");
  EXPECT_TRUE(app.s.lblInProgressVisible);
}

TEST_F(MeasurementTest, ButtonsDoNothingInTheStatesWithoutAnAction) {
  struct Row {
    Outcome (*click)(App&);
    MeasStat state;
  };
  const Row rows[] = {
      {cmdMeasStart_Click, MeasStat::HeatingToFull}, {cmdMeasStart_Click, MeasStat::HeaterSwitchingOff},
      {cmdMeasStart_Click, MeasStat::Measuring},     {cmdMeasStop_Click, MeasStat::Idle},
      {cmdMeasStop_Click, MeasStat::HeatingToFull},  {cmdMeasStop_Click, MeasStat::HeaterSwitchingOff}};
  for (const Row& r : rows) {
    app.s.intMeasStat = r.state;
    // A text that belongs to no state. If the handler refreshed the buttons, even without changing
    // the state, this would be replaced and the check below would fail.
    app.s.cmdMeasStartCaption = "unchanged";
    EXPECT_EQ(r.click(app), Outcome::Aborted) << "nothing was started";
    EXPECT_EQ(app.s.intMeasStat, r.state);
    EXPECT_EQ(app.s.cmdMeasStartCaption, "unchanged");
  }
  // Checked once after the loop, because neither list is cleared in between: a single character
  // sent or dialog shown by one of the six pairs would still be there.
  EXPECT_TRUE(port.written.empty());
  EXPECT_TRUE(t.dlg.shown.empty());
}

// ---- supply check --------------------------------------------------------------

// The calibration factor of the supply reading that makes `raw` decode to
// exactly `target` volts (found with the decoder itself, so the test does not
// depend on its order of operations).
double SupplyCalFor(App& app, int raw, double target) {
  const std::string reply = Reply(0, 0, raw);
  // First guess from turning the conversion round. For raw 800 and a target of 17 V the
  // uncalibrated reading is 800 * 5/1024 * 8600/1800, about 18.66 V, so the factor starts near
  // 0.911. Rounding can leave the decoded value a few last digits off, which the loop then
  // corrects.
  double cal = target / (raw * (5.0 / 1024.0) * (8600.0 / 1800.0));
  for (int k = 0; k < 200; ++k) {
    app.s.dblCalVar[5] = cal;
    // A scratch row for the decoder, so the search leaves the matrix alone. The wanted result is
    // not in the row but in dblVsupMeasured.
    std::array<double, 7> row{};
    bool fault = false;
    DeComposeStringInto(app, row, reply, fault);
    const double v = app.s.dblVsupMeasured;
    if (v == target) return cal;
    // Moves to the neighbouring double, up when the reading is too small and down when it is too
    // large. The bounds 10.0 and 0.0 only give the direction, so the factor has to lie between
    // them.
    cal = std::nextafter(cal, v < target ? 10.0 : 0.0);
  }
  // Marks the test as failed without stopping it, since a value must still be returned.
  ADD_FAILURE() << "no calibration factor gives exactly " << target;
  return cal;
}

TEST_F(MeasurementTest, SupplyLimits) {
  struct Case {
    double volts;
    const char* message;  // nullptr: reading taken over
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {17.0, nullptr},
      {22.0, nullptr},
      {19.5, nullptr},
      {16.99, "Supply voltage too low, Vsup set to default 19.0 V"},
      {22.01, "Supply voltage too high, Vsup set to default 19.0 V"},
      {nan, "Supply voltage too low, Vsup set to default 19.0 V"},
  };
  const int raw = 0x0320;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volts);
    // NaN can't go through SupplyCalFor, where v == target would never hold. A NaN factor makes
    // the decoded supply NaN directly.
    if (std::isnan(c.volts)) {
      app.s.dblCalVar[5] = nan;
    } else if (c.message == nullptr) {
      app.s.dblCalVar[5] = SupplyCalFor(app, raw, c.volts);
    } else {
      // A refused reading need not be met to the last digit; it is enough that it falls outside
      // the limit, so the plain quotient will do.
      app.s.dblCalVar[5] = c.volts / (raw * (5.0 / 1024.0) * (8600.0 / 1800.0));
    }
    replyFor = [&](const std::string&) { return Reply(0x100, 0x40, raw); };
    t.dlg.clear();
    sent.clear();
    // Neither a valid reading nor the default, so a value left from the case before can't pass for
    // the result of this one.
    app.s.dblVsup = 0;
    DoPing(app);
    // A ping sends the settings command first and then asks for the reading, which is why tests
    // that ping see 00 in front of 50.
    EXPECT_EQ(Codes(), (std::vector<std::string>{"00", "50"}));
    if (c.message == nullptr) {
      EXPECT_TRUE(t.dlg.shown.empty());
      // An exact comparison of doubles, possible because SupplyCalFor searched for a factor that
      // hits the value precisely.
      EXPECT_EQ(app.s.dblVsup, c.volts);
    } else {
      EXPECT_EQ(t.dlg.warnings(), std::vector<std::string>{c.message});
      EXPECT_EQ(app.s.dblVsup, 19.0);
    }
    EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle);  // not a fault
  }
}

TEST_F(MeasurementTest, PingDecodesIntoItsOwnRowNeverIntoAMeasuredPoint) {
  MeasMatrix& mx = app.s.dblMeasMX;
  // The last point of a full 1000-point sweep.
  mx(999, kColCurve) = 10;
  mx(999, kColIa) = 1.25;
  mx(999, kColIs) = 0.5;
  mx(999, kColVs) = 150;
  mx(999, kColVa) = 250;
  // 0x0200 is 512 counts for Ia, far from the 1.25 stored in row 999, so a ping decoded into that
  // row would show at once.
  replyFor = [](const std::string&) { return Reply(0x0200, 0x0080); };
  cmdPing_Click(app);
  EXPECT_EQ(mx(999, kColCurve), 10);
  EXPECT_EQ(mx(999, kColIa), 1.25);
  EXPECT_EQ(mx(999, kColIs), 0.5);
  EXPECT_EQ(mx(999, kColVs), 150);
  EXPECT_EQ(mx(999, kColVa), 250);
  // 512 counts are 512 * 5/1024 = 2.5 V, and 2.5 * 1000 / 17.8 gives about 140.45 in the ping's
  // own row.
  EXPECT_NEAR(app.s.pingRow[kColIa], 512 * (5.0 / 1024) * 1000 / 17.8, 1e-9);
  EXPECT_EQ(app.com.lblStr[1], "0200");  // the window shows the reply as before
}

// ---- heater ramp -----------------------------------------------------------------

TEST_F(MeasurementTest, HeaterRisesInTenStepsOnePerSecond) {
  const double t0 = t.clock.now();
  HeaterOn();
  const auto heater = Commands("40");
  // Fatal on purpose: the loop below reads heater[0] to heater[9].
  ASSERT_EQ(heater.size(), 10u);
  EXPECT_EQ(app.s.ProgressBar1, 100);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "Measure Curve");
  // Settings and ping first, then one heater step per second.
  EXPECT_EQ(sent[0].cmd.substr(0, 2), "00");
  EXPECT_EQ(sent[1].cmd.substr(0, 2), "50");
  // Starts at the click, so the first step too must come a second after it and not at once.
  double prev = t0;
  int step = 0;
  for (const Sent& c : sent) {
    if (!c.cmd.starts_with("40")) continue;
    ++step;
    EXPECT_GE(c.t - prev, 1.0) << step;
    // The tenth of a second above the whole one is room for the time the transfers themselves
    // take.
    EXPECT_LT(c.t - prev, 1.1) << step;
    prev = c.t;
  }
  // Each step carries its share of the 6.3 V heater: Vf field floor(Vf^2 * 1024 / Vsup^2).
  for (int k = 1; k <= 10; ++k) {
    // The share applies to the voltage, but the field grows with its square. With a supply near 19
    // V, step 3 is 1.89 V and gives 3.5721 * 1024 / 361, floored to 10, while step 10 at 6.3 V
    // gives 112.
    const double vf = k * 10 * 6.3 / 100.0;
    const int field = static_cast<int>(std::floor(vf * vf * 1024 / (app.s.dblVsup * app.s.dblVsup)));
    // The heater field is the end of the command, from character 14 on, behind the code and the
    // other set points.
    EXPECT_EQ(heater[k - 1].substr(14), Hex4(field)) << k;
  }
  EXPECT_GT(t.pump.processCount, 10);  // the buttons stay live during the wait
}

TEST_F(MeasurementTest, AbortDuringHeatingAt30Percent) {
  bool clicked = false;
  std::string captionAfterClick;
  // The hook runs from inside the ramp's wait, so the click below is nested in the
  // cmdMeasStart_Click that is still running, just as a user's click would be.
  t.pump.onProcessEvents = [&] {
    // The events are processed many times during one second of the ramp; the flag makes sure that
    // the click happens once.
    if (!clicked && app.s.intMeasStat == MeasStat::Heating && app.s.ProgressBar1 == 30) {
      clicked = true;
      // The nested click merely asks for the end by changing the state. The ramp loop sees the new
      // state, sends the off command and goes to Idle, and the outer click then reports Aborted.
      cmdMeasStop_Click(app);
      // Kept now because the loop replaces the intermediate caption as soon as it has switched the
      // heater off.
      captionAfterClick = app.s.cmdMeasStartCaption;
    }
  };
  EXPECT_EQ(cmdMeasStart_Click(app), Outcome::Aborted);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(captionAfterClick, "Heater off ...");
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "Heater on!");
  EXPECT_EQ(app.s.ProgressBar1, 0);
  const auto heater = Commands("40");
  ASSERT_EQ(heater.size(), 4u);  // 10 %, 20 %, 30 %, then off
  EXPECT_EQ(heater.back(), test::kHeaterOffCommand);
  EXPECT_TRUE(t.dlg.shown.empty());
}

TEST_F(MeasurementTest, StartDuringHeatingAt30PercentJumpsToFull) {
  // The last heater command of an undisturbed ramp.
  HeaterOn();
  // Taken from a real ramp, so the comparison at the end does not depend on working out the field
  // again.
  const std::string full = Commands("40").back();
  cmdMeasStop_Click(app);
  ASSERT_EQ(app.s.intMeasStat, MeasStat::Idle);
  sent.clear();
  bool clicked = false;
  std::string captionAfterClick;
  double clickTime = 0;
  t.pump.onProcessEvents = [&] {
    if (!clicked && app.s.intMeasStat == MeasStat::Heating && app.s.ProgressBar1 == 30) {
      clicked = true;
      clickTime = t.clock.now();
      // Completed here means that the request was accepted: the heater is not at full yet when the
      // nested click returns, as the caption shows. The outer click sends the command and reaches
      // Ready.
      EXPECT_EQ(cmdMeasStart_Click(app), Outcome::Completed);
      captionAfterClick = app.s.cmdMeasStartCaption;
    }
  };
  EXPECT_EQ(cmdMeasStart_Click(app), Outcome::Completed);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(captionAfterClick, "Heater 100% ...");
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "Measure Curve");
  EXPECT_EQ(app.s.ProgressBar1, 100);
  const auto heater = Commands("40");
  ASSERT_EQ(heater.size(), 4u);  // 10 %, 20 %, 30 %, then 100 %
  EXPECT_EQ(heater.back(), full);
  // At the next step of the loop, without waiting out the second.
  EXPECT_LT(sent.back().t - clickTime, 0.2);
}

TEST_F(MeasurementTest, AbortWhenReadySwitchesTheHeaterOffAtOnce) {
  HeaterOn();
  // Drops the ramp from the log, so the size of 1 below proves that a single command was sent for
  // the stop.
  sent.clear();
  const double before = t.clock.now();
  EXPECT_EQ(cmdMeasStop_Click(app), Outcome::Completed);
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle);
  EXPECT_EQ(app.s.ProgressBar1, 0);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "Heater on!");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].cmd, test::kHeaterOffCommand);
  EXPECT_LT(sent[0].t - before, 0.5);
}

TEST_F(MeasurementTest, SwitchingTheHeaterOffKeepsTheMeasuredCurves) {
  HeaterOn();
  Measure();
  const MeasMatrix before = app.s.dblMeasMX;
  cmdMeasStop_Click(app);  // heater off
  ASSERT_EQ(app.s.intMeasStat, MeasStat::Idle);
  // Rows 0 to 10 are the measured points and row 11 is the row that ends the list. Losing either
  // would change the curve.
  for (int r = 0; r <= 11; ++r)
    for (int c = 0; c < kMatrixCols; ++c) EXPECT_EQ(app.s.dblMeasMX(r, c), before(r, c)) << r << "," << c;
}

TEST_F(MeasurementTest, EscWhenReadyThenHeaterOnRampsFromColdAgain) {
  HeaterOn();
  const std::string full = Commands("40").back();
  cmdEsc_Click(app);
  EXPECT_EQ(port.escapes, 1);
  // The escape is a single character outside the command format. Being the last one written, it
  // was not followed by a heater-off command.
  EXPECT_EQ(port.written.back(), '\x27');
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "Heater on!");
  sent.clear();
  HeaterOn();
  const auto heater = Commands("40");
  ASSERT_EQ(heater.size(), 10u);  // a full ramp, never past the set point
  EXPECT_EQ(heater.back(), full);
  EXPECT_EQ(app.s.ProgressBar1, 100);
}

TEST_F(MeasurementTest, EscDuringHeatingStopsTheRampWithoutAnotherHeaterCommand) {
  bool clicked = false;
  t.pump.onProcessEvents = [&] {
    if (!clicked && app.s.intMeasStat == MeasStat::Heating && app.s.ProgressBar1 == 20) {
      clicked = true;
      cmdEsc_Click(app);
    }
  };
  EXPECT_EQ(cmdMeasStart_Click(app), Outcome::Aborted);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "Heater on!");
  // The steps for 10 and 20 % and nothing after them. A stop by the other button would have added
  // a third command to switch the heater off.
  EXPECT_EQ(Commands("40").size(), 2u);
  EXPECT_EQ(port.written.back(), '\x27');
}

// ---- the run ---------------------------------------------------------------------

TEST_F(MeasurementTest, RunMeasuresEveryPointAndEndsReady) {
  HeaterOn();
  sent.clear();
  EXPECT_EQ(Measure(), Outcome::Completed);
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "Measure Curve");
  EXPECT_FALSE(app.s.lblInProgressVisible);
  // One settings command, one measure command per point and one end of run. The sweep at rest has
  // 11 points, the grid going from -10 V to 0 V in steps of 1 V, so 13 commands in all.
  std::vector<std::string> expected{"00"};
  for (int i = 0; i < 11; ++i) expected.push_back("10");
  expected.push_back("30");
  EXPECT_EQ(Codes(), expected);
  EXPECT_EQ(sent.back().cmd, kCmdEndOfRun);
  const MeasMatrix& mx = app.s.dblMeasMX;
  for (int r = 0; r < 11; ++r) {
    EXPECT_EQ(mx(r, kColCurve), 1) << r;
    // The default 0x0100 is 256 counts, or 1.25 V, which makes 1.25 * 1000 / 17.8, about 70.22, in
    // each row.
    EXPECT_NEAR(mx(r, kColIa), 256 * (5.0 / 1024) * 1000 / 17.8, 1e-9) << r;
    EXPECT_EQ(mx(r, kColVg), -10 + r) << r;
  }
  EXPECT_EQ(mx(11, kColCurve), 0);
  EXPECT_TRUE(t.dlg.shown.empty());
}

TEST_F(MeasurementTest, CaptionsDuringARun) {
  HeaterOn();
  bool seen = false;
  // Installed after the ramp, so the hook sees nothing but the run. The seen flag guards against a
  // run that never processes events, in which case no expectation inside would be checked.
  t.pump.onProcessEvents = [&] {
    seen = true;
    EXPECT_EQ(app.s.cmdMeasStartCaption, "In Progress ...");
    EXPECT_FALSE(app.s.cmdMeasStartEnabled);
    EXPECT_FALSE(app.s.cmdMeasStartVisible);
    EXPECT_TRUE(app.s.lblInProgressVisible);
  };
  Measure();
  EXPECT_TRUE(seen);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "Measure Curve");
  EXPECT_TRUE(app.s.cmdMeasStartEnabled);
  EXPECT_TRUE(app.s.cmdMeasStartVisible);
  EXPECT_FALSE(app.s.lblInProgressVisible);
}

// The delay counts in whole seconds, cut off and not rounded: 2.7 waits 2 s and 0.9 waits not at
// all. With a wait, each point takes two commands, 20 to apply the set points and 10 to measure
// after the delay; without one the 20 is left out.
TEST_F(MeasurementTest, SettlingDelay) {
  struct Case {
    double delay;
    int wholeSeconds;
  };
  for (const Case c : {Case{0.9, 0}, Case{2.0, 2}, Case{2.7, 2}}) {
    SCOPED_TRACE(c.delay);
    app.s.intMeasStat = MeasStat::Idle;
    app.s.ProgressBar1 = 0;
    sent.clear();
    HeaterOn();
    app.s.dblDelay = c.delay;
    sent.clear();
    // Read after the ramp, whose own waiting would otherwise be counted.
    const int sleepsBefore = t.pump.sleepCount;
    Measure();
    std::vector<std::string> expected{"00"};
    for (int i = 0; i < 11; ++i) {
      if (c.wholeSeconds > 0) expected.push_back("20");
      expected.push_back("10");
    }
    expected.push_back("30");
    EXPECT_EQ(Codes(), expected);
    if (c.wholeSeconds == 0) {
      EXPECT_EQ(t.pump.sleepCount, sleepsBefore);  // no wait at all
    } else {
      for (size_t k = 0; k + 1 < sent.size(); ++k) {
        if (!sent[k].cmd.starts_with("20")) continue;
        ASSERT_TRUE(sent[k + 1].cmd.starts_with("10"));
        // Apart from the code the two commands must be the same, or the tube would settle at one
        // point and be measured at another.
        EXPECT_EQ(sent[k].cmd.substr(2), sent[k + 1].cmd.substr(2));  // same set points
        const double waited = sent[k + 1].t - sent[k].t;
        EXPECT_GE(waited, c.wholeSeconds);
        EXPECT_LT(waited, c.wholeSeconds + 0.5);
      }
    }
    cmdMeasStop_Click(app);
  }
}

TEST_F(MeasurementTest, AbortDuringARunCompletesTheRowBegun) {
  HeaterOn();
  sent.clear();
  bool clicked = false;
  t.pump.onProcessEvents = [&] {
    // At the start of row 4 (rows 0..3 measured).
    if (!clicked && app.s.intMeasStat == MeasStat::Measuring && app.s.dblMeasMX(3, kColCurve) > 0) {
      // The row whose start triggered this hook is still measured. The state changes at once, but
      // the loop looks at it between rows, so the run ends after row 4 with five measure commands.
      clicked = true;
      cmdMeasStop_Click(app);
      EXPECT_EQ(app.s.cmdMeasStartCaption, "Measure Curve");
    }
  };
  EXPECT_EQ(Measure(), Outcome::Aborted);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
  EXPECT_EQ(Commands("10").size(), 5u);
  // An aborted run still sends the end of run, unlike one that ends on a link fault.
  EXPECT_EQ(sent.back().cmd, kCmdEndOfRun);
  const MeasMatrix& mx = app.s.dblMeasMX;
  for (int r = 0; r <= 4; ++r) EXPECT_EQ(mx(r, kColCurve), 1) << r;
  // -1 marks a row that was composed but not measured. WalkRegion leaves these out, which is why
  // the curve below has 5 points and not 11.
  for (int r = 5; r <= 10; ++r) EXPECT_EQ(mx(r, kColCurve), -1) << r;
  ASSERT_EQ(WalkRegion(mx, kMeasRegion).size(), 1u);
  EXPECT_EQ(WalkRegion(mx, kMeasRegion)[0].points(), 5);
}

TEST_F(MeasurementTest, AbortDuringTheDelayCutsTheWaitButMeasuresThePoint) {
  HeaterOn();
  app.s.dblDelay = 5;
  sent.clear();
  bool clicked = false;
  t.pump.onProcessEvents = [&] {
    // Inside the delay wait of row 2: its apply command is out.
    if (!clicked && Commands("20").size() == 3) {
      clicked = true;
      cmdMeasStop_Click(app);
    }
  };
  Measure();
  ASSERT_TRUE(clicked);
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
  EXPECT_EQ(Commands("20").size(), 3u);
  EXPECT_EQ(Commands("10").size(), 3u);
  EXPECT_EQ(sent.back().cmd, kCmdEndOfRun);
  // The third measure command follows its apply command well before 5 s.
  ASSERT_GE(sent.size(), 3u);
  // The run ends with 20, 10, 30, so the last measure command is one before the end and its apply
  // command two before.
  const Sent& measure = sent[sent.size() - 2];
  const Sent& apply = sent[sent.size() - 3];
  ASSERT_TRUE(measure.cmd.starts_with("10"));
  ASSERT_TRUE(apply.cmd.starts_with("20"));
  EXPECT_LT(measure.t - apply.t, 1.0);
  EXPECT_EQ(app.s.dblMeasMX(2, kColCurve), 1);
  // The abort cut the wait of row 2 without skipping its measurement, and no further row was
  // begun.
  EXPECT_EQ(app.s.dblMeasMX(3, kColCurve), -1);
}

// Set-ups that compose no sweep, or a set point no instrument field holds
// (they come from set-up files, whose values are not checked): refused with
// the field named, before the heater is switched on and before a run.
struct UnmeasurableCase {
  const char* name;
  std::function<void(AppState&)> breakSetup;
  const char* why;
};

const UnmeasurableCase kUnmeasurable[] = {
    {"NoInterval", [](AppState& s) { s.intVar1Nintv = 0; },
     "The sweep cannot be measured: Nintervals is 0: a sweep needs at least 1 interval."},
    {"NoSteppingValue", [](AppState& s) { s.intVar2Count = 0; },
     "The sweep cannot be measured: the stepping variable Va holds no value."},
    {"NoLogarithmicSpan",
     [](AppState& s) {
       // For the logarithmic sweep Stop must lie above Start - 1, here above -1, and -2 does not.
       s.chkMeasLog = true;
       s.dblVar1Start = 0;
       s.dblVar1Stop = -2;
     },
     "The sweep cannot be measured: log needs Stop above Start - 1, and Start is 0, Stop -2."},
    {"ScreenBeyondItsField", [](AppState& s) { s.dblConst1 = 2147483.647; },
     "The sweep cannot be measured: the set point Vs = 2147483.647 V of curve 1 is outside the range of the "
     "Kathrix."},
    {"SecondCurveBeyondItsField",
     [](AppState& s) {
       // The first stepping value stays valid, so the refusal shows that the check goes through
       // all curves and not just the first. Curves are numbered from 1 in the message, hence index
       // 1 is curve 2.
       s.intVar2Count = 2;
       s.dblVar2[1] = -1e6;
     },
     "The sweep cannot be measured: the set point Va = -1000000 V of curve 2 is outside the range of the "
     "Kathrix."},
};

TEST_F(MeasurementTest, UnmeasurableSetUpIsToldBeforeTheRamp) {
  for (const UnmeasurableCase& c : kUnmeasurable) {
    TestApp fresh;
    test::UseType0AtRest(fresh.app);
    fresh.app.s.lblNameVar2 = "Va";
    c.breakSetup(fresh.app.s);
    std::vector<std::string> seen;
    fresh.port.onCommand = [&](const std::string& cmd) {
      // The warning comes before anything is sent.
      if (seen.empty()) {
        EXPECT_EQ(fresh.dlg.warnings().size(), 1u) << c.name;
      }
      seen.push_back(cmd.substr(0, 2));
      // The ramp needs an answer to its ping and to no other command, as no point is measured
      // here.
      return cmd.starts_with("50") ? Reply() : std::string();
    };
    cmdMeasStart_Click(fresh.app);
    EXPECT_EQ(
        fresh.dlg.warnings(),
        std::vector<std::string>{std::string(c.why) + " Only a quick test can be run with this set-up."})
        << c.name;
    // The heater comes on all the same, for a quick test.
    EXPECT_EQ(fresh.app.s.intMeasStat, MeasStat::Ready) << c.name;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "40"), 10) << c.name;
  }
}

TEST_F(MeasurementTest, UnmeasurableSetUpMeasuresNothingAndKeepsTheCurves) {
  app.s.lblNameVar2 = "Va";
  HeaterOn();
  Measure();
  ASSERT_EQ(app.s.intMeasStat, MeasStat::Ready);
  const MeasMatrix measured = app.s.dblMeasMX;
  for (const UnmeasurableCase& c : kUnmeasurable) {
    // The cases change different settings, so the state is put back after each. Otherwise the
    // interval count of 0 from the first case would still be there and would be refused in place
    // of the fault meant to be tested.
    const AppState good = app.s;
    c.breakSetup(app.s);
    sent.clear();
    t.dlg.clear();
    EXPECT_EQ(Measure(), Outcome::Aborted) << c.name;
    EXPECT_EQ(t.dlg.warnings(), std::vector<std::string>{std::string(c.why) + " Nothing was measured."})
        << c.name;
    // The refusal comes before the settings command, so the instrument is not told anything.
    EXPECT_TRUE(sent.empty()) << c.name;
    EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready) << c.name;
    // A run that composed its rows before checking them would have emptied the earlier curves by
    // now.
    EXPECT_TRUE(app.s.dblMeasMX == measured) << c.name;
    app.s = good;
  }
}

TEST_F(MeasurementTest, LinkFaultAtTheStartOfARunRedrawsTheEmptiedMeasurement) {
  app.s.blnDrawEnabled = true;
  HeaterOn();
  Measure();
  ASSERT_EQ(WalkRegion(app.s.dblMeasMX, kMeasRegion).size(), 1u);
  // Counts the markers among the recorded drawing operations, one kind of which stands for a
  // measured point.
  const auto circles = [this] {
    return std::count_if(t.canvas.ops.begin(), t.canvas.ops.end(),
                         [](const auto& op) { return op.kind == test::RecordingCanvas::Op::Circle; });
  };
  // Without markers in the first run, their absence after the fault would prove nothing.
  ASSERT_GT(circles(), 0) << "the measured points are drawn as markers";
  t.canvas.ops.clear();
  // The cable is pulled: the settings command of the next run gets no echo.
  port.echo = [](int, char) { return std::optional<char>(); };
  Measure();
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle);
  // The run emptied the measurement before the fault; the graph says so too.
  EXPECT_TRUE(WalkRegion(app.s.dblMeasMX, kMeasRegion).empty());
  ASSERT_FALSE(t.canvas.ops.empty());
  // The picture must be wiped first. Drawing nothing at all would leave the old points on the
  // screen although the matrix no longer has them.
  EXPECT_EQ(t.canvas.ops.front().kind, test::RecordingCanvas::Op::Clear);
  for (const auto& op : t.canvas.ops)
    EXPECT_NE(op.kind, test::RecordingCanvas::Op::Circle) << "a point drawn";
}

TEST_F(MeasurementTest, DebugPauseBeforeEveryReply) {
  HeaterOn();
  app.com.chkDebug = true;
  sent.clear();
  Measure();
  const auto measures = Commands("10");
  ASSERT_EQ(measures.size(), 11u);
  std::vector<double> times;
  for (const Sent& c : sent)
    if (c.cmd.starts_with("10")) times.push_back(c.t);
  for (size_t k = 1; k < times.size(); ++k) {
    // With the box ticked, consecutive measure commands lie 3 s apart: the pause is spent between
    // sending the command and reading its reply.
    EXPECT_GE(times[k] - times[k - 1], 3.0) << k;
    EXPECT_LT(times[k] - times[k - 1], 3.5) << k;
  }
  // Without the box the points follow each other at once.
  app.com.chkDebug = false;
  sent.clear();
  Measure();
  times.clear();
  for (const Sent& c : sent)
    if (c.cmd.starts_with("10")) times.push_back(c.t);
  ASSERT_EQ(times.size(), 11u);
  // Covers the whole run, 11 points within a tenth of a second, and so also shows that the box is
  // read anew for each run.
  EXPECT_LT(times.back() - times.front(), 0.1);
}

TEST_F(MeasurementTest, AbortDuringTheDebugPauseStillReadsTheReply) {
  HeaterOn();
  app.com.chkDebug = true;
  sent.clear();
  bool clicked = false;
  t.pump.onProcessEvents = [&] {
    // The second measure command is out and its reply is waiting while the pause runs. An abort
    // that left at this point would leave that reply in the port, to be taken for the answer to
    // the next command.
    if (!clicked && Commands("10").size() == 2) {
      clicked = true;
      cmdMeasStop_Click(app);
    }
  };
  Measure();
  EXPECT_EQ(Commands("10").size(), 2u);
  EXPECT_EQ(app.s.dblMeasMX(1, kColCurve), 1);
  EXPECT_EQ(app.s.dblMeasMX(2, kColCurve), -1);
  EXPECT_TRUE(port.incoming.empty());  // the second reply was read, not left for the next command
  EXPECT_EQ(sent.back().cmd, kCmdEndOfRun);
}

TEST_F(MeasurementTest, FullSweepStopsAfterRow999) {
  // 10 curves of 100 points: rows 0..999, no end row.
  app.s.intVar1Nintv = 99;
  app.s.intVar2Count = 10;
  // Stepping values 100 to 190, one per curve. With 99 intervals a curve has 100 points, so the
  // sweep fills 1000 rows.
  for (int k = 0; k < 10; ++k) app.s.dblVar2[k] = 100 + 10 * k;
  StoreAndFit();
  HeaterOn();
  sent.clear();
  Measure();
  // As no row with a 0 follows the last point, the loop has to stop at the end of the region by
  // itself.
  EXPECT_EQ(Commands("10").size(), 1000u);
  EXPECT_EQ(app.s.dblMeasMX(999, kColCurve), 10);
  ExpectStoredKept();
}

TEST_F(MeasurementTest, PingDuringARunIsInterleaved) {
  HeaterOn();
  sent.clear();
  bool pinged = false;
  t.pump.onProcessEvents = [&] {
    // Three points have been measured, so the hook fires between two rows and the ping can send
    // its two commands without cutting into the transfer of a point.
    if (!pinged && Commands("10").size() == 3) {
      pinged = true;
      cmdPing_Click(app);
    }
  };
  Measure();
  ASSERT_TRUE(pinged);
  const auto codes = Codes();
  // The 00 and 50 in the middle belong to the ping. The run goes on with its remaining 8 points
  // and does not send its settings again.
  std::vector<std::string> expected{"00", "10", "10", "10", "00", "50"};
  for (int i = 3; i < 11; ++i) expected.push_back("10");
  expected.push_back("30");
  EXPECT_EQ(codes, expected);
  for (int r = 0; r < 11; ++r) EXPECT_EQ(app.s.dblMeasMX(r, kColCurve), 1) << r;
}

TEST_F(MeasurementTest, ComplianceFlagClearedAtTheStartOfARun) {
  HeaterOn();
  // A status of 11 in place of 00 reports the limit, and the flag is still up after the run has
  // ended.
  replyFor = [](const std::string&) { return Reply(0x100, 0x40, 0x32E, "11"); };
  Measure();
  EXPECT_TRUE(app.s.blnComplianceError);
  // Back to the default reply with status 00, so the second run does not raise the flag again and
  // must have cleared the old one.
  replyFor = nullptr;
  Measure();
  EXPECT_FALSE(app.s.blnComplianceError);
}

TEST_F(MeasurementTest, VoltageCorrection) {
  HeaterOn();
  // Unchecked: the next decoded rows keep their set voltages.
  app.com.chkcorrection = false;
  Measure();
  for (int r = 0; r < 11; ++r) {
    EXPECT_EQ(app.s.dblMeasMX(r, kColVs), 200) << r;
    EXPECT_EQ(app.s.dblMeasMX(r, kColVa), 200) << r;
  }
  // Checked (as a recreated window is): the measured voltages less the drops.
  frmCom_Unload(app);
  Measure();
  ASSERT_TRUE(app.com.chkcorrection);
  // The anode reading of 512 counts is 2.5 V, times 476800/6800 about 175.29 V, less the supply
  // voltage. The drops are then taken off: Ia of 70.22 over 17.8 makes 1.25 V, plus a fixed 0.6 V.
  // With a supply near 19 V, roughly 154 V stays in the column instead of the set 200.
  const double va = 512 * (5.0 / 1024) * (476800.0 / 6800.0) - app.s.dblVsup;
  for (int r = 0; r < 11; ++r) {
    EXPECT_NEAR(app.s.dblMeasMX(r, kColVa), va - app.s.dblMeasMX(r, kColIa) / 1000 * 17.8 - 0.6, 1e-6) << r;
    EXPECT_NE(app.s.dblMeasMX(r, kColVs), 200) << r;
  }
}

TEST_F(MeasurementTest, GraphRedrawnAfterEveryPointOfACurveRun) {
  app.s.blnDrawEnabled = true;
  HeaterOn();
  std::vector<int> measuredAtRedraw;
  size_t clears = 0;
  auto countClears = [&] {
    size_t n = 0;
    for (const auto& op : t.canvas.ops)
      if (op.kind == test::RecordingCanvas::Op::Clear) ++n;
    return n;
  };
  // Forgets what the ramp has drawn, so from here on the number of Clear operations equals the
  // number of redraws.
  t.canvas.ops.clear();
  t.pump.onProcessEvents = [&] {
    // At the start of each row: one redraw per point measured so far.
    const size_t now = countClears();
    int measured = 0;
    for (int r = 0; r < 11; ++r)
      if (app.s.dblMeasMX(r, kColCurve) > 0) ++measured;
    // At the start of row 3, for example, three points are measured and three redraws must have
    // been made. A redraw per curve or at the end of the run would fall behind.
    EXPECT_EQ(now, static_cast<size_t>(measured));
    clears = now;
  };
  Measure();
  EXPECT_EQ(countClears(), 11u);
  EXPECT_EQ(clears, 10u);  // seen at the start of the last row
}

// The per-point loop as the quick tests use it: their own rows, no settings
// and no end-of-run of its own, and a fault handed back to the caller.
TEST_F(MeasurementTest, MeasurePointsOnRowsComposedByTheCaller) {
  HeaterOn();
  MeasMatrix& mx = app.s.dblMeasMX;
  for (int r = 0; r < 5; ++r) {
    // -1 marks a row as waiting to be measured. MeasurePoints turns it into a curve number of 1
    // when the reply has been decoded.
    mx(r, kColCurve) = -1;
    mx(r, kColVa) = 250;
    mx(r, kColVs) = 250;
    mx(r, kColVg) = -10 + r;
    mx(r, kColVf) = 6.3;
  }
  mx(5, kColCurve) = 0;
  mx(6, kColCurve) = -1;  // beyond the end of the list: never measured
  app.com.chkcorrection = false;
  app.s.blnDrawEnabled = true;
  t.canvas.ops.clear();
  sent.clear();
  // The test takes the caller's part here: the state has to be Measuring before the loop starts,
  // as leaving that state is how an abort stops it.
  app.s.intMeasStat = MeasStat::Measuring;
  bool fault = false;
  MeasurePoints(app, false, fault);
  EXPECT_FALSE(fault);
  EXPECT_TRUE(t.canvas.ops.empty());  // no redraw when not asked
  EXPECT_EQ(Codes(), std::vector<std::string>(5, "10"));
  for (int r = 0; r < 5; ++r) EXPECT_EQ(mx(r, kColCurve), 1) << r;
  EXPECT_EQ(mx(6, kColCurve), -1);
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Measuring);  // ending the run is the caller's

  // A fault: handed back with the flag, no message of the fault path, state kept.
  for (int r = 0; r < 5; ++r) mx(r, kColCurve) = -1;
  t.dlg.clear();
  sent.clear();
  port.echo = [&](int pos, char c) -> std::optional<char> {
    // Two measure commands are complete, so this is the third character of the third one. Rows 0
    // and 1 are therefore measured and row 2 is the one that fails.
    if (pos == 3 && Commands("10").size() == 2) return std::nullopt;
    return c;
  };
  fault = false;
  MeasurePoints(app, false, fault);
  EXPECT_TRUE(fault);
  // The message about the link has been shown, the one asking for a restart has not: the caller
  // decides whether to enter the fault path.
  EXPECT_EQ(t.dlg.warnings(), std::vector<std::string>{kNoEcho});
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Measuring);
  EXPECT_EQ(mx(1, kColCurve), 1);
  EXPECT_EQ(mx(2, kColCurve), -1);
}

// ---- the fault path ----------------------------------------------------------------

TEST_F(MeasurementTest, GotoGroundStateKeepsStoredCopyAndMeasuredRows) {
  HeaterOn();
  Measure();
  StoreAndFit();
  const MeasMatrix before = app.s.dblMeasMX;
  ASSERT_TRUE(port.isOpen());
  // The instrument may no longer be answering, so going to the ground state must not write to it,
  // not even to switch the heater off.
  const size_t written = port.written.size();
  GotoGroundState(app);
  ExpectGround();
  for (int r = 0; r <= 11; ++r)
    for (int c = 0; c < kMatrixCols; ++c) EXPECT_EQ(app.s.dblMeasMX(r, c), before(r, c));
  EXPECT_EQ(port.written.size(), written);  // nothing sent
  EXPECT_TRUE(t.dlg.shown.empty());
}

enum class Inject { WrongEcho, NoEcho, ShortReply };

// One place in the command sequence where the link breaks. The command code and its occurrence fix
// the place, and inject says what goes wrong there.
struct FaultCase {
  const char* step;
  const char* code;  // command that fails
  // For Heater, occurrence 3 is the 30 % step, as the ramp sends a 40 for each ten percent.
  int occurrence;    // which command of that code in the sequence (1 = first)
  Inject inject;
  bool inRun;  // during the run (else during Heater on!)
  double delay;
  int measuredBefore;  // rows of the run measured before the fault
  const char* linkMessage;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.step; }

// Uses the parameter interface alone, since MeasurementTest already derives from Test and
// TestWithParam would bring in that base a second time.
class LinkFault : public MeasurementTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LinkFault, EndsOnTheFaultPathKeepingStoredCopyAndMeasuredRows) {
  const FaultCase& fc = GetParam();
  // A first run the user has looked at, kept as the stored copy, and fitted.
  HeaterOn();
  Measure();
  StoreAndFit();
  const MeasMatrix previous = app.s.dblMeasMX;
  // The same button is pressed below for both kinds of case. From Idle it starts the ramp, from
  // Ready the run, so the state chosen here decides which of them meets the fault.
  if (!fc.inRun) {
    cmdMeasStop_Click(app);  // heater off: the curves stay
    ASSERT_EQ(app.s.intMeasStat, MeasStat::Idle);
  }
  // Set after the first run, which therefore measured without waiting. The delay matters to the
  // Apply case: without it no 20 command would be sent and the fault would never occur.
  app.s.dblDelay = fc.delay;
  t.dlg.clear();
  sent.clear();

  int seen = 0;
  bool injected = false;
  size_t writtenAtFault = 0;
  port.echo = [&](int pos, char c) -> std::optional<char> {
    // Positions count from 1, so at position 2 the current command consists of just its code. That
    // makes it the one moment at which a command can be counted exactly once.
    if (pos == 2 && port.current == fc.code) ++seen;
    if (!injected && fc.inject != Inject::ShortReply && seen == fc.occurrence && pos == 5 &&
        port.current.starts_with(fc.code)) {
      injected = true;
      // Must equal the final count: the failing character is already among those written, and
      // nothing may follow it.
      writtenAtFault = port.written.size();
      if (fc.inject == Inject::NoEcho) return std::nullopt;
      // A wrong echo has to differ from the character sent, so a 7 is answered with an 8 and
      // anything else with a 7.
      return c == '7' ? '8' : '7';
    }
    return c;
  };
  int measures = 0;
  replyFor = [&](const std::string& cmd) -> std::string {
    // The counter comes last in the condition, so it advances just for replies to the chosen code,
    // and stays at 0 in the cases that break the echo.
    if (fc.inject == Inject::ShortReply && cmd.starts_with(fc.code) && ++measures == fc.occurrence) {
      injected = true;
      return Reply().substr(0, 20);
    }
    return Reply();
  };

  // The button itself reports the fault, although the trouble arose deep in the ramp or the run.
  EXPECT_EQ(cmdMeasStart_Click(app), Outcome::LinkFault);
  ASSERT_TRUE(injected);

  const auto w = t.dlg.warnings();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], fc.linkMessage);
  EXPECT_EQ(w[1], kFix);
  ExpectGround();
  EXPECT_TRUE(Commands("30").empty());  // no end-of-run after a fault
  if (fc.inject != Inject::ShortReply) {
    EXPECT_EQ(port.written.size(), writtenAtFault);  // nothing more was sent, no heater command
  } else {
    // With a cut reply the command itself went out complete, so the failing command must be the
    // last in the log and none may be half sent.
    EXPECT_TRUE(sent.back().cmd.starts_with(fc.code));
    EXPECT_TRUE(port.current.empty());
  }
  const MeasMatrix& mx = app.s.dblMeasMX;
  if (fc.inRun) {
    for (int r = 0; r < fc.measuredBefore; ++r) {
      EXPECT_EQ(mx(r, kColCurve), 1) << r;
      EXPECT_GT(mx(r, kColIa), 0) << r;
    }
    // The point whose transfer failed and the rest are not measured.
    for (int r = fc.measuredBefore; r <= 10; ++r) EXPECT_EQ(mx(r, kColCurve), -1) << r;
    // No curve at all when the settings of the run fail, as no row has been measured then; one
    // curve in the other cases.
    ASSERT_LE(WalkRegion(mx, kMeasRegion).size(), 1u);
  } else {
    // A fault before the run leaves the earlier curves, since it is the start of a run that
    // replaces them.
    for (int r = 0; r <= 11; ++r)
      for (int c = 0; c < kMatrixCols; ++c) EXPECT_EQ(mx(r, c), previous(r, c)) << r << "," << c;
  }
}

// Apply breaks on the third 20, so 2 rows are measured; Measure and Reply break on the fourth 10,
// so 3 are. A changed occurrence needs a matching measuredBefore. The step becomes part of the
// test name and must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Steps, LinkFault,
    ::testing::Values(FaultCase{"SettingsOfPing", "00", 1, Inject::WrongEcho, false, 0, 0, kWrongEcho},
                      FaultCase{"Ping", "50", 1, Inject::NoEcho, false, 0, 0, kNoEcho},
                      FaultCase{"PingReply", "50", 1, Inject::ShortReply, false, 0, 0, kInterrupted},
                      FaultCase{"Heater", "40", 3, Inject::WrongEcho, false, 0, 0, kWrongEcho},
                      FaultCase{"SettingsOfRun", "00", 1, Inject::NoEcho, true, 0, 0, kNoEcho},
                      FaultCase{"Apply", "20", 3, Inject::WrongEcho, true, 2, 2, kWrongEcho},
                      FaultCase{"Measure", "10", 4, Inject::NoEcho, true, 0, 3, kNoEcho},
                      FaultCase{"Reply", "10", 4, Inject::ShortReply, true, 0, 3, kInterrupted}),
    [](const auto& info) { return std::string(info.param.step); });

TEST_F(MeasurementTest, EndOfRunFaultKeepsTheWholeRun) {
  HeaterOn();
  StoreAndFit();
  t.dlg.clear();
  port.echo = [&](int pos, char c) -> std::optional<char> {
    // By the time the end of run is sent all points are in, so the fault path must keep all 11
    // rows and still report a link fault.
    if (pos == 5 && port.current.starts_with("30")) return std::nullopt;
    return c;
  };
  EXPECT_EQ(Measure(), Outcome::LinkFault);
  EXPECT_EQ(t.dlg.warnings(), (std::vector<std::string>{kNoEcho, kFix}));
  ExpectGround();
  for (int r = 0; r < 11; ++r) EXPECT_EQ(app.s.dblMeasMX(r, kColCurve), 1) << r;
}

TEST_F(MeasurementTest, HeaterOffThatFailsIsALinkFault) {
  HeaterOn();
  StoreAndFit();
  t.dlg.clear();
  // Installed after the ramp, so the first 40 it meets is the off command of the stop button.
  port.echo = [&](int pos, char c) -> std::optional<char> {
    if (pos == 5 && port.current.starts_with("40")) return std::nullopt;
    return c;
  };
  EXPECT_EQ(cmdMeasStop_Click(app), Outcome::LinkFault);
  EXPECT_EQ(t.dlg.warnings(), (std::vector<std::string>{kNoEcho, kFix}));
  ExpectGround();
}

TEST_F(MeasurementTest, PortThatCannotBeOpenedIsAFault) {
  // The failure comes before a single character is sent, yet it ends like a broken transfer, with
  // the restart message last and the start button back at its idle caption.
  port.failOpen = true;
  EXPECT_EQ(cmdMeasStart_Click(app), Outcome::LinkFault);
  const auto w = t.dlg.warnings();
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w.back(), kFix);
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "Heater on!");
  EXPECT_TRUE(Commands("40").empty());
}

}  // namespace
}  // namespace kx
