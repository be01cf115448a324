#pragma once
// The Model window frmModel: Koren's triode or pentode fitted to the current
// measurement, its parameters and error figures, the model drawn over the
// measured curves, and the model saved as SPICE or JSON.

#include <QWidget>

#include "ui/UiHub.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTableWidget;

namespace kx::ui {

class ModelWindow : public QWidget, public SyncedWindow {
  Q_OBJECT
 public:
  ModelWindow(UiHub& hub, QWidget* parent);
  ~ModelWindow() override;
  void syncFromModel() override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  UiHub& hub_;
  QRadioButton* optTriode_ = nullptr;
  QRadioButton* optPentode_ = nullptr;
  QLineEdit* txtName_ = nullptr;
  QTableWidget* tblParams_ = nullptr;
  QLabel* lblErrors_ = nullptr;
  QListWidget* lstCurves_ = nullptr;
  QLabel* lblStatus_ = nullptr;
  QCheckBox* chkShowOnGraph_ = nullptr;
};

}  // namespace kx::ui
