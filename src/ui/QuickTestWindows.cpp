/*
 * Builds the triode and the pentode quick-test window, each a grid of frames bound to its panel
 * model in the App. Typing goes straight into the model's strings; confirming a field also runs
 * the window's check function through the hub. On each sync the set points and the bars are read
 * back from the model, so the model holds the state and the widgets only show it. MakeTriode and
 * MakePentode put the frames together from shared helpers and call bind() at the end, when the
 * controls exist. The box of tubes keeps its own state beside the panel, one per window.
 */
#include "ui/QuickTestWindows.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/Grading.h"
#include "quicktest/QuickTest.h"
#include "quicktest/ResultLabels.h"
#include "ui/FieldConfirm.h"
#include "ui/PanelWindow.h"

namespace kx::ui {
namespace {

// The marks 0 .. 1.5 of the nominal current, spread evenly over the width of
// the progress bars it stands beside.
class EmissionScale : public QWidget {
 public:
  // The marks are painted, not held in labels, so the property "marks" is what lets other code
  // read them from the widget. The minimum height leaves room for the text and the ticks, whose
  // last pixel row is fm.height() + 5. The minimum width takes all the marks side by side with
  // gaps.
  explicit EmissionScale(QWidget* parent) : QWidget(parent) {
    setObjectName("lblScale");
    marks_ = {"0", "0.25", "0.5", "0.75", "1.0", "1.25", "1.5"};
    setProperty("marks", marks_);
    setMinimumHeight(fontMetrics().height() + 6);
    setMinimumWidth(fontMetrics().horizontalAdvance(marks_.join("  ")));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const int n = static_cast<int>(marks_.size());
    for (int i = 0; i < n; ++i) {
      // Spreads n marks over n - 1 equal gaps, so there must be at least two. With 7 marks and a
      // width of 301, x is 300 * i / 6: 0, 50, 100 and so on to 300, and "0.75" stands in the
      // middle at 150. Taking width() - 1 keeps the last tick inside the widget.
      const int x = (width() - 1) * i / (n - 1);
      const int w = fm.horizontalAdvance(marks_[i]);
      // The end marks stay inside, the others are centred on their place.
      const int left = std::clamp(x - w / 2, 0, width() - w);
      p.drawText(left, fm.ascent(), marks_[i]);
      p.drawLine(x, fm.height() + 2, x, fm.height() + 5);
    }
  }

 private:
  QStringList marks_;
};

// The caption is read as UTF-8. For bold, the label's own font is copied and changed, so family
// and size stay as they were.
QLabel* Plain(const char* caption, QWidget* parent, bool bold = false) {
  auto* l = new QLabel(QString::fromUtf8(caption), parent);
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}

// A derivative's caption written as a fraction: numerator, a short line,
// denominator.
QWidget* Fraction(const char* numerator, const char* denominator, QWidget* parent) {
  // The parts are children of `w`, so they go with it, and the caller can place the fraction in a
  // grid cell like a single label.
  auto* w = new QWidget(parent);
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* num = Plain(numerator, w);
  auto* den = Plain(denominator, w);
  num->setAlignment(Qt::AlignHCenter);
  den->setAlignment(Qt::AlignHCenter);
  auto* line = new QFrame(w);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  // A line frame has no text to give it a width, and centring it in the layout keeps it from
  // stretching. It is therefore fixed to the wider of the two captions: "dVa1" over "dIa1" gets
  // the larger of their size hints.
  line->setFixedWidth(std::max(num->sizeHint().width(), den->sizeHint().width()));
  v->addWidget(num, 0, Qt::AlignHCenter);
  v->addWidget(line, 0, Qt::AlignHCenter);
  v->addWidget(den, 0, Qt::AlignHCenter);
  return w;
}

// One quick-test window over its model `Panel` (app.qtt or app.qtp).
template <class Panel>
class QuickTestWindow : public PanelWindow {
 public:
  using CheckFields = void (*)(App&, int);

  // The model is given as a pointer to an App member, so one template serves both panels. A
  // template cannot carry Q_OBJECT, hence the lambdas and the event filter in place of signals or
  // slots of its own.
  QuickTestWindow(UiHub& hub, Panel App::*model, const char* name, const char* caption, Handler unload,
                  CheckFields checkFields, QWidget* parent)
      : PanelWindow(hub, hub.app().*model, std::move(unload), name, caption, parent),
        model_(model),
        checkFields_(checkFields) {}

