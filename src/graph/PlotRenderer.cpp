#include "graph/PlotRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/App.h"
#include "app/NumberText.h"
#include "graph/Fitting.h"
#include "graph/GraphSettings.h"
#include "graph/Overlays.h"

namespace kx {

namespace {

// The surface's own font; every element that changes it puts it back.
const Font kSurfaceFont{};
const Font kLogoFont{"Comic Sans Ms", 12, false};
const Font kWarningFont{"MS Sans Serif", 12, false};
const Font kTitleFont{"MS Sans Serif", 11, true};

// Bottom edge of the picture and the height of one line of the surface's
// font (8.25 pt is 11 pixels, a line about 13 pixels: 50 logical units).
constexpr double kPictureBottom = -200;
constexpr double kLineHeight = 50;

// Drawing divides the axis length by the tick count: a count below one
// (a Track span that rounds to nothing, a set-up file's zero) is drawn as one.
int drawnTicks(int ticks) { return std::max(ticks, 1); }

Rgb shown(const AppState& s, Rgb color) { return s.chkColor ? color : kBlack; }

void print(Canvas& cv, double x, double y, const std::string& text, Rgb color,
           const Font& font = kSurfaceFont) {
  cv.text(x, y, text, font, color);
}

LineStyle styleOf(int style) {
  switch (style) {
    case 2:
      return LineStyle::Dot;
    case 3:
      return LineStyle::Dash;
    case 4:
      return LineStyle::DashDot;
    default:
      return LineStyle::Solid;
  }
}

void Logo(const AppState& s, Canvas& cv) {
  print(cv, 640, 1130, "Kathrix V3.10", shown(s, kBlue), kLogoFont);
}

// Curves of the simulator are no tube's: the picture says so, in the window
// and in every saved copy of it.
void SimulatedMark(Canvas& cv, const std::string& simulated) {
  if (!simulated.empty()) print(cv, 1000, 1130, simulated, kRed, kWarningFont);
}

void PlotCompliance(const AppState& s, Canvas& cv) {
  // Red whatever the colour switch says: it must not be missed.
  if (s.blnComplianceError) print(cv, -100, -100, "Compliance Error", kRed, kWarningFont);
}

void PlotTitle(const AppState& s, Canvas& cv) {
  if (s.optTitleTop) {
    print(cv, 50, 1110, s.txtTitle, kBlack, kTitleFont);
  } else if (s.optTitleGraph) {
    print(cv, 45, 960, s.txtTitle, kBlack, kTitleFont);
  }
}

void PlotBox(Canvas& cv) {
  cv.line(0, 0, 1000, 0, kBlack, LineStyle::Solid);
  cv.line(0, 0, 0, 1000, kBlack, LineStyle::Solid);
  cv.line(1000, 0, 1000, 1000, kBlack, LineStyle::Solid);
  cv.line(0, 1000, 1000, 1000, kBlack, LineStyle::Solid);
}

void DrawGrid(const AppState& s, Canvas& cv) {
  if (!s.chkGrid) return;
  const Rgb color = shown(s, kGreen);
  const int xt = drawnTicks(s.intXaxisTicks);
  for (int i = 1; i < xt; ++i) {
    const double x = 1000.0 / xt * i;
    cv.line(x, 0, x, 1000, color, LineStyle::Solid);
  }
  const int yt = drawnTicks(s.intY1axisTicks);
  for (int i = 1; i < yt; ++i) {
    const double y = 1000.0 / yt * i;
    cv.line(0, y, 1000, y, color, LineStyle::Solid);
  }
}

void Xaxis(Canvas& cv, const std::string& strXname, double dblXmin, double dblXmax, int intXmajor) {
  const int n = drawnTicks(intXmajor);
  for (int i = 0; i <= n; ++i) {
    const double x = 1000.0 / n * i;
    cv.line(x, -5, x, 0, kBlack, LineStyle::Solid);
  }
  print(cv, 400, -100, strXname, kBlack);
  for (int i = 0; i <= n; ++i) {
    const double x = 1000.0 / n * i;
    print(cv, x - 15, -20, GraphPrintForm(dblXmin + i * (dblXmax - dblXmin) / n), kBlack);
  }
}

void Yaxis(Canvas& cv, const std::string& strYname, double dblYmin, double dblYmax, int intYmajor, bool left,
           int intGo) {
  if (intGo <= 0) return;
  const int n = drawnTicks(intYmajor);
  for (int i = 0; i <= n; ++i) {
    const double y = 1000.0 / n * i;
    if (left) {
      cv.line(-5, y, 0, y, kBlack, LineStyle::Solid);
    } else {
      cv.line(1000, y, 1010, y, kBlack, LineStyle::Solid);
    }
  }
  print(cv, left ? -110 : 1020, 1110, strYname, kBlack);
  for (int i = 0; i <= n; ++i) {
    // 980, not 1000: the top label stays inside the picture.
    const double y = 980.0 / n * i + 30;
    print(cv, left ? -100 : 1020, y, GraphPrintForm(dblYmin + i * (dblYmax - dblYmin) / n), kBlack);
  }
}

// Stepping-value labels of one region's curves, 60 units apart from
// `firstY` down, each in its curve's colour; a curve of a single point gets
// none. Returns the ordinal of the last curve walked (0 when there was none).
int PlotSteppingLabels(const AppState& s, Canvas& cv, int startRow, double firstY) {
  const SteppingLabels steps = SteppingOf(s, startRow);
  int last = 0;
  for (const CurveSpan& c : WalkRegion(s.dblMeasMX, startRow)) {
    last = c.ordinal;
    if (c.points() < 2) continue;
    const double y = firstY - 60.0 * (c.ordinal - 1);
    if (y - kLineHeight < kPictureBottom) break;  // no room left below
    // Curve k belongs to stepping value k - 1 (kMaxSteppingValues of them).
    const double* value = steps.value(c.ordinal);
    if (!value) break;
    print(cv, 1175, y, GraphPrintForm(Decimals(*value, 1)), shown(s, CurveColor(c.ordinal)));
  }
  return last;
}

bool showsStored(const AppState& s) {
  return YQuantityOf(s, s.cboY1Var).row == kStoredRegion || YQuantityOf(s, s.cboY2Var).row == kStoredRegion;
}

void PlotLegend(const AppState& s, Canvas& cv) {
  if (s.lblNameConst2Visible) {
    print(cv, 1175, 1000, s.lblNameConst1 + " =", kBlack);
    print(cv, 1175, 930, GraphPrintForm(Decimals(s.dblConst1, 1)), kBlack);
  }
  print(cv, 1175, 830, s.lblNameVar2, kBlack);
  const int measured = PlotSteppingLabels(s, cv, kMeasRegion, 760);
  double y = 760.0 - 60.0 * measured;
  // The tube model drawn over the curves, named in its own colour.
  if (!s.modelCurves.empty() && y - kLineHeight >= kPictureBottom) {
    print(cv, 1175, y, "- - " + (s.strModelLegend.empty() ? std::string("model") : s.strModelLegend),
          shown(s, kModelColor));
    y -= 60.0;
  }
  if (!showsStored(s) || WalkRegion(s.dblMeasMX, kStoredRegion).empty()) return;
  // The stored curves below the measured ones, under their own heading; their
  // stepping variable is named too when it is not the current one.
  auto heading = [&](const std::string& text) {
    if (y - kLineHeight < kPictureBottom) return false;
    print(cv, 1175, y, text, kBlack);
    y -= 60.0;
    return true;
  };
  if (!heading("stored")) return;
  if (s.strStoredNameVar2 != s.lblNameVar2 && !heading(s.strStoredNameVar2)) return;
  PlotSteppingLabels(s, cv, kStoredRegion, y);
}

void drawcurve(const AppState& s, Canvas& cv, int intRow, int intXcol, int intYcol, double dblXmin,
               double dblXmax, double dblYmin, double dblYmax, int intMarker, int intline, int intGo) {
  if (intGo <= 0) return;
  const MeasMatrix& mx = s.dblMeasMX;
  for (const CurveSpan& c : WalkRegion(mx, intRow)) {
    Rgb color = CurveColor(c.ordinal);
    std::int16_t px = intScale(mx(c.first, intXcol), dblXmin, dblXmax);
    std::int16_t py = intScale(mx(c.first, intYcol), dblYmin, dblYmax);
    MyMarker(s, cv, px, py, intMarker, color);
    for (int r = c.first + 1; r <= c.last; ++r) {
      const std::int16_t x = intScale(mx(r, intXcol), dblXmin, dblXmax);
      const std::int16_t y = intScale(mx(r, intYcol), dblYmin, dblYmax);
      MyMarker(s, cv, x, y, intMarker, color);
      MyLine(s, cv, px, py, x, y, intline, color);
      px = x;
      py = y;
    }
  }
}

// A fitted tube model over the measured anode current: dashed, in a colour
// none of the measured curves has, on the axis that shows Ia (none shows it:
// not drawn).
void PlotModelCurves(const AppState& s, Canvas& cv, const YQuantity& y1, const YQuantity& y2) {
  if (s.modelCurves.empty()) return;
  const bool onY1 = y1.index == 1;
  if (!onY1 && y2.index != 1) return;
  const double lo = onY1 ? s.dblY1axisMin : s.dblY2axisMin, hi = onY1 ? s.dblY1axisMax : s.dblY2axisMax;
  for (const ModelCurve& c : s.modelCurves) {
    Rgb color = kModelColor;
    for (std::size_t i = 1; i < c.x.size() && i < c.ia.size(); ++i)
      MyLine(s, cv, intScale(c.x[i - 1], s.dblXaxisMin, s.dblXaxisMax), intScale(c.ia[i - 1], lo, hi),
             intScale(c.x[i], s.dblXaxisMin, s.dblXaxisMax), intScale(c.ia[i], lo, hi), 3, color);
  }
}

// The segment's value at t, in the read-out's own arithmetic.
double Interpolate(double x0, double y0, double x1, double y1, double t) {
  const double w = (y0 - y1) / (x0 - x1);
  return t * w + (y0 - x0 * w);
}

// The value of one curve at x = t by linear interpolation on the segment
// X(j) <= t < X(j + 1); none when no segment of the curve spans t.
std::optional<double> CurveValueAt(const MeasMatrix& mx, const CurveSpan& c, int xCol, int yCol, double t) {
  for (int j = c.first; j < c.last; ++j) {
    const double x0 = mx(j, xCol), x1 = mx(j + 1, xCol);
    if (!(x0 <= t && t < x1)) continue;
    return Interpolate(x0, mx(j, yCol), x1, mx(j + 1, yCol), t);
  }
  return std::nullopt;
}

struct CursorAxis {
  YQuantity q;
  double minimum, maximum;
  const char* text;
};

std::array<CursorAxis, 2> cursorAxes(const AppState& s) {
  return {CursorAxis{YQuantityOf(s, s.cboY1Var), s.dblY1axisMin, s.dblY1axisMax, "  Y1="},
          CursorAxis{YQuantityOf(s, s.cboY2Var), s.dblY2axisMin, s.dblY2axisMax, "  Y2="}};
}

// The curve point nearest to the last click, on the vertical through it.
struct CursorFind {
  double t = 0, a = 0;
  int b = 0;
  int axis = 0;  // 0 Y1, 1 Y2
  CurveSpan curve{};
};

std::optional<CursorFind> FindCursor(const AppState& s) {
  const MeasMatrix& mx = s.dblMeasMX;
  int best = 10000;
  std::optional<CursorFind> found;
  const double t = s.dblXaxisMin + (s.dblXaxisMax - s.dblXaxisMin) * (s.intCursorX / 1000.0);
  const auto axes = cursorAxes(s);
  for (int ai = 0; ai < 2; ++ai) {
    const CursorAxis& axis = axes[static_cast<std::size_t>(ai)];
    if (axis.q.index == 0) continue;
    for (const CurveSpan& c : WalkRegion(mx, axis.q.row)) {
      for (int j = c.first; j < c.last; ++j) {
        const double x0 = mx(j, s.intXaxisCol), x1 = mx(j + 1, s.intXaxisCol);
        if (!(x0 <= t && t < x1)) continue;
        const double a = Interpolate(x0, mx(j, axis.q.column), x1, mx(j + 1, axis.q.column), t);
        const double b = (a - axis.minimum) * 1000.0 / (axis.maximum - axis.minimum);
        if (std::isnan(b)) continue;
        // On the plot box: a value far off the axis reads out on its edge.
        const int bb = std::clamp<int>(ToInt16Clamped(b), 0, 1000);
        const int distance = std::abs(bb - s.intCursorY);
        if (distance < best) {
          best = distance;
          found = CursorFind{t, a, bb, ai, c};
        }
      }
    }
  }
  return found;
}

void PlotCursor(const AppState& s, Canvas& cv, const CursorFind& f) {
  cv.circle(s.intCursorX, f.b, 8, kBlack, shown(s, kRed));
  cv.line(s.intCursorX, 0, s.intCursorX, 1000, shown(s, kGreen), LineStyle::Dot);
  print(cv, 950, -125,
        "X= " + GraphPrintForm(Decimals(f.t, 1)) + cursorAxes(s)[static_cast<std::size_t>(f.axis)].text +
            GraphPrintForm(Decimals(f.a, 1)),
        kBlack);
}

// The status line of a read-out: the curve by its stepping value, the X value
// and the value of each shown quantity of that same curve, 4 significant
// digits each: "Vg = -1.5 V: Va 150.0 V, Ia 3.612 mA".
std::string CursorStatusText(const AppState& s, const CursorFind& f) {
  constexpr int kDigits = 4;
  const auto axes = cursorAxes(s);
  const int pickedRow = axes[static_cast<std::size_t>(f.axis)].q.row;
  const SteppingLabels steps = SteppingOf(s, pickedRow);
  std::string text;
  if (const double* v = steps.value(f.curve.ordinal)) {
    text = steps.name + " = " + ShortForm(*v) + " V: ";
  } else {
    text = "curve " + std::to_string(f.curve.ordinal) + ": ";
  }
  text += s.lblNameVar1 + " " + SignificantForm(f.t, kDigits) + " V";
  const bool pickedStored = pickedRow == kStoredRegion;
  int shownIndex = -1;
  for (const CursorAxis& axis : axes) {
    // Only quantities of the picked curve: the stored copy is another family.
    if (axis.q.index == 0 || axis.q.index == shownIndex || (axis.q.row == kStoredRegion) != pickedStored)
      continue;
    std::optional<double> value;
    for (const CurveSpan& c : WalkRegion(s.dblMeasMX, axis.q.row))
      if (c.ordinal == f.curve.ordinal)
        value = CurveValueAt(s.dblMeasMX, c, s.intXaxisCol, axis.q.column, f.t);
    if (!value) continue;
    text += ", " + axis.q.name + " " + SignificantForm(*value, kDigits) + " " + axis.q.unit;
    shownIndex = axis.q.index;
  }
  return text;
}

}  // namespace

// The field checks refuse any other degree, but a redraw may come before
// they have run.
std::optional<std::int16_t> FitDegree(const std::string& txtDegree) {
  const auto v = ParseNumber(txtDegree);
  if (!v) return std::nullopt;
  const auto d = ToInt16(*v);
  if (!d || *d < 0 || *d > 25) return std::nullopt;
  return d;
}

bool IsFittedQuantity(int index) { return index >= 3 && index <= 5; }

Rgb CurveColor(int k) {
  static constexpr Rgb kTable[20] = {kBlack, kRed,     kGreen, kBlue,  kCyan, kMagenta, kRed,
                                     kGreen, kBlue,    kCyan,  kBlack, kRed,  kGreen,   kBlue,
                                     kCyan,  kMagenta, kRed,   kGreen, kBlue, kCyan};
  if (k < 1) return kBlack;
  return kTable[(k - 1) % 20];
}

void MyMarker(const AppState& s, Canvas& cv, std::int16_t intX, std::int16_t intY, int intMarker,
              Rgb& lngColor) {
  if (!s.chkColor) lngColor = kBlack;
  const double x = intX, y = intY;
  switch (intMarker) {
    case 1:
      cv.circle(x, y, 7, lngColor, kWhite);
      break;
    case 2:
      cv.circle(x, y, 7, lngColor, kBlack);
      break;
    // Drawn around the point, so that they keep their size on a larger plot.
    case 3:
      cv.lineAround(x, y, -7, 10, 7, 10, lngColor);
      cv.lineAround(x, y, 7, 10, 7, -10, lngColor);
      cv.lineAround(x, y, 7, -10, -7, -10, lngColor);
      cv.lineAround(x, y, -7, -10, -7, 10, lngColor);
      break;
    case 4:
      cv.lineAround(x, y, -7, 10, 7, -10, lngColor);
      cv.lineAround(x, y, -7, -10, 7, 10, lngColor);
      break;
    default:
      break;
  }
}

void MyLine(const AppState& s, Canvas& cv, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
            int style, Rgb& color) {
  if (!s.chkColor) color = kBlack;
  if (style != 0) cv.line(x1, y1, x2, y2, color, styleOf(style));
}

void DrawPicture(App& app) {
  AppState& s = app.s;
  if (!s.blnDrawEnabled) return;
  s.mainVisible = true;

  SelectYQuantities(s);

  // The fit spans the X range as it stands before this redraw's scaling.
  if (s.dblMeasMX(kMeasRegion, kColCurve) != kEndMarker &&
      (IsFittedQuantity(s.cboY1Var) || IsFittedQuantity(s.cboY2Var)) &&
      s.intMeasStat != MeasStat::Measuring) {
    if (const auto degree = FitDegree(s.txtDegree))
      FitCurves(app.s, kMeasRegion, *degree, s.dblXaxisMin, s.dblXaxisMax);
  }

  ResolveScales(s);
  const YQuantity y1 = YQuantityOf(s, s.cboY1Var);
  const YQuantity y2 = YQuantityOf(s, s.cboY2Var);

  if (!s.chkKeepPlot) app.canvas.clear(kWhite);
  Canvas& cv = app.canvas;
  Logo(s, cv);
  SimulatedMark(cv, app.simulated);
  PlotCompliance(s, cv);
  PlotTitle(s, cv);
  PlotBox(cv);
  DrawGrid(s, cv);
  Xaxis(cv, s.strXaxisName, s.dblXaxisMin, s.dblXaxisMax, s.intXaxisTicks);
  Yaxis(cv, y1.caption, s.dblY1axisMin, s.dblY1axisMax, s.intY1axisTicks, true, y1.index);
  Yaxis(cv, y2.caption, s.dblY2axisMin, s.dblY2axisMax, s.intY2axisTicks, false, y2.index);
  PlotLegend(s, cv);
  if (y1.row == kMeasRegion && (s.intXaxisCol == kColVs || s.intXaxisCol == kColVa)) {
    PlotPmax(s, cv, s.dblXaxisMin, s.dblXaxisMax, s.dblY1axisMin, s.dblY1axisMax);
    PlotRload(s, cv, s.dblXaxisMin, s.dblXaxisMax, s.dblY1axisMin, s.dblY1axisMax);
  }
  drawcurve(s, cv, y1.row, s.intXaxisCol, y1.column, s.dblXaxisMin, s.dblXaxisMax, s.dblY1axisMin,
            s.dblY1axisMax, s.cboY1Marker, s.cboY1Line, y1.index);
  drawcurve(s, cv, y2.row, s.intXaxisCol, y2.column, s.dblXaxisMin, s.dblXaxisMax, s.dblY2axisMin,
            s.dblY2axisMax, s.cboY2Marker, s.cboY2Line, y2.index);
  PlotModelCurves(s, cv, y1, y2);
  s.lblCursorStatus.clear();
  if (s.blnCursor) {
    if (const auto find = FindCursor(s)) {
      PlotCursor(s, cv, *find);
      s.lblCursorStatus = CursorStatusText(s, *find);
    }
  }
}

void txtTitle_Confirm(App& app) { DrawPicture(app); }

}  // namespace kx
