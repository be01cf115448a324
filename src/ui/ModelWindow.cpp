/*
 * Shows the fitted model of the App's panel and turns the user's actions into calls on it. Clicks
 * and list choices mostly go through hub_.call or the base class helpers to the handlers in
 * model::, while the name is written straight into the panel. Data comes back through
 * syncControls(), which copies the panel into the radio buttons, lists, table and residual plot;
 * the labels and check boxes are kept in step by the base class. The constructor has to create
 * every control before it calls bind(), since syncControls() uses the pointers without testing
 * them.
 */
#include "ui/ModelWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "graph/PlotRenderer.h"
#include "model/ModelActions.h"
#include "ui/WidgetSync.h"

namespace kx::ui {

// Measured less model current of every curve against the swept voltage, in
// the measured curves' colours, around a zero line.
class ResidualPlot : public QWidget {
 public:
  explicit ResidualPlot(QWidget* parent) : QWidget(parent) {
    setObjectName("picResiduals");
    setMinimumSize(320, 140);
  }
  // Hides QWidget::show(), so a call through a ResidualPlot pointer must pass curves. An unchanged
  // set returns early, which keeps repeated syncs from repainting; the curves are copied, so
  // painting never depends on the panel's vectors.
  void show(const std::vector<ModelPanel::ResidualCurve>& curves) {
    if (curves == curves_) return;
    curves_ = curves;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The infinities mean "no point yet": with no points x1 > x0 stays false and the plot is not
    // scaled. Each curve's residual must hold at least as many values as its x, because x alone
    // sets the loop's bound.
    double x0 = INFINITY, x1 = -INFINITY, r = 0;
    for (const auto& c : curves_)
      for (std::size_t i = 0; i < c.x.size(); ++i) {
        x0 = std::min(x0, c.x[i]);
        x1 = std::max(x1, c.x[i]);
        r = std::max(r, std::abs(c.residual[i]));
      }
    // The margins make room for the text: 48 pixels on the left for the 46-pixel-wide scale
    // labels, 20 below for the caption.
    const QRectF area = QRectF(rect()).adjusted(48, 8, -8, -20);
    p.setPen(Qt::gray);
    p.drawRect(area);
    p.drawLine(QPointF(area.left(), area.center().y()), QPointF(area.right(), area.center().y()));
    // Guards the divisions by x1 - x0 and r further down. Curves that all sit at one voltage end
    // here too, as do residuals that are all zero.
    if (!(x1 > x0) || !(r > 0)) {
      p.drawText(area, Qt::AlignCenter, curves_.empty() ? "No residuals: fit first" : "No residual");
      return;
    }
    p.setPen(Qt::black);
    p.drawText(QRectF(0, area.top() - 6, 46, 14), Qt::AlignRight, QString::number(r, 'g', 2) + " mA");
    p.drawText(QRectF(0, area.bottom() - 8, 46, 14), Qt::AlignRight, QString::number(-r, 'g', 2));
    p.drawText(QRectF(area.left(), area.bottom() + 2, area.width(), 16), Qt::AlignCenter,
               "measured - model, against the swept voltage (" + QString::number(x0, 'g', 3) + " .. " +
                   QString::number(x1, 'g', 3) + " V)");
    // Maps a point to pixels, with the zero line at mid-height and +r at the top edge. At the
    // minimum size of 320 x 140 the area spans y 8..120, so with r = 2 a residual of 1 lands at 64
    // - 0.5 * 56 = 36.
    const auto at = [&](double x, double y) {
      return QPointF(area.left() + (x - x0) / (x1 - x0) * area.width(),
                     area.center().y() - y / r * area.height() / 2);
    };
    for (const auto& c : curves_) {
      const Rgb rgb = CurveColor(c.ordinal);
      const QColor colour(rgb.r, rgb.g, rgb.b);
      p.setPen(QPen(colour, 1));
      p.setBrush(colour);
      QPainterPath path;
      for (std::size_t i = 0; i < c.x.size(); ++i) {
        const QPointF q = at(c.x[i], c.residual[i]);
        if (i == 0)
          path.moveTo(q);
        else
          path.lineTo(q);
        p.drawEllipse(q, 1.5, 1.5);
      }
      // The dots need a filled brush, but drawPath would also fill the shape enclosed by the
      // curve, so the brush is taken away first.
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
    }
  }

