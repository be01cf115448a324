/*
 * Selects curve labels by region, empties current results and bounds the stepping count in the
 * state record.
 */
#include "app/State.h"

#include <algorithm>

namespace kx {

SteppingLabels SteppingOf(const AppState& s, int startRow) {
  // The labels are references into `s`, which must outlive them.
  if (startRow >= kStoredRegion && startRow < kFitRegion) return {s.strStoredNameVar2, s.dblStoredVar2};
  return {s.lblNameVar2, s.dblVar2};
}

void ResetMeasMX(AppState& s) {
  // A marker in the first row suffices, because WalkRegion stops there; later rows keep their old
  // values.
  s.dblMeasMX(kMeasRegion, kColCurve) = kEndMarker;
  s.dblMeasMX(kFitRegion, kColCurve) = kEndMarker;
  s.blnComplianceError = false;
  s.blnCursor = false;
  s.lblCursorStatus.clear();
  s.blnMeasUnsaved = false;  // nothing left to lose
  s.modelCurves.clear();
}

void MarkMeasurementKept(AppState& s) { s.blnMeasUnsaved = false; }

int SteppingCount(const AppState& s) { return std::clamp<int>(s.intVar2Count, 0, kMaxSteppingValues); }

}  // namespace kx
