#pragma once
#include <optional>

#include "app/App.h"

namespace kx {

// The current set-up as set points in rows 0..999 of the matrix.
void ComposeMatrix(App& app);
// The heater voltage that ComposeMatrix gives the first point (row 0), found
// without composing the sweep. Empty for a measurement type outside 0..9,
// for which nothing is placed.
std::optional<double> FirstPointHeater(const AppState& s);

}  // namespace kx