 private:
  std::vector<ModelPanel::ResidualCurve> curves_;
};

namespace {

// Both tables are indexed by the law number that ChooseLaw receives and optLaw holds, so their
// order must match each other and that numbering: 2 is "Triode + grid" in both.
constexpr const char* kLawCaptions[] = {"Triode", "Pentode", "Triode + grid", "Dempwolf"};
constexpr const char* kLawNames[] = {"optTriode", "optPentode", "optTriodeGrid", "optDempwolf"};

// Rebuilds the list only when some line differs, because clearing it on every sync would lose the
// user's selection and scroll position.
void ShowLines(QListWidget* list, const std::vector<std::string>& lines) {
  QStringList want;
  for (const auto& l : lines) want << QString::fromStdString(l);
  QStringList shown;
  for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
  if (shown != want) {
    list->clear();
    list->addItems(want);
  }
}

}  // namespace

ModelWindow::ModelWindow(UiHub& hub, QWidget* parent)
    : PanelWindow(hub, hub.app().model, model::CloseModelWindow, "frmModel", "Model", parent) {
  // The helpers below keep references into this panel, so it has to outlive the window.
  ModelPanel& m = hub_.app().model;
  auto* top = new QVBoxLayout(this);

  auto* kind = new QGroupBox("Model", this);
  kind->setObjectName("frameModelKind");
  auto* kindRow = new QHBoxLayout(kind);
  for (int k = 0; k < 4; ++k) {
    QRadioButton* o = optLaw_[static_cast<std::size_t>(k)] = new QRadioButton(kLawCaptions[k], kind);
    o->setObjectName(kLawNames[k]);
    kindRow->addWidget(o);
    // The clicked signal comes from the user and not from setChecked(), so showing the model's law
    // does not choose it again. The index k is captured by value because the loop variable is gone
    // when the click arrives.
    connect(o, &QRadioButton::clicked, this,
            [this, k] { hub_.call([k](App& app) { model::ChooseLaw(app, k); }); });
  }
  kindRow->addWidget(new QLabel("Name:", kind));
  txtName_ = new QLineEdit(kind);
  txtName_->setObjectName("txtName");
  // textEdited fires for typing but not for setText(), so a sync does not write the name back. No
  // handler runs while the user types.
  connect(txtName_, &QLineEdit::textEdited, this,
          [this](const QString& t) { hub_.app().model.txtName = t.toStdString(); });
  kindRow->addWidget(txtName_);
  top->addWidget(kind);

  auto* options = new QHBoxLayout();
  options->addWidget(new QLabel("Weighting:", this));
  cboWeighting_ = new QComboBox(this);
  cboWeighting_->setObjectName("cboWeighting");
  // The position in this list is the value passed to ChooseWeighting and shown from cboWeighting:
  // 0 relative, 1 absolute, 2 robust.
  cboWeighting_->addItems({"Relative", "Absolute", "Robust"});
  connect(cboWeighting_, QOverload<int>::of(&QComboBox::activated), this,
          [this](int index) { hub_.call([index](App& app) { model::ChooseWeighting(app, index); }); });
  options->addWidget(cboWeighting_);
  // Without a handler, ticking this box stores the flag but does not start a fit.
  options->addWidget(check("chkStored", "With the stored curves", m.chkStored, nullptr, this));
  options->addStretch(1);
  top->addLayout(options);

  auto* actions = new QHBoxLayout();
  actions->addWidget(button("cmdFit", "Fit", model::FitModelToCurves, this));
  actions->addWidget(button("cmdCompare", "Compare laws", model::CompareLaws, this));
  actions->addWidget(
      check("chkShowOnGraph", "Show on graph", m.chkShowOnGraph, model::ShowOrHideModelCurves, this));
  actions->addStretch(1);
  top->addLayout(actions);

  tblParams_ = new QTableWidget(0, 3, this);
  tblParams_->setObjectName("tblParams");
  tblParams_->setHorizontalHeaderLabels({"Parameter", "Value", "Standard error"});
  tblParams_->verticalHeader()->setVisible(false);
  tblParams_->horizontalHeader()->setStretchLastSection(true);
  tblParams_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  top->addWidget(tblParams_);
  auto* errors = new QLabel(this);
  errors->setObjectName("lblErrors");
  // Plain text keeps characters such as "<" in a message from being taken for markup.
  errors->setTextFormat(Qt::PlainText);
  showText(errors, m.lblErrors);
  top->addWidget(errors);
  auto* warnings = new QLabel(this);
  warnings->setObjectName("lblWarnings");
  warnings->setTextFormat(Qt::PlainText);
  warnings->setWordWrap(true);
  warnings->setStyleSheet("color: #a00000");
  showText(warnings, m.lblWarnings);
  top->addWidget(warnings);
  lstCurves_ = new QListWidget(this);
  lstCurves_->setObjectName("lstCurves");
  top->addWidget(lstCurves_);
  picResiduals_ = new ResidualPlot(this);
  top->addWidget(picResiduals_);
  lstCompare_ = new QListWidget(this);
  lstCompare_->setObjectName("lstCompare");
  top->addWidget(lstCompare_);
  auto* status = new QLabel(this);
  status->setObjectName("lblStatus");
  status->setTextFormat(Qt::PlainText);
  status->setWordWrap(true);
  showText(status, m.lblStatus);
  top->addWidget(status);

  auto* saves = new QHBoxLayout();
  saves->addWidget(button("cmdSaveSpice", "Save SPICE model", model::SaveSpiceModel, this));
  saves->addWidget(button("cmdSaveParams", "Save parameters", model::SaveModelParameters, this));
  top->addLayout(saves);
  // Must stay last: it shows the model at once, which needs all the controls above.
  bind();
}

void ModelWindow::syncControls() {
  const ModelPanel& m = hub_.app().model;
  for (int k = 0; k < 4; ++k) setChecked(optLaw_[static_cast<std::size_t>(k)], m.optLaw == k);
  setIndex(cboWeighting_, m.cboWeighting);
  setText(txtName_, QString::fromStdString(m.txtName));
  // Shrinking the table deletes the items of the dropped rows; added rows start without items,
  // which are made below.
  tblParams_->setRowCount(static_cast<int>(m.parameters.size()));
  for (int r = 0; r < static_cast<int>(m.parameters.size()); ++r) {
    const auto& [pname, value] = m.parameters[static_cast<std::size_t>(r)];
    // There may be fewer errors than parameters: with four parameters and two errors, the last two
    // rows show a blank error.
    const std::string error = static_cast<std::size_t>(r) < m.parameterErrors.size()
                                  ? m.parameterErrors[static_cast<std::size_t>(r)]
                                  : "";
    for (int c = 0; c < 3; ++c) {
      const QString text = QString::fromStdString(c == 0 ? pname : c == 1 ? value : error);
      QTableWidgetItem* item = tblParams_->item(r, c);
      // The table takes ownership of the new item, and later syncs reuse it.
      if (!item) tblParams_->setItem(r, c, item = new QTableWidgetItem());
      if (item->text() != text) item->setText(text);
    }
  }
  ShowLines(lstCurves_, m.curveErrors);
  ShowLines(lstCompare_, m.comparison);
  picResiduals_->show(m.residuals);
}

}  // namespace kx::ui
