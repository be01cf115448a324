#include "ui/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "batch/Progress.h"
#include "export/DataFiles.h"
#include "graph/Fitting.h"
#include "graph/GraphSettings.h"
#include "graph/PlotExport.h"
#include "graph/PlotRenderer.h"
#include "instrument/ComWindowEvents.h"
#include "instrument/Measurement.h"
#include "model/ModelActions.h"
#include "platform/QtCanvas.h"
#include "platform/QtDialogs.h"
#include "platform/Remembered.h"
#include "program/MainWindowEvents.h"
#include "program/OpenData.h"
#include "program/Startup.h"
#include "quicktest/QuickTest.h"
#include "setup/Calibration.h"
#include "setup/MeasTypes.h"
#include "setup/Pinning.h"
#include "setup/SetupFile.h"
#include "setup/Validation.h"
#include "ui/FieldConfirm.h"
#include "ui/LibraryWindow.h"
#include "ui/ReportActions.h"
#include "ui/WidgetSync.h"

namespace kx::ui {

// The drawing surface picScreen: shows the canvas's kept picture and turns
// mouse presses into the graph's logical coordinates.
class PlotWidget : public QWidget {
 public:
  PlotWidget(UiHub& hub, QWidget* parent) : QWidget(parent), hub_(hub) {
    setObjectName("picScreen");
    // 551 x 361 at the window's first size, larger as the window grows.
    setMinimumSize(platform::QtCanvas::kStandardWidth, platform::QtCanvas::kStandardHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The picture covers the widget: nothing beneath it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  QSize sizeHint() const override {
    return {platform::QtCanvas::kStandardWidth, platform::QtCanvas::kStandardHeight};
  }
  // The picture is repainted only when something was drawn since it was
  // last shown: during a run the windows are synchronised many times a
  // second, and the plot changes once per point.
  void showIfChanged() {
    const auto count = hub_.canvas().changeCount();
    if (count == shown_) return;
    shown_ = count;
    // A run's point adds a marker and a line: only their few pixels are
    // painted and put on the screen, not the whole picture.
    update(hub_.canvas().takeChangedRect());
  }

 protected:
  // The picture follows the widget's size; what it holds is drawn again at
  // the new size (a kept plot too), so no redraw of the graph is needed.
  void resizeEvent(QResizeEvent*) override {
    hub_.canvas().setPixelSize(width(), height());
    showIfChanged();
  }
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    const QImage& image = hub_.canvas().image();
    if (image.deviceIndependentSize() != QSizeF(size())) {
      // Not yet at the widget's size: the whole picture, scaled.
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(rect(), image);
      return;
    }
    // Only the exposed part is copied, which keeps a small update cheap.
    const QRect r = e->rect();
    // The target is in widget pixels, the source in image pixels. At a ratio of 2, the widget
    // rectangle at 10,20 of size 30 x 40 reads the image at 20,40 over 60 x 80; without the factor
    // the wrong part would appear, enlarged.
    const double dpr = image.devicePixelRatio();
    p.drawImage(r, image, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
  }
  void mousePressEvent(QMouseEvent* e) override {
    const QPointF logical = hub_.canvas().toLogical(e->position());
    // Marks that the press began on the plot, so a release without one is not taken for a click.
    pressed_ = true;
    hub_.call([&](App& app) { picScreen_MouseDown(app, logical.x(), logical.y()); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // As with a button, a click needs press and release both inside the widget; dragging out and
    // letting go cancels it.
    if (pressed_ && rect().contains(e->position().toPoint())) {
      // Cleared before the call, so that a release arriving while the handler processes events
      // cannot count as a second click.
      pressed_ = false;
      hub_.call([](App& app) { picScreen_Click(app); });
    }
    pressed_ = false;
  }

 private:
  UiHub& hub_;
  bool pressed_ = false;
  // The largest value the counter can hold, so the first showIfChanged finds a difference even
  // when the count is still 0.
  unsigned long long shown_ = ~0ull;
};

namespace {

// Copies the first n entries, so n must not exceed the table's length. Their order matters: the
// state stores a choice as its index in this list.
std::vector<std::string> listOf(const char* const* items, int n) { return {items, items + n}; }

// The marker list shows each marker shape as drawn on the plot.
QIcon markerIcon(int index) {
  QPixmap pm(16, 16);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  // The index is the entry's place in the list, which the state stores: 1 an open circle, 2 a
  // filled one, 3 a square, 4 a cross. 0 leaves the icon blank.
  switch (index) {
    case 1:
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(8, 8), 5, 5);
      break;
    case 2:
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(8, 8), 5, 5);
      break;
    case 3:
      p.setBrush(Qt::NoBrush);
      p.drawRect(3, 3, 10, 10);
      break;
    case 4:
      p.drawLine(3, 3, 13, 13);
      p.drawLine(3, 13, 13, 3);
      break;
    default:
      break;
  }
  return QIcon(pm);
}

QLabel* plain(const char* caption, QWidget* parent) { return new QLabel(QString::fromUtf8(caption), parent); }

}  // namespace

// The constructor registered this window with the hub; without this call the hub would go on
// synchronising a destroyed window.
MainWindow::~MainWindow() { hub_.unregisterWindow(this); }

// Binds a line edit to a string of the state. Typing is stored at once but runs no handler;
// confirm runs only when eventFilter sees Enter or the focus leaving the field.
QLineEdit* MainWindow::text(const char* name, std::string AppState::*field, Handler confirm,
                            bool rightAlign) {
  auto* e = new QLineEdit(this);
  e->setObjectName(name);
  if (rightAlign) {
    e->setAlignment(Qt::AlignRight);
    // A number field needs no more than its natural width: on a wide window
    // the room goes to the graph, not to the fields below it.
    e->setMaximumWidth(e->sizeHint().width());
  }
  // textEdited is sent for the user's typing but not for setText, so showing the state does not
  // write back into it.
  connect(e, &QLineEdit::textEdited, this,
          [this, field](const QString& t) { hub_.app().s.*field = t.toStdString(); });
  e->installEventFilter(this);
  texts_.push_back({SyncedEdit(e), field, std::move(confirm)});
  return e;
}

QComboBox* MainWindow::combo(const char* name, const std::vector<std::string>& items, int AppState::*field,
                             const Handler& click) {
  auto* c = new QComboBox(this);
  c->setObjectName(name);
  for (const auto& it : items) c->addItem(QString::fromStdString(it));
  // Selection only: an entry without a code in the instrument's tables can
  // never be typed.
  c->setEditable(false);
  connect(c, QOverload<int>::of(&QComboBox::activated), this, [this, field, click](int index) {
    hub_.app().s.*field = index;
    if (click) {
      hub_.call(click);
    } else {
      hub_.syncAll();
    }
  });
  combos_.push_back({c, field});
  return c;
}

QCheckBox* MainWindow::check(const char* name, const char* caption, bool AppState::*field,
                             const Handler& click) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), this);
  c->setObjectName(name);
  connect(c, &QCheckBox::clicked, this, [this, field, click](bool on) {
    hub_.app().s.*field = on;
    if (click) {
      hub_.call(click);
    } else {
      hub_.syncAll();
    }
  });
  checks_.push_back({c, field});
  return c;
}

