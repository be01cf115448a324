#pragma once
// The pinning window frmPin ("Tube Pinning"): one list of pin functions for the top
// cap and one for each of the socket pins 1..12, and "Clear".

#include <QWidget>
#include <array>

#include "ui/UiHub.h"

class QComboBox;

namespace kx::ui {

class PinWindow : public QWidget, public SyncedWindow {
  Q_OBJECT
 public:
  PinWindow(UiHub& hub, QWidget* parent);
  ~PinWindow() override;
  void syncFromModel() override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  UiHub& hub_;
  std::array<QComboBox*, 13> cboPin_{};
};

}  // namespace kx::ui
