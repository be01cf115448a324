#pragma once
// Writing a value of the model into a control: only when it differs, and with
// the control's signals blocked, so that showing the model never raises a
// Click or a Change.

#include <QString>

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

}  // namespace kx::ui