QPushButton* MainWindow::button(const char* name, const char* caption, const Handler& click) {
  auto* b = new QPushButton(QString::fromUtf8(caption), this);
  b->setObjectName(name);
  b->setAutoDefault(false);
  connect(b, &QPushButton::clicked, this, [this, click] { hub_.call(click); });
  return b;
}

// Data flows one way here: the state holds the caption, and the label only shows it.
QLabel* MainWindow::label(const char* name, const std::string AppState::*caption) {
  auto* l = new QLabel(this);
  l->setObjectName(name);
  labels_.push_back({SyncedLabel(l), caption});
  return l;
}

// "Measurement Set-Up": the type, the sweep, the stepping values, the
// constants, the ranges and the start and abort buttons with the heater bar.
QGroupBox* MainWindow::buildSetupFrame(QWidget* central) {
  auto* setupFrame = new QGroupBox("Measurement Set-Up", central);
  setupFrame->setObjectName("frmMeasSetup");
  auto* sg = new QGridLayout(setupFrame);
  int r = 0;
  sg->addWidget(plain("Select Measurement type:", setupFrame), r++, 0, 1, 4);
  sg->addWidget(combo("cboMeasType", listOf(kMeasTypeList, 10), &AppState::cboMeasType, cboMeasType_Click),
                r++, 0, 1, 4);
  sg->addWidget(plain("Start", setupFrame), r, 1);
  sg->addWidget(plain("Stop", setupFrame), r, 2);
  sg->addWidget(plain("Nintervals", setupFrame), r++, 3);
  sg->addWidget(label("lblNameVar1", &AppState::lblNameVar1), r, 0);
  sg->addWidget(text("txtMeasStart", &AppState::txtMeasStart, ProcessFields), r, 1);
  sg->addWidget(text("txtMeasStop", &AppState::txtMeasStop, ProcessFields), r, 2);
  sg->addWidget(text("txtMeasNintv", &AppState::txtMeasNintv, ProcessFields), r, 3);
  sg->addWidget(check("chkMeasLog", "log", &AppState::chkMeasLog, nullptr), r++, 4);
  sg->addWidget(plain("Stepping Variable (e.g: 50 100 150 200):", setupFrame), r++, 0, 1, 4);
  sg->addWidget(label("lblNameVar2", &AppState::lblNameVar2), r, 0);
  sg->addWidget(text("txtVar2", &AppState::txtVar2, ProcessVar2String), r++, 1, 1, 3);
  sg->addWidget(plain("Constants:", setupFrame), r++, 0, 1, 2);
  sg->addWidget(label("lblNameConst1", &AppState::lblNameConst1), r, 0);
  sg->addWidget(text("txtConst1", &AppState::txtConst1, ProcessFields), r, 1);
  lblNameConst2_ = label("lblNameConst2", &AppState::lblNameConst2);
  sg->addWidget(lblNameConst2_, r, 2);
  txtConst2_ = text("txtConst2", &AppState::txtConst2, ProcessFields);
  sg->addWidget(txtConst2_, r++, 3);
  sg->addWidget(plain("Delay:", setupFrame), r, 0);
  sg->addWidget(text("txtDelay", &AppState::txtDelay, ProcessFields), r++, 1);
  sg->addWidget(plain("Ia Range:", setupFrame), r, 0);
  sg->addWidget(combo("cboIaRange", listOf(kRangeList, 9), &AppState::cboIaRange, nullptr), r, 1);
  sg->addWidget(plain("Is Range:", setupFrame), r, 2);
  sg->addWidget(combo("cboIsRange", listOf(kRangeList, 9), &AppState::cboIsRange, nullptr), r++, 3);
  sg->addWidget(plain("Averaging:", setupFrame), r, 0);
  sg->addWidget(combo("cboAverage", listOf(kAverageList, 7), &AppState::cboAverage, nullptr), r, 1);
  sg->addWidget(plain("Compliance:", setupFrame), r, 2);
  sg->addWidget(combo("cboCompliance", listOf(kComplianceList, 9), &AppState::cboCompliance, nullptr), r++,
                3);
  sg->addWidget(button("cmdPinsOn", "pins", cmdPinsOn_Click), r, 0);
  sg->addWidget(button("cmdQT", "Quick Test", cmdQT_Click), r++, 3);
  cmdMeasStart_ = button("cmdMeasStart", "Heater on !", cmdMeasStart_Click);
  sg->addWidget(cmdMeasStart_, r, 0, 1, 2);
  sg->addWidget(button("cmdMeasStop", "Abort !", cmdMeasStop_Click), r++, 2, 1, 2);
  progressBar1_ = new QProgressBar(setupFrame);
  progressBar1_->setObjectName("ProgressBar1");
  progressBar1_->setRange(0, 100);
  sg->addWidget(progressBar1_, r, 0, 1, 3);
  lblInProgress_ = plain("Measuring!", setupFrame);
  lblInProgress_->setObjectName("lblInProgress");
  sg->addWidget(lblInProgress_, r++, 3);
  return setupFrame;
}

