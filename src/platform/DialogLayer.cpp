#include "platform/DialogLayer.h"

#include <QApplication>
#include <QWidget>

namespace kx::platform {

namespace {

// Changing a window's flags hides it; shown again at once, in its place and
// without taking the focus from the window the user works in.
void setOnTop(QWidget* w, bool onTop) {
  const bool visible = w->isVisible();
  const QRect geometry = w->geometry();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (!visible) return;
  w->setGeometry(geometry);
  w->show();
}

}  // namespace

DialogLayer::DialogLayer() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || !(w->windowFlags() & Qt::WindowStaysOnTopHint)) continue;
    lowered_.push_back({w, w->testAttribute(Qt::WA_ShowWithoutActivating)});
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    setOnTop(w, false);
  }
}

DialogLayer::~DialogLayer() {
  for (const Lowered& l : lowered_) {
    if (!l.window) continue;  // closed while the dialog was open
    setOnTop(l.window, true);
    l.window->setAttribute(Qt::WA_ShowWithoutActivating, l.showedWithoutActivating);
  }
}

}  // namespace kx::platform
