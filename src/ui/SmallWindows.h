#pragma once
// The small windows of the main window: communications, calibration,
// pinning, the two quick tests, save data, save plot and the tube model.
// A new window is one line in CreateSmallWindows.

namespace kx::ui {

class UiHub;

// Makes each small window once, hidden until its model says otherwise. Each
// is owned by the hub, and all but the quick-test windows are also children
// of the hub's dialog parent (the main window), which deletes them with
// itself. Call it after the main window exists and before Form1_Load.
void CreateSmallWindows(UiHub& hub);

}  // namespace kx::ui
