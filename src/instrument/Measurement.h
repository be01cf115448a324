#pragma once
// Measurement control: the state intMeasStat, the start and abort buttons,
// supply check, heater ramp, run loop and the return to idle after a fault.

#include <string>

#include "app/App.h"

namespace kx {

// What the fault path asks of the user after the link's own message.
inline constexpr const char* kFixConnectionMessage = "Fix Connection with Kathrix and Restart Measurement";

void CommandUpdate(App& app);
// Why the current set-up cannot be measured, naming the field or the set
// point at fault; empty when it can. Before the supply check (supplyKnown
// false) a set point must fit at every supply voltage the check accepts.
std::string SweepCannotRun(App& app, bool supplyKnown);
void cmdMeasStart_Click(App& app);
void cmdMeasStop_Click(App& app);
void DoPing(App& app);
void DoHeater(App& app);
void DoMeasurement(App& app);
void GotoGroundState(App& app);
// The fault path: "Fix Connection with Kathrix and Restart Measurement", then
// GotoGroundState.
void FaultPath(App& app);
// The per-point loop shared by the curve run and the quick tests: measures the
// rows of the current region from row 0 while column 0 is not 0, with delay,
// debug pause and abort; redraws after each point when asked. Returns with
// blnFault set after a link fault (the caller takes the fault path).
void MeasurePoints(App& app, bool redrawEachPoint, bool& blnFault);

}  // namespace kx
