#include "ui/LibraryWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/NumberText.h"
#include "app/PrintableText.h"
#include "graph/PlotRenderer.h"
#include "library/Capture.h"
#include "library/Keeping.h"
#include "library/Location.h"
#include "ui/ReportActions.h"

namespace kx::ui {
namespace {

constexpr const char* kExportFilter = "CSV file (*.csv)|*.csv|Kathrix datafile (*.kxd)|*.kxd";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A key figure as the table shows it: cut to two decimals, "-" when absent.
QString Figure(const std::optional<double>& v) {
  return v ? Q(ShortForm(Decimals(*v, 2))) : QStringLiteral("-");
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

std::string DefaultLibraryLocation() {
  const QByteArray env = qgetenv("KATHRIX_LIBRARY");
  if (!env.isEmpty()) return env.toStdString();
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty()) dir = QDir::homePath() + "/.kathrix";
  QDir().mkpath(dir);
  return (dir + "/library.sqlite").toStdString();
}

void ShowLibraryWindow(const char* objectName) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != objectName) continue;
    w->show();
    w->raise();
    if (auto* k = qobject_cast<KeepWindow*>(w)) k->prepare();
    if (auto* l = qobject_cast<LibraryWindow*>(w)) l->refresh();
    return;
  }
}

void LibraryLink::setWhere(const std::string& w) {
  if (w == where_) return;
  where_ = w;
  lib_.reset();
}

library::Library* LibraryLink::get(App& app) {
  if (!lib_) {
    std::string error;
    lib_ = library::Library::open(where_, error);
    if (!lib_) app.dlg.warning(error);
  }
  return lib_.get();
}

// ---- Keep ----------------------------------------------------------------

KeepWindow::KeepWindow(UiHub& hub, LibraryLink& link, QWidget* parent)
    : QWidget(parent, Qt::Window), hub_(hub), link_(link) {
  setObjectName("frmKeep");
  setWindowTitle("Keep");
  auto* form = new QFormLayout(this);
  type_ = new QLineEdit(this);
  type_->setObjectName("txtKeepType");
  label_ = new QLineEdit(this);
  label_->setObjectName("txtKeepLabel");
  section_ = new QComboBox(this);
  section_->setObjectName("cboKeepSection");
  section_->addItems({"1", "2"});
  notes_ = new QPlainTextEdit(this);
  notes_->setObjectName("txtKeepNotes");
  notes_->setMaximumHeight(60);
  curves_ = new QRadioButton("the measured curves", this);
  curves_->setObjectName("optKeepCurves");
  quickTest_ = new QRadioButton("the last quick test", this);
  quickTest_->setObjectName("optKeepQuickTest");
  auto* what = new QVBoxLayout();
  what->addWidget(curves_);
  what->addWidget(quickTest_);
  form->addRow("Tube type:", type_);
  form->addRow("Label:", label_);
  form->addRow("Section:", section_);
  form->addRow("Notes:", notes_);
  form->addRow("Keep:", what);
  where_ = new QLabel(this);
  where_->setObjectName("lblKeepLibrary");
  form->addRow("Library:", where_);
  auto* keep = Button(this, "cmdKeepNow", "Keep");
  connect(keep, &QPushButton::clicked, this, [this] { this->keep(); });
  status_ = new QLabel(this);
  status_->setObjectName("lblKeepStatus");
  form->addRow(keep, status_);
}

void KeepWindow::prepare() {
  // The quick test when its window is the one in front, else the curves.
  const App& app = hub_.app();
  const bool qt = (app.s.intQTtype == 1 ? app.qtt.visible : app.qtp.visible);
  (qt ? quickTest_ : curves_)->setChecked(true);
  where_->setText(Q(library::MaskedLocation(link_.where())));
  status_->clear();
  label_->setFocus();
}

void KeepWindow::keep() {
  library::KeepDetails d;
  d.tube = type_->text().trimmed().toStdString();
  d.label = label_->text().trimmed().toStdString();
  d.notes = notes_->toPlainText().toStdString();
  d.section = section_->currentIndex() + 1;
  const bool quickTest = quickTest_->isChecked();
  std::optional<library::TubeRecord> kept;
  hub_.call([&](App& app) {
    library::Library* lib = link_.get(app);
    if (!lib) return;
    std::string error;
    kept = library::KeepMeasurement(app, *lib, d, quickTest, error);
    if (!kept) app.dlg.warning("The measurement was not kept: " + error);
  });
  if (!kept) return;
  // The type stays for the next tube of the batch; the label is the next
  // tube's to give.
  label_->clear();
  notes_->clear();
  status_->setText(QString("Kept as record %1").arg(kept->id));
  if (auto* lw = qobject_cast<LibraryWindow*>(parentWidget())) lw->refresh();
}

