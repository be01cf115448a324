#pragma once
// The Save Data window frmSaveData: the three data files of the instrument
// program and a CSV file, "Add Text", and the parameter a list or block file
// holds. The parameter options are named Option1_0 .. Option1_6.

#include <QWidget>
#include <array>

#include "ui/UiHub.h"

class QButtonGroup;
class QCheckBox;
class QRadioButton;

namespace kx::ui {

class SaveDataWindow : public QWidget, public SyncedWindow {
  Q_OBJECT
 public:
  SaveDataWindow(UiHub& hub, QWidget* parent);
  ~SaveDataWindow() override;
  void syncFromModel() override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  UiHub& hub_;
  QCheckBox* chkAddText_ = nullptr;
  QButtonGroup* options_ = nullptr;
  std::array<QRadioButton*, 7> option1_{};
};

}  // namespace kx::ui
