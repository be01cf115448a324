#pragma once
// Graph settings: axis quantities, scale modes, ticks and their checks.

#include <cstdint>

#include "app/App.h"

namespace kx {

void UpdateGraphFields(App& app);
void CheckGraphFields(App& app);
void GetXmajor(double dblXmin, double dblXmax, std::int16_t& intXmajor);
void AutoScale(const MeasMatrix& mx, int startRow, int column, double& maximum, std::int16_t& ticks);
std::int16_t intScale(double dblVal, double dblMin, double dblMax);
// Click of cboY1Var, cboY2Var, cboXScale, cboY1Scale, cboY2Scale, cboY1Line,
// cboY2Line, cboY1Marker, cboY2Marker, chkColor, chkGrid and the title options.
void GraphControl_Click(App& app);

}  // namespace kx