// ---- Library -------------------------------------------------------------

LibraryWindow::LibraryWindow(UiHub& hub, QWidget* parent)
    : QWidget(parent, Qt::Window), hub_(hub), link_(DefaultLibraryLocation()) {
  setObjectName("frmLibrary");
  setWindowTitle("Library");
  auto* top = new QVBoxLayout(this);

  auto* where = new QHBoxLayout();
  where->addWidget(new QLabel("Library:", this));
  location_ = new QLineEdit(Q(link_.where()), this);
  location_->setObjectName("txtLibrary");
  where->addWidget(location_, 1);
  auto* open = Button(this, "cmdLibraryOpen", "Open");
  where->addWidget(open);
  top->addLayout(where);
  auto useLocation = [this] {
    link_.setWhere(location_->text().trimmed().toStdString());
    refresh();
  };
  connect(open, &QPushButton::clicked, this, useLocation);
  connect(location_, &QLineEdit::returnPressed, this, useLocation);

  auto* filter = new QHBoxLayout();
  filter->addWidget(new QLabel("Type:", this));
  filterType_ = new QLineEdit(this);
  filterType_->setObjectName("txtFilterType");
  filter->addWidget(filterType_);
  filter->addWidget(new QLabel("Label or notes:", this));
  filterText_ = new QLineEdit(this);
  filterText_->setObjectName("txtFilterText");
  filter->addWidget(filterText_, 1);
  top->addLayout(filter);
  connect(filterType_, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(filterText_, &QLineEdit::textChanged, this, [this] { refresh(); });

  table_ = new QTableWidget(0, 10, this);
  table_->setObjectName("tblRecords");
  table_->setHorizontalHeaderLabels({"Type", "Label", "Section", "Date (UTC)", "Kind", "Ia (mA)", "gm (mA/V)",
                                     "mu", "Emission (%)", "Model error (%)"});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->setMinimumSize(760, 260);
  top->addWidget(table_, 1);

  auto* buttons = new QHBoxLayout();
  auto* current = Button(this, "cmdOpenCurrent", "Open as Current");
  auto* stored = Button(this, "cmdOpenStored", "Open as Stored");
  auto* remove = Button(this, "cmdDeleteRecord", "Delete");
  auto* exportIt = Button(this, "cmdExportRecord", "Export...");
  auto* keep = Button(this, "cmdLibraryKeep", "Keep...");
  // The selected record's data sheet.
  auto* report =
      ReportButton(hub_, this, "cmdRecordReport", [this](App& app) -> std::optional<ReportContent> {
        library::Library* lib = selectedId() ? link_.get(app) : nullptr;
        if (!lib) return std::nullopt;
        std::string error;
        auto r = lib->load(selectedId(), error);
        if (!r) {
          app.dlg.warning("Record " + std::to_string(selectedId()) + " could not be read: " + error);
          return std::nullopt;
        }
        ReportContent content;
        content.sheets.push_back({std::move(*r), {}, {}, {}});
        return content;
      });
  count_ = new QLabel(this);
  count_->setObjectName("lblRecordCount");
  for (QWidget* w :
       {static_cast<QWidget*>(current), static_cast<QWidget*>(stored), static_cast<QWidget*>(remove),
        static_cast<QWidget*>(exportIt), static_cast<QWidget*>(report), static_cast<QWidget*>(keep)})
    buttons->addWidget(w);
  buttons->addStretch(1);
  buttons->addWidget(count_);
  top->addLayout(buttons);
  connect(current, &QPushButton::clicked, this, [this] { openSelected(false); });
  connect(stored, &QPushButton::clicked, this, [this] { openSelected(true); });
  connect(remove, &QPushButton::clicked, this, [this] { deleteSelected(); });
  connect(exportIt, &QPushButton::clicked, this, [this] { exportSelected(); });
  connect(keep, &QPushButton::clicked, this, [] { ShowLibraryWindow("frmKeep"); });

  keep_ = new KeepWindow(hub_, link_, this);
}

LibraryWindow::~LibraryWindow() = default;

void LibraryWindow::refresh() {
  if (!isVisible() && !keep_->isVisible()) return;  // listed when shown
  std::vector<library::RecordSummary> records;
  bool listed = false;
  hub_.call([&](App& app) {
    library::Library* lib = link_.get(app);
    if (!lib) return;
    library::Filter f;
    f.tube = filterType_->text().toStdString();
    f.text = filterText_->text().toStdString();
    std::string error;
    listed = lib->list(f, records, error);
    if (!listed) app.dlg.warning("The library \"" + lib->name() + "\" could not be listed: " + error);
  });
  table_->setRowCount(0);
  if (!listed) return;
  table_->setRowCount(static_cast<int>(records.size()));
  for (int row = 0; row < static_cast<int>(records.size()); ++row) {
    const auto& r = records[static_cast<std::size_t>(row)];
    // Control characters a label may hold are shown escaped; the record
    // keeps them as typed.
    const QString cells[] = {Q(Printable(r.tube)),    Q(Printable(r.label)),     QString::number(r.section),
                             Q(Printable(r.takenAt)), library::KindName(r.kind), Figure(r.key.iaOp),
                             Figure(r.key.gm),        Figure(r.key.mu),          Figure(r.key.emission),
                             Figure(r.modelError)};
    for (int col = 0; col < 10; ++col) {
      auto* item = new QTableWidgetItem(cells[col]);
      item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(r.id));
      table_->setItem(row, col, item);
    }
  }
  count_->setText(QString("%1 records").arg(records.size()));
}

