#pragma once
// The main window Form1: the set-up panel, the graph and its settings, and
// the miscellaneous buttons. It shows the state record and forwards the
// user's actions to the program's handlers.

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "ui/UiHub.h"
#include "ui/WidgetSync.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kx::ui {

class PlotWidget;

class MainWindow : public QMainWindow, public SyncedWindow {
  Q_OBJECT
 public:
  explicit MainWindow(UiHub& hub, QWidget* parent = nullptr);
  ~MainWindow() override;
  void syncFromModel() override;
  // Closes the window without asking anything: a signal ends the program.
  void closeUnattended();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The steps of the constructor: the three frames, and the parts of the
  // graph's settings.
  QGroupBox* buildSetupFrame(QWidget* central);
  QGroupBox* buildMiscFrame(QWidget* central);
  QGroupBox* buildCurveFrame(QWidget* central);
  void buildAxisRows(QGridLayout* gg, QWidget* curveFrame);
  void buildPlotOptions(QVBoxLayout* cv, QWidget* curveFrame);
  void buildOverlayFields(QVBoxLayout* cv, QWidget* curveFrame);

  using Handler = std::function<void(App&)>;
  QLineEdit* text(const char* name, std::string AppState::*field, Handler confirm, bool rightAlign = false);
  QComboBox* combo(const char* name, const std::vector<std::string>& items, int AppState::*field,
                   const Handler& click);
  QCheckBox* check(const char* name, const char* caption, bool AppState::*field, const Handler& click);
  QPushButton* button(const char* name, const char* caption, const Handler& click);
  QLabel* label(const char* name, const std::string AppState::*caption);

  struct TextBinding {
    SyncedEdit edit;
    std::string AppState::*field;
    Handler confirm;
  };
  struct ComboBinding {
    QComboBox* box;
    int AppState::*field;
  };
  struct CheckBinding {
    QCheckBox* box;
    bool AppState::*field;
  };
  struct LabelBinding {
    SyncedLabel label;
    // The string is const through this pointer, so a label can read its caption but not change it.
    const std::string AppState::*caption;
  };

  // Held by reference, so the hub must outlive the window.
  UiHub& hub_;
  std::vector<TextBinding> texts_;
  std::vector<ComboBinding> combos_;
  std::vector<CheckBinding> checks_;
  std::vector<LabelBinding> labels_;
  bool closing_ = false;
  bool unattendedClose_ = false;

  // The pace of the run shown: when its first point here was seen, and how
  // many were done then.
  double paceFrom_ = -1;
  int paceDone_ = 0;

  // Null until the controls are built, so nothing that can run earlier may dereference these.
  PlotWidget* picScreen_ = nullptr;
  QPushButton* cmdMeasStart_ = nullptr;
  QProgressBar* progressBar1_ = nullptr;
  QLabel* lblInProgress_ = nullptr;
  QLabel* lblNameConst2_ = nullptr;
  QLineEdit* txtConst2_ = nullptr;
  QLineEdit* txtVheat_ = nullptr;
  QLabel* lblVheatUnit_ = nullptr;
  QRadioButton* optTitleTop_ = nullptr;
  QRadioButton* optTitleGraph_ = nullptr;
  QRadioButton* optTitleOff_ = nullptr;
  std::vector<QWidget*> y1Controls_, y2Controls_;
};

}  // namespace kx::ui
