#pragma once
// `kathrix model LAW DATA...` and `kathrix measure ... --model`: a tube law
// fitted to measured families of one tube, printed and saved.

#include <optional>
#include <string>

#include "app/State.h"
#include "batch/CommandLine.h"
#include "library/Record.h"

namespace kx::batch {

// kathrix model: reads the data files, fits, prints, saves. Returns the exit
// status (0 fitted, 2 bad input or output file, 3 no fit or one not to be
// trusted).
int RunModel(const ModelArgs& args);

// kathrix measure --model: fits the measurement just made; the model is
// named after the set-up file.
// The fit is also handed back, for keeping it with the curves.
// `args.model` names the fit: measure --model.
int FitMeasurement(const AppState& s, const MeasureArgs& args,
                   std::optional<library::FittedModel>* kept = nullptr);

}  // namespace kx::batch
