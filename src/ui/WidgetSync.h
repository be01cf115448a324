#pragma once
// Writing a value of the model into a control: only when it differs, and with
// the control's signals blocked, so that showing the model never raises a
// Click or a Change.

#include <QString>
#include <string>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace kx::ui {

void setChecked(QAbstractButton* b, bool on);
void setIndex(QComboBox* box, int index);  // an index outside the list selects nothing
void setText(QLineEdit* e, const QString& text);
void setText(QLabel* l, const QString& text);
void setValue(QSlider* s, int value);

// A label that only its window's sync writes. What it was last given is
// kept, so an unchanged model text costs no conversion and no comparison in
// Qt (a run syncs every window at every point).
class SyncedLabel {
 public:
  explicit SyncedLabel(QLabel* label) : label_(label) {}
  void show(const std::string& text);

 private:
  QLabel* label_;
  std::string shown_;
  bool synced_ = false;
};

// A line edit showing a text of the model. The model text last shown and
// the edit's text just after are kept: while neither has changed, a sync
// costs no conversion (typing, a paste or an undo changes the edit's text, and
// the next sync compares again).
class SyncedEdit {
 public:
  explicit SyncedEdit(QLineEdit* edit) : edit_(edit) {}
  void show(const std::string& text);
  QLineEdit* edit() const { return edit_; }

 private:
  QLineEdit* edit_;
  std::string model_;
  QString shown_;
  bool synced_ = false;
};

}  // namespace kx::ui
