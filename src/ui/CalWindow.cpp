/*
 * Shows the calibration factors as rows of name, slider and value, backed by the hub's calibration
 * panel. A slider move goes into the panel first and the hub then runs the update; syncControls
 * carries the panel's numbers and texts back to the controls, which it creates on its first call.
 */
#include "ui/CalWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "setup/Calibration.h"

namespace kx::ui {

CalWindow::CalWindow(UiHub& hub, QWidget* parent)
    : PanelWindow(hub, hub.app().cal, frmCal_Unload, "frmCal", "Calibration", parent) {
  bind();
}

void CalWindow::build() {
  built_ = true;
  auto* top = new QVBoxLayout(this);
  auto* frame = new QGroupBox("Calibration", this);
  frame->setObjectName("frmCalibration");
  auto* grid = new QGridLayout(frame);
  for (int n = 1; n <= 10; ++n) {
    auto* name = new QLabel(kCalFactorNames[n], frame);
    name->setObjectName(QString("lblCalVar%1").arg(n));
    grid->addWidget(name, n - 1, 0);

    auto* slider = new QSlider(Qt::Horizontal, frame);
    slider->setObjectName(QString("slrCalVal%1").arg(n));
    // The range has to come before the value: a new slider spans 0 to 99 and would clamp 1000 to
    // 99.
    slider->setRange(kSliderMin, kSliderMax);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    slider->setValue(1000);
    slider->setMinimumWidth(200);
    // Connected after the starting value is set, so building the window does not write 1000 over
    // the panel's factors. n is captured by value because the handler outlives the loop.
    connect(slider, &QSlider::valueChanged, this, [this, n](int position) {
      hub_.app().cal.slrCalVal[static_cast<std::size_t>(n)] = position;
      hub_.call(UpdateCalVal);
    });
    grid->addWidget(slider, n - 1, 1);
    slrCalVal_[static_cast<std::size_t>(n)] = slider;

    auto* value = new QLabel("1.00", frame);
    value->setObjectName(QString("lblCalVal%1").arg(n));
    value->setMinimumWidth(50);
    grid->addWidget(value, n - 1, 2);
    lblCalVal_[static_cast<std::size_t>(n)] = value;
  }
  grid->addWidget(button("cmdSave", "Save to Calibration File", cmdSaveCal_Click, frame), 10, 0, 1, 3);
  lblCalNote_ = new QLabel(frame);
  lblCalNote_->setObjectName("lblCalNote");
  lblCalNote_->setWordWrap(true);
  lblCalNote_->hide();
  grid->addWidget(lblCalNote_, 11, 0, 1, 3);
  top->addWidget(frame);
}

void CalWindow::syncControls() {
  const CalPanel& m = hub_.app().cal;
  // Until build has run, the slider and label pointers used below are null.
  if (!built_) build();
  // Slot 0 of the arrays stays unused; factor n sits in grid row n - 1.
  for (std::size_t n = 1; n <= 10; ++n) {
    setValue(slrCalVal_[n], m.slrCalVal[n]);
    setText(lblCalVal_[n], QString::fromStdString(m.lblCalVal[n]));
  }
  setText(lblCalNote_, QString::fromStdString(m.lblCalNote));
  lblCalNote_->setVisible(!m.lblCalNote.empty());
}

}  // namespace kx::ui
