#include "graph/Fitting.h"

#include <algorithm>

#include "app/App.h"
#include "app/MeasMatrix.h"
#include "graph/Regression.h"

namespace kx {

namespace {

constexpr int kPointsPerFit = 100;
// Rows 2000..2999 take ten curves of 100 points; row 3000 keeps the end marker.
constexpr int kMaxFittedCurves = (kMatrixRows - 1 - kFitRegion) / kPointsPerFit;

bool IsVoltageColumn(int col) { return col >= kColVf && col <= kColVa; }

}  // namespace

int FitDvDiaColumn(const AppState& s) {
  // Heater sweeps plot against column 3, which is where dV/dIa normally goes;
  // there it moves to column 4, which the fit rows do not otherwise use.
  return s.intXaxisCol == kColVf ? kColVg : kColVf;
}

void FitCurves(AppState& s, int startRow, std::int16_t degree, double xMin, double xMax) {
  MeasMatrix& mx = s.dblMeasMX;
  mx(kFitRegion, kColCurve) = kEndMarker;
  const int xCol = s.intXaxisCol;
  if (!IsVoltageColumn(xCol) || startRow < 0 || startRow >= kFitRegion) return;
  const int dvDiaCol = FitDvDiaColumn(s);

  // The graph checks keep the degree inside 0..25; never let anything else
  // reach the regression.
  const int d = std::clamp<int>(degree, 0, RegressionObject::kMaxDegree);
  RegressionObject reg;
  reg.Degree(d);

  const double step = (xMax - xMin) / kPointsPerFit;
  int w = kFitRegion;
  int k = 0;
  for (const CurveSpan& curve : WalkRegion(mx, startRow)) {
    if (k == kMaxFittedCurves) break;
    ++k;
    reg.Init();
    for (int r = curve.first; r <= curve.last; ++r) reg.XYAdd(mx(r, xCol), mx(r, kColIa));
    double x = xMin;
    for (int p = 0; p < kPointsPerFit; ++p) {
      // The fit's own value and slope: its power form would cancel away
      // every digit at high degrees (one solve per curve, reused here).
      const double v = reg.RegVal(x);
      const double slope = reg.RegSlope(x);
      mx(w, kColCurve) = k;
      mx(w, xCol) = x;
      mx(w, kColIa) = v;
      mx(w, kColIs) = slope;
      mx(w, dvDiaCol) = 1.0 / (slope + 1e-8);
      x += step;
      ++w;
    }
  }
  mx(w, kColCurve) = kEndMarker;
}

void cmdStore_Click(App& app) {
  MeasMatrix& mx = app.s.dblMeasMX;
  for (int r = kMeasRegion; r < kStoredRegion; ++r)
    for (int c = 0; c < kMatrixCols; ++c) mx(r + kStoredRegion, c) = mx(r, c);
  app.s.dblStoredVar2 = app.s.dblVar2;
  app.s.strStoredNameVar2 = app.s.lblNameVar2;
  app.s.intStoredMeasType = app.s.intMeasType;
}

}  // namespace kx