  // Resolved through the hub at each use; the window holds no copy of the panel.
  Panel& model() { return hub_.app().*model_; }

  // Makes a set-point field and records it in fields_, where syncControls() and eventFilter() find
  // it again. `code` is the number the check function gets when the field is confirmed, so it must
  // be the one that function knows this field by.
  QLineEdit* field(const char* name, std::string Panel::*f, int code, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(64);
    // textEdited comes only from the user's typing, not from setText(). With textChanged, a sync
    // from the model would write back into the model.
    QObject::connect(e, &QLineEdit::textEdited, this,
                     [this, f](const QString& t) { model().*f = t.toStdString(); });
    e->installEventFilter(this);
    fields_.push_back({e, f, code});
    return e;
  }

  // A result label, named from the quick test's table of results.
  QLabel* value(std::string Panel::*f, QWidget* parent, bool bold = false) {
    // The result's name is passed with its length, so it need not end in a zero byte. The minimum
    // width holds a sign and five digits, which keeps the columns from moving as short results
    // replace longer ones.
    auto* l = Plain("", parent, bold);
    l->setObjectName(QString::fromUtf8(ResultName(f).data(), static_cast<qsizetype>(ResultName(f).size())));
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance("-00000"));
    showText(l, model().*f);
    return l;
  }

  QCheckBox* check(const char* name, const char* caption, bool Panel::*f, Handler click, QWidget* parent) {
    // The base method has to be named with its class: this one has the same name and hides it. An
    // empty handler is allowed here, as MakeSettings() is given nullptr for a window's own check
    // box.
    return PanelWindow::check(name, caption, model().*f, std::move(click), parent);
  }

  QPushButton* button(const char* name, std::string Panel::*caption, Handler click, QWidget* parent) {
    // The caption comes from the model's string, unlike the fixed captions of the check boxes.
    return PanelWindow::button(name, model().*caption, std::move(click), parent);
  }

  QProgressBar* bar(const char* name, float Panel::*f, QWidget* parent) {
    auto* p = new QProgressBar(parent);
    p->setObjectName(name);
    // The range matches the scale's whole width, not percent of the nominal current. The middle of
    // the bar, 50, lies beside the mark 0.75 when both fill the same grid column.
    p->setRange(0, 100);
    p->setTextVisible(false);  // the percentage label beside it says it
    p->setMinimumWidth(200);
    bars_.push_back({p, f});
    return p;
  }

 protected:
  // Copies the model into the fields and the bars. Bar values are first held to 0 .. 100, as
  // QProgressBar ignores a value outside its range, and then cut to whole steps: 66.7 shows as 66,
  // -3 as 0.
  void syncControls() override {
    Panel& m = model();
    for (auto& t : fields_) setText(t.edit, QString::fromStdString(m.*(t.field)));
    // The bar holds whole steps: 150 % (99.999) stays just short of full.
    for (auto& p : bars_) p.bar->setValue(static_cast<int>(std::clamp(m.*(p.field), 0.0f, 100.0f)));
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Leaving a field of a window that is being unloaded confirms nothing.
    if (edit && IsFieldConfirm(e) && (model().loaded || e->type() != QEvent::FocusOut)) {
      // Finds the binding of the edit that was confirmed; an edit that is not in fields_ falls
      // through without effect.
      for (auto& t : fields_) {
        if (t.edit != edit) continue;
        // The text must be in the model before the check function runs, since that function gets
        // only the App and the code.
        model().*(t.field) = edit->text().toStdString();
        // Code and function are copied to locals so that the handler needs neither this window nor
        // the entry in fields_.
        const int code = t.code;
        const CheckFields checkField = checkFields_;
        // UiHub::call() syncs the windows when the check function returns, so a value it changed
        // in the model shows in the field at once.
        hub_.call([checkField, code](App& app) { checkField(app, code); });
        break;
      }
    }
    // The base filter returns false, so the edit still gets the key or focus event and handles it
    // as usual.
    return QWidget::eventFilter(watched, e);
  }

 private:
  // Ties an edit to the panel string behind it and to its code for the check function. The edit
  // belongs to its Qt parent, not to this record.
  struct FieldBinding {
    QLineEdit* edit;
    std::string Panel::*field;
    int code;
  };
  struct BarBinding {
    QProgressBar* bar;
    float Panel::*field;
  };

