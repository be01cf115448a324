#pragma once
// The Model window frmModel: a tube law (Koren's triode or pentode, Koren's
// triode with grid current, the Dempwolf-Zoelzer triode) fitted to the current
// measurement and, when asked, the stored curves; its parameters with their
// standard errors, the error figures and warnings, every law side by side,
// the residuals, the model drawn over the measured curves, and the model
// saved as SPICE or JSON.

#include <array>

#include "ui/PanelWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTableWidget;

namespace kx::ui {

class ResidualPlot;

class ModelWindow : public PanelWindow {
  Q_OBJECT
 public:
  ModelWindow(UiHub& hub, QWidget* parent);

 protected:
  void syncControls() override;

 private:
  std::array<QRadioButton*, 4> optLaw_{};
  QComboBox* cboWeighting_ = nullptr;
  QLineEdit* txtName_ = nullptr;
  QTableWidget* tblParams_ = nullptr;
  QListWidget* lstCurves_ = nullptr;
  QListWidget* lstCompare_ = nullptr;
  ResidualPlot* picResiduals_ = nullptr;
};

}  // namespace kx::ui
