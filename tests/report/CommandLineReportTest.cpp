// The reports from the command line: `kathrix report ID... --pdf` against
// `kathrix library list`, and `kathrix match ... --pdf` against the sets the
// same run prints, read back with poppler.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>

#include "app/NumberText.h"
#include "library/Library.h"
#include "report/ReportSupport.h"
#include "support/ResultChecks.h"

namespace kx::test {
namespace {

// Runs the built kathrix program as a child process on a library in a temporary folder, and checks
// the PDFs it writes against the text it prints. A test first keeps simulated tubes, then runs a
// command, then reads the PDF back as page texts or images. The tab-separated output is the
// reference: TabRows splits it into fields, and PrintedSets groups the rows of a match by set.
// Record ids follow the order of keeping, so the order of the tubes given to Keep matters.
std::vector<std::vector<std::string>> TabRows(const std::string& out) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : SplitLines(out)) {
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Empty fields are kept, so column numbers hold: "a\t\tb" gives "a", "" and "b".
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    rows.push_back(fields);
  }
  return rows;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ReportCommand : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // KATHRIX_TEST_KEEP_REPORTS=1 leaves the documents for a look at them.
    dir_.setAutoRemove(std::getenv("KATHRIX_TEST_KEEP_REPORTS") == nullptr);
  }
  QString Db() const { return dir_.filePath("tubes.sqlite"); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // The library is closed again on return, before the tool opens the same file. A failed ASSERT
  // here ends only this helper; the test itself goes on.
  void Keep(std::vector<library::TubeRecord> records) {
    auto lib = library::Library::open(Db().toStdString(), library::Access::Keep);
    ASSERT_TRUE(lib) << lib.error();
    for (auto& r : records) ASSERT_TRUE(Ok((*lib)->keep(r)));
  }
  Ran Kathrix(const QStringList& args) { return RunTool(BinDir() + "/kathrix", args); }

  // Each test gets its own fixture object and so its own folder: its library starts empty and the
  // first record kept has id 1.
  QTemporaryDir dir_;
};

