#pragma once
// The communications window frmCom, "Communications": port choice, close,
// escape and ping, the two check boxes that change how measuring works, and
// the raw traffic as the codec and the link write it into the window's model.

#include <QWidget>
#include <string>
#include <vector>

#include "ui/UiHub.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace kx::ui {

class ComWindow : public QWidget, public SyncedWindow {
  Q_OBJECT
 public:
  ComWindow(UiHub& hub, QWidget* parent);
  ~ComWindow() override;
  void syncFromModel() override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  struct LabelBinding {
    QLabel* label;
    std::string* text;  // inside the window's model
  };
  // Characters a display field has room for.
  static constexpr int kNumber = 10;      // a set point, an integer, a converted field ("-32768", "-123.4")
  static constexpr int kLongNumber = 17;  // a number in its shortest form: 15 digits, sign and point
  static constexpr int kCommand = 18;     // a command as sent and echoed
  QLabel* display(const char* name, std::string* text, int chars = kNumber);

  UiHub& hub_;
  std::vector<LabelBinding> labels_;
  QComboBox* cboComNumber_ = nullptr;
  QCheckBox* chkDebug_ = nullptr;
  QCheckBox* chkcorrection_ = nullptr;
};

}  // namespace kx::ui
