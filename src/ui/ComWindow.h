#pragma once
// The communications window frmCom, "Communications": port choice, close,
// escape and ping, the two check boxes that change how measuring works, and
// the raw traffic as the codec and the link write it into the window's model.

#include <string>

#include "ui/PanelWindow.h"

class QComboBox;
class QLabel;

namespace kx::ui {

class ComWindow : public PanelWindow {
  Q_OBJECT
 public:
  ComWindow(UiHub& hub, QWidget* parent);
  bool is(Window w) const override { return w == Window::Com; }

 protected:
  // Destroyed by its close box or at shutdown, the model is built anew with
  // its start contents at the next use, and the window shows them.
  void syncControls() override;

 private:
  // Characters a display field has room for.
  static constexpr int kNumber = 10;      // a set point, an integer, a converted field ("-32768", "-123.4")
  static constexpr int kLongNumber = 17;  // a number in its shortest form: 15 digits, sign and point
  static constexpr int kCommand = 18;     // a command as sent and echoed
  QLabel* display(const char* name, std::string* text, int chars = kNumber);

  QComboBox* cboComNumber_ = nullptr;
};

}  // namespace kx::ui
