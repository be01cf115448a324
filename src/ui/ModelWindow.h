#pragma once
// The Model window frmModel: Koren's triode or pentode fitted to the current
// measurement, its parameters and error figures, the model drawn over the
// measured curves, and the model saved as SPICE or JSON.

#include "ui/PanelWindow.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTableWidget;

namespace kx::ui {

class ModelWindow : public PanelWindow {
  Q_OBJECT
 public:
  ModelWindow(UiHub& hub, QWidget* parent);

 protected:
  void syncControls() override;

 private:
  QRadioButton* optTriode_ = nullptr;
  QRadioButton* optPentode_ = nullptr;
  QLineEdit* txtName_ = nullptr;
  QTableWidget* tblParams_ = nullptr;
  QListWidget* lstCurves_ = nullptr;
};

}  // namespace kx::ui
