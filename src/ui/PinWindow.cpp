#include "ui/PinWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "setup/Pinning.h"

namespace kx::ui {

// Control arrays: element i of cboPin is named "cboPin<i>", element i of
// Label2 "Label2_<i>"; every element also carries its index in the property
// "index".
PinWindow::PinWindow(UiHub& hub, QWidget* parent) : QWidget(parent, Qt::Window), hub_(hub) {
  setObjectName("frmPin");
  setWindowTitle("Tube Pinning");
  auto* top = new QVBoxLayout(this);
  auto* frame = new QGroupBox("Socket", this);
  frame->setObjectName("Frame1");
  auto* grid = new QGridLayout(frame);

  auto* label1 = new QLabel(frame);
  label1->setObjectName("Label1");
  grid->addWidget(label1, 0, 0, 1, 2);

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
    for (const char* f : kPinFunctions) box->addItem(QString::fromUtf8(f));
    box->setMinimumContentsLength(10);
    connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, i](int index) {
      hub_.app().pin.cboPin[i] = index;
      hub_.call(cboPin_Click);
    });
    label->setBuddy(box);
    grid->addWidget(box, i + 1, 1);
    cboPin_[i] = box;
  }

  auto* clear = new QPushButton("Clear", frame);
  clear->setObjectName("cmdPinsClear");
  clear->setAutoDefault(false);
  connect(clear, &QPushButton::clicked, this, [this] { hub_.call(cmdPinsClear_Click); });
  grid->addWidget(clear, 14, 0, 1, 2);
  top->addWidget(frame);

  hub_.registerWindow(this);
  syncFromModel();
}

PinWindow::~PinWindow() { hub_.unregisterWindow(this); }

void PinWindow::syncFromModel() {
  const PinPanel& m = hub_.app().pin;
  if (!m.loaded) {
    // Closed: the next opening fills the lists anew from the stored entries.
    if (isVisible()) hide();
    return;
  }
  for (int i = 0; i < 13; ++i) {
    QComboBox* box = cboPin_[i];
    const int idx = m.cboPin[i] >= 0 && m.cboPin[i] < box->count() ? m.cboPin[i] : -1;
    if (box->currentIndex() != idx) {
      const QSignalBlocker b(box);
      box->setCurrentIndex(idx);
    }
  }
  if (m.visible && !isVisible()) {
    show();
    raise();
  } else if (!m.visible && isVisible()) {
    hide();
  }
}

void PinWindow::closeEvent(QCloseEvent* e) {
  if (hub_.app().pin.loaded) hub_.call(frmPin_Unload);
  e->accept();
}

KX_REGISTER_WINDOW([](UiHub& hub) -> QWidget* { return new PinWindow(hub, hub.dialogParent()); });

}  // namespace kx::ui