// "Miscellaneous": the small windows, the set-up files, the external heater
// supply, the model and the tube library.
QGroupBox* MainWindow::buildMiscFrame(QWidget* central) {
  auto* miscFrame = new QGroupBox("Miscellaneous", central);
  miscFrame->setObjectName("frmMisc");
  auto* mg = new QGridLayout(miscFrame);
  mg->addWidget(button("cmdDebugCom", "Debug", cmdDebugCom_Click), 0, 0);
  mg->addWidget(button("cmdCalibration", "Cal.", cmdCalibration_Click), 0, 1);
  mg->addWidget(button("cmdSave", "Save Data", cmdSave_Click), 1, 0);
  mg->addWidget(button("cmdSavePlot", "Save Plot", cmdSavePlot_Click), 1, 1);
  mg->addWidget(button("cmdOpenSetup", "Open Setup", LoadSetupFile), 2, 0);
  mg->addWidget(button("cmdSaveSetup", "Save Setup", SaveSetupFile), 2, 1);
  mg->addWidget(check("chkExtVheat", "Ext. heater supply", &AppState::chkExtVheat, chkExtVheat_Click), 3, 0);
  txtVheat_ = text("txtVheat", &AppState::txtVheat, txtVheat_Confirm);
  lblVheatUnit_ = plain("V", miscFrame);
  lblVheatUnit_->setObjectName("lblVheatUnit");
  auto* vheat = new QHBoxLayout();
  vheat->addWidget(txtVheat_);
  vheat->addWidget(lblVheatUnit_);
  mg->addLayout(vheat, 3, 1);
  mg->addWidget(button("cmdModel", "Model", model::OpenModelWindow), 4, 0);
  // The tube library's buttons in a column of their own: the frame keeps its
  // height, and so the graph its size.
  mg->addWidget(button("cmdOpenData", "Open Data", cmdOpenData_Click), 0, 2);
  mg->addWidget(button("cmdKeep", "Keep", [](App&) { ShowLibraryWindow("frmKeep"); }), 1, 2);
  mg->addWidget(button("cmdLibrary", "Library", [](App&) { ShowLibraryWindow("frmLibrary"); }), 2, 2);
  mg->addWidget(ReportButton(hub_, miscFrame, "cmdReport",
                             [this](App& app) { return CurrentReport(app, hub_.simulatedTube()); }),
                3, 2);
  return miscFrame;
}

