#include "ui/SaveDataWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "export/DataFiles.h"

namespace kx::ui {

SaveDataWindow::SaveDataWindow(UiHub& hub, QWidget* parent) : QWidget(parent, Qt::Window), hub_(hub) {
  setObjectName("frmSaveData");
  setWindowTitle("Save Data");
  auto* top = new QHBoxLayout(this);

  auto* frameSaveData = new QGroupBox("Save Data", this);
  frameSaveData->setObjectName("frameSaveData");
  auto* buttons = new QVBoxLayout(frameSaveData);
  auto button = [this, frameSaveData](const char* name, const char* caption, void (*click)(App&)) {
    auto* b = new QPushButton(QString::fromUtf8(caption), frameSaveData);
    b->setObjectName(name);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, click] { hub_.call(click); });
    return b;
  };
  buttons->addWidget(button("cmdSaveMeasMX", "Save Measurement Matrix", cmdSaveMeasMX_Click));
  buttons->addWidget(button("cmdSaveBlock", "Save as Block", cmdSaveBlock_Click));
  buttons->addWidget(button("cmdSaveList", "Save as List", cmdSaveList_Click));
  buttons->addWidget(button("cmdSaveCsv", "Save as CSV", cmdSaveCsv_Click));
  buttons->addWidget(button("cmdSaveCsvFit", "Save Fit as CSV", cmdSaveCsvFit_Click));
  chkAddText_ = new QCheckBox("Add Text", frameSaveData);
  chkAddText_->setObjectName("chkAddText");
  connect(chkAddText_, &QCheckBox::clicked, this, [this](bool on) {
    hub_.app().saveData.chkAddText = on;
    hub_.syncAll();
  });
  buttons->addWidget(chkAddText_);
  buttons->addStretch(1);
  top->addWidget(frameSaveData);

  auto* frame1 = new QGroupBox("Parameter: ", this);
  frame1->setObjectName("Frame1");
  auto* opts = new QVBoxLayout(frame1);
  options_ = new QButtonGroup(this);
  const char* captions[] = {"Ia", "Is", "fitted Ia", "dIa/dV", "dV/dIa", "Ia stored", "Is stored"};
  for (int i = 0; i < 7; ++i) {
    auto* o = new QRadioButton(captions[i], frame1);
    o->setObjectName(QString("Option1_%1").arg(i));
    options_->addButton(o, i);
    opts->addWidget(o);
    option1_[static_cast<std::size_t>(i)] = o;
    connect(o, &QRadioButton::clicked, this, [this, i] {
      auto& sel = hub_.app().saveData.Option1;
      sel.fill(false);
      sel[static_cast<std::size_t>(i)] = true;
      hub_.syncAll();
    });
  }
  opts->addStretch(1);
  top->addWidget(frame1);

  hub_.registerWindow(this);
  syncFromModel();
}

SaveDataWindow::~SaveDataWindow() { hub_.unregisterWindow(this); }

void SaveDataWindow::syncFromModel() {
  const SaveDataPanel& m = hub_.app().saveData;
  if (!m.loaded) {
    if (isVisible()) hide();
    return;
  }
  if (chkAddText_->isChecked() != m.chkAddText) {
    const QSignalBlocker b(chkAddText_);
    chkAddText_->setChecked(m.chkAddText);
  }
  // The model may hold no selection at all; an exclusive group cannot show
  // that, so exclusivity is lifted while the buttons are set.
  options_->setExclusive(false);
  for (std::size_t i = 0; i < option1_.size(); ++i)
    if (option1_[i]->isChecked() != m.Option1[i]) {
      const QSignalBlocker b(option1_[i]);
      option1_[i]->setChecked(m.Option1[i]);
    }
  options_->setExclusive(true);
  if (m.visible && !isVisible()) {
    show();
    raise();
  } else if (!m.visible && isVisible()) {
    hide();
  }
}

void SaveDataWindow::closeEvent(QCloseEvent* e) {
  if (hub_.app().saveData.loaded) hub_.call(frmSaveData_Unload);
  e->accept();
}

KX_REGISTER_WINDOW([](UiHub& hub) -> QWidget* { return new SaveDataWindow(hub, hub.dialogParent()); });

}  // namespace kx::ui
