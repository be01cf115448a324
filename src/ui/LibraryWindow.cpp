/*
 * Two windows work on the tube library: one keeps the present measurement as a record, the other
 * lists, opens, labels, deletes, exports and matches the records. A button hands its work to
 * hub_.call, which supplies the App; the library itself comes from LibraryLink::get, and results
 * leave the lambda through captured locals before the widgets are updated. The tables hold the
 * link back to the data: a record row carries its record id in Qt::UserRole, a row of a matched
 * set the position of its set. A match leaves its tubes and sets in members that the selection and
 * the report read later, so those are cleared and filled together. Changes to the library are
 * followed by refresh(), which reads both lists anew.
 */
#include "ui/LibraryWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>

#include "app/NumberText.h"
#include "app/PrintableText.h"
#include "export/DataReader.h"
#include "graph/PlotRenderer.h"
#include "library/Capture.h"
#include "library/Keeping.h"
#include "library/Location.h"
#include "library/MatchedTubes.h"
#include "platform/Remembered.h"
#include "ui/ReportActions.h"

namespace kx::ui {
namespace {

// exportSelected() tells the two formats apart by the ending alone, so a format added here needs a
// branch there; without one its files are written as CSV.
constexpr const char* kExportFilter = "CSV file (*.csv)|*.csv|Kathrix datafile (*.kxd)|*.kxd";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A key figure as the table shows it: cut to two decimals, "-" when absent.
QString Figure(const std::optional<double>& v) {
  // Only an absent value gives the dash; a figure of 0 still goes through the number form.
  return v ? Q(ShortForm(Decimals(*v, 2))) : QStringLiteral("-");
}

// A table of records: one row each, the record's id in every cell.
QTableWidget* RecordTable(QWidget* parent, const char* name) {
  // The column count, the headers and the cells in FillRecords have to agree in number and order.
  // Other code reads columns by position: 0 for the type, 1 for the label and 3 for the date.
  auto* t = new QTableWidget(0, 11, parent);
  t->setObjectName(name);
  t->setHorizontalHeaderLabels({"Type", "Label", "Section", "Date (UTC)", "Kind", "Ia (mA)", "gm (mA/V)",
                                "mu", "Emission (%)", "Model error (%)", "Source"});
  // Whole rows and one at a time: the callers take selectedRows().front() as the selected record,
  // and selectedRows() reports only rows selected across all their columns.
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->verticalHeader()->setVisible(false);
  t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  t->setMinimumSize(760, 240);
  return t;
}

// Where a record's data came from as the tables show it: a simulated one
// says so, a record of before the library stored it says nothing.
QString SourceText(const std::string& source) {
  return library::IsSimulatedSource(source) ? Q(source) + " (not a real tube)" : Q(source);
}

// Replaces the whole content. Going through 0 rows first drops the old items, and the selection
// with them, so no row keeps the id of an earlier list.
void FillRecords(QTableWidget* t, const std::vector<library::RecordSummary>& records) {
  t->setRowCount(0);
  t->setRowCount(static_cast<int>(records.size()));
  for (int row = 0; row < static_cast<int>(records.size()); ++row) {
    const auto& r = records[static_cast<std::size_t>(row)];
    // Control characters a label may hold are shown escaped; the record
    // keeps them as typed.
    const QString cells[] = {Q(Printable(r.tube)),    Q(Printable(r.label)),     QString::number(r.section),
                             Q(Printable(r.takenAt)), library::KindName(r.kind), Figure(r.key.iaOp),
                             Figure(r.key.gm),        Figure(r.key.mu),          Figure(r.key.emission),
                             Figure(r.modelError),    SourceText(r.source)};
    for (int col = 0; col < 11; ++col) {
      auto* item = new QTableWidgetItem(cells[col]);
      // Stored as a 64-bit number and read back with toLongLong() in selectedId(); the id must not
      // be narrowed on either side.
      item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(r.id));
      t->setItem(row, col, item);
    }
  }
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// Finds the window by its object name among the top-level widgets. The Keep window is among them
// although it has a parent, because it is made with Qt::Window. It is shown before it is brought
// up to date, since refresh() returns at once while nothing is visible. With no window of that
// name nothing happens.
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

// Takes the text as it is; a location that yields no library is reported by get(), when the
// library is next asked for.
void LibraryLink::setWhere(const std::string& w) {
  journal_.setWhere(w);
  platform::RememberLibrary(w);
}

// A null result means the user has already been warned, so callers leave without a message of
// their own. The library is reached through the journal, and callers use the pointer without
// deleting it.
library::Library* LibraryLink::get(App& app) {
  const Result<library::Library*> lib = journal_.library();
  if (!lib) {
    app.dlg.warning(lib.error());
    return nullptr;
  }
  return *lib;
}

// ---- Keep ----------------------------------------------------------------

KeepWindow::KeepWindow(UiHub& hub, LibraryLink& link, QWidget* parent)
    : QWidget(parent, Qt::Window), hub_(hub), link_(link) {
  // ShowLibraryWindow finds the window by this name; the "Keep..." button of the library window
  // passes the same text.
  setObjectName("frmKeep");
  setWindowTitle("Keep");
  auto* form = new QFormLayout(this);
  type_ = new QLineEdit(this);
  type_->setObjectName("txtKeepType");
  label_ = new QLineEdit(this);
  label_->setObjectName("txtKeepLabel");
  section_ = new QComboBox(this);
  section_->setObjectName("cboKeepSection");
  // The position is what counts: keep() takes the index plus 1 as the section, so the entries must
  // stay in this order without gaps.
  section_->addItems({"1", "2"});
  notes_ = new QPlainTextEdit(this);
  notes_->setObjectName("txtKeepNotes");
  notes_->setMaximumHeight(60);
  // The two radio buttons share one parent, so Qt lets only one be on at a time, and keep() needs
  // to ask only the quick test button.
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
  // The explicit this-> is needed: the local button named keep hides the method of that name.
  connect(keep, &QPushButton::clicked, this, [this] { this->keep(); });
  status_ = new QLabel(this);
  status_->setObjectName("lblKeepStatus");
  form->addRow(keep, status_);
}

// Runs each time ShowLibraryWindow brings the window up. It chooses afresh what to keep and clears
// the old status, but leaves type, label and notes as they were typed.
void KeepWindow::prepare() {
  // The quick test when its window is the one in front, else the curves.
  const App& app = hub_.app();
  // Only the quick test window that belongs to the present type is asked: with intQTtype at
  // kQuickTestTriode a visible qtp does not count, and the curves are chosen.
  const bool qt = (app.s.intQTtype == kQuickTestTriode ? app.qtt.visible : app.qtp.visible);
  (qt ? quickTest_ : curves_)->setChecked(true);
  where_->setText(Q(library::MaskedLocation(link_.where())));
  status_->clear();
  label_->setFocus();
}

// Collects the fields first, then stores the record inside hub_.call, and touches the widgets only
// after that has succeeded.
void KeepWindow::keep() {
  library::KeepDetails d;
  d.tube = type_->text().trimmed().toStdString();
  d.label = label_->text().trimmed().toStdString();
  d.notes = notes_->toPlainText().toStdString();
  // Index 0 is section 1 and index 1 is section 2.
  d.section = section_->currentIndex() + 1;
  d.source = link_.journal().sourceOf(hub_.app());
  const bool quickTest = quickTest_->isChecked();
  // Doubles as the sign of success: it stays empty when there is no library or the keeping fails.
  std::optional<library::TubeRecord> kept;
  hub_.call([&](App& app) {
    library::Library* lib = link_.get(app);
    if (!lib) return;
    auto record = library::KeepMeasurement(app, *lib, d, quickTest);
    if (!record) {
      app.dlg.warning("The measurement was not kept: " + record.error());
      return;
    }
    kept = std::move(*record);
  });
  // After a failure the fields keep their text, so the user can try again without typing it anew.
  if (!kept) return;
  // The journal's records of the next tubes carry this type.
  link_.journal().setTube(kept->tube);
  // The type stays for the next tube of the batch; the label is the next
  // tube's to give.
  label_->clear();
  notes_->clear();
  status_->setText(QString("Kept as record %1").arg(kept->id));
  // The library window makes this one with itself as the parent, which is how its lists learn of
  // the new record. Under any other parent the cast gives null and nothing is refreshed.
  if (auto* lw = qobject_cast<LibraryWindow*>(parentWidget())) lw->refresh();
}

// ---- Library -------------------------------------------------------------

LibraryWindow::LibraryWindow(UiHub& hub, QWidget* parent)
    : QWidget(parent, Qt::Window), hub_(hub), link_(hub.journal()) {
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
  // Shared by the Open button and the Enter key. The location must be set before refresh(), which
  // writes link_.where() back into the field and lists that library.
  auto useLocation = [this] {
    link_.setWhere(location_->text().trimmed().toStdString());
    refresh();
  };
  connect(open, &QPushButton::clicked, this, useLocation);
  connect(location_, &QLineEdit::returnPressed, this, useLocation);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("tabLibrary");
  top->addWidget(pages_, 1);

  // ---- the kept records, filtered
  auto* keptPage = new QWidget(pages_);
  auto* kept = new QVBoxLayout(keptPage);
  auto* filter = new QHBoxLayout();
  filter->addWidget(new QLabel("Type:", keptPage));
  filterType_ = new QLineEdit(keptPage);
  filterType_->setObjectName("txtFilterType");
  filter->addWidget(filterType_);
  filter->addWidget(new QLabel("Label or notes:", keptPage));
  filterText_ = new QLineEdit(keptPage);
  filterText_->setObjectName("txtFilterText");
  filter->addWidget(filterText_, 1);
  kept->addLayout(filter);
  // Each change of the filter text lists the library again, so the table follows the typing
  // without a search button.
  connect(filterType_, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(filterText_, &QLineEdit::textChanged, this, [this] { refresh(); });
  table_ = RecordTable(keptPage, "tblRecords");
  kept->addWidget(table_, 1);
  // The order of the tabs is fixed by the code that tests their index: Kept is 0, Recent is 1 and
  // Match is 2. refresh(), shownTable(), selectedId() and labelSelected() depend on it.
  pages_->addTab(keptPage, "Kept");

  // ---- the journal: every measurement, newest last, until it is labelled
  auto* recentPage = new QWidget(pages_);
  auto* recent = new QVBoxLayout(recentPage);
  recent->addWidget(
      new QLabel("Every run and quick test is kept here by itself; give one a type and a label "
                 "to keep it for good.",
                 recentPage));
  recent_ = RecordTable(recentPage, "tblRecent");
  recent->addWidget(recent_, 1);
  auto* labelRow = new QHBoxLayout();
  labelRow->addWidget(new QLabel("Type:", recentPage));
  labelType_ = new QLineEdit(recentPage);
  labelType_->setObjectName("txtRecentType");
  labelRow->addWidget(labelType_);
  labelRow->addWidget(new QLabel("Label:", recentPage));
  labelText_ = new QLineEdit(recentPage);
  labelText_->setObjectName("txtRecentLabel");
  labelRow->addWidget(labelText_);
  auto* giveLabel = Button(recentPage, "cmdLabelRecord", "Keep with this label");
  labelRow->addWidget(giveLabel);
  labelRow->addStretch(1);
  // How many recent records stay (older ones go, oldest first): a setting
  // of the user's, remembered.
  labelRow->addWidget(new QLabel("Recent records kept:", recentPage));
  recentLimit_ = new QSpinBox(recentPage);
  recentLimit_->setObjectName("spnRecentLimit");
  recentLimit_->setRange(0, 100000);
  // Set before valueChanged is connected, so that reading the setting does not write it back.
  recentLimit_->setValue(
      platform::OpenSettings()->value("journal/recentLimit", library::kDefaultJournalLimit).toInt());
  // The journal gets the number from the box, not from the settings, and so the one held to the
  // range: a stored 200000 becomes 100000 in both places.
  link_.journal().setLimit(recentLimit_->value());
  labelRow->addWidget(recentLimit_);
  connect(recentLimit_, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int n) {
    link_.journal().setLimit(n);
    platform::OpenSettings()->setValue("journal/recentLimit", n);
  });
  recent->addLayout(labelRow);
  connect(giveLabel, &QPushButton::clicked, this, [this] { labelSelected(); });
  connect(recent_, &QTableWidget::itemSelectionChanged, this, [this] {
    const auto rows = recent_->selectionModel()->selectedRows();
    // Selecting a row fills in its type only while the field is empty, so a type the user has
    // typed survives a change of row.
    if (!rows.isEmpty() && labelType_->text().isEmpty())
      labelType_->setText(recent_->item(rows.front().row(), 0)->text());
  });
  pages_->addTab(recentPage, "Recent");

  // ---- matched sets
  auto* matchPage = new QWidget(pages_);
  auto* matchTop = new QVBoxLayout(matchPage);
  auto* matchRow = new QHBoxLayout();
  matchSize_ = new QComboBox(matchPage);
  matchSize_->setObjectName("cboMatchSize");
  // match() reads the position, not the text: index 1 means sets of 4, anything else sets of 2.
  // The box beside it works alike, with index 1 for the curves.
  matchSize_->addItems({"pairs", "quads"});
  matchBy_ = new QComboBox(matchPage);
  matchBy_->setObjectName("cboMatchBy");
  matchBy_->addItems({"by quick test", "by curves"});
  matchTolerance_ = new QLineEdit("10", matchPage);
  matchTolerance_->setObjectName("txtMatchTolerance");
  matchType_ = new QLineEdit(matchPage);
  matchType_->setObjectName("txtMatchType");
  auto* findSets = Button(matchPage, "cmdMatch", "Match");
  matchRow->addWidget(new QLabel("Type:", matchPage));
  matchRow->addWidget(matchType_);
  matchRow->addWidget(matchSize_);
  matchRow->addWidget(matchBy_);
  matchRow->addWidget(new QLabel("Tolerance (%):", matchPage));
  matchRow->addWidget(matchTolerance_);
  matchRow->addWidget(findSets);
  matchRow->addStretch(1);
  matchTop->addLayout(matchRow);
  // The eight columns are filled in match(), where a set takes one row for each tube and one more
  // for its spread.
  sets_ = new QTableWidget(0, 8, matchPage);
  sets_->setObjectName("tblSets");
  sets_->setHorizontalHeaderLabels(
      {"Set", "Label", "Ia (mA)", "gm (mA/V)", "mu", "Emission (%)", "Spread (%)", "Source"});
  sets_->setSelectionBehavior(QAbstractItemView::SelectRows);
  sets_->setSelectionMode(QAbstractItemView::SingleSelection);
  sets_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sets_->verticalHeader()->setVisible(false);
  sets_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  matchTop->addWidget(sets_, 1);
  matchStatus_ = new QLabel(matchPage);
  matchStatus_->setObjectName("lblMatchStatus");
  // The certificates of the selected set, or of every set when none is
  // selected.
  auto* matchReport =
      ReportButton(hub_, matchPage, "cmdMatchReport", [this](App& app) -> std::optional<ReportContent> {
        // The report is made from the last match, not from the fields as they stand now; match()
        // empties lastMatch_ at its start, so a failed match leaves nothing to report.
        if (!lastMatch_ || lastMatch_->sets.empty()) {
          app.dlg.warning("There is no matched set to report: match first.");
          return std::nullopt;
        }
        ReportContent content;
        // A copy, so that narrowing it to the selected set leaves lastMatch_ whole for the next
        // report.
        content.match = *lastMatch_;
        const auto rows = sets_->selectionModel()->selectedRows();
        if (!rows.isEmpty()) {
          // The stored number counts from 0 while the first column shows it from 1: the row marked
          // 2 carries 1.
          const int k = sets_->item(rows.front().row(), 0)->data(Qt::UserRole).toInt();
          if (k >= 0 && k < static_cast<int>(lastMatch_->sets.size()))
            content.match->sets = {lastMatch_->sets[static_cast<std::size_t>(k)]};
        }
        return content;
      });
  // The last item of the row is the stretch; inserting at count() - 1 puts the button before it,
  // beside Match.
  matchRow->insertWidget(matchRow->count() - 1, matchReport);
  matchTop->addWidget(matchStatus_);
  connect(findSets, &QPushButton::clicked, this, [this] { match(); });
  // Clearing the table leaves no row selected, and then no set is shown.
  connect(sets_, &QTableWidget::itemSelectionChanged, this, [this] {
    const auto rows = sets_->selectionModel()->selectedRows();
    if (!rows.isEmpty()) showSet(sets_->item(rows.front().row(), 0)->data(Qt::UserRole).toInt());
  });
  pages_->addTab(matchPage, "Match");
  // Connected only after the tabs are in: adding the first one changes the current page, and
  // refresh() would then run before keep_ exists.
  connect(pages_, &QTabWidget::currentChanged, this, [this] { refresh(); });

  auto* buttons = new QHBoxLayout();
  auto* current = Button(this, "cmdOpenCurrent", "Open as Current");
  auto* stored = Button(this, "cmdOpenStored", "Open as Stored");
  auto* remove = Button(this, "cmdDeleteRecord", "Delete");
  auto* exportIt = Button(this, "cmdExportRecord", "Export...");
  auto* keep = Button(this, "cmdLibraryKeep", "Keep...");
  // The selected record's data sheet.
  auto* report =
      ReportButton(hub_, this, "cmdRecordReport", [this](App& app) -> std::optional<ReportContent> {
        // Used directly because an App is already at hand here. Without a record the report is
        // given up; loadSelected() has shown any warning that was due.
        auto r = loadSelected(app);
        if (!r) return std::nullopt;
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
  // Goes through ShowLibraryWindow instead of a plain show(), so that prepare() runs as well.
  connect(keep, &QPushButton::clicked, this, [] { ShowLibraryWindow("frmKeep"); });

  // Being its parent, this window deletes the Keep window along with itself.
  keep_ = new KeepWindow(hub_, link_, this);
}

LibraryWindow::~LibraryWindow() = default;

// Reads both lists before it fills either table. The rows are built anew, so a selection does not
// outlast it. It also runs while only the Keep window is visible.
void LibraryWindow::refresh() {
  if (!isVisible() && !keep_->isVisible()) return;  // listed when shown
  // The field goes back to the location in use, so text typed without Open or Enter does not stay.
  location_->setText(Q(link_.where()));
  std::vector<library::RecordSummary> kept, recent;
  bool listed = false;
  hub_.call([&](App& app) {
    library::Library* lib = link_.get(app);
    if (!lib) return;
    library::Filter f;
    f.tube = filterType_->text().toStdString();
    f.text = filterText_->text().toStdString();
    f.recent = false;
    library::Filter journal;
    journal.recent = true;
    auto keptList = lib->list(f);
    // When the first list has failed, its failure is copied instead of asking the library again.
    // The warning then quotes the first of the two errors, once.
    auto recentList = keptList ? lib->list(journal) : keptList;
    if (!keptList || !recentList) {
      app.dlg.warning("The library \"" + lib->name() +
                      "\" could not be listed: " + (keptList ? recentList : keptList).error());
      return;
    }
    kept = std::move(*keptList);
    recent = std::move(*recentList);
    listed = true;
  });
  // Emptied even when the listing failed, so that rows of the library used before do not stand
  // under the new location.
  table_->setRowCount(0);
  recent_->setRowCount(0);
  if (!listed) return;
  FillRecords(table_, kept);
  // The newest measurement first: the one just replaced is at the top.
  std::reverse(recent.begin(), recent.end());
  FillRecords(recent_, recent);
  pages_->setTabText(1, QString("Recent (%1)").arg(recent.size()));
  // The Match page has no count of its own here; it shows the number of kept records, like the
  // Kept page.
  count_->setText(pages_->currentIndex() == 1 ? QString("%1 recent records").arg(recent.size())
                                              : QString("%1 records").arg(kept.size()));
}

// For the Match page this gives the Kept table, which is why selectedId() rules that page out
// before it asks.
QTableWidget* LibraryWindow::shownTable() const { return pages_->currentIndex() == 1 ? recent_ : table_; }

// Gives 0 for "no record", which the callers take as a reason to do nothing. On the Match page it
// is 0 whatever is selected in the hidden tables, so the buttons below cannot act on a row out of
// sight.
std::int64_t LibraryWindow::selectedId() const {
  if (pages_->currentIndex() == 2) return 0;
  QTableWidget* t = shownTable();
  const auto rows = t->selectionModel()->selectedRows();
  if (rows.isEmpty()) return 0;
  return t->item(rows.front().row(), 0)->data(Qt::UserRole).toLongLong();
}

// Nothing selected gives an empty result without a message; a missing library or a failed read has
// been reported by the time this returns.
std::optional<library::TubeRecord> LibraryWindow::loadSelected(App& app) {
  const std::int64_t id = selectedId();
  library::Library* lib = id != 0 ? link_.get(app) : nullptr;
  if (!lib) return std::nullopt;
  auto r = lib->load(id);
  if (!r) {
    app.dlg.warning("Record " + std::to_string(id) + " could not be read: " + r.error());
    return std::nullopt;
  }
  return std::move(*r);
}

// The first test spares a hub_.call when nothing is selected. The record lives only while `use`
// runs, so `use` must not hold on to the reference.
void LibraryWindow::withSelectedRecord(const std::function<void(App&, const library::TubeRecord&)>& use) {
  if (selectedId() == 0) return;
  hub_.call([&](App& app) {
    if (const auto r = loadSelected(app)) use(app, *r);
  });
}

// Opening as Current replaces the measured curves, so the user is asked first and a refusal
// changes nothing. Opening as Stored leaves them in place and needs neither the question nor the
// mark.
void LibraryWindow::openSelected(bool asStored) {
  withSelectedRecord([asStored](App& app, const library::TubeRecord& r) {
    if (!asStored &&
        !MayReplaceMeasurement(
            app, "The curves measured last have not been saved. Opening the record replaces them. Go on?"))
      return;
    const Status restored =
        library::RestoreRecord(app, r, asStored ? library::Into::Stored : library::Into::Current);
    if (!restored) {
      app.dlg.warning("Record " + std::to_string(r.id) + " was not opened: " + restored.error());
      return;
    }
    // The curves now shown come from a record in the library, so they count as kept. Done only
    // after the restore has succeeded; before it, a failure would mark unsaved curves as kept.
    if (!asStored) MarkMeasurementKept(app.s);
    DrawPicture(app);
  });
}

// The question names the record by the texts of its row: type "T1" with an empty label reads "T1
// (recent) of" and the date. The id is read before the question, so the answer applies to the
// record named in it.
void LibraryWindow::deleteSelected() {
  const std::int64_t id = selectedId();
  if (id == 0) return;
  QTableWidget* t = shownTable();
  const int row = t->selectionModel()->selectedRows().front().row();
  const std::string label = t->item(row, 1)->text().toStdString();
  const std::string what = t->item(row, 0)->text().toStdString() + " " +
                           (label.empty() ? "(recent)" : label) + " of " +
                           t->item(row, 3)->text().toStdString();
  hub_.call([&](App& app) {
    library::Library* lib = link_.get(app);
    // The library is tested first: without one, the user is not asked about a deletion that could
    // not be done.
    if (!lib || !app.dlg.question("Delete the record of " + what + "? It cannot be brought back.")) return;
    if (const Status removed = lib->remove(id); !removed)
      app.dlg.warning("Record " + std::to_string(id) + " was not deleted: " + removed.error());
  });
  // Lists again in every case, even after a refusal or a failure.
  refresh();
}

void LibraryWindow::exportSelected() {
  withSelectedRecord([](App& app, const library::TubeRecord& r) {
    const std::string path = app.dlg.saveFileName(kExportFilter);
    // An empty path means that no file was chosen, and nothing is written.
    if (path.empty()) return;
    // The dialog names the file; its ending picks the format.
    const bool matrix = Q(path).endsWith(".kxd", Qt::CaseInsensitive);
    library::ExportRecord(app, r, path, matrix ? MeasuredFormat::MeasMatrix : MeasuredFormat::Csv);
  });
}

// Works on the Recent page only; the index is tested because selectedId() would also give a record
// of the Kept page.
void LibraryWindow::labelSelected() {
  const std::int64_t id = selectedId();
  if (id == 0 || pages_->currentIndex() != 1) return;
  const std::string tube = labelType_->text().trimmed().toStdString();
  const std::string label = labelText_->text().trimmed().toStdString();
  bool done = false;
  hub_.call([&](App& app) {
    library::Library* lib = link_.get(app);
    if (!lib) return;
    const Status labelled = lib->label(id, tube, label);
    done = labelled.ok();
    if (!done) app.dlg.warning("Record " + std::to_string(id) + " was not kept: " + labelled.error());
  });
  // After a failure the label stays in its field and the lists are left alone.
  if (!done) return;
  link_.journal().setTube(tube);
  labelText_->clear();
  refresh();
}

// Drops the earlier result before anything can fail, so that neither the table nor the report
// shows sets that do not belong to the present request. The new result is stored only once the
// records have been read.
void LibraryWindow::match() {
  sets_->setRowCount(0);
  matched_.clear();
  lastMatch_.reset();
  setMembers_.clear();
  const std::string tube = matchType_->text().trimmed().toStdString();
  const std::string tolText = matchTolerance_->text().trimmed().toStdString();
  double tolerance = 0;
  const char* end = tolText.data() + tolText.size();
  const auto [stop, ec] = std::from_chars(tolText.data(), end, tolerance);
  // The whole text has to be a number: "10%" and "1,5" stop short of the end and are refused, as
  // is an empty field. Writing the test as !(tolerance >= 0) turns away a NaN too, which tolerance
  // < 0 would let through.
  if (tube.empty() || ec != std::errc() || stop != end || !(tolerance >= 0)) {
    matchStatus_->setText(tube.empty() ? "Give the tube type to match."
                                       : "The tolerance is a percentage of 0 or more.");
    return;
  }
  const auto by = matchBy_->currentIndex() == 1 ? library::MatchBy::Curves : library::MatchBy::QuickTest;
  const int size = matchSize_->currentIndex() == 1 ? 4 : 2;
  library::MatchedTubes m;
  bool loaded = false;
  hub_.call([&](App& app) {
    library::Library* lib = link_.get(app);
    if (!lib) return;
    const auto records = lib->loadType(tube);
    loaded = records.ok();
    if (!loaded) {
      app.dlg.warning("The library \"" + lib->name() + "\" could not be read: " + records.error());
      return;
    }
    m = library::MatchKept(*records, by, size, tolerance);
  });
  if (!loaded) return;
  int rows = 0;
  // One extra row a set for its spread: two pairs need 2 * (2 + 1) = 6 rows, one quad needs 5.
  for (const auto& set : m.sets) rows += static_cast<int>(set.members.size()) + 1;
  sets_->setRowCount(rows);
  int row = 0;
  for (std::size_t k = 0; k < m.sets.size(); ++k) {
    const auto& set = m.sets[k];
    // Members are positions in m.tubes, not record ids, so they hold only together with that same
    // list.
    for (std::size_t i : set.members) {
      const library::TubeRecord& t = m.tubes[i];
      const QString cells[] = {
          QString::number(k + 1), Q(t.label), Figure(t.key.iaOp),  Figure(t.key.gm), Figure(t.key.mu),
          Figure(t.key.emission), "",         SourceText(t.source)};
      for (int col = 0; col < 8; ++col) {
        auto* item = new QTableWidgetItem(cells[col]);
        item->setData(Qt::UserRole, static_cast<int>(k));
        sets_->setItem(row, col, item);
      }
      ++row;
    }
    const std::string mark = library::SimulatedMark(m, set);
    const QString cells[] = {QString::number(k + 1),
                             "spread",
                             "",
                             "",
                             "",
                             "",
                             Q(ShortForm(Decimals(set.spread, 2))),
                             mark.empty() ? QString() : Q(mark)};
    for (int col = 0; col < 8; ++col) {
      auto* item = new QTableWidgetItem(cells[col]);
      // The spread row carries the set's position like the rows of its tubes, so selecting it
      // shows the same set.
      item->setData(Qt::UserRole, static_cast<int>(k));
      sets_->setItem(row, col, item);
    }
    ++row;
    // Added once a set and in the order of k, so the number stored in the rows is also the
    // position in setMembers_.
    setMembers_.push_back(set.members);
  }
  matchStatus_->setText(
      m.sets.empty() ? QString("No set within %1 % among %2 tubes.").arg(Q(tolText)).arg(m.tubes.size())
                     : QString("%1 sets of %2 tubes.").arg(m.sets.size()).arg(m.tubes.size()));
  // The sheet takes its copy of the tubes first; the next line moves them away, so the two must
  // not change places.
  lastMatch_ = report::MatchSheet{tube, by, size, tolerance, m.tubes, m.sets};
  matched_ = std::move(m.tubes);
}

void LibraryWindow::showSet(int set) {
  // The number comes from a table cell, so it is checked against the sets at hand before it is
  // used as an index.
  if (set < 0 || set >= static_cast<int>(setMembers_.size())) return;
  const auto& members = setMembers_[static_cast<std::size_t>(set)];
  hub_.call([&](App& app) {
    if (!MayReplaceMeasurement(
            app, "The curves measured last have not been saved. Showing the set replaces them. Go on?"))
      return;
    // The first tube's set-up, then every tube's curves one after another,
    // numbered on so that each tube's curves stay apart.
    library::TubeRecord together = matched_[members.front()];
    // Everything but the points stays that of the first tube.
    together.points.clear();
    double offset = 0;
    for (std::size_t i : members) {
      double last = 0;
      for (const library::MeasuredPoint& p : matched_[i].points) {
        // Leaves the inner loop only. Once the limit is reached, the tubes that follow stop here
        // at their first point, so the picture ends with the points that fitted.
        if (static_cast<int>(together.points.size()) >= kMaxMeasuredPoints) break;
        library::MeasuredPoint q = p;
        // With curves 1 to 3 for each of two tubes, the first keeps 1 to 3 at offset 0; the offset
        // then grows by 3, and the second gets 4 to 6.
        q.curve = p.curve + offset;
        last = std::max(last, p.curve);
        together.points.push_back(q);
      }
      offset += last;
    }
    if (const Status shown = library::RestoreRecord(app, together, library::Into::Current); !shown) {
      app.dlg.warning("The set was not shown: " + shown.error());
      return;
    }
    // These curves are copies from library records, so showing them leaves nothing unsaved.
    MarkMeasurementKept(app.s);
    DrawPicture(app);
  });
}

}  // namespace kx::ui