  // Selects the panel inside the App; it is an offset into App, not an address, and needs an App
  // to be used.
  Panel App::*model_;
  CheckFields checkFields_;
  std::vector<FieldBinding> fields_;
  std::vector<BarBinding> bars_;
};

// One settings row: name, center field "V", percent field "%", step field "V".
template <class Panel>
struct SettingsRow {
  // The text shown at the start of the row; the three names after it become the object names of
  // the edits.
  const char* name;
  const char* centerName;
  const char* percentName;
  const char* stepName;
  int tens;  // the field codes' tens digit
  std::string Panel::*center;
  std::string Panel::*percent;
  std::string Panel::*step;
};

// Fills the seven columns of one row. The codes are the tens digit followed by 1 for the center, 2
// for the percentage and 3 for the step: with tens = 2 the fields get 21, 22 and 23.
template <class Panel>
void AddSettingsRow(QuickTestWindow<Panel>& w, QGridLayout* g, int r, const SettingsRow<Panel>& row,
                    QWidget* frame) {
  g->addWidget(Plain(row.name, frame), r, 0);
  g->addWidget(w.field(row.centerName, row.center, row.tens * 10 + 1, frame), r, 1);
  g->addWidget(Plain("V", frame), r, 2);
  g->addWidget(w.field(row.percentName, row.percent, row.tens * 10 + 2, frame), r, 3);
  g->addWidget(Plain("%", frame), r, 4);
  g->addWidget(w.field(row.stepName, row.step, row.tens * 10 + 3, frame), r, 5);
  g->addWidget(Plain("V", frame), r, 6);
}

// The "Settings" frame: three rows of set points, the test button and the two
// check boxes that switch between the windows (the one of its own window has
// no handler).
template <class Panel>
QGroupBox* MakeSettings(QuickTestWindow<Panel>& w, const SettingsRow<Panel> (&rows)[3],
                        typename QuickTestWindow<Panel>::Handler test,
                        typename QuickTestWindow<Panel>::Handler triodeClick,
                        typename QuickTestWindow<Panel>::Handler pentodeClick) {
  // Row 0 holds the headings, rows 1 to 3 the set points and row 4 the button and the check boxes.
  // "center" spans columns 1 and 2, a field with its unit; "stepping" spans columns 3 to 6, the
  // percentage and the step with theirs.
  auto* settings = new QGroupBox("Settings", &w);
  settings->setObjectName("frameSettings");
  auto* sg = new QGridLayout(settings);
  sg->addWidget(Plain("center", settings), 0, 1, 1, 2);
  sg->addWidget(Plain("stepping", settings), 0, 3, 1, 4);
  for (int i = 0; i < 3; ++i) AddSettingsRow(w, sg, i + 1, rows[i], settings);
  sg->addWidget(w.button("cmdTest", &Panel::cmdTestCaption, std::move(test), settings), 4, 0, 1, 3);
  sg->addWidget(w.check("chkTriode", "triode", &Panel::chkTriode, std::move(triodeClick), settings), 4, 3, 1,
                2);
  sg->addWidget(w.check("chkPentode", "pentode", &Panel::chkPentode, std::move(pentodeClick), settings), 4, 5,
                1, 2);
  return settings;
}

// One derivative: its name (may be empty), the fraction, the value and the
// unit label, from column `c` on.
template <class Panel>
void AddDerivative(QuickTestWindow<Panel>& w, QGridLayout* g, int r, int c, const char* name,
                   const char* numerator, const char* denominator, std::string Panel::*value,
                   std::string Panel::*unit, QWidget* frame) {
  // Takes four columns: with c = 5 the name is in 5, the fraction in 6, the value in 7 and the
  // unit in 8. An empty name still gets a label.
  g->addWidget(Plain(name, frame), r, c);
  g->addWidget(Fraction(numerator, denominator, frame), r, c + 1);
  auto* v = w.value(value, frame);
  v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  g->addWidget(v, r, c + 2);
  // The unit is a result label too, read from the model, so it can change together with the value.
  g->addWidget(w.value(unit, frame), r, c + 3);
}

// One row of the currents frame: its name, the current "@" the voltage.
template <class Panel>
void AddCurrentRow(QuickTestWindow<Panel>& w, QGridLayout* g, int r, const char* name,
                   std::string Panel::*current, std::string Panel::*voltage, QWidget* frame) {
  // Uses columns 0 to 3; the callers put bar, scale and percentage from column 4 on.
  g->addWidget(Plain(name, frame), r, 0);
  g->addWidget(w.value(current, frame), r, 1);
  g->addWidget(Plain("@", frame), r, 2);
  g->addWidget(w.value(voltage, frame), r, 3);
}

// "Box of tubes": one tube after another, each tested with a ramp of its
// own, switched off for the swap and kept under its label, which then counts
// on; the matched pairs of those tested on request.
QGroupBox* MakeBox(UiHub& hub, QWidget* w) {
  auto* frame = new QGroupBox("Box of tubes", w);
  frame->setObjectName("frameBox");
  auto* g = new QGridLayout(frame);
  auto* type = new QLineEdit(frame);
  type->setObjectName("txtBoxType");
  auto* label = new QLineEdit("T01", frame);
  label->setObjectName("txtBoxLabel");
  auto* test = new QPushButton("Test and keep", frame);
  test->setObjectName("cmdBoxTest");
  // An auto-default button in a dialog can be pressed by Enter in one of the fields, which would
  // start a test by accident.
  test->setAutoDefault(false);
  auto* pairs = new QPushButton("Matched pairs", frame);
  pairs->setObjectName("cmdBoxPairs");
  pairs->setAutoDefault(false);
  auto* status = new QLabel(frame);
  status->setObjectName("lblBoxStatus");
  status->setWordWrap(true);
  g->addWidget(Plain("Type:", frame), 0, 0);
  g->addWidget(type, 0, 1);
  g->addWidget(Plain("Label:", frame), 0, 2);
  g->addWidget(label, 0, 3);
  g->addWidget(test, 0, 4);
  g->addWidget(pairs, 0, 5);
  g->addWidget(status, 1, 0, 1, 6);
  // Both click handlers share this state, and it lives as long as their connections do. Each call
  // of MakeBox() makes its own, so the triode and the pentode window count their labels and
  // collect their tubes separately.
  auto box = std::make_shared<BoxOfTubes>();
  // With `frame` as context the connection ends with the frame, so the captured edits are not used
  // after it. The hub is captured by reference and has to outlive the window.
  QObject::connect(test, &QPushButton::clicked, frame, [&hub, box, type, label, status] {
    box->tube = type->text().trimmed().toStdString();
    box->label = label->text().trimmed().toStdString();
    // The call returns only when the handler has finished, so the label and status read below are
    // those it left behind. Whatever stands in the label field by then is overwritten.
    hub.call([&hub, box](App& app) { GradeNextTube(app, hub.journal(), *box); });
    label->setText(QString::fromStdString(box->label));
    status->setText(QString::fromStdString(box->status));
  });
  // Works on the kept tubes alone and does not touch the App, so it needs no hub call and no sync.
  QObject::connect(pairs, &QPushButton::clicked, frame,
                   [box, status] { status->setText(QString::fromStdString(MatchedPairsText(*box))); });
  return frame;
}

QWidget* MakeTriode(UiHub& hub, QWidget* parent) {
  using P = QTTriodePanel;
  // The check function given here must know the codes handed out below: 21 to 23, 31 to 33 and 41
  // to 43 for the set points, 11 and 12 for the nominal currents.
  auto* w = new QuickTestWindow<P>(hub, &App::qtt, "frmQTtriode", "Quick Test triode", frmQTtriode_Unload,
                                   QTT_CheckFields, parent);
  auto* top = new QGridLayout(w);

  const SettingsRow<P> rows[3] = {
      {"Va1", "txtVa1", "txtVa1Proc", "txtVa1Step", 2, &P::txtVa1, &P::txtVa1Proc, &P::txtVa1Step},
      {"Va2", "txtVa2", "txtVa2Proc", "txtVa2Step", 3, &P::txtVa2, &P::txtVa2Proc, &P::txtVa2Step},
      {"Vg", "txtVg", "txtVgProc", "txtVgStep", 4, &P::txtVg, &P::txtVgProc, &P::txtVgStep},
  };
  top->addWidget(MakeSettings(*w, rows, QTT_cmdTest_Click, nullptr, QTT_chkPentode_Click), 0, 0);

  auto* deriv = new QGroupBox("Derivatives", w);
  deriv->setObjectName("frameDerivatives");
  auto* dg = new QGridLayout(deriv);
  // Column 4 is an empty gap between the two sections, which use columns 0 to 3 and 5 to 8.
  dg->setColumnMinimumWidth(4, 16);
  dg->addWidget(Plain("section 1", deriv), 0, 0, 1, 4, Qt::AlignHCenter);
  dg->addWidget(Plain("section 2", deriv), 0, 5, 1, 4, Qt::AlignHCenter);
  AddDerivative(*w, dg, 1, 0, "Ra1=", "dVa1", "dIa1", &P::lblVa1Ia1, &P::lblVa1Ia1ohm, deriv);
  AddDerivative(*w, dg, 2, 0, "gm1=", "dIa1", "dVg", &P::lblIa1Vg, &P::lblIa1VgmA, deriv);
  // The mu rows have no fraction and no unit; their values go to columns 2 and 7 to line up with
  // the values above.
  dg->addWidget(Plain("mu1", deriv), 3, 0);
  dg->addWidget(w->value(&P::lblMu1, deriv), 3, 2);
  AddDerivative(*w, dg, 1, 5, "Ra2=", "dVa2", "dIa2", &P::lblVa2Ia2, &P::lblVa2Ia2ohm, deriv);
  AddDerivative(*w, dg, 2, 5, "gm2=", "dIa2", "dVg", &P::lblIa2Vg, &P::lblIa2VgmA, deriv);
  dg->addWidget(Plain("mu2", deriv), 3, 5);
  dg->addWidget(w->value(&P::lblMu2, deriv), 3, 7);
  top->addWidget(deriv, 0, 1);

  auto* cur = new QGroupBox("Currents", w);
  cur->setObjectName("frameCurrents");
  auto* cg = new QGridLayout(cur);
  cg->addWidget(Plain("I (mA)", cur), 0, 1);
  cg->addWidget(Plain("V (V)", cur), 0, 3);
  AddCurrentRow(*w, cg, 1, "A1", &P::lblIa1, &P::lblVa1, cur);
  cg->addWidget(w->bar("ProgressBar1", &P::ProgressBar1, cur), 1, 4);
  cg->addWidget(w->value(&P::lblIa1Proc, cur, true), 1, 5);
  cg->addWidget(Plain("%", cur, true), 1, 6);
  // One scale serves both bars: it sits between them in the same column, so its marks line up with
  // the bar above and the one below.
  cg->addWidget(new EmissionScale(cur), 2, 4);
  AddCurrentRow(*w, cg, 3, "A2", &P::lblIa2, &P::lblVa2, cur);
  cg->addWidget(w->bar("ProgressBar2", &P::ProgressBar2, cur), 3, 4);
  cg->addWidget(w->value(&P::lblIa2Proc, cur, true), 3, 5);
  cg->addWidget(Plain("%", cur, true), 3, 6);
  auto* noms = new QHBoxLayout();
  noms->addWidget(Plain("Ia1 nom", cur));
  noms->addWidget(w->field("txtIa1Nom", &P::txtIa1Nom, 11, cur));
  noms->addWidget(Plain("mA", cur));
  noms->addSpacing(24);
  noms->addWidget(Plain("Ia2 nom", cur));
  noms->addWidget(w->field("txtIa2Nom", &P::txtIa2Nom, 12, cur));
  noms->addWidget(Plain("mA", cur));
  noms->addStretch(1);
  cg->addLayout(noms, 4, 0, 1, 7);
  top->addWidget(cur, 1, 0, 1, 2);
  top->addWidget(MakeBox(hub, w), 2, 0, 1, 2);

  // Called last, when the fields and bars are all recorded for syncing.
  w->bind();
  return w;
}

// Laid out like the triode window, with one bar and one nominal current, and with the handler on
// the triode check box, the pentode one being this window's own.
QWidget* MakePentode(UiHub& hub, QWidget* parent) {
  using P = QTPentodePanel;
  auto* w = new QuickTestWindow<P>(hub, &App::qtp, "frmQTpentode", "Quick Test pentode", frmQTpentode_Unload,
                                   QTP_CheckFields, parent);
  auto* top = new QGridLayout(w);

  const SettingsRow<P> rows[3] = {
      {"Va", "txtVa", "txtVaProc", "txtVaStep", 2, &P::txtVa, &P::txtVaProc, &P::txtVaStep},
      {"Vs", "txtVs", "txtVsProc", "txtVsStep", 3, &P::txtVs, &P::txtVsProc, &P::txtVsStep},
      {"Vg", "txtVg", "txtVgProc", "txtVgStep", 4, &P::txtVg, &P::txtVgProc, &P::txtVgStep},
  };
  top->addWidget(MakeSettings(*w, rows, QTP_cmdTest_Click, QTP_chkTriode_Click, nullptr), 0, 0);

  auto* deriv = new QGroupBox("Derivatives", w);
  deriv->setObjectName("frameDerivatives");
  auto* dg = new QGridLayout(deriv);
  // The same gap as in the triode window, here between the derivatives of Ia and those of Is.
  dg->setColumnMinimumWidth(4, 16);
  dg->addWidget(Plain("Ia", deriv), 0, 0, 1, 4, Qt::AlignHCenter);
  dg->addWidget(Plain("Is", deriv), 0, 5, 1, 4, Qt::AlignHCenter);
  AddDerivative(*w, dg, 1, 0, "Ra=", "dVa", "dIa", &P::lblVaIa, &P::lblVaIaohm, deriv);
  AddDerivative(*w, dg, 2, 0, "", "dIa", "dVs", &P::lblIaVs, &P::lblIaVsmA, deriv);
  AddDerivative(*w, dg, 3, 0, "gm=", "dIa", "dVg", &P::lblIaVg, &P::lblIaVgmA, deriv);
  AddDerivative(*w, dg, 1, 5, "", "dIs", "dVa", &P::lblIsVa, &P::lblIsVamA, deriv);
  AddDerivative(*w, dg, 2, 5, "", "dVs", "dIs", &P::lblVsIs, &P::lblVsIsohm, deriv);
  AddDerivative(*w, dg, 3, 5, "", "dIs", "dVg", &P::lblIsVg, &P::lblIsVgmA, deriv);
  // The caption spans the name and fraction columns, which leaves the value in column 2 under the
  // others.
  dg->addWidget(Plain("mu = Ra*gm", deriv), 4, 0, 1, 2);
  dg->addWidget(w->value(&P::lblMu, deriv), 4, 2);
  top->addWidget(deriv, 0, 1);

  auto* cur = new QGroupBox("Currents", w);
  cur->setObjectName("frameCurrents");
  auto* cg = new QGridLayout(cur);
  cg->addWidget(Plain("I  (mA)", cur), 0, 1);
  cg->addWidget(Plain("V (V)", cur), 0, 3);
  AddCurrentRow(*w, cg, 1, "A", &P::lblIa, &P::lblVa, cur);
  // The scale shares column 4 with the bar in the row below it.
  cg->addWidget(new EmissionScale(cur), 1, 4);
  AddCurrentRow(*w, cg, 2, "S", &P::lblIs, &P::lblVs, cur);
  cg->addWidget(w->bar("ProgressBar1", &P::ProgressBar1, cur), 2, 4);
  cg->addWidget(w->value(&P::lblIaProc, cur, true), 2, 5);
  cg->addWidget(Plain("%", cur, true), 2, 6);
  auto* noms = new QHBoxLayout();
  noms->addWidget(Plain("Ia nom", cur));
  // Code 11 as for the first nominal current of the triode window; 12 is not used here.
  noms->addWidget(w->field("txtIaNom", &P::txtIaNom, 11, cur));
  noms->addWidget(Plain("mA", cur));
  noms->addStretch(1);
  cg->addLayout(noms, 3, 0, 1, 7);
  top->addWidget(cur, 1, 0, 1, 2);
  top->addWidget(MakeBox(hub, w), 2, 0, 1, 2);

  w->bind();
  return w;
}

}  // namespace

// The window template stays private to this source; callers get a plain QWidget.
QWidget* MakeQTTriodeWindow(UiHub& hub, QWidget* parent) { return MakeTriode(hub, parent); }
QWidget* MakeQTPentodeWindow(UiHub& hub, QWidget* parent) { return MakePentode(hub, parent); }

}  // namespace kx::ui
