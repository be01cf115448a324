#pragma once
// The Save Data window frmSaveData: the three data files of the instrument
// program and a CSV file, "Add Text", and the parameter a list or block file
// holds. The parameter options are named Option1_0 .. Option1_6.

#include <array>

#include "ui/PanelWindow.h"

class QButtonGroup;
class QRadioButton;

namespace kx::ui {

class SaveDataWindow : public PanelWindow {
  Q_OBJECT
 public:
  SaveDataWindow(UiHub& hub, QWidget* parent);

 protected:
  void syncControls() override;

 private:
  QButtonGroup* options_ = nullptr;
  std::array<QRadioButton*, 7> option1_{};
};

}  // namespace kx::ui
