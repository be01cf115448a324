#pragma once
// Measurement control: the state intMeasStat, the start and abort buttons,
// supply check, heater ramp, run loop and the return to idle after a fault.

#include <string>

#include "app/Result.h"
#include "app/State.h"

namespace kx {

struct App;

// What the fault path asks of the user after the link's own message.
inline constexpr const char* kFixConnectionMessage = "Fix Connection with Kathrix and Restart Measurement";

void CommandUpdate(App& app);
// Whether the current set-up can be measured; refused, naming the field or
// the set point at fault, when it cannot. Before the supply check
// (supplyKnown false) a set point must fit at every supply voltage the check
// accepts. The sweep is composed aside: the matrix is left as it is.
Status CheckSweepRuns(const AppState& s, bool supplyKnown);
// The start button: in Idle the supply check and the heater ramp, while
// Heating the jump to the full heater, in Ready the run.
Outcome cmdMeasStart_Click(App& app);
// "Abort !": ends a ramp or a run; in Ready it switches the heater off.
Outcome cmdMeasStop_Click(App& app);
Outcome DoPing(App& app);
// Completed when the heater reached what the state asked for: full voltage
// after a ramp, zero after switching off.
Outcome DoHeater(App& app);
Outcome DoMeasurement(App& app);
void GotoGroundState(App& app);
// Asked before a close ends a run that is going.
inline constexpr const char* kCloseWhileMeasuringQuestion =
    "A measurement is running. Stop it, switch the heater off and quit?";
enum class CloseStep {
  kClose,         // go on closing: the heater is off or was switched off
  kAfterHandler,  // close again once the ramp or run below has returned
  kStay,          // the user chose to go on measuring
};
// The program is asked to end: by the user closing the main window (`ask`:
// a run that is going is only stopped after a Yes) or by a signal. With
// `handlerBelow` the close came while a ramp or run waits inside its handler:
// that one is ended as "Abort !" ends it (a run still sends its end-of-run
// command) and blnCloseRequested is set. Otherwise a heater that is on or
// rising is switched off with the heater command at 0 V when the port is
// open, and the state goes back to idle.
CloseStep PrepareClose(App& app, bool ask, bool handlerBelow);
// The fault path: "Fix Connection with Kathrix and Restart Measurement", then
// GotoGroundState.
void FaultPath(App& app);
// The per-point loop shared by the curve run and the quick tests: measures the
// rows of the current region from row 0 while column 0 is not 0, with delay,
// debug pause and abort; redraws after each point when asked. Returns with
// blnFault set after a link fault (the caller takes the fault path).
void MeasurePoints(App& app, bool redrawEachPoint, bool& blnFault);

}  // namespace kx
