#pragma once
// The event pump of the windows: Qt's events let in, and the windows brought
// up to their models, where the program waits.

#include <QEventLoop>
#include <optional>

#include "app/Interfaces.h"

namespace kx::ui {

class UiHub;

class QtEventPump : public EventPump {
 public:
  // Sleeps on `clock`, the program's clock.
  QtEventPump(UiHub& hub, Clock& clock) : hub_(hub), clock_(clock) {}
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
  Clock& clock_;
  double lastPicture_ = -1.0;
  bool changed_ = false;
};

}  // namespace kx::ui
