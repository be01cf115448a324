#pragma once
#include <string>

#include "app/App.h"

namespace kx {

// The current set-up as set points in rows 0..999 of the matrix.
void ComposeMatrix(App& app);
// Why the set-up composes no sweep at all, naming the field at fault (no
// interval, no stepping value, a logarithmic span that does not exist);
// empty when it composes.
std::string SweepProblem(const AppState& s);

}  // namespace kx
