// The Keep and Library windows on a real library file: keep the measurement,
// list and filter the records, open one as the current measurement or as the
// stored curves, write one out, delete one after the question.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <memory>

#include "gui/GuiFixture.h"

namespace kx::ui::test {
namespace {

// Each test runs against a library file of its own in a fresh temporary folder, so record numbers
// start at 1 and no earlier record is listed.
struct LibraryWindowGui : GuiFixture {
  void SetUp() override {
    ASSERT_TRUE(libDir.isValid());
    // The path must be in the environment before the base SetUp runs, and TearDown removes it only
    // after the base has finished, so the program under test sees the same library from start to
    // end.
    qputenv("KATHRIX_LIBRARY", (libDir.path() + "/shop.sqlite").toUtf8());
    GuiFixture::SetUp();
  }
  void TearDown() override {
    GuiFixture::TearDown();
    qunsetenv("KATHRIX_LIBRARY");
  }
  // Two measured curves, not yet kept.
  void Measure() {
    // The points go straight into the state's matrix, without a run: rows 0 to 5 are curve 1 at Vg
    // -1, rows 6 to 11 curve 2 at Vg -2, each with Va from 0 to 200 in steps of 40.
    MeasMatrix& mx = hub->app().s.dblMeasMX;
    int r = 0;
    for (int k = 1; k <= 2; ++k)
      for (int p = 0; p < 6; ++p, ++r) {
        mx(r, kColCurve) = k;
        mx(r, kColVa) = 40.0 * p;
        mx(r, kColVg) = -k;
        mx(r, kColVf) = 6.3;
        // Sevenths have no exact binary form, so the exact comparison after reopening also shows
        // that no digit is lost in the file. Row 9 (k = 2, p = 3) holds 3 / 7 / 2, about 0.214.
        mx(r, kColIa) = p / 7.0 / k;
      }
    // Here r is 12, the first row after the points; curve number 0 ends the data there.
    mx(r, kColCurve) = 0;
    // The flag is set by hand because no run took place; the tests watch it to tell a successful
    // keep from a refused one.
    hub->app().s.blnMeasUnsaved = true;
  }
  void setText(const char* name, const QString& text) {
    auto* e = find<QLineEdit>(name);
    // A failed ASSERT leaves only this helper, not the test that called it, so the control's name
    // is put into the message.
    ASSERT_NE(e, nullptr) << name;
    e->setText(text);
    QApplication::processEvents();
  }
  void click(const char* name) {
    auto* b = find<QPushButton>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
    QApplication::processEvents();
  }
  QTableWidget* table() { return find<QTableWidget>("tblRecords"); }
  void selectRow(int row) {
    table()->selectRow(row);
    QApplication::processEvents();
  }

  QTemporaryDir libDir;
};

TEST_F(LibraryWindowGui, KeepsListsOpensExportsAndDeletes) {
  Measure();
  // A full copy, needed because the matrix in the state is reset further down, before the reopened
  // record is compared.
  const auto measured = std::make_unique<MeasMatrix>(hub->app().s.dblMeasMX);
  click("cmdKeep");
  auto* keep = find<QWidget>("frmKeep");
  ASSERT_NE(keep, nullptr);
  EXPECT_TRUE(keep->isVisible());
  EXPECT_TRUE(find<QRadioButton>("optKeepCurves")->isChecked()) << "no quick test in front: the curves";
  EXPECT_EQ(find<QLabel>("lblKeepLibrary")->text(), libDir.path() + "/shop.sqlite");

  // Without a label nothing is kept, and the user is told why.
  setText("txtKeepType", "12AX7");
  click("cmdKeepNow");
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0], "The measurement was not kept: a kept measurement needs a tube type and a label");
  EXPECT_TRUE(hub->app().s.blnMeasUnsaved);

  setText("txtKeepLabel", "T07");
  find<QPlainTextEdit>("txtKeepNotes")->setPlainText("from the blue box");
  find<QComboBox>("cboKeepSection")->setCurrentIndex(1);
  click("cmdKeepNow");
  // The list of warnings grows over the whole test, so a size still at 1 means that this keep
  // raised none.
  EXPECT_EQ(warnings().size(), 1u);
  EXPECT_EQ(find<QLabel>("lblKeepStatus")->text(), "Kept as record 1");
  EXPECT_FALSE(hub->app().s.blnMeasUnsaved) << "kept curves are no longer unsaved";
  EXPECT_EQ(find<QLineEdit>("txtKeepType")->text(), "12AX7") << "the type stays for the next tube";
  EXPECT_EQ(find<QLineEdit>("txtKeepLabel")->text(), "");
  // Only the label is typed again: the type field kept its text, and that is enough for the second
  // record.
  setText("txtKeepLabel", "T08");
  click("cmdKeepNow");
  EXPECT_EQ(find<QLabel>("lblKeepStatus")->text(), "Kept as record 2");

  click("cmdLibrary");
  ASSERT_TRUE(find<QWidget>("frmLibrary")->isVisible());
  // Has to hold before the cells are read, since item() gives a null pointer for a row that is not
  // there.
  ASSERT_EQ(table()->rowCount(), 2);
  EXPECT_EQ(table()->item(0, 0)->text(), "12AX7");
  EXPECT_EQ(table()->item(0, 1)->text(), "T07");
  EXPECT_EQ(table()->item(0, 2)->text(), "2");
  EXPECT_EQ(table()->item(0, 4)->text(), "curves");
  EXPECT_EQ(table()->item(0, 5)->text(), "-");
  EXPECT_EQ(find<QLabel>("lblRecordCount")->text(), "2 records");

