#pragma once
#include <optional>
#include <string>

#include "app/App.h"

namespace kx {

// The current set-up as set points in rows 0..999 of the matrix.
void ComposeMatrix(App& app);
// The heater voltage that ComposeMatrix gives the first point (row 0), found
// without composing the sweep. Empty for a measurement type outside 0..9,
// for which nothing is placed.
std::optional<double> FirstPointHeater(const AppState& s);
// Why the set-up composes no sweep at all, naming the field at fault (no
// interval, no stepping value, a logarithmic span that does not exist);
// empty when it composes.
std::string SweepProblem(const AppState& s);

}  // namespace kx
