/*
 * Builds the save buttons, the text option and seven parameter radio buttons, and keeps the radio
 * buttons in step with the saveData model. A click writes the choice into Option1 and asks the hub
 * to sync; syncControls then copies Option1 back into the buttons. The model thus holds the
 * choice, and the widgets only mirror it.
 */
#include "ui/SaveDataWindow.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "export/DataFiles.h"

namespace kx::ui {

SaveDataWindow::SaveDataWindow(UiHub& hub, QWidget* parent)
    : PanelWindow(hub, hub.app().saveData, frmSaveData_Unload, "frmSaveData", "Save Data", parent) {
  auto* top = new QHBoxLayout(this);

  auto* frameSaveData = new QGroupBox("Save Data", this);
  frameSaveData->setObjectName("frameSaveData");
  auto* buttons = new QVBoxLayout(frameSaveData);
  buttons->addWidget(button("cmdSaveMeasMX", "Save Measurement Matrix", cmdSaveMeasMX_Click, frameSaveData));
  buttons->addWidget(button("cmdSaveBlock", "Save as Block", cmdSaveBlock_Click, frameSaveData));
  buttons->addWidget(button("cmdSaveList", "Save as List", cmdSaveList_Click, frameSaveData));
  buttons->addWidget(button("cmdSaveCsv", "Save as CSV", cmdSaveCsv_Click, frameSaveData));
  buttons->addWidget(button("cmdSaveCsvFit", "Save Fit as CSV", cmdSaveCsvFit_Click, frameSaveData));
  buttons->addWidget(check("chkAddText", "Add Text", hub_.app().saveData.chkAddText, nullptr, frameSaveData));
  buttons->addStretch(1);
  top->addWidget(frameSaveData);

  auto* frame1 = new QGroupBox("Parameter: ", this);
  frame1->setObjectName("Frame1");
  auto* opts = new QVBoxLayout(frame1);
  options_ = new QButtonGroup(this);
  // Position i is the caption index, the group id, the option1_ slot and the Option1 slot at once,
  // so reordering this list changes which model entry a caption sets. The loop bound and the array
  // size in the header must match its length.
  const char* captions[] = {"Ia", "Is", "fitted Ia", "dIa/dV", "dV/dIa", "Ia stored", "Is stored"};
  for (int i = 0; i < 7; ++i) {
    auto* o = new QRadioButton(captions[i], frame1);
    o->setObjectName(QString("Option1_%1").arg(i));
    options_->addButton(o, i);
    opts->addWidget(o);
    option1_[static_cast<std::size_t>(i)] = o;
    // setChecked does not raise clicked, so a sync cannot come back in here. No handler runs on
    // this path, hence the direct syncAll.
    connect(o, &QRadioButton::clicked, this, [this, i] {
      auto& sel = hub_.app().saveData.Option1;
      sel.fill(false);
      sel[static_cast<std::size_t>(i)] = true;
      hub_.syncAll();
    });
  }
  opts->addStretch(1);
  top->addWidget(frame1);

  bind();
}

void SaveDataWindow::syncControls() {
  const SaveDataPanel& m = hub_.app().saveData;
  // The model may hold no selection at all; an exclusive group cannot show
  // that, so exclusivity is lifted while the buttons are set.
  options_->setExclusive(false);
  for (std::size_t i = 0; i < option1_.size(); ++i) setChecked(option1_[i], m.Option1[i]);
  options_->setExclusive(true);
}

}  // namespace kx::ui
