/*
 * Builds a grid of thirteen drop-down lists over the pin entries held in the app's state. A user's
 * choice is written to the entry of the same index and then announced through the hub;
 * syncControls() carries the entries back into the lists.
 */
#include "ui/PinWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "setup/Pinning.h"

namespace kx::ui {

// Control arrays: element i of cboPin is named "cboPin<i>", element i of
// Label2 "Label2_<i>"; every element also carries its index in the property
// "index".
PinWindow::PinWindow(UiHub& hub, QWidget* parent)
    : PanelWindow(hub, hub.app().pin, frmPin_Unload, "frmPin", "Tube Pinning", parent) {
  auto* top = new QVBoxLayout(this);
  auto* frame = new QGroupBox("Socket", this);
  frame->setObjectName("Frame1");
  auto* grid = new QGridLayout(frame);

  auto* label1 = new QLabel(frame);
  label1->setObjectName("Label1");
  grid->addWidget(label1, 0, 0, 1, 2);

  // Row 0 holds Label1, so element i sits in row i + 1: TOP in row 1, pin 12 in row 13, the button
  // below in row 14.
  for (int i = 0; i < 13; ++i) {
    auto* label = new QLabel(i == 0 ? QString("TOP") : QString::number(i), frame);
    label->setObjectName(QString("Label2_%1").arg(i));
    label->setProperty("index", i);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, i + 1, 0);

    auto* box = new QComboBox(frame);
    box->setObjectName(QString("cboPin%1").arg(i));
    box->setProperty("index", i);
    box->setEditable(false);  // a choice of the list, or nothing
    // The stored entry is a position in this list, so reordering kPinFunctions changes what a
    // stored number selects.
    for (const char* f : kPinFunctions) box->addItem(QString::fromUtf8(f));
    box->setMinimumContentsLength(10);
    // activated fires on a user's choice only, so an index set from code does not come back
    // through here.
    connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, i](int index) {
      // Stored before the call, so that the handler finds the new choice in place.
      hub_.app().pin.cboPin[i] = index;
      hub_.call(cboPin_Click);
    });
    label->setBuddy(box);
    grid->addWidget(box, i + 1, 1);
    cboPin_[i] = box;
  }

  grid->addWidget(button("cmdPinsClear", "Clear", cmdPinsClear_Click, frame), 14, 0, 1, 2);
  top->addWidget(frame);
  bind();
}

void PinWindow::syncControls() {
  const PinPanel& m = hub_.app().pin;
  for (int i = 0; i < 13; ++i) setIndex(cboPin_[i], m.cboPin[i]);
}

}  // namespace kx::ui