// "Curve Output": the graph, and below it its settings.
QGroupBox* MainWindow::buildCurveFrame(QWidget* central) {
  auto* curveFrame = new QGroupBox("Curve Output", central);
  curveFrame->setObjectName("frmCurveOutput");
  auto* cv = new QVBoxLayout(curveFrame);
  picScreen_ = new PlotWidget(hub_, curveFrame);
  cv->addWidget(picScreen_, 1);
  auto* gg = new QGridLayout();
  cv->addLayout(gg);
  const char* heads[] = {"Axis", "", "-----  Style  -----", "", "Scale", "Min.", "Max.", " Ticks"};
  for (int c = 0; c < 8; ++c)
    if (*heads[c]) gg->addWidget(plain(heads[c], curveFrame), 0, c == 2 ? 2 : c, 1, c == 2 ? 2 : 1);
  buildAxisRows(gg, curveFrame);
  buildPlotOptions(cv, curveFrame);
  buildOverlayFields(cv, curveFrame);
  return curveFrame;
}

// The rows of the X, Y1 and Y2 axes: quantity, marker, line, scaling, range
// and ticks, unit.
void MainWindow::buildAxisRows(QGridLayout* gg, QWidget* curveFrame) {
  const auto yVars = listOf(kYVarList, 8);
  const auto lines = listOf(kLineList, 5);
  const std::vector<std::string> markers(kMarkerCount, "");
  // X row
  gg->addWidget(plain("X", curveFrame), 1, 0);
  auto* txtNameVar1 = new QLineEdit(curveFrame);
  txtNameVar1->setObjectName("txtNameVar1");
  txtNameVar1->setReadOnly(true);
  texts_.push_back({SyncedEdit(txtNameVar1), &AppState::txtNameVar1, nullptr});
  gg->addWidget(txtNameVar1, 1, 1);
  gg->addWidget(combo("cboXScale", listOf(kXScaleList, 2), &AppState::cboXScale, GraphControl_Click), 1, 4);
  gg->addWidget(text("txtXmin", &AppState::txtXmin, ProcessFields, true), 1, 5);
  gg->addWidget(text("txtXmax", &AppState::txtXmax, ProcessFields, true), 1, 6);
  gg->addWidget(text("txtXmajor", &AppState::txtXmajor, ProcessFields, true), 1, 7);
  gg->addWidget(label("lblXUnit", &AppState::lblXUnit), 1, 8);
  // Y rows
  struct YRow {
    const char *name, *var, *marker, *line, *scale, *min, *max, *major, *unit;
    int AppState::*varF;
    int AppState::*markerF;
    int AppState::*lineF;
    int AppState::*scaleF;
    std::string AppState::*minF;
    std::string AppState::*maxF;
    std::string AppState::*majorF;
    std::string AppState::*unitF;
    std::vector<std::string> scales;
    std::vector<QWidget*>* controls;
  };
  YRow rows[] = {
      {"Y1", "cboY1Var", "cboY1Marker", "cboY1Line", "cboY1Scale", "txtY1min", "txtY1max", "txtY1major",
       "lblY1Unit", &AppState::cboY1Var, &AppState::cboY1Marker, &AppState::cboY1Line, &AppState::cboY1Scale,
       &AppState::txtY1min, &AppState::txtY1max, &AppState::txtY1major, &AppState::lblY1Unit,
       listOf(kY1ScaleList, 3), &y1Controls_},
      {"Y2", "cboY2Var", "cboY2Marker", "cboY2Line", "cboY2Scale", "txtY2min", "txtY2max", "txtY2major",
       "lblY2Unit", &AppState::cboY2Var, &AppState::cboY2Marker, &AppState::cboY2Line, &AppState::cboY2Scale,
       &AppState::txtY2min, &AppState::txtY2max, &AppState::txtY2major, &AppState::lblY2Unit,
       listOf(kY2ScaleList, 4), &y2Controls_},
  };
  int gr = 2;
  for (auto& y : rows) {
    gg->addWidget(plain(y.name, curveFrame), gr, 0);
    gg->addWidget(combo(y.var, yVars, y.varF, GraphControl_Click), gr, 1);
    auto* m = combo(y.marker, markers, y.markerF, GraphControl_Click);
    for (int i = 0; i < kMarkerCount; ++i) m->setItemIcon(i, markerIcon(i));
    auto* l = combo(y.line, lines, y.lineF, GraphControl_Click);
    auto* sc = combo(y.scale, y.scales, y.scaleF, GraphControl_Click);
    auto* mn = text(y.min, y.minF, ProcessFields, true);
    auto* mx = text(y.max, y.maxF, ProcessFields, true);
    auto* mj = text(y.major, y.majorF, ProcessFields, true);
    gg->addWidget(m, gr, 2);
    gg->addWidget(l, gr, 3);
    gg->addWidget(sc, gr, 4);
    gg->addWidget(mn, gr, 5);
    gg->addWidget(mx, gr, 6);
    gg->addWidget(mj, gr, 7);
    auto* unit = label(y.unit, y.unitF);
    // As wide as the widest unit: a changed or emptied unit text must not
    // move the columns to its left.
    unit->setMinimumWidth(unit->fontMetrics().horizontalAdvance("kohm") + 2);
    gg->addWidget(unit, gr, 8);
    *y.controls = {m, l, sc, mn, mx, mj};
    ++gr;
  }
  gg->setColumnStretch(9, 1);  // the fields keep their widths on a wide window
}

