#pragma once
// The calibration window frmCal: one slider per calibration factor (900 ..
// 1100 thousandths) with its name and value, and "Save to Calibration File".

#include <array>

#include "ui/PanelWindow.h"

class QLabel;
class QSlider;

namespace kx::ui {

class CalWindow : public PanelWindow {
  Q_OBJECT
 public:
  CalWindow(UiHub& hub, QWidget* parent);

 protected:
  void syncControls() override;

 private:
  // The controls are made when the window is first loaded, as the program
  // loads the window on its first showing.
  void build();

  bool built_ = false;
  std::array<QSlider*, 11> slrCalVal_{};  // 1..10
  std::array<QLabel*, 11> lblCalVal_{};   // 1..10
  QLabel* lblCalNote_ = nullptr;
};

}  // namespace kx::ui
