/*
 * Owns the App with the services it runs on and keeps the windows in step with its models. User
 * actions enter through call(), which runs a handler on the App and then syncs the registered
 * windows. Dialogs sync them too before they open, since they appear in the middle of a handler.
 * The private Impl holds the dialogs, the clock, the event pump and the lists of windows.
 */
#include "ui/UiHub.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "instrument/PortNames.h"
#include "library/Choice.h"
#include "platform/Clocks.h"
#include "platform/QtCanvas.h"
#include "platform/QtDialogs.h"
#include "sim/SimPort.h"
#include "sim/TubeModel.h"
#include "ui/EventPump.h"

namespace kx::ui {

namespace {
// The windows under a box: brought up to their models before it shows.
class HubDialogOwner : public platform::DialogOwner {
 public:
  explicit HubDialogOwner(UiHub& hub) : hub_(hub) {}
  // A handler that opens a box has not returned yet, so the sync at the end of call() has not
  // happened. Without this one the windows under the box would show old values.
  void beforeDialog() override { hub_.syncAll(); }
  QWidget* dialogParent() const override { return hub_.dialogParent(); }

 private:
  UiHub& hub_;
};

// The caller's dialogs, shown over windows that are up to date, as Qt's are.
class OwnedDialogs : public Dialogs {
 public:
  // Wraps dialogs that belong to the caller: both references must outlive this object. Each method
  // syncs first and then passes its arguments and the answer through unchanged.
  OwnedDialogs(platform::DialogOwner& owner, Dialogs& theirs) : owner_(owner), theirs_(theirs) {}
  void warning(const std::string& text) override {
    owner_.beforeDialog();
    theirs_.warning(text);
  }
  bool question(const std::string& text) override {
    owner_.beforeDialog();
    return theirs_.question(text);
  }
  void message(const std::string& text) override {
    owner_.beforeDialog();
    theirs_.message(text);
  }
  std::string saveFileName(const std::string& filter) override {
    owner_.beforeDialog();
    return theirs_.saveFileName(filter);
  }
  std::string openFileName(const std::string& filter) override {
    owner_.beforeDialog();
    return theirs_.openFileName(filter);
  }
  std::string saveFileNameWithFilter(const std::string& filter, int& selectedFilter) override {
    owner_.beforeDialog();
    return theirs_.saveFileNameWithFilter(filter, selectedFilter);
  }

