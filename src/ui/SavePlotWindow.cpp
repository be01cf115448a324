/*
 * Lays out the save buttons, the file name and the size option in one group box. The class has no
 * fields of its own: the name and the size choice live in the savePlot model, and behaviour after
 * construction is left to PanelWindow.
 */
#include "ui/SavePlotWindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "graph/PlotExport.h"

namespace kx::ui {

SavePlotWindow::SavePlotWindow(UiHub& hub, QWidget* parent)
    : PanelWindow(hub, hub.app().savePlot, frmSavePlot_Unload, "frmSavePlot", "Save Plot", parent) {
  auto* top = new QVBoxLayout(this);

  auto* frame = new QGroupBox("Save Plot", this);
  frame->setObjectName("frameSavePlot");
  auto* inside = new QVBoxLayout(frame);
  inside->addWidget(button("cmdSavePlot1", "Save As ...", cmdSavePlot1_Click, frame));
  inside->addWidget(button("cmdSavePlot2", "Save", cmdSavePlot2_Click, frame));
  // A local pointer is enough, as the parent chain from label to frame to window makes Qt delete
  // them together.
  auto* fileName = new QLabel("Save as:", frame);
  fileName->setObjectName("lblFileName");
  fileName->setTextFormat(Qt::PlainText);  // a title is shown as typed, never as markup
  showText(fileName, hub_.app().savePlot.lblFileName);
  inside->addWidget(fileName);
  auto* shownSize =
      check("chkShownSize", "at the size shown", hub_.app().savePlot.chkShownSize, nullptr, frame);
  shownSize->setToolTip("Unchecked: the standard 551 x 361 pixels");
  inside->addWidget(shownSize);
  top->addWidget(frame);
  bind();
}

}  // namespace kx::ui
