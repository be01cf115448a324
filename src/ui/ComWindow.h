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

 protected:
  // Destroyed by its close box or at shutdown, the model is built anew with
  // its start contents at the next use, and the window shows them.
  void syncControls() override;

 private:
  QLabel* display(const char* name, std::string* text);

  QComboBox* cboComNumber_ = nullptr;
};

}  // namespace kx::ui
