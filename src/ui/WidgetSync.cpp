/*
 * Puts model values into Qt controls, leaving a control alone when it already shows the value. The
 * free functions compare with the control itself; SyncedLabel and SyncedEdit call them only when
 * their remembered text no longer matches.
 */
#include "ui/WidgetSync.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

namespace kx::ui {

void setChecked(QAbstractButton* b, bool on) {
  if (b->isChecked() == on) return;
  const QSignalBlocker blocker(b);
  b->setChecked(on);
}

void setIndex(QComboBox* box, int index) {
  const int current = box->currentIndex();
  if (current == index && index >= 0) return;  // without asking the list its length
  // With three entries, index 5 becomes -1, and a box already at -1 is then left alone.
  const int shown = index >= 0 && index < box->count() ? index : -1;
  if (current == shown) return;
  const QSignalBlocker blocker(box);
  box->setCurrentIndex(shown);
}

void setText(QLineEdit* e, const QString& text) {
  if (e->text() == text) return;
  const QSignalBlocker blocker(e);
  e->setText(text);
}

void setText(QLabel* l, const QString& text) {
  if (l->text() != text) l->setText(text);
}

void SyncedLabel::show(const std::string& text) {
  if (synced_ && shown_ == text) return;
  setText(label_, QString::fromStdString(text));
  shown_ = text;
  synced_ = true;
}

void SyncedEdit::show(const std::string& text) {
  if (synced_ && model_ == text && edit_->text() == shown_) return;
  setText(edit_, QString::fromStdString(text));
  model_ = text;
  // Read back rather than copied from the argument, since a line edit may shorten what it is
  // given, for example to its maximum length.
  shown_ = edit_->text();
  synced_ = true;
}

void setValue(QSlider* s, int value) {
  if (s->value() == value) return;
  const QSignalBlocker blocker(s);
  s->setValue(value);
}

}  // namespace kx::ui
