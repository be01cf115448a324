#pragma once
// When a text field's value counts as confirmed: the Enter key in it, or the
// user leaving it for another control.

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>

namespace kx::ui {

inline bool IsFieldConfirm(const QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<const QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
  }
  if (e->type() == QEvent::FocusOut) {
    // A message box, a menu or another window taking the focus for a moment
    // is not the user leaving the field.
    const auto reason = static_cast<const QFocusEvent*>(e)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
  }
  return false;
}

}  // namespace kx::ui
