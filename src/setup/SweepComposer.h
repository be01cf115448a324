#pragma once
#include "app/App.h"

namespace kx {

// The current set-up as set points in rows 0..999 of the matrix.
void ComposeMatrix(App& app);

}  // namespace kx
