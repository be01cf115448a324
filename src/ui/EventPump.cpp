#include "ui/EventPump.h"

#include <QCoreApplication>

#include "ui/UiHub.h"

namespace kx::ui {

void QtEventPump::processEvents() { paint(QEventLoop::AllEvents); }

void QtEventPump::sleepMs(int ms) {
  paint();
  clock_.sleep(ms / 1000.0);
}

void QtEventPump::repaint(Window) {
  // The codec and the link ask after every character; the traffic is painted
  // where the program waits for the instrument (showBeforeWait), so that a
  // picture costs no time on the line.
  changed_ = true;
}

void QtEventPump::showBeforeWait(Window w, bool brief) {
  // The traffic of a communications window that is not on the screen has
  // no one to show it to; the other windows follow at the run's next row.
  const ComPanel& com = hub_.app().com;
  if (w == Window::Com && !(com.loaded && com.visible)) return;
  // A brief wait after a picture of a moment ago keeps it; otherwise the
  // window is brought up to its model (at little cost when nothing changed:
  // a model that changed without asking is shown too). Only that window:
  // the link changes nothing else while it talks to the instrument.
  if (brief && (!changed_ || clock_.now() - lastPicture_ < kBriefInterval)) return;
  paint(QEventLoop::ExcludeUserInputEvents, w);
}

void QtEventPump::paint(QEventLoop::ProcessEventsFlags flags, std::optional<Window> only) {
  if (only) {
    hub_.sync(*only);
  } else {
    hub_.syncAll();
  }
  changed_ = false;
  lastPicture_ = clock_.now();
  QCoreApplication::processEvents(flags);
}

}  // namespace kx::ui
