#pragma once
#include <cstdint>

#include "app/App.h"

namespace kx {

void FitCurves(App& app, int startRow, std::int16_t degree, double xMin, double xMax);
void cmdStore_Click(App& app);

}  // namespace kx