// Colour, grid, keeping the plot, and the title with its place.
void MainWindow::buildPlotOptions(QVBoxLayout* cv, QWidget* curveFrame) {
  auto* opts = new QHBoxLayout();
  cv->addLayout(opts);
  opts->addWidget(check("chkColor", "Color", &AppState::chkColor, GraphControl_Click));
  opts->addWidget(check("chkGrid", "Grid", &AppState::chkGrid, GraphControl_Click));
  opts->addWidget(check("chkKeepPlot", "Keep Plot", &AppState::chkKeepPlot, nullptr));
  opts->addWidget(text("txtTitle", &AppState::txtTitle, txtTitle_Confirm));
  auto* location = new QGroupBox("location", curveFrame);
  location->setObjectName("frmTitleLocation");
  auto* ll = new QHBoxLayout(location);
  auto titleOption = [&](const char* name, const char* caption, bool AppState::*field) {
    auto* o = new QRadioButton(caption, location);
    o->setObjectName(name);
    o->setAutoExclusive(false);  // the state decides which one is selected
    connect(o, &QRadioButton::clicked, this, [this, field] {
      auto& s = hub_.app().s;
      s.optTitleTop = s.optTitleGraph = s.optTitleOff = false;
      s.*field = true;
      hub_.call(GraphControl_Click);
    });
    ll->addWidget(o);
    return o;
  };
  optTitleTop_ = titleOption("optTitleTop", "top", &AppState::optTitleTop);
  optTitleGraph_ = titleOption("optTitleGraph", "graph", &AppState::optTitleGraph);
  optTitleOff_ = titleOption("optTitleOff", "off", &AppState::optTitleOff);
  opts->addWidget(location);
}

