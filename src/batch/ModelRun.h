#pragma once
// `kathrix model triode|pentode DATA` and `kathrix measure ... --model`: a
// tube model fitted to a measured family, printed and saved.

#include <string>

#include "app/State.h"
#include "batch/CommandLine.h"

namespace kx::batch {

// kathrix model: reads the data file, fits, prints, saves. Returns the exit
// status (0 fitted, 2 bad input or output file, 3 no fit).
int RunModel(const Args& args);

// kathrix measure --model: fits the measurement just made; the model is
// named after the set-up file.
int FitMeasurement(const AppState& s, const Args& args);

}  // namespace kx::batch