std::int64_t LibraryWindow::selectedId() const {
  const auto rows = table_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return 0;
  return table_->item(rows.front().row(), 0)->data(Qt::UserRole).toLongLong();
}

void LibraryWindow::withSelectedRecord(const std::function<void(App&, const library::TubeRecord&)>& use) {
  const std::int64_t id = selectedId();
  if (id == 0) return;
  hub_.call([&](App& app) {
    library::Library* lib = link_.get(app);
    if (!lib) return;
    std::string error;
    const auto r = lib->load(id, error);
    if (!r) {
      app.dlg.warning("Record " + std::to_string(id) + " could not be read: " + error);
      return;
    }
    use(app, *r);
  });
}

void LibraryWindow::openSelected(bool asStored) {
  withSelectedRecord([asStored](App& app, const library::TubeRecord& r) {
    if (!asStored &&
        !MayReplaceMeasurement(
            app, "The curves measured last have not been saved. Opening the record replaces them. Go on?"))
      return;
    std::string error;
    if (!library::RestoreRecord(app, r, asStored ? library::Into::Stored : library::Into::Current, error)) {
      app.dlg.warning("Record " + std::to_string(r.id) + " was not opened: " + error);
      return;
    }
    if (!asStored) MarkMeasurementKept(app.s);
    DrawPicture(app);
  });
}

void LibraryWindow::deleteSelected() {
  const std::int64_t id = selectedId();
  if (id == 0) return;
  const int row = table_->selectionModel()->selectedRows().front().row();
  const std::string what = table_->item(row, 0)->text().toStdString() + " " +
                           table_->item(row, 1)->text().toStdString() + " of " +
                           table_->item(row, 3)->text().toStdString();
  hub_.call([&](App& app) {
    library::Library* lib = link_.get(app);
    if (!lib || !app.dlg.question("Delete the record of " + what + "? It cannot be brought back.")) return;
    std::string error;
    if (!lib->remove(id, error))
      app.dlg.warning("Record " + std::to_string(id) + " was not deleted: " + error);
  });
  refresh();
}

void LibraryWindow::exportSelected() {
  withSelectedRecord([](App& app, const library::TubeRecord& r) {
    const std::string path = app.dlg.saveFileName(kExportFilter);
    if (path.empty()) return;
    // The dialog names the file; its ending picks the format.
    const bool matrix = Q(path).endsWith(".kxd", Qt::CaseInsensitive);
    library::ExportRecord(app, r, path, matrix ? MeasuredFormat::MeasMatrix : MeasuredFormat::Csv);
  });
}

}  // namespace kx::ui
