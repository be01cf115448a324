/*
 * Keeps a window and its panel model in step through lists that pair each control with the address
 * of a model field. syncFromModel walks these lists, lets syncControls do the rest and only then
 * shows or hides the window. Clicks travel the other way, through hub_.call. Since addresses are
 * stored, the model must outlive the window.
 */
#include "ui/PanelWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace kx::ui {

// Qt::Window makes this a top-level window even with a parent, which would otherwise embed it as a
// child.
PanelWindow::PanelWindow(UiHub& hub, bool& loaded, bool& visible, Handler unload, const char* name,
                         const char* title, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, Qt::Window | flags),
      hub_(hub),
      loaded_(loaded),
      visible_(visible),
      unload_(std::move(unload)) {
  setObjectName(name);
  setWindowTitle(QString::fromUtf8(title));
}

PanelWindow::~PanelWindow() { hub_.unregisterWindow(this); }

void PanelWindow::bind() {
  hub_.registerWindow(this);
  syncFromModel();
}

void PanelWindow::syncFromModel() {
  if (!loaded_) {
    if (isVisible()) hide();
    return;
  }
  // The labels of a loaded window that stays hidden are not written at every
  // character and point of a run (nobody reads them there); they are brought
  // up to the model before the window shows.
  if (visible_ || isVisible() || !labelsSynced_) {
    for (auto& l : labels_) l.label.show(*l.text);
    // The first pass over a loaded window fills the labels even while it is hidden; later passes
    // skip them until it is to be shown.
    labelsSynced_ = true;
  }
  for (const auto& c : checks_) setChecked(c.box, *c.flag);
  for (const auto& b : captions_) {
    const QString caption = QString::fromStdString(*b.caption);
    if (b.button->text() != caption) b.button->setText(caption);
  }
  syncControls();
  // Acts only on the change from hidden to shown, so that later syncs do not keep raising the
  // window over others.
  if (visible_ && !isVisible()) {
    show();
    raise();
  } else if (!visible_ && isVisible()) {
    hide();
  }
}

QPushButton* PanelWindow::button(const char* name, const char* caption, Handler click, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  connect(b, &QPushButton::clicked, this, [this, click = std::move(click)] { hub_.call(click); });
  return b;
}

QPushButton* PanelWindow::button(const char* name, const std::string& caption, Handler click,
                                 QWidget* parent) {
  QPushButton* b = button(name, "", std::move(click), parent);
  // The address of `caption` is kept, so it must be a string of the model, not a temporary. The
  // button stays blank until a sync.
  captions_.push_back({b, &caption});
  return b;
}

QCheckBox* PanelWindow::check(const char* name, const char* caption, bool& flag, Handler click,
                              QWidget* parent) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(name);
  connect(c, &QCheckBox::clicked, this, [this, &flag, click = std::move(click)](bool on) {
    // Written before the handler runs, so that the handler finds the new state in the model.
    flag = on;
    if (click) {
      hub_.call(click);
    } else {
      hub_.syncAll();
    }
  });
  checks_.push_back({c, &flag});
  return c;
}

void PanelWindow::showText(QLabel* label, const std::string& text) {
  labels_.push_back({SyncedLabel(label), &text});
}

void PanelWindow::closeEvent(QCloseEvent* e) {
  // A panel that is already unloaded does not run its unload handler again.
  if (loaded_) hub_.call(unload_);
  e->accept();
}

}  // namespace kx::ui
