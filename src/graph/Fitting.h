#pragma once
#include <cstdint>

#include "app/App.h"

namespace kx {

void FitCurves(App& app, int startRow, std::int16_t degree, double xMin, double xMax);
void cmdStore_Click(App& app);
// Column of the fit rows that holds dV/dIa for the current X column (the
// plot, the read-out and the data files read it from there).
int FitDvDiaColumn(const AppState& s);

}  // namespace kx
