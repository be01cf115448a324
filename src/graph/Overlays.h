#pragma once
// The load line and the dissipation limit over the anode or screen
// characteristics, drawn on the canvas against the X range and the Y1 range
// from the state's Rload and Pmax fields.

namespace kx {

struct AppState;
class Canvas;

void PlotRload(const AppState& s, Canvas& cv, double dblXmin, double dblXmax, double dblYmin, double dblYmax);
void PlotPmax(const AppState& s, Canvas& cv, double dblXmin, double dblXmax, double dblYmin, double dblYmax);

}  // namespace kx
