#pragma once
// The pinning window frmPin ("Tube Pinning"): one list of pin functions for the top
// cap and one for each of the socket pins 1..12, and "Clear".

#include <array>

#include "ui/PanelWindow.h"

class QComboBox;

namespace kx::ui {

class PinWindow : public PanelWindow {
  Q_OBJECT
 public:
  PinWindow(UiHub& hub, QWidget* parent);

 protected:
  // Closed, the window keeps its lists: the next opening fills them anew from
  // the stored entries.
  void syncControls() override;

 private:
  std::array<QComboBox*, 13> cboPin_{};
};

}  // namespace kx::ui
