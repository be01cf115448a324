#include "setup/SweepComposer.h"

#include <cmath>

#include "app/App.h"
#include "app/NumberText.h"

namespace kx {

namespace {

constexpr int kSweepRows = 1000;

// Where each value of a point goes, per measurement type: columns Vh, Vg, Vs
// and Va in that order.
enum Src { kSwept, kStepping, kConst1, kConst2 };
const Src kPlacement[10][4] = {
    {kConst2, kSwept, kConst1, kStepping},    // 0 I (Vg , Va)
    {kConst1, kSwept, kStepping, kStepping},  // 1 I (Vg , Va=Vs)
    {kConst2, kStepping, kConst1, kSwept},    // 2 I (Va , Vg)
    {kConst2, kConst1, kStepping, kSwept},    // 3 I (Va , Vs)
    {kConst1, kStepping, kSwept, kSwept},     // 4 I (Va=Vs , Vg)
    {kConst2, kStepping, kSwept, kConst1},    // 5 I (Vs , Vg)
    {kConst2, kConst1, kSwept, kStepping},    // 6 I (Vs , Va), +Vg in the Vs column
    {kConst2, kConst1, kStepping, kSwept},    // 7 I (Va , Vs), +Vg in the Vs column
    {kSwept, kStepping, kConst2, kConst1},    // 8 I (Vh , Vg)
    {kSwept, kConst1, kConst2, kStepping},    // 9 I (Vh , Va)
};
constexpr int kPlacedCols[4] = {kColVf, kColVg, kColVs, kColVa};

bool knownType(const AppState& s) { return IsMeasType(s.intMeasType); }

// The value of one placed column (index into kPlacedCols) for a point.
double placed(const AppState& s, int c, double swept, double stepping) {
  const double values[4] = {swept, stepping, s.dblConst1, s.dblConst2};
  return values[kPlacement[s.intMeasType][c]];
}

// Writes the set points of one point into columns 3..6 of `row`. A type
// outside 0..9 writes nothing and gives false.
bool placePoint(const AppState& s, MeasMatrix& mx, int row, double swept, double stepping) {
  if (!knownType(s)) return false;
  for (int c = 0; c < 4; ++c) mx(row, kPlacedCols[c]) = placed(s, c, swept, stepping);
  return true;
}

// The swept value of point j of a curve.
double sweptAt(const AppState& s, int j) {
  const int n = s.intVar1Nintv;
  const double start = s.dblVar1Start, stop = s.dblVar1Stop;
  return s.chkMeasLog ? start + std::exp(j * std::log(stop - start + 1) / n) - 1
                      : start + j * ((stop - start) / n);
}

struct FirstPoint {
  double swept, stepping;
};

// The swept and stepping values of the first point. A sweep that cannot be
// measured still has one: its Start with the first stepping value (or the
// default one when there is none).
FirstPoint firstPoint(const AppState& s);

}  // namespace

Status CheckSweep(const AppState& s) {
  if (s.intVar1Nintv < 1)
    return Fail("Nintervals is " + std::to_string(s.intVar1Nintv) + ": a sweep needs at least 1 interval");
  if (s.intVar2Count < 1) return Fail("the stepping variable " + s.lblNameVar2 + " holds no value");
  if (s.chkMeasLog && !(s.dblVar1Stop - s.dblVar1Start + 1 > 0))
    return Fail("log needs Stop above Start - 1, and Start is " + ShortForm(s.dblVar1Start) + ", Stop " +
                ShortForm(s.dblVar1Stop));
  return Status::Ok();
}

void ComposeMatrix(App& app) { ComposeSweep(app.s, app.s.dblMeasMX); }

void ComposeSweep(const AppState& s, MeasMatrix& mx) {
  for (int r = 0; r < kSweepRows; ++r) mx(r, kColCurve) = 0.0;

  const int n = s.intVar1Nintv;
  const int count = SteppingCount(s);
  const bool composable = CheckSweep(s).ok();
  if (!composable) {
    // Nothing to measure; the list is empty (row 0 ends it). Row 0 still
    // gets the set points of the first point: the heater ramp drives to this
    // set-up's heater voltage (FirstPointHeater), not to a stale one.
    const FirstPoint p = firstPoint(s);
    placePoint(s, mx, 0, p.swept, p.stepping);
    return;
  }

  int row = 0;
  for (int k = 1; k <= count && row < kSweepRows; ++k) {
    const double stepping = s.dblVar2[static_cast<std::size_t>(k - 1)];
    for (int j = 0; j <= n && row < kSweepRows; ++j) {
      const double swept = sweptAt(s, j);
      // Points beyond the 1000th are dropped without a message.
      if (placePoint(s, mx, row, swept, stepping)) mx(row, kColCurve) = -k;
      ++row;
    }
  }
}

std::optional<double> FirstPointHeater(const AppState& s) {
  if (!knownType(s)) return std::nullopt;
  constexpr int kHeater = 0;  // kPlacedCols[0] is the heater column
  const FirstPoint p = firstPoint(s);
  return placed(s, kHeater, p.swept, p.stepping);
}

namespace {

FirstPoint firstPoint(const AppState& s) {
  if (!CheckSweep(s).ok()) return {s.dblVar1Start, SteppingCount(s) >= 1 ? s.dblVar2[0] : s.dblVar2Default};
  return {sweptAt(s, 0), s.dblVar2[0]};
}

}  // namespace

}  // namespace kx
