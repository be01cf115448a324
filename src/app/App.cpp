/*
 * Asks the user before unsaved curves are replaced.
 */
#include "app/App.h"

namespace kx {

// An empty region gives true without asking, even when flagged unsaved.
bool MayReplaceMeasurement(App& app, const std::string& question) {
  const AppState& s = app.s;
  if (!s.blnMeasUnsaved || WalkRegion(s.dblMeasMX, kMeasRegion).empty()) return true;
  return app.dlg.question(question);
}

}  // namespace kx