  // The filter: by type (any case), by a piece of the label or the notes.
  const std::pair<QString, QString> filters[] = {{"el34", ""}, {"12ax7", ""}, {"", "t08"}, {"", "blue"}};
  const int rows[] = {0, 2, 1, 1};  // the notes went with T07 only
  for (int i = 0; i < 4; ++i) {
    // Both fields are written in each pass, so the filter of the pass before cannot narrow the
    // next one.
    setText("txtFilterType", filters[i].first);
    setText("txtFilterText", filters[i].second);
    EXPECT_EQ(table()->rowCount(), rows[i])
        << filters[i].first.toStdString() << "/" << filters[i].second.toStdString();
  }
  // With both filters empty the two records are listed again and row 0 is T07, which the steps
  // below rely on.
  setText("txtFilterType", "");
  setText("txtFilterText", "");

  // Open the first as the current measurement, after another one replaced it.
  ResetMeasMX(hub->app().s);
  selectRow(0);
  click("cmdOpenCurrent");
  // A reference into the state, not a copy: it also shows what the stored curves bring in later.
  const MeasMatrix& mx = hub->app().s.dblMeasMX;
  // Row 12 is included, so the end of the data must come back as well as the twelve points, bit
  // for bit in value.
  for (int r = 0; r <= 12; ++r)
    for (int c = 0; c < kMatrixCols; ++c) ASSERT_EQ(mx(r, c), (*measured)(r, c)) << r << "," << c;
  // And as the stored curves.
  click("cmdOpenStored");
  // Stored curves live in the same matrix, starting at row kStoredRegion, so point r is found at
  // kStoredRegion + r.
  for (int r = 0; r < 12; ++r) EXPECT_EQ(mx(kStoredRegion + r, kColIa), (*measured)(r, kColIa)) << r;

  // Written out as a CSV file.
  const QString csv = libDir.path() + "/t07.csv";
  // The file name is queued before the click, because the question for it comes up while the click
  // is being handled.
  hook.fileNames.push_back(csv.toStdString());
  click("cmdExportRecord");
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  EXPECT_TRUE(lines[0].startsWith("Curve,Point,"));
  EXPECT_EQ(lines.size(), 1 + 12 + 1) << "a header, twelve points, and the end of the last line";

  // Deleted only after a Yes.
  hook.answers.push_back(false);
  click("cmdDeleteRecord");
  EXPECT_EQ(table()->rowCount(), 2);
  ASSERT_FALSE(hook.shown.empty());
  EXPECT_EQ(hook.shown.back().kind, "question");
  // rfind with position 0 tests only the beginning of the text; what follows the last "of" is left
  // open.
  EXPECT_EQ(hook.shown.back().text.rfind("Delete the record of 12AX7 T07 of ", 0), 0u)
      << hook.shown.back().text;
  hook.answers.push_back(true);
  selectRow(0);
  click("cmdDeleteRecord");
  ASSERT_EQ(table()->rowCount(), 1);
  EXPECT_EQ(table()->item(0, 1)->text(), "T08");
}

// A label holds what was typed; the table shows its control characters
// escaped, so that no cell shows a second line or hides the rest.
TEST_F(LibraryWindowGui, ControlCharactersOfALabelAreShownEscaped) {
  Measure();
  click("cmdKeep");
  setText("txtKeepType", "12AX7");
  setText("txtKeepLabel", QString::fromUtf8("T\x1b[2J\x07"));
  click("cmdKeepNow");
  ASSERT_EQ(find<QLabel>("lblKeepStatus")->text(), "Kept as record 1");
  click("cmdLibrary");
  ASSERT_EQ(table()->rowCount(), 1);
  EXPECT_EQ(table()->item(0, 1)->text(), "T\\x1b[2J\\x07");
}

TEST_F(LibraryWindowGui, ALibraryThatCannotBeOpenedIsToldAndNothingIsKept) {
  Measure();
  click("cmdLibrary");
  // SQLite can create a missing file but not the missing folders above it, so this path cannot be
  // opened.
  setText("txtLibrary", libDir.path() + "/no/such/folder/x.sqlite");
  click("cmdLibraryOpen");
  ASSERT_FALSE(warnings().empty());
  EXPECT_NE(warnings().back().find("could not be opened"), std::string::npos) << warnings().back();
  EXPECT_EQ(table()->rowCount(), 0);
  click("cmdLibraryKeep");
  setText("txtKeepType", "12AX7");
  setText("txtKeepLabel", "T1");
  // The failed opening has already left a warning, so the keep is judged by the difference:
  // exactly one more.
  const std::size_t before = warnings().size();
  click("cmdKeepNow");
  EXPECT_EQ(warnings().size(), before + 1);
  EXPECT_EQ(find<QLabel>("lblKeepStatus")->text(), "");
  EXPECT_TRUE(hub->app().s.blnMeasUnsaved);
}

}  // namespace
}  // namespace kx::ui::test