TEST_F(ReportCommand, TheSheetsHoldTheFiguresAsTheLibraryListsThem) {
  Keep({QuickTestTube("Q1", 0.93), QuickTestTube("Q2", 0.71), CurvesTube("C1", 1.0, true)});
  const Ran list = Kathrix({"library", "list", "--library", Db()});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const auto rows = TabRows(list.out);
  // The list has no header line: three records give three rows.
  ASSERT_EQ(rows.size(), 3u) << list.out;
  const Ran run = Kathrix({"report", "3", "1", "2", "--library", Db(), "--pdf", Path("sheets.pdf")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto pages = PdfPages(Path("sheets.pdf"));
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(static_cast<int>(pages.size()), PdfPageCount(Path("sheets.pdf")));
  // PdfImages picks up every page-*.png in the folder, so pages left there by an earlier rendering
  // would be counted too.
  EXPECT_EQ(static_cast<int>(PdfImages(Path("sheets.pdf"), dir_.path(), 30).size()),
            PdfPageCount(Path("sheets.pdf")))
      << "pdftoppm renders every page";
  // The sheets in the order asked for, each beginning a page: its id, type,
  // label, date and the figures as listed.
  std::map<std::string, std::size_t> firstPage;
  // A sheet may run over several pages; only the first page naming its record counts. The search
  // is for a substring, which suits one-digit ids: "library record 1" is also part of "library
  // record 10".
  for (std::size_t p = 0; p < pages.size(); ++p)
    for (const auto& row : rows)
      if (Has(pages[p], "library record " + row[0]) && !firstPage.count(row[0])) firstPage[row[0]] = p;
  // Must hold before the lookups below, as operator[] would quietly give page 0 for an id not
  // found.
  ASSERT_EQ(firstPage.size(), 3u);
  EXPECT_LT(firstPage["3"], firstPage["1"]);
  EXPECT_LT(firstPage["1"], firstPage["2"]);
  for (const auto& row : rows) {
    const std::string& page = pages[firstPage[row[0]]];
    EXPECT_TRUE(Has(page, row[1])) << row[1];
    EXPECT_TRUE(Has(page, row[2])) << row[2];
    // 2026-12-24T12:00:00Z as "2026-12-24 12:00:00 UTC".
    EXPECT_TRUE(Has(page, row[3].substr(0, 10) + " " + row[3].substr(11, 8))) << row[3] << "\n" << page;
    // Columns 5 to 8 hold the key figures; "-" marks one the record does not have.
    for (int k = 5; k <= 8; ++k) {
      if (row[k] != "-") {
        EXPECT_TRUE(Has(page, row[k])) << row[k] << " not in\n" << page;
      }
    }
  }
}

TEST_F(ReportCommand, RefusalsLeaveNoFile) {
  Keep({QuickTestTube("Q1", 0.93)});
  const Ran missing = Kathrix({"report", "7", "--library", Db(), "--pdf", Path("none.pdf")});
  // RunTool gives -1 for a tool that did not start or crashed, so 2 is the program's own refusal.
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_FALSE(QFile::exists(Path("none.pdf")));
  const Ran noPdf = Kathrix({"report", "1", "--library", Db()});
  EXPECT_EQ(noPdf.exitCode, 2);
  EXPECT_TRUE(Has(noPdf.err, "--pdf")) << noPdf.err;
  const Ran paper = Kathrix({"report", "1", "--library", Db(), "--pdf", Path("x.pdf"), "--paper", "a5"});
  EXPECT_EQ(paper.exitCode, 2);
  EXPECT_FALSE(QFile::exists(Path("x.pdf")));
  // The report's target is the library file itself. The letter run below reads record 1 from that
  // file again, so it also shows that the library survived.
  const Ran onLibrary = Kathrix({"report", "1", "--library", Db(), "--pdf", Db()});
  EXPECT_EQ(onLibrary.exitCode, 2);
  EXPECT_TRUE(Has(onLibrary.err, "library")) << onLibrary.err;
  const Ran letter = Kathrix({"report", "1", "--library", Db(), "--pdf", Path("l.pdf"), "--paper", "letter"});
  ASSERT_EQ(letter.exitCode, 0) << letter.err;
  EXPECT_TRUE(Has(RunTool("pdfinfo", {Path("l.pdf")}).out, "612 x 792 pts"));
}

// The sets `kathrix match` printed: under its header line, one line per tube
// (set number, label, figures, source), then the set's "spread" line.
struct PrintedSet {
  std::vector<std::string> labels;
  // Kept as text, so that the page is compared with the very digits printed.
  std::string spread;
};

std::vector<PrintedSet> PrintedSets(const std::string& out) {
  std::vector<PrintedSet> sets;
  const auto rows = TabRows(out);
  for (std::size_t i = 1; i < rows.size(); ++i) {  // rows[0] is the header
    const auto& row = rows[i];
    // Shorter rows are passed over before stoul, which throws on text without a leading number.
    if (row.size() < 3) continue;
    const std::size_t k = static_cast<std::size_t>(std::stoul(row[0]));
    // Sets are numbered from 1. A number left out would leave an empty set, which
    // ExpectPagesAreTheSets reports.
    if (sets.size() < k) sets.resize(k);
    if (row[1] == "spread")
      sets[k - 1].spread = row[2];
    else
      sets[k - 1].labels.push_back(row[1]);
  }
  return sets;
}

// Each page's set: the labels of its tubes and its spread, as printed.
void ExpectPagesAreTheSets(const std::string& out, const std::vector<std::string>& pages) {
  const auto sets = PrintedSets(out);
  ASSERT_FALSE(sets.empty());
  // One page a set; this also guards the indexing of pages below.
  ASSERT_EQ(pages.size(), sets.size()) << out;
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const auto& set = sets[k];
    ASSERT_FALSE(set.labels.empty()) << out;
    for (const auto& label : set.labels)
      EXPECT_TRUE(Has(pages[k], label)) << label << " not on page " << k + 1 << "\n" << pages[k];
    EXPECT_TRUE(Has(pages[k], "Spread: " + set.spread + " %")) << set.spread << "\n" << pages[k];
    EXPECT_TRUE(Has(pages[k], "set " + std::to_string(k + 1) + " of " + std::to_string(sets.size())));
  }
}

TEST_F(ReportCommand, AMatchReportNamesEverySetsTubesAndSpreadAsTheMatchPrintsThem) {
  // Three close pairs, 1.0 with 0.985, 0.9 with 0.88 and 0.8 with 0.81; P7 at 0.5 has no partner
  // and stays out.
  Keep({QuickTestTube("P1", 1.0), QuickTestTube("P2", 0.985), QuickTestTube("P3", 0.9),
        QuickTestTube("P4", 0.88), QuickTestTube("P5", 0.8), QuickTestTube("P6", 0.81),
        QuickTestTube("P7", 0.5)});
  const Ran match =
      Kathrix({"match", "pairs", "--library", Db(), "--tube", "12AX7", "--pdf", Path("pairs.pdf")});
  ASSERT_EQ(match.exitCode, 0) << match.err;
  EXPECT_EQ(PrintedSets(match.out).size(), 3u) << match.out;
  ExpectPagesAreTheSets(match.out, PdfPages(Path("pairs.pdf")));
  // The same sets without --pdf.
  const Ran plain = Kathrix({"match", "pairs", "--library", Db(), "--tube", "12AX7"});
  // Asking for a PDF must not change what goes to standard output.
  EXPECT_EQ(plain.out, match.out);
}

// Pixels near one of the set's colours.
int PixelsNear(const QImage& page, QColor want) {
  int n = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      // Each channel may be off by up to 39, which lets in blended edge pixels. The four colours
      // asked for below differ by at least 170 in some channel, so no pixel counts for two of
      // them.
      if (std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
          std::abs(c.blue() - want.blue()) < 40)
        ++n;
    }
  return n;
}

