/*
 * Ties the graph's mouse events and the opening of a set-up file to the field check, the redraw
 * and the quick-test windows.
 */
#include "program/MainWindowEvents.h"

#include "app/NumberText.h"
#include "graph/PlotRenderer.h"
#include "quicktest/QuickTest.h"
#include "setup/SetupFile.h"
#include "setup/Validation.h"

namespace kx {

void picScreen_MouseDown(App& app, double x, double y) {
  AppState& s = app.s;
  s.intCursorX = ToInt16Clamped(x);
  s.intCursorY = ToInt16Clamped(y);
  ProcessFields(app);
  // Both edges count, so 0 and 1000 still show the cursor; a click outside switches it off, and
  // the redraw follows either way.
  s.blnCursor = s.intCursorX >= 0 && s.intCursorX <= 1000 && s.intCursorY >= 0 && s.intCursorY <= 1000;
  DrawPicture(app);
}

void picScreen_Click(App& app) { ProcessFields(app); }

void LoadSetupFile(App& app) {
  const std::string name = app.dlg.openFileName(kSetupFilter);
  if (name.empty()) return;
  LoadSetupFromPath(app, name);
}

bool LoadSetupFromPath(App& app, const std::string& path) {
  const SetupRead read = ReadSetupFromPath(app, path);
  // The other accepted outcome returns true without touching the quick-test windows.
  if (read == SetupRead::loadedWithQuickTest) {
    QTT_UpdateFields(app);
    QTP_UpdateFields(app);
  }
  return read != SetupRead::refused;
}

}  // namespace kx
