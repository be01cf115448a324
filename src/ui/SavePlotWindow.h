#pragma once
// frmSavePlot, "Save Plot": saves the graph's picture under the title's name
// or under a name chosen in the file dialog, at the standard 551 x 361
// pixels or at the size shown.

#include <QWidget>

#include "ui/UiHub.h"

class QCheckBox;
class QLabel;

namespace kx::ui {

class SavePlotWindow : public QWidget, public SyncedWindow {
  Q_OBJECT
 public:
  SavePlotWindow(UiHub& hub, QWidget* parent = nullptr);
  ~SavePlotWindow() override;
  void syncFromModel() override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  UiHub& hub_;
  QLabel* lblFileName_;
  QCheckBox* chkShownSize_;
};

}  // namespace kx::ui
