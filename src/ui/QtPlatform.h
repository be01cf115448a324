#pragma once
// Qt implementations of the dialogs, the event pump and the clock.

#include <QEventLoop>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/Interfaces.h"

class QWidget;

namespace kx::ui {

class UiHub;

class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(UiHub& hub) : hub_(hub) {}
  void warning(const std::string& text) override;
  bool question(const std::string& text) override;
  void message(const std::string& text) override;
  std::string saveFileName(const std::string& filter) override;
  std::string openFileName(const std::string& filter) override;
  std::string saveFileNameWithFilter(const std::string& filter, int& selectedFilter) override;

  // For the window tests: while a hook is installed no box is shown; every
  // text is recorded and questions and file dialogs are answered from its
  // queues (Yes and cancel when empty).
  struct TestHook {
    struct Shown {
      std::string kind, text;
    };
    std::vector<Shown> shown;
    std::deque<bool> answers;
    std::deque<std::string> fileNames;
    std::deque<int> selectedFilters;
  };
  static void installTestHook(TestHook* hook);
  // While set, no box is shown (nobody is there to answer one, as when a
  // signal ends the program): texts go to standard error, questions are
  // answered Yes and file dialogs cancelled.
  static void setUnattended(bool on);

 private:
  UiHub& hub_;
};

class SteadyClock : public Clock {
 public:
  double now() const override;
};

class QtEventPump : public EventPump {
 public:
  explicit QtEventPump(UiHub& hub) : hub_(hub) {}
  void processEvents() override;
  void sleepMs(int ms) override;
  // Gathers the change: it is painted before the next wait.
  void repaint(Window w) override;
  void showBeforeWait(Window w, bool brief) override;

 private:
  // A brief wait keeps a picture younger than this: ten pictures a second at
  // most while characters flow (a picture before each reply wait and at each
  // point comes on top); more would outlast the echoes they wait beside.
  static constexpr double kBriefInterval = 0.1;
  // Brings every window (or only the window `only`) up to its model and
  // paints what changed; `flags` keep a user action from running in the
  // middle of a transfer.
  void paint(QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents,
             std::optional<Window> only = std::nullopt);
  UiHub& hub_;
  SteadyClock clock_;
  double lastPicture_ = -1.0;
  bool changed_ = false;
};

// "Kathrix setup-file (*.kxs)|*.kxs" -> "Kathrix setup-file (*.kxs);;..."
std::string QtFilterFromProgramFilter(const std::string& filter);

}  // namespace kx::ui
