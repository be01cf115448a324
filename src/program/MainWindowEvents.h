#pragma once
// Handlers of the main window whose work reaches across subsystems: a click on
// the graph re-checks the set-up fields, and opening a set-up file refreshes
// the quick-test windows. The subsystems below never call each other for
// these; the wiring is done here, once.

#include <string>

namespace kx {

struct App;

// Mouse-down on picScreen at logical coordinates (x, y): the typed fields are
// read first, then the cursor is placed and the graph redrawn.
void picScreen_MouseDown(App& app, double x, double y);
void picScreen_Click(App& app);

void LoadSetupFile(App& app);  // cmdOpenSetup
// The same without the dialog. False (after a warning) when the file cannot
// be read, or is refused.
bool LoadSetupFromPath(App& app, const std::string& path);

}  // namespace kx
