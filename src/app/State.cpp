#include "app/State.h"

namespace kx {

void ResetMeasMX(AppState& s) {
  s.dblMeasMX(kMeasRegion, kColCurve) = kEndMarker;
  s.dblMeasMX(kFitRegion, kColCurve) = kEndMarker;
  s.blnComplianceError = false;
  s.blnCursor = false;
}

}  // namespace kx
