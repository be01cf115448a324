#include "ui/SavePlotWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "graph/PlotExport.h"

namespace kx::ui {

SavePlotWindow::SavePlotWindow(UiHub& hub, QWidget* parent) : QWidget(parent, Qt::Window), hub_(hub) {
  setObjectName("frmSavePlot");
  setWindowTitle("Save Plot");
  auto* top = new QVBoxLayout(this);

  auto* frame = new QGroupBox("Save Plot", this);
  frame->setObjectName("frameSavePlot");
  auto* inside = new QVBoxLayout(frame);
  auto button = [this, frame](const char* name, const char* caption, void (*click)(App&)) {
    auto* b = new QPushButton(QString::fromUtf8(caption), frame);
    b->setObjectName(name);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, click] { hub_.call(click); });
    return b;
  };
  inside->addWidget(button("cmdSavePlot1", "Save As ...", cmdSavePlot1_Click));
  inside->addWidget(button("cmdSavePlot2", "Save", cmdSavePlot2_Click));
  lblFileName_ = new QLabel("Save as:", frame);
  lblFileName_->setObjectName("lblFileName");
  lblFileName_->setTextFormat(Qt::PlainText);  // a title is shown as typed, never as markup
  inside->addWidget(lblFileName_);
  chkShownSize_ = new QCheckBox("at the size shown", frame);
  chkShownSize_->setObjectName("chkShownSize");
  chkShownSize_->setToolTip("Unchecked: the standard 551 x 361 pixels");
  connect(chkShownSize_, &QCheckBox::clicked, this,
          [this](bool on) { hub_.app().savePlot.chkShownSize = on; });
  inside->addWidget(chkShownSize_);
  top->addWidget(frame);

  hub_.registerWindow(this);
  syncFromModel();
}

SavePlotWindow::~SavePlotWindow() { hub_.unregisterWindow(this); }

void SavePlotWindow::syncFromModel() {
  const SavePlotPanel& m = hub_.app().savePlot;
  if (!m.loaded) {
    if (isVisible()) hide();
    return;
  }
  const QString label = QString::fromStdString(m.lblFileName);
  if (lblFileName_->text() != label) lblFileName_->setText(label);
  if (chkShownSize_->isChecked() != m.chkShownSize) {
    const QSignalBlocker b(chkShownSize_);
    chkShownSize_->setChecked(m.chkShownSize);
  }
  if (m.visible && !isVisible()) {
    show();
    raise();
  } else if (!m.visible && isVisible()) {
    hide();
  }
}

void SavePlotWindow::closeEvent(QCloseEvent* e) {
  if (hub_.app().savePlot.loaded) hub_.call(frmSavePlot_Unload);
  e->accept();
}

KX_REGISTER_WINDOW([](UiHub& hub) -> QWidget* { return new SavePlotWindow(hub, hub.dialogParent()); });

}  // namespace kx::ui
