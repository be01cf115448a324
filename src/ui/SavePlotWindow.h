#pragma once
// frmSavePlot, "Save Plot": saves the graph's picture under the title's name
// or under a name chosen in the file dialog, at the standard 551 x 361
// pixels or at the size shown.

#include "ui/PanelWindow.h"

namespace kx::ui {

class SavePlotWindow : public PanelWindow {
  Q_OBJECT
 public:
  SavePlotWindow(UiHub& hub, QWidget* parent = nullptr);
};

}  // namespace kx::ui
