#pragma once
// The base of the small windows: a window bound to its panel model (see
// app/Panels.h). It shows and hides itself after the model's `loaded` and
// `visible`, runs the model's unload handler when its close box is used, and
// wires buttons and check boxes to handlers of the logic.
//
// A window built on it makes its controls in its constructor and ends the
// constructor with bind(). Controls made with the helpers below are kept in
// step with the model without further code; anything else is written in
// syncControls(). Every sync writes a control only when its value differs,
// and with its signals blocked, so that a sync never raises a Click.

#include <QCheckBox>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/UiHub.h"
#include "ui/WidgetSync.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace kx::ui {

class PanelWindow : public QWidget, public SyncedWindow {
 public:
  using Handler = std::function<void(App&)>;

  ~PanelWindow() override;
  // While the model is not loaded the window is hidden and its controls are
  // left as they are: the next loading starts from the model's start contents.
  void syncFromModel() final;
  // Registers the window with the hub and shows the model as it stands.
  void bind();

 protected:
  // `model` is the window's panel in the App; `unload` its unload handler.
  template <class Panel>
  PanelWindow(UiHub& hub, Panel& model, Handler unload, const char* name, const char* title, QWidget* parent,
              Qt::WindowFlags flags = {})
      : PanelWindow(hub, model.loaded, model.visible, std::move(unload), name, title, parent, flags) {}

  // The window's own controls, beyond those the helpers keep in step.
  virtual void syncControls() {}

  // A button that runs `click`.
  QPushButton* button(const char* name, const char* caption, Handler click, QWidget* parent);
  // The same, with its caption taken from the model.
  QPushButton* button(const char* name, const std::string& caption, Handler click, QWidget* parent);
  // A check box showing `flag`; a click copies it into `flag`, then runs
  // `click`, or only lets the windows re-read the model when there is none.
  QCheckBox* check(const char* name, const char* caption, bool& flag, Handler click, QWidget* parent);
  // Keeps `label` showing `text` of the model.
  void showText(QLabel* label, const std::string& text);

  void closeEvent(QCloseEvent* e) override;

  UiHub& hub_;

 private:
  PanelWindow(UiHub& hub, bool& loaded, bool& visible, Handler unload, const char* name, const char* title,
              QWidget* parent, Qt::WindowFlags flags);

  struct LabelBinding {
    SyncedLabel label;
    const std::string* text;
  };
  struct CheckBinding {
    QAbstractButton* box;
    const bool* flag;
  };
  struct CaptionBinding {
    QAbstractButton* button;
    const std::string* caption;
  };

  bool& loaded_;
  bool& visible_;
  bool labelsSynced_ = false;  // the labels have shown the model once
  Handler unload_;
  std::vector<LabelBinding> labels_;
  std::vector<CheckBinding> checks_;
  std::vector<CaptionBinding> captions_;
};

}  // namespace kx::ui