// The load line, the dissipation limit, the fit's degree, and Store.
void MainWindow::buildOverlayFields(QVBoxLayout* cv, QWidget* curveFrame) {
  auto* fits = new QHBoxLayout();
  cv->addLayout(fits);
  fits->addWidget(plain("Rload:", curveFrame));
  fits->addWidget(text("txtRload", &AppState::txtRload, ProcessFields, true));
  fits->addWidget(plain("kohm ", curveFrame));
  fits->addWidget(plain("Pmax:", curveFrame));
  fits->addWidget(text("txtPmax", &AppState::txtPmax, ProcessFields, true));
  fits->addWidget(plain("W", curveFrame));
  fits->addWidget(plain("Poly Degree:", curveFrame));
  fits->addWidget(text("txtDegree", &AppState::txtDegree, ProcessFields, true));
  fits->addStretch(1);
  fits->addWidget(button("cmdStore", "Store", cmdStore_Click));
}

MainWindow::MainWindow(UiHub& hub, QWidget* parent) : QMainWindow(parent), hub_(hub) {
  setObjectName("Form1");
  setWindowTitle(hub_.simulatedTube().empty()
                     ? QString("Kathrix (V3.10)")
                     : QString::fromStdString("Kathrix (V3.10) - simulated " + hub_.simulatedTube()));
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* top = new QGridLayout(central);
  QGroupBox* setupFrame = buildSetupFrame(central);
  top->addWidget(setupFrame, 0, 0);
  QGroupBox* miscFrame = buildMiscFrame(central);
  top->addWidget(miscFrame, 1, 0);
  top->addWidget(buildCurveFrame(central), 0, 1, 3, 1);
  // A larger window gives its room to the graph; the set-up panels keep
  // their height at the top.
  top->setColumnStretch(1, 1);
  top->setRowStretch(2, 1);
  const int leftWidth = std::max(setupFrame->minimumSizeHint().width(), miscFrame->minimumSizeHint().width());
  setupFrame->setFixedWidth(leftWidth);
  miscFrame->setFixedWidth(leftWidth);

  // The read-out of the last click in words, beside the one drawn on the plot.
  statusBar()->addWidget(label("lblCursorStatus", &AppState::lblCursorStatus), 1);
  // Where the journal kept the last measurement, or that it could not.
  statusBar()->addPermanentWidget(label("lblJournalStatus", &AppState::lblJournalStatus));

  hub_.setDialogParent(this);
  hub_.registerWindow(this);
  // A close that came while a ramp or run was going ended it; the window
  // closes once that handler has returned.
  hub_.setAfterHandlers([this] {
    if (hub_.app().s.blnCloseRequested && !closing_)
      QMetaObject::invokeMethod(
          this, [this] { close(); }, Qt::QueuedConnection);
  });
  // The first size is the one that shows the graph at its standard 551 x 361
  // pixels, on any screen; the user makes it larger.
  resize(minimumSizeHint());
  platform::RestoreGeometry(*this);
}

