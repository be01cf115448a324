// Measurement control: the measurement state and its two buttons, the supply
// check, the heater ramp, the run loop and the return to idle after a link
// fault.
//
// The heater ramp and the run are long operations that run inside the Click
// handler that started them. They let pending user actions run at fixed
// points (the heater wait, the start of every row, the settling delay, the
// debug pause) and re-read intMeasStat after each of them: that is the only
// way the buttons talk to a running ramp or run.

#include "instrument/Measurement.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/NumberText.h"
#include "graph/PlotRenderer.h"
#include "instrument/CodecAdapters.h"
#include "instrument/ComWindowEvents.h"
#include "instrument/Link.h"
#include "setup/SweepComposer.h"

namespace kx {

namespace {

using enum MeasStat;

constexpr double kSupplyMin = 17.0;
constexpr double kSupplyMax = 22.0;
constexpr double kSupplyDefault = 19.0;

constexpr double kHeaterStepSeconds = 1.0;
constexpr int kHeaterStepPercent = 10;
constexpr int kHeaterPollMs = 50;
constexpr int kDelayPollMs = 100;
constexpr double kDebugPauseSeconds = 3.0;
constexpr int kDebugPollMs = 100;

constexpr int kLastMeasRow = 999;

// Waits `seconds` of monotonic time while intMeasStat stays `state`, sleeping
// at most `pollMs` at a time and letting user actions run after each sleep.
// Leaves early as soon as a nested handler has changed the state.
void WaitInState(App& app, double seconds, int pollMs, MeasStat state) {
  const double t0 = app.clock.now();
  while (app.s.intMeasStat == state) {
    const double remaining = seconds - (app.clock.now() - t0);
    if (remaining <= 0) break;
    const int ms = std::clamp(static_cast<int>(std::ceil(remaining * 1000.0)), 1, pollMs);
    app.pump.sleepMs(ms);
    app.pump.processEvents();
  }
}

// The heater target: the heater voltage of the first composed point. It is
// computed from the set-up, not composed into the matrix: switching the
// heater off after a run must not touch the curves just measured. A type
// that places nothing leaves row 0 as it is, and its heater voltage is used.
double HeaterTarget(const App& app) {
  const auto vh = FirstPointHeater(app.s);
  return vh ? *vh : app.s.dblMeasMX(kMeasRegion, kColVf);
}

bool DebugPauseOn(App& app) {
  EnsureComLoaded(app);  // reading the check box recreates a closed window
  return app.com.chkDebug;
}

}  // namespace

Status CheckSweepRuns(const AppState& s, bool supplyKnown) {
  if (const Status sweep = CheckSweep(s); !sweep)
    return Fail("The sweep cannot be measured: " + sweep.error() + ".");
  // Before the supply check every supply voltage the check can accept must
  // carry the set point; after it, the one it settled on.
  const std::vector<double> supplies =
      supplyKnown ? std::vector<double>{s.dblVsup} : std::vector<double>{kSupplyMin, kSupplyMax};
  const auto mx = std::make_unique<MeasMatrix>();
  ComposeSweep(s, *mx);
  for (int i = 0; i <= kLastMeasRow && CurveNumberAt(*mx, i) != 0; ++i)
    for (double vsup : supplies) {
      const auto unfit = SetPointOutOfRange(s, *mx, i, vsup);
      if (!unfit) continue;
      return Fail("The sweep cannot be measured: the set point " + unfit->electrode + " = " +
                  ShortForm(unfit->volts) + " V of curve " + std::to_string(std::abs(CurveNumberAt(*mx, i))) +
                  " is outside the range of the Kathrix.");
    }
  return Status::Ok();
}

void CommandUpdate(App& app) {
  AppState& s = app.s;
  const char* caption = nullptr;
  switch (s.intMeasStat) {
    case Idle:
      caption = "Heater on!";
      break;
    case Heating:
      caption = "Heating ...";
      break;
    case HeatingToFull:
      caption = "Heater 100% ...";
      break;
    case HeaterSwitchingOff:
      caption = "Heater off ...";
      break;
    case Ready:
      caption = "Measure Curve";
      break;
    case Measuring:
      caption = "In Progress ...";
      break;
    default:
      return;  // no row for this value: nothing changes
  }
  s.cmdMeasStartCaption = caption;
  const bool measuring = s.intMeasStat == Measuring;
  s.cmdMeasStartEnabled = !measuring;
  s.cmdMeasStartVisible = !measuring;
  s.lblInProgressVisible = measuring;
  app.pump.repaint(Window::Main);
}

Outcome cmdMeasStart_Click(App& app) {
  AppState& s = app.s;
  switch (s.intMeasStat) {
    case Idle: {
      // Said before the ramp, so that nobody waits for it in vain; the heater
      // still comes on, as a quick test needs it and not the sweep.
      if (const Status sweep = CheckSweepRuns(s, false); !sweep)
        app.dlg.warning(sweep.error() + " Only a quick test can be run with this set-up.");
      s.intMeasStat = Heating;
      // A ramp always starts from a cold heater. The level can be left above 0
      // when "Send esc" took the state back to idle; counting on from there
      // would skip the ramp or drive the heater past its set point.
      s.ProgressBar1 = 0;
      const Outcome ping = DoPing(app);
      CommandUpdate(app);
      // After a failed supply check the state is Idle again and the ramp
      // does nothing.
      const Outcome ramp = DoHeater(app);
      return ping == Outcome::LinkFault ? ping : ramp;
    }
    case Heating:
      s.intMeasStat = HeatingToFull;
      CommandUpdate(app);
      return Outcome::Completed;
    case Ready: {
      if (const Status sweep = CheckSweepRuns(s, true); !sweep) {
        app.dlg.warning(sweep.error() + " Nothing was measured.");
        return Outcome::Aborted;
      }
      s.intMeasStat = Measuring;
      // Show "In Progress ..." and "Measuring!" while the run goes on.
      CommandUpdate(app);
      const Outcome run = DoMeasurement(app);
      CommandUpdate(app);
      return run;
    }
    default:
      return Outcome::Aborted;
  }
}

Outcome cmdMeasStop_Click(App& app) {
  AppState& s = app.s;
  switch (s.intMeasStat) {
    case Heating:
      s.intMeasStat = HeaterSwitchingOff;
      CommandUpdate(app);
      return Outcome::Completed;
    case Ready: {
      s.intMeasStat = HeaterSwitchingOff;
      const Outcome off = DoHeater(app);
      CommandUpdate(app);
      return off;
    }
    case Measuring:
      s.intMeasStat = Ready;
      CommandUpdate(app);
      return Outcome::Completed;
    default:
      return Outcome::Aborted;
  }
}

CloseStep PrepareClose(App& app, bool ask, bool handlerBelow) {
  AppState& s = app.s;
  const bool running = s.intMeasStat == MeasStat::Measuring;
  if (running && ask && !s.blnCloseRequested && !app.dlg.question(kCloseWhileMeasuringQuestion))
    return CloseStep::kStay;
  if (handlerBelow && s.intMeasStat != MeasStat::Idle && s.intMeasStat != MeasStat::Ready) {
    s.blnCloseRequested = true;
    if (running) {
      cmdMeasStop_Click(app);  // the run ends after its current point
    } else {
      // A ramp switches the heater off itself when it sees this state.
      s.intMeasStat = MeasStat::HeaterSwitchingOff;
      CommandUpdate(app);
    }
    return CloseStep::kAfterHandler;
  }
  const bool heaterOn = s.intMeasStat != MeasStat::Idle || s.ProgressBar1 > 0;
  if (heaterOn && app.port.isOpen()) {
    bool blnFault = false;
    SetFilament(app, 0.0, blnFault);
  }
  s.intMeasStat = MeasStat::Idle;
  s.ProgressBar1 = 0;
  s.blnCloseRequested = false;
  return CloseStep::kClose;
}

void FaultPath(App& app) {
  app.dlg.warning(kFixConnectionMessage);
  GotoGroundState(app);
}

void GotoGroundState(App& app) {
  AppState& s = app.s;
  // Only the fits are emptied: the stored copy is a comparison the user kept on
  // purpose, and the points measured before the fault are still good (the
  // unmeasured ones are negative and stay hidden).
  s.dblMeasMX(kFitRegion, kColCurve) = kEndMarker;
  s.intMeasStat = Idle;
  s.ProgressBar1 = 0;
  CommandUpdate(app);
  CloseComPort(app);
  // A run cut short at its start has emptied the measurement already: the
  // graph shows what the matrix holds.
  DrawPicture(app);
}

Outcome DoPing(App& app) {
  AppState& s = app.s;
  bool blnFault = false;
  SndSettings(app, blnFault);
  if (!blnFault) SndString(app, kCmdPing, blnFault);
  if (!blnFault) {
    std::string reply;
    RecString(app, reply, blnFault);
    // Decoded even when the reply was cut short, so the communications window
    // shows what did arrive. It goes into a row of its own: never into a
    // measured point.
    bool decodeFault = false;
    DeComposeStringInto(app, s.pingRow, reply, decodeFault);
    blnFault = blnFault || decodeFault;
  }
  if (blnFault) {
    FaultPath(app);
    return Outcome::LinkFault;
  }
  const double v = s.dblVsupMeasured;
  if (!(v >= kSupplyMin)) {  // also a reading that is not a number
    app.dlg.warning("Supply voltage too low, Vsup set to default 19.0 V");
    s.dblVsup = kSupplyDefault;
  } else if (v > kSupplyMax) {
    app.dlg.warning("Supply voltage too high, Vsup set to default 19.0 V");
    s.dblVsup = kSupplyDefault;
  } else {
    s.dblVsup = v;
  }
  return Outcome::Completed;
}

Outcome DoHeater(App& app) {
  AppState& s = app.s;
  const MeasStat target = s.intMeasStat == HeaterSwitchingOff ? Idle : Ready;
  bool blnFault = false;
  const double vh = HeaterTarget(app);
  while (!blnFault && (s.intMeasStat == Heating || s.intMeasStat == HeatingToFull ||
                       s.intMeasStat == HeaterSwitchingOff)) {
    if (s.intMeasStat == Heating) WaitInState(app, kHeaterStepSeconds, kHeaterPollMs, Heating);
    if (s.intMeasStat == Heating) {
      s.ProgressBar1 = std::min(s.ProgressBar1 + kHeaterStepPercent, 100);
      if (s.ProgressBar1 >= 100) s.intMeasStat = Ready;
    } else if (s.intMeasStat == HeatingToFull) {
      s.ProgressBar1 = 100;
      s.intMeasStat = Ready;
    } else if (s.intMeasStat == HeaterSwitchingOff) {
      s.ProgressBar1 = 0;
      s.intMeasStat = Idle;
    } else {
      // A nested handler took the state away during the wait ("Send esc", or
      // the fault path of a ping): it owns the instrument now.
      break;
    }
    CommandUpdate(app);
    SetFilament(app, s.ProgressBar1 * vh / 100.0, blnFault);
  }
  if (blnFault) {
    FaultPath(app);
    return Outcome::LinkFault;
  }
  return s.intMeasStat == target ? Outcome::Completed : Outcome::Aborted;
}

void MeasurePoints(App& app, bool redrawEachPoint, bool& blnFault) {
  AppState& s = app.s;
  MeasMatrix& mx = s.dblMeasMX;
  for (int i = 0; i <= kLastMeasRow && CurveNumberAt(mx, i) != 0; ++i) {
    if (blnFault) return;
    if (s.intMeasStat != Measuring) break;
    app.pump.processEvents();
    std::string command;
    const double delay = std::floor(s.dblDelay);
    if (delay > 0) {
      ComposeMeasString(app, i, command, protocol::CommandCode::Apply, blnFault);
      if (!blnFault) SndString(app, command, blnFault);
      // No point in letting the tube settle for a command that did not arrive.
      if (!blnFault) WaitInState(app, delay, kDelayPollMs, Measuring);
    }
    if (!blnFault) {
      ComposeMeasString(app, i, command, protocol::CommandCode::Measure, blnFault);
      if (!blnFault) SndString(app, command, blnFault);
      if (!blnFault && DebugPauseOn(app)) WaitInState(app, kDebugPauseSeconds, kDebugPollMs, Measuring);
    }
    if (!blnFault) {
      std::string reply;
      RecString(app, reply, blnFault);
      const double curve = mx(i, kColCurve);
      mx(i, kColCurve) = std::fabs(curve);
      // Decoded even when cut short, so the communications window shows what
      // arrived; but such a point is no measurement and stays unmeasured.
      bool decodeFault = false;
      DeComposeString(app, i, reply, decodeFault);
      if (blnFault || decodeFault) {
        mx(i, kColCurve) = -std::fabs(curve);
        blnFault = true;
      }
      if (redrawEachPoint) DrawPicture(app);
    }
  }
}

namespace {

// The end of a curve run: the end-of-run command, or the fault path.
Outcome EndRun(App& app, bool blnFault) {
  AppState& s = app.s;
  if (blnFault) {
    FaultPath(app);
    return Outcome::LinkFault;
  }
  SndString(app, kCmdEndOfRun, blnFault);
  if (blnFault) {
    FaultPath(app);
    return Outcome::LinkFault;
  }
  // Still measuring: every point was taken. Otherwise "Abort !" (or a nested
  // handler) ended the run early.
  if (s.intMeasStat != Measuring) return Outcome::Aborted;
  cmdMeasStop_Click(app);
  return Outcome::Completed;
}

}  // namespace

Outcome DoMeasurement(App& app) {
  AppState& s = app.s;
  bool blnFault = false;
  s.blnComplianceError = false;
  ResetMeasMX(s);
  ComposeMatrix(app);
  SndSettings(app, blnFault);
  MeasurePoints(app, true, blnFault);
  // Also the points of a run that was aborted or cut short by a fault.
  const bool measured = !WalkRegion(s.dblMeasMX, kMeasRegion).empty();
  s.blnMeasUnsaved = measured;
  const Outcome outcome = EndRun(app, blnFault);
  // The instrument is safe by now; what was measured goes to the journal.
  if (measured && app.journal) app.journal->measured(app, Measured::Curves);
  return outcome;
}

}  // namespace kx
