#pragma once
// The calibration window frmCal: one slider per calibration factor (900 ..
// 1100 thousandths) with its name and value, and "Save to Calibration File".

#include <QWidget>
#include <array>

#include "ui/UiHub.h"

class QLabel;
class QSlider;

namespace kx::ui {

class CalWindow : public QWidget, public SyncedWindow {
  Q_OBJECT
 public:
  CalWindow(UiHub& hub, QWidget* parent);
  ~CalWindow() override;
  void syncFromModel() override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  // The controls are made when the window is first loaded, as the program
  // loads the window on its first showing.
  void build();

  UiHub& hub_;
  bool built_ = false;
  std::array<QSlider*, 11> slrCalVal_{};  // 1..10
  std::array<QLabel*, 11> lblCalVal_{};   // 1..10
  QLabel* lblCalNote_ = nullptr;
};

}  // namespace kx::ui
