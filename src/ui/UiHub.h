#pragma once
// Ties the program's logic to its Qt windows. The hub owns the App (state
// record, panel models) and the Qt implementations of the interfaces; every
// window registers here and re-reads its model in syncFromModel(). The small
// windows are built on PanelWindow (ui/PanelWindow.h) and made by
// CreateSmallWindows (ui/SmallWindows.h).
//
// Rules for a window:
//  - a widget change made by the user is copied into the model at once; a
//    Click, Enter or leave then runs its handler through hub.call(...);
//  - syncFromModel() writes the model into the widgets with signals blocked,
//    shows or hides the window after model.loaded / model.visible, and never
//    calls a handler;
//  - the hub calls syncAll() after every handler, before every dialog and at
//    every processEvents of a long run.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "library/Journal.h"
#include "platform/DevicePort.h"

class QWidget;

namespace kx::platform {
class QtCanvas;
}

namespace kx::ui {

class SyncedWindow {
 public:
  virtual ~SyncedWindow() = default;
  virtual void syncFromModel() = 0;
  // Whether this is the program's window `w` (for syncing it alone).
  virtual bool is(Window w) const {
    static_cast<void>(w);
    return false;
  }
};

// The ports of the command line (platform::PortOptions), and:
struct Options : platform::PortOptions {
  // A port of the caller's (tests, benchmarks) used instead of making one;
  // it must outlive the hub.
  SerialPort* port = nullptr;
  // The library in use (--library, else $KATHRIX_LIBRARY, else the one
  // remembered from the last use, else the data folder's).
  std::string library;
  // A clock of the caller's (the tests') used instead of the steady clock;
  // it must outlive the hub.
  Clock* clock = nullptr;
  // Dialogs of the caller's (the tests' scripted answers) used instead of
  // Qt's boxes; the windows are brought up to date before each all the same.
  // They must outlive the hub.
  Dialogs* dialogs = nullptr;
};

class UiHub {
 public:
  explicit UiHub(const Options& options);
  ~UiHub();
  App& app() { return *app_; }
  // The tube of the simulated instrument the program runs on ("12AX7"), or
  // empty when it drives a real port. Shown wherever the instrument is, so
  // that nobody takes a tube model's curves for a measurement.
  const std::string& simulatedTube() const;
  platform::QtCanvas& canvas() { return *canvas_; }
  // The journal of every measurement, and the library in use.
  Journal& journal() { return *journal_; }
  // Runs a handler of the logic, then lets every window re-read its model.
  void call(const std::function<void(App&)>& handler);
  // How many handlers are running: above 0 while a ramp or run lets events
  // in from inside its handler.
  int callDepth() const;
  // Run after the outermost handler has returned.
  void setAfterHandlers(std::function<void()> f);
  void syncAll();
  // Only the window `w`: where nothing but its model changed.
  void sync(Window w);
  void registerWindow(SyncedWindow* w);
  void unregisterWindow(SyncedWindow* w);
  // A window the hub deletes when it goes, unless its parent has already
  // deleted it: none outlives the App its models live in.
  void own(QWidget* w);
  // Parent for message boxes and the file dialog.
  void setDialogParent(QWidget* w);
  QWidget* dialogParent() const;

 private:
  void syncWindows(std::optional<Window> only);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<platform::QtCanvas> canvas_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Journal> journal_;
};

}  // namespace kx::ui
