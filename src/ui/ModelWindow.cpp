#include "ui/ModelWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "model/ModelActions.h"

namespace kx::ui {

ModelWindow::ModelWindow(UiHub& hub, QWidget* parent) : QWidget(parent, Qt::Window), hub_(hub) {
  setObjectName("frmModel");
  setWindowTitle("Model");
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
  for (QRadioButton* o : {optTriode_, optPentode_})
    connect(o, &QRadioButton::clicked, this, [this, o] {
      hub_.call([pentode = o == optPentode_](App& app) { model::optModel_Click(app, pentode); });
    });
  kindRow->addWidget(new QLabel("Name:", kind));
  txtName_ = new QLineEdit(kind);
  txtName_->setObjectName("txtName");
  connect(txtName_, &QLineEdit::textEdited, this,
          [this](const QString& t) { hub_.app().model.txtName = t.toStdString(); });
  kindRow->addWidget(txtName_);
  top->addWidget(kind);

  auto button = [this](const char* name, const char* caption, void (*click)(App&)) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, click] { hub_.call(click); });
    return b;
  };
  auto* actions = new QHBoxLayout();
  actions->addWidget(button("cmdFit", "Fit", model::cmdFit_Click));
  chkShowOnGraph_ = new QCheckBox("Show on graph", this);
  chkShowOnGraph_->setObjectName("chkShowOnGraph");
  connect(chkShowOnGraph_, &QCheckBox::clicked, this, [this](bool on) {
    hub_.app().model.chkShowOnGraph = on;
    hub_.call(model::chkShowOnGraph_Click);
  });
  actions->addWidget(chkShowOnGraph_);
  actions->addStretch(1);
  top->addLayout(actions);

  tblParams_ = new QTableWidget(0, 2, this);
  tblParams_->setObjectName("tblParams");
  tblParams_->setHorizontalHeaderLabels({"Parameter", "Value"});
  tblParams_->verticalHeader()->setVisible(false);
  tblParams_->horizontalHeader()->setStretchLastSection(true);
  tblParams_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  top->addWidget(tblParams_);
  lblErrors_ = new QLabel(this);
  lblErrors_->setObjectName("lblErrors");
  lblErrors_->setTextFormat(Qt::PlainText);
  top->addWidget(lblErrors_);
  lstCurves_ = new QListWidget(this);
  lstCurves_->setObjectName("lstCurves");
  top->addWidget(lstCurves_);
  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setTextFormat(Qt::PlainText);
  lblStatus_->setWordWrap(true);
  top->addWidget(lblStatus_);

  auto* saves = new QHBoxLayout();
  saves->addWidget(button("cmdSaveSpice", "Save SPICE model", model::cmdSaveSpice_Click));
  saves->addWidget(button("cmdSaveParams", "Save parameters", model::cmdSaveParams_Click));
  top->addLayout(saves);

  hub_.registerWindow(this);
  syncFromModel();
}

ModelWindow::~ModelWindow() { hub_.unregisterWindow(this); }

void ModelWindow::syncFromModel() {
  const ModelPanel& m = hub_.app().model;
  if (!m.loaded) {
    if (isVisible()) hide();
    return;
  }
  for (auto [o, on] : {std::pair{optTriode_, !m.optPentode}, std::pair{optPentode_, m.optPentode}})
    if (o->isChecked() != on) {
      const QSignalBlocker b(o);
      o->setChecked(on);
    }
  const QString name = QString::fromStdString(m.txtName);
  if (txtName_->text() != name) txtName_->setText(name);
  if (chkShowOnGraph_->isChecked() != m.chkShowOnGraph) {
    const QSignalBlocker b(chkShowOnGraph_);
    chkShowOnGraph_->setChecked(m.chkShowOnGraph);
  }
  tblParams_->setRowCount(static_cast<int>(m.parameters.size()));
  for (int r = 0; r < static_cast<int>(m.parameters.size()); ++r) {
    const auto& [pname, value] = m.parameters[static_cast<std::size_t>(r)];
    for (int c = 0; c < 2; ++c) {
      const QString text = QString::fromStdString(c == 0 ? pname : value);
      QTableWidgetItem* item = tblParams_->item(r, c);
      if (!item) tblParams_->setItem(r, c, item = new QTableWidgetItem());
      if (item->text() != text) item->setText(text);
    }
  }
  const QString errors = QString::fromStdString(m.lblErrors);
  if (lblErrors_->text() != errors) lblErrors_->setText(errors);
  QStringList curves;
  for (const auto& c : m.curveErrors) curves << QString::fromStdString(c);
  QStringList shown;
  for (int i = 0; i < lstCurves_->count(); ++i) shown << lstCurves_->item(i)->text();
  if (shown != curves) {
    lstCurves_->clear();
    lstCurves_->addItems(curves);
  }
  const QString status = QString::fromStdString(m.lblStatus);
  if (lblStatus_->text() != status) lblStatus_->setText(status);
  if (m.visible && !isVisible()) {
    show();
    raise();
  } else if (!m.visible && isVisible()) {
    hide();
  }
}

void ModelWindow::closeEvent(QCloseEvent* e) {
  if (hub_.app().model.loaded) hub_.call(model::frmModel_Unload);
  e->accept();
}

KX_REGISTER_WINDOW([](UiHub& hub) -> QWidget* { return new ModelWindow(hub, hub.dialogParent()); });

}  // namespace kx::ui