TEST_F(ReportCommand, AQuadsCurvesAreOverlaidEachTubeInItsColour) {
  // Apart enough that each tube's curves show beside the others'.
  Keep({CurvesTube("K1", 1.0, false), CurvesTube("K2", 0.9, false), CurvesTube("K3", 0.8, false),
        CurvesTube("K4", 0.7, false)});
  // The currents range from 1.0 down to 0.7 of a new tube's, so the tolerance is set wide enough
  // to take all four into one set.
  const Ran match = Kathrix({"match", "quads", "--library", Db(), "--tube", "12AX7", "--by", "curves",
                             "--tolerance", "50", "--pdf", Path("quads.pdf")});
  ASSERT_EQ(match.exitCode, 0) << match.err;
  ASSERT_EQ(PrintedSets(match.out).size(), 1u) << match.out;
  ExpectPagesAreTheSets(match.out, PdfPages(Path("quads.pdf")));
  const auto images = PdfImages(Path("quads.pdf"), dir_.path(), 60);
  ASSERT_EQ(images.size(), 1u);
  // The four tubes' colours: red, blue, green and purple curves.
  for (QColor c : {QColor(200, 0, 0), QColor(0, 60, 220), QColor(0, 140, 0), QColor(170, 0, 170)})
    EXPECT_GT(PixelsNear(images[0], c), 60) << c.name().toStdString();
}

TEST_F(ReportCommand, AMatchWithoutSetsWritesNoReport) {
  // At half the current, S2 is too far from S1 to pair at the default tolerance.
  Keep({QuickTestTube("S1", 1.0), QuickTestTube("S2", 0.5)});
  const Ran match =
      Kathrix({"match", "pairs", "--library", Db(), "--tube", "12AX7", "--pdf", Path("no.pdf")});
  // No pair within the tolerance: said, status 3, and no certificate.
  EXPECT_EQ(match.exitCode, 3);
  EXPECT_TRUE(Has(match.err, "no pair")) << match.err;
  EXPECT_FALSE(QFile::exists(Path("no.pdf")));
}

}  // namespace
}  // namespace kx::test
