#pragma once
// Headless batch runs: `kathrix measure ...` and `kathrix quicktest ...`. They
// run the same start-up, set-up loading, supply check, heater ramp, run loop,
// analysis and exports as the windows, without a window.

namespace kx::ui {

bool IsBatchCommand(int argc, char** argv);
// Returns the process's exit status.
int RunBatch(int argc, char** argv);

}  // namespace kx::ui
