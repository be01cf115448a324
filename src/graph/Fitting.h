#pragma once
#include <cstdint>

namespace kx {

struct App;
struct AppState;

// Fits every curve of the region that starts at startRow with a polynomial of
// `degree` over xMin..xMax and writes the fits and their derivatives into the
// fit region of the state's matrix.
void FitCurves(AppState& s, int startRow, std::int16_t degree, double xMin, double xMax);
void cmdStore_Click(App& app);
// Column of the fit rows that holds dV/dIa for the current X column (the
// plot, the read-out and the data files read it from there).
int FitDvDiaColumn(const AppState& s);

}  // namespace kx
