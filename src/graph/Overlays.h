#pragma once
// The load line and the dissipation limit over the anode or screen
// characteristics, drawn against the X range and the Y1 range.

namespace kx {

struct App;

void PlotRload(App& app, double dblXmin, double dblXmax, double dblYmin, double dblYmax);
void PlotPmax(App& app, double dblXmin, double dblXmax, double dblYmin, double dblYmax);

}  // namespace kx
