#pragma once
#include <optional>
#include <string>

#include "app/Result.h"

namespace kx {

struct App;
struct AppState;
class MeasMatrix;

// The current set-up as set points in rows 0..999 of the matrix.
void ComposeMatrix(App& app);
// The same into the rows 0..999 of `mx`, which need not be the state's.
void ComposeSweep(const AppState& s, MeasMatrix& mx);
// The heater voltage that ComposeMatrix gives the first point (row 0), found
// without composing the sweep. Empty for a measurement type outside 0..9,
// for which nothing is placed.
std::optional<double> FirstPointHeater(const AppState& s);
// Whether the set-up composes a sweep; refused, naming the field at fault
// (no interval, no stepping value, a logarithmic span that does not exist),
// when it composes none.
Status CheckSweep(const AppState& s);

}  // namespace kx
