// The "Report..." buttons of the main window (the current measurement) and
// of the Library window (the selected record): their menus save a PDF where
// the save dialog says, read back with poppler's pdftotext.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "gui/GuiFixture.h"

namespace kx::ui::test {
namespace {

// Puts a measurement into the hub's state, chooses an entry from a report button's menu and
// searches the text of the PDF that results. The save dialog is answered from a queue of file
// names, which must be filled before the entry is chosen. Reports of library records and matched
// sets also need the measurement kept in the library first. If pdftotext can't start or takes over
// 60 seconds, a bracketed message stands in for the text, so the searches fail and print it.
std::string PdfText(const QString& path) {
  QProcess p;
  p.start("pdftotext", {"-layout", path, "-"});
  if (!p.waitForFinished(60000)) return "(pdftotext did not finish)";
  return p.readAllStandardOutput().toStdString();
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct ReportGui : GuiFixture {
  void SetUp() override {
    ASSERT_TRUE(libDir.isValid());
    // Set before the base class's SetUp, so that whatever starts up there already finds this
    // test's own library path.
    qputenv("KATHRIX_LIBRARY", (libDir.path() + "/shop.sqlite").toUtf8());
    GuiFixture::SetUp();
  }
  void TearDown() override {
    // The variable stays until the base class has finished, and is then removed because the
    // environment belongs to the whole process and would carry over into later tests.
    GuiFixture::TearDown();
    qunsetenv("KATHRIX_LIBRARY");
  }
  // Two curves as a run leaves them.
  void Measure() {
    // A reference, so the rows go straight into the hub's state.
    MeasMatrix& mx = hub->app().s.dblMeasMX;
    // The row number runs on through both curves: curve 1 fills rows 0 to 5 and curve 2 rows 6 to
    // 11.
    int r = 0;
    for (int k = 1; k <= 2; ++k)
      for (int p = 0; p < 6; ++p, ++r) {
        mx(r, kColCurve) = k;
        mx(r, kColVa) = 40.0 * p;
        mx(r, kColVg) = -k;
        mx(r, kColVf) = 6.3;
        // The 7.0 keeps the division out of whole numbers, where every p here would give 0. Curve
        // 1 climbs from 0 to 5/7, about 0.714, and curve 2 to half of that.
        mx(r, kColIa) = p / 7.0 / k;
      }
    // Row 12, one past the last point, gets curve number 0 and so belongs to neither curve.
    mx(r, kColCurve) = 0;
    hub->app().s.blnMeasUnsaved = true;
  }
  // Chooses an entry of a Report button's menu, as a click in it would.
  void choose(const char* button, const char* action) {
    auto* b = find<QPushButton>(button);
    // A failed ASSERT leaves this helper only; the calling test goes on to its own checks.
    ASSERT_NE(b, nullptr) << button;
    ASSERT_NE(b->menu(), nullptr);
    // Searched for inside this button's menu, because several report buttons have entries with the
    // same object names.
    auto* a = b->menu()->findChild<QAction*>(action);
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
    QApplication::processEvents();
  }
  QString pdf(const char* name) const { return libDir.path() + "/" + name; }

  QTemporaryDir libDir;
};

TEST_F(ReportGui, TheMainWindowReportsTheCurrentMeasurementAsSimulated) {
  Measure();
  find<QLineEdit>("txtKeepLabel")->setText("Bench-3");
  hook.fileNames.push_back(pdf("now.pdf").toStdString());
  choose("cmdReport", "actReportPdfA4");
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(warnings().empty()) << warnings().front();
  ASSERT_TRUE(QFile::exists(pdf("now.pdf")));
  const std::string text = PdfText(pdf("now.pdf"));
  EXPECT_TRUE(Has(text, "SIMULATED")) << text;
  EXPECT_TRUE(Has(text, "12AX7")) << "the simulator's tube stands for the type: " << text;
  EXPECT_TRUE(Has(text, "Bench-3")) << text;
  // The calibration in use is known for the current measurement.
  EXPECT_TRUE(Has(text, hub->app().s.strCalFile)) << text;
  EXPECT_TRUE(hub->app().s.blnMeasUnsaved) << "a report keeps nothing";
}

TEST_F(ReportGui, NothingMeasuredIsToldAndACancelledDialogWritesNothing) {
  choose("cmdReport", "actReportPdfLetter");
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_TRUE(Has(warnings().front(), "no measured curve")) << warnings().front();
  Measure();
  hook.fileNames.push_back("");  // Cancel
  choose("cmdReport", "actReportPdfLetter");
  // Warnings add up during a test, so a count still at 1 means that cancelling added none.
  EXPECT_EQ(warnings().size(), 1u);
  EXPECT_TRUE(QDir(libDir.path()).entryList({"*.pdf"}).isEmpty());
}

TEST_F(ReportGui, TheLibraryWindowReportsTheSelectedRecord) {
  Measure();
  find<QLineEdit>("txtKeepType")->setText("EL84");
  find<QLineEdit>("txtKeepLabel")->setText("Shop-17");
  find<QPushButton>("cmdKeepNow")->click();
  QApplication::processEvents();
  ASSERT_TRUE(warnings().empty()) << warnings().front();
  find<QPushButton>("cmdLibrary")->click();
  QApplication::processEvents();
  auto* table = find<QTableWidget>("tblRecords");
  ASSERT_NE(table, nullptr);
  // The library is new for this test, so the record just kept is its only row, and the report
  // calls it record 1.
  ASSERT_EQ(table->rowCount(), 1);
  table->selectRow(0);
  QApplication::processEvents();
  hook.fileNames.push_back(pdf("kept.pdf").toStdString());
  choose("cmdRecordReport", "actReportPdfA4");
  EXPECT_TRUE(warnings().empty()) << warnings().front();
  const std::string text = PdfText(pdf("kept.pdf"));
  EXPECT_TRUE(Has(text, "EL84")) << text;
  EXPECT_TRUE(Has(text, "Shop-17")) << text;
  EXPECT_TRUE(Has(text, "library record 1")) << text;
}

// The Match page's report: the certificate of the selected set, or of every
// set when none is selected; before a match there is nothing to report.
TEST_F(ReportGui, TheLibraryWindowReportsTheMatchedSets) {
  for (const char* label : {"Pair-A", "Pair-B"}) {
    // Writes the same figures for each record, so Pair-A and Pair-B differ in their labels only;
    // that is why the report can show a spread of 0 %.
    Measure();
    find<QLineEdit>("txtKeepType")->setText("EL84");
    find<QLineEdit>("txtKeepLabel")->setText(label);
    find<QPushButton>("cmdKeepNow")->click();
    QApplication::processEvents();
  }
  ASSERT_TRUE(warnings().empty()) << warnings().front();
  find<QPushButton>("cmdLibrary")->click();
  QApplication::processEvents();
  auto* pages = find<QTabWidget>("tabLibrary");
  ASSERT_NE(pages, nullptr);
  pages->setCurrentIndex(2);
  QApplication::processEvents();
  choose("cmdMatchReport", "actReportPdfA4");
  // This refusal stays in the list, so the later check for exactly one warning means that the
  // report after the match added none.
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_TRUE(Has(warnings().front(), "match first")) << warnings().front();

  find<QLineEdit>("txtMatchType")->setText("EL84");
  find<QComboBox>("cboMatchBy")->setCurrentIndex(1);  // by curves: the two are the same
  find<QPushButton>("cmdMatch")->click();
  QApplication::processEvents();
  auto* sets = find<QTableWidget>("tblSets");
  // One set of two tubes takes three rows here, so the row count is not the number of sets.
  ASSERT_EQ(sets->rowCount(), 3) << find<QLabel>("lblMatchStatus")->text().toStdString();
  hook.fileNames.push_back(pdf("sets.pdf").toStdString());
  choose("cmdMatchReport", "actReportPdfA4");
  EXPECT_EQ(warnings().size(), 1u) << warnings().back();
  const std::string text = PdfText(pdf("sets.pdf"));
  EXPECT_TRUE(Has(text, "Pair-A")) << text;
  EXPECT_TRUE(Has(text, "Pair-B")) << text;
  EXPECT_TRUE(Has(text, "set 1 of 1")) << text;
  EXPECT_TRUE(Has(text, "Spread: 0 %")) << text;
}

}  // namespace
}  // namespace kx::ui::test