void MainWindow::syncFromModel() {
  const AppState& s = hub_.app().s;
  for (auto& t : texts_) t.edit.show(s.*(t.field));
  for (auto& c : combos_) setIndex(c.box, s.*(c.field));
  for (auto& c : checks_) setChecked(c.box, s.*(c.field));
  for (auto& l : labels_) l.label.show(s.*(l.caption));
  for (auto [o, on] : {std::pair{optTitleTop_, s.optTitleTop}, std::pair{optTitleGraph_, s.optTitleGraph},
                       std::pair{optTitleOff_, s.optTitleOff}})
    setChecked(o, on);
  lblNameConst2_->setVisible(s.lblNameConst2Visible);
  txtConst2_->setVisible(s.txtConst2Visible);
  txtVheat_->setVisible(s.txtVheatVisible);
  lblVheatUnit_->setVisible(s.txtVheatVisible);
  cmdMeasStart_->setText(QString::fromStdString(s.cmdMeasStartCaption));
  cmdMeasStart_->setEnabled(s.cmdMeasStartEnabled);
  cmdMeasStart_->setVisible(s.cmdMeasStartVisible);
  // During a run the bar counts the points, with the time left at the pace
  // so far; otherwise it shows the heater's level.
  const batch::RunProgress run = batch::ProgressOf(s);
  if (run.stage == batch::RunProgress::Stage::measuring && run.total > 0) {
    const double now = hub_.app().clock.now();
    std::optional<double> left;
    if (paceFrom_ < 0 || run.done < paceDone_) {
      paceFrom_ = now;
      paceDone_ = run.done;
    } else if (run.done > paceDone_) {
      left = (now - paceFrom_) / (run.done - paceDone_) * (run.total - run.done);
    }
    progressBar1_->setValue(std::clamp(run.done * 100 / run.total, 0, 100));
    progressBar1_->setFormat(QString::fromStdString(batch::ProgressText(run, left)));
  } else {
    paceFrom_ = -1;
    progressBar1_->setFormat("%p%");
    progressBar1_->setValue(std::clamp(s.ProgressBar1, 0, 100));
  }
  lblInProgress_->setVisible(s.lblInProgressVisible);
  for (QWidget* w : y1Controls_) w->setEnabled(s.y1ControlsEnabled);
  for (QWidget* w : y2Controls_) w->setEnabled(s.y2ControlsEnabled);
  picScreen_->showIfChanged();
  if (s.mainVisible && !isVisible() && !closing_) show();
}

// Receives the events of the edits made by text() before the edits do. Enter and then leaving the
// field confirms twice, so a confirm handler must bear being run again on the same text.
bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  // Leaving a field while the window closes confirms nothing.
  if (edit && IsFieldConfirm(e) && !(closing_ && e->type() == QEvent::FocusOut)) {
    for (auto& t : texts_) {
      if (t.edit.edit() == edit && t.confirm) {
        // Stored once more so that the handler works on exactly what the field shows.
        hub_.app().s.*(t.field) = edit->text().toStdString();
        hub_.call(t.confirm);
        break;
      }
    }
  }
  // The event is passed on, so the edit still reacts to the key or the loss of focus itself.
  return QMainWindow::eventFilter(watched, e);
}

void MainWindow::closeUnattended() {
  unattendedClose_ = true;
  platform::QtDialogs::setUnattended(true);  // nobody to answer a box
  close();
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (closing_) {
    e->accept();
    return;
  }
  // A tube is never left heated: the heater goes off first, and a ramp or
  // run that is going is ended (after a Yes, unless a signal asked).
  const bool handlerBelow = hub_.callDepth() > 0;
  CloseStep step = CloseStep::kClose;
  hub_.call([&](App& app) { step = PrepareClose(app, !unattendedClose_, handlerBelow); });
  if (step != CloseStep::kClose) {
    e->ignore();
    return;
  }
  closing_ = true;
  platform::SaveGeometry(*this);
  hub_.setAfterHandlers(nullptr);
  hub_.call(Form1_Unload);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this) w->close();
  e->accept();
  QApplication::quit();
}

}  // namespace kx::ui
