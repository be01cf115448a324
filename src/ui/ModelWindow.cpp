/*
 * Builds the controls for a model fit and keeps them in step with the ModelPanel of the App.
 * Clicks go out through hub_.call to the model handlers, while a typed name is written straight
 * into the panel. On the way back, PanelWindow refreshes the labels and the check box it was
 * given, and syncControls copies over the rest.
 */
#include "ui/ModelWindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "model/ModelActions.h"

namespace kx::ui {

ModelWindow::ModelWindow(UiHub& hub, QWidget* parent)
    : PanelWindow(hub, hub.app().model, model::frmModel_Unload, "frmModel", "Model", parent) {
  const ModelPanel& m = hub_.app().model;
  auto* top = new QVBoxLayout(this);

  auto* kind = new QGroupBox("Model", this);
  kind->setObjectName("frameModelKind");
  auto* kindRow = new QHBoxLayout(kind);
  optTriode_ = new QRadioButton("Triode", kind);
  optTriode_->setObjectName("optTriode");
  optPentode_ = new QRadioButton("Pentode", kind);
  optPentode_->setObjectName("optPentode");
  kindRow->addWidget(optTriode_);
  kindRow->addWidget(optPentode_);
  // The lambda copies `o` because the loop variable is gone by the time of a click: Pentode then
  // passes true, Triode false. The signal is clicked, not toggled, so checking a button from code
  // does not run the handler.
  for (QRadioButton* o : {optTriode_, optPentode_})
    connect(o, &QRadioButton::clicked, this, [this, o] {
      hub_.call([pentode = o == optPentode_](App& app) { model::optModel_Click(app, pentode); });
    });
  kindRow->addWidget(new QLabel("Name:", kind));
  txtName_ = new QLineEdit(kind);
  txtName_->setObjectName("txtName");
  // textEdited fires for typing but not for setText, so a sync that writes the name does not come
  // back here.
  connect(txtName_, &QLineEdit::textEdited, this,
          [this](const QString& t) { hub_.app().model.txtName = t.toStdString(); });
  kindRow->addWidget(txtName_);
  top->addWidget(kind);

  auto* actions = new QHBoxLayout();
  actions->addWidget(button("cmdFit", "Fit", model::cmdFit_Click, this));
  // The flag is taken from hub_.app() because `m` is const and check() needs a bool it can write.
  actions->addWidget(check("chkShowOnGraph", "Show on graph", hub_.app().model.chkShowOnGraph,
                           model::chkShowOnGraph_Click, this));
  actions->addStretch(1);
  top->addLayout(actions);

  tblParams_ = new QTableWidget(0, 2, this);
  tblParams_->setObjectName("tblParams");
  tblParams_->setHorizontalHeaderLabels({"Parameter", "Value"});
  tblParams_->verticalHeader()->setVisible(false);
  tblParams_->horizontalHeader()->setStretchLastSection(true);
  tblParams_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  top->addWidget(tblParams_);
  auto* errors = new QLabel(this);
  errors->setObjectName("lblErrors");
  // Plain text keeps Qt from rendering a message that looks like markup as rich text.
  errors->setTextFormat(Qt::PlainText);
  showText(errors, m.lblErrors);
  top->addWidget(errors);
  lstCurves_ = new QListWidget(this);
  lstCurves_->setObjectName("lstCurves");
  top->addWidget(lstCurves_);
  auto* status = new QLabel(this);
  status->setObjectName("lblStatus");
  status->setTextFormat(Qt::PlainText);
  status->setWordWrap(true);
  showText(status, m.lblStatus);
  top->addWidget(status);

  auto* saves = new QHBoxLayout();
  saves->addWidget(button("cmdSaveSpice", "Save SPICE model", model::cmdSaveSpice_Click, this));
  saves->addWidget(button("cmdSaveParams", "Save parameters", model::cmdSaveParams_Click, this));
  top->addLayout(saves);
  // Must come last: bind() can reach syncControls, which dereferences the controls made above. It
  // also has to run here, not in the base constructor, where the override would not yet be called.
  bind();
}

void ModelWindow::syncControls() {
  const ModelPanel& m = hub_.app().model;
  setChecked(optTriode_, !m.optPentode);
  setChecked(optPentode_, m.optPentode);
  setText(txtName_, QString::fromStdString(m.txtName));
  // Shrinking drops the surplus rows with their items; growing adds rows whose cells have no item
  // yet. Going from 3 parameters to 5, item() returns null for rows 3 and 4 until they are filled
  // below.
  tblParams_->setRowCount(static_cast<int>(m.parameters.size()));
  for (int r = 0; r < static_cast<int>(m.parameters.size()); ++r) {
    const auto& [pname, value] = m.parameters[static_cast<std::size_t>(r)];
    for (int c = 0; c < 2; ++c) {
      const QString text = QString::fromStdString(c == 0 ? pname : value);
      QTableWidgetItem* item = tblParams_->item(r, c);
      // The table takes ownership of the new item, so it is not deleted here.
      if (!item) tblParams_->setItem(r, c, item = new QTableWidgetItem());
      if (item->text() != text) item->setText(text);
    }
  }
  QStringList curves;
  for (const auto& c : m.curveErrors) curves << QString::fromStdString(c);
  QStringList shown;
  for (int i = 0; i < lstCurves_->count(); ++i) shown << lstCurves_->item(i)->text();
  // Refilled only when the texts or their order differ, since clear() would also lose the user's
  // selection.
  if (shown != curves) {
    lstCurves_->clear();
    lstCurves_->addItems(curves);
  }
}

}  // namespace kx::ui
