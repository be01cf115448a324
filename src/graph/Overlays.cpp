#include "graph/Overlays.h"

#include <cmath>
#include <string>

#include "app/NumberText.h"
#include "app/State.h"
#include "graph/GraphSettings.h"
#include "graph/PlotRenderer.h"

namespace kx {

namespace {

// A field that holds no number switches its overlay off, like "0".
double fieldValue(const std::string& text) { return ParseNumber(text).value_or(0.0); }

constexpr int kSolid = 1;

}  // namespace

void PlotRload(const AppState& s, Canvas& cv, double dblXmin, double dblXmax, double dblYmin,
               double dblYmax) {
  Rgb color = s.chkColor ? kGreen : kBlack;
  const double r = fieldValue(s.txtRload);
  if (!(r > 0.001)) return;
  const double vStop = s.dblVar1Stop;
  double x = dblXmin;
  for (int i = 0; i < 100; ++i) {
    const double step = (dblXmax - dblXmin) / 100;
    const double y = (vStop - x) / r;
    // Only segments whose left end lies inside the Y range; the right end is
    // clamped onto the plot box.
    if (dblYmin < y && y < dblYmax) {
      MyLine(s, cv, intScale(x, dblXmin, dblXmax), intScale(y, dblYmin, dblYmax),
             intScale(x + step, dblXmin, dblXmax), intScale((vStop - (x + step)) / r, dblYmin, dblYmax),
             kSolid, color);
    }
    x += step;
  }
  cv.text(1150, 40, "Rload (k):", Font{}, color);
  cv.text(1150, -20, s.txtRload, Font{}, color);
}

void PlotPmax(const AppState& s, Canvas& cv, double dblXmin, double dblXmax, double dblYmin, double dblYmax) {
  Rgb color = s.chkColor ? kRed : kBlack;
  const double p = fieldValue(s.txtPmax) * 1000;  // mW: V x mA
  if (!(p > 1e-6)) return;
  const double step = (dblXmax - dblXmin) / 100;
  // A positive step over a Y range that reaches above zero: otherwise the
  // hyperbola never enters the plot box, and the walk along X could not end.
  if (step > 0 && std::isfinite(step) && dblYmax > 0) {
    double x = dblXmin + 0.001;            // keeps the first division away from zero
    if (p / x > dblYmax) x = p / dblYmax;  // enter through the top of the box
    while (x < dblXmax) {
      MyLine(s, cv, intScale(x, dblXmin, dblXmax), intScale(p / x, dblYmin, dblYmax),
             intScale(x + step, dblXmin, dblXmax), intScale(p / (x + step), dblYmin, dblYmax), kSolid, color);
      x += step;
    }
  }
  cv.text(1150, 180, "Pmax (W):", Font{}, color);
  cv.text(1150, 120, s.txtPmax, Font{}, color);
}

}  // namespace kx