 private:
  platform::DialogOwner& owner_;
  Dialogs& theirs_;
};
}  // namespace

// Members are built in the order declared. The owner comes before the dialogs that refer to it,
// and the clocks before the pump that uses them, so the order must be kept.
struct UiHub::Impl {
  Impl(UiHub& hub, const Options& options)
      : owner(hub),
        qtDialogs(owner),
        theirDialogs(options.dialogs ? std::make_unique<OwnedDialogs>(owner, *options.dialogs) : nullptr),
        clock(options.clock ? *options.clock : steady),
        pump(hub, clock) {}
  // Dialogs given in the options take precedence over the Qt ones.
  Dialogs& dialogs() { return theirDialogs ? static_cast<Dialogs&>(*theirDialogs) : qtDialogs; }
  HubDialogOwner owner;
  platform::QtDialogs qtDialogs;
  std::unique_ptr<OwnedDialogs> theirDialogs;
  platform::SteadyClock steady;
  Clock& clock;
  QtEventPump pump;
  // Not owned: each window has to take itself off the list before it goes.
  std::vector<SyncedWindow*> windows;
  QPointer<QWidget> dialogParent;
  // A QPointer turns null when its widget is deleted elsewhere, for example by its Qt parent, so
  // the destructor does not delete it twice.
  std::vector<QPointer<QWidget>> owned;
  bool syncing = false;
  // The number of calls now running, one inside another.
  int depth = 0;
  // Empty when no simulator is in use, and tested as such below.
  std::string simulatedTube;
  std::function<void()> afterHandlers;
};

// A port is made here only if the options bring none; port_ is null otherwise, and the App gets
// the caller's port. The canvas takes the screen's pixel ratio, or 1.0 when there is no GUI
// application.
UiHub::UiHub(const Options& options)
    : impl_(std::make_unique<Impl>(*this, options)),
      port_(options.port ? nullptr : platform::MakeSerialPort(options)),
      canvas_(std::make_unique<platform::QtCanvas>(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0)) {
  app_ = std::make_unique<App>(impl_->dialogs(), impl_->pump, impl_->clock, *canvas_,
                               options.port ? *options.port : *port_);
  if (options.simulate) {
    // An unknown name runs the default tube (MakeSerialPort says so).
    bool known = false;
    impl_->simulatedTube = sim::TubeOrDefault(sim::ParseSimTube(options.simTube).tube, known).name;
  }
  // Every run and quick test is kept in the library in use; a record names
  // where its data came from, the simulator above all.
  const std::string simulated = impl_->simulatedTube;
  // Copied, like the tube's name, because the journal keeps the function after `options` may be
  // gone. The port number is read when the function runs, so a later change of port is seen.
  const PortOverrides overrides = options.portOverrides;
  journal_ = std::make_unique<Journal>(library::ChosenLibrary(options.library, library::LibraryUse::Keeping),
                                       [simulated, overrides](const App& app) {
                                         return simulated.empty() ? DeviceForPort(app.s.intCOMport, overrides)
                                                                  : "simulated " + simulated;
                                       });
  journal_->setTube(simulated);
  if (!simulated.empty()) app_->simulated = "simulated " + simulated;
  app_->journal = journal_.get();
}

const std::string& UiHub::simulatedTube() const { return impl_->simulatedTube; }

UiHub::~UiHub() {
  // Deleted here while the App still lives: a window unregisters itself.
  for (const QPointer<QWidget>& w : impl_->owned) delete w.data();
  // The App holds a plain pointer to the journal; it is cleared before the members are destroyed.
  app_->journal = nullptr;
}

void UiHub::own(QWidget* w) { impl_->owned.emplace_back(w); }

// Runs the handler, then syncs. The function set by setAfterHandlers() runs only when the
// outermost call ends: if a handler leads to a second call, depth goes 1, 2, 1 and the inner one
// only syncs; back at 0 the outer one syncs and then runs it. It therefore sees windows that are
// up to date.
void UiHub::call(const std::function<void(App&)>& handler) {
  ++impl_->depth;
  handler(*app_);
  --impl_->depth;
  syncAll();
  if (impl_->depth == 0 && impl_->afterHandlers) impl_->afterHandlers();
}

int UiHub::callDepth() const { return impl_->depth; }

void UiHub::setAfterHandlers(std::function<void()> f) { impl_->afterHandlers = std::move(f); }

void UiHub::syncAll() { syncWindows(std::nullopt); }

void UiHub::sync(Window which) { syncWindows(which); }

// No value means all windows; otherwise only those that answer to the given one are synced.
void UiHub::syncWindows(std::optional<Window> only) {
  if (impl_->syncing) return;  // a window's sync never runs a handler, but be safe
  impl_->syncing = true;
  // A copy: a window may register another one while it syncs.
  const auto windows = impl_->windows;
  // A window registered during this pass is not in the copy and waits for the next sync.
  for (SyncedWindow* w : windows)
    if (!only || w->is(*only)) w->syncFromModel();
  impl_->syncing = false;
}

void UiHub::registerWindow(SyncedWindow* w) { impl_->windows.push_back(w); }

void UiHub::unregisterWindow(SyncedWindow* w) {
  auto& v = impl_->windows;
  // Removing a window that is not on the list does nothing.
  v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

void UiHub::setDialogParent(QWidget* w) { impl_->dialogParent = w; }
// Null before a parent is set and again once that widget has been deleted.
QWidget* UiHub::dialogParent() const { return impl_->dialogParent.data(); }

}  // namespace kx::ui
