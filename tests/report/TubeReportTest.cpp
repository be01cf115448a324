// A tube's data sheet as PDF, read back with poppler: its texts (header,
// quick-test figures as the library lists them, the model's parameters) and
// its pixels (the curves in the plot).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/NumberText.h"
#include "report/Report.h"
#include "report/ReportSupport.h"
#include "support/ResultChecks.h"
#include "support/WriteFaults.h"

namespace kx::test {
namespace {

using report::TubeSheet;

class TubeReport : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    quick_ = new library::TubeRecord(QuickTestTube("T07", 0.9));
    curves_ = new library::TubeRecord(CurvesTube("C12", 1.0, true));
  }
  static void TearDownTestSuite() {
    delete quick_;
    delete curves_;
  }
  // The report of the sheets written to a file of the test's folder.
  QString Write(const std::vector<TubeSheet>& sheets, const QString& name, report::Options options = {}) {
    const auto pdf = report::TubeReportPdf(sheets, options);
    EXPECT_TRUE(pdf) << pdf.error();
    const QString path = dir_.filePath(name);
    if (pdf) {
      EXPECT_TRUE(WriteBytes(path, *pdf));
    }
    return path;
  }
  static std::string Joined(const std::vector<std::string>& pages) {
    std::string all;
    for (const auto& p : pages) all += p + "\n";
    return all;
  }

  // KATHRIX_TEST_KEEP_REPORTS=1 leaves the documents for a look at them.
  void SetUp() override { dir_.setAutoRemove(std::getenv("KATHRIX_TEST_KEEP_REPORTS") == nullptr); }
  QTemporaryDir dir_;
  static library::TubeRecord* quick_;
  static library::TubeRecord* curves_;
};
library::TubeRecord* TubeReport::quick_ = nullptr;
library::TubeRecord* TubeReport::curves_ = nullptr;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(TubeReport, TheTextHoldsTheHeaderAndTheQuickTestFiguresAsTheLibraryListsThem) {
  library::TubeRecord r = *quick_;
  r.id = 41;
  r.takenAt = "2026-12-24T09:15:30Z";
  r.source = "/dev/ttyUSB0";
  r.notes = "Bought at the fair, box marked Mullard";
  const auto pages = PdfPages(Write({{r, {}, {}, "for Mr. Jones"}}, "quick.pdf"));
  ASSERT_FALSE(pages.empty());
  const std::string text = Joined(pages);
  EXPECT_TRUE(Has(pages[0], "12AX7")) << pages[0];
  EXPECT_TRUE(Has(pages[0], "T07")) << pages[0];
  EXPECT_TRUE(Has(pages[0], "2026-12-24 09:15:30 UTC")) << pages[0];
  EXPECT_TRUE(Has(pages[0], "/dev/ttyUSB0")) << pages[0];
  EXPECT_TRUE(Has(pages[0], "Kathrix 3.10")) << pages[0];
  EXPECT_FALSE(Has(text, "SIMULATED")) << "measured on an instrument";
  // The key figures exactly as `kathrix library list` prints them.
  ASSERT_TRUE(r.key.iaOp && r.key.gm && r.key.mu && r.key.emission);
  for (double v : {*r.key.iaOp, *r.key.gm, *r.key.mu, *r.key.emission})
    EXPECT_TRUE(Has(pages[0], ShortForm(v))) << ShortForm(v) << " not in\n" << pages[0];
  // Ra as the quick-test window shows it, and the set point it was taken at.
  EXPECT_TRUE(Has(text, "Vg = -2 V")) << text;
  EXPECT_TRUE(Has(text, "Mullard")) << text;
  EXPECT_TRUE(Has(text, "for Mr. Jones")) << text;
  EXPECT_TRUE(Has(text, "Averaging")) << text;
  EXPECT_TRUE(Has(text, "Compliance")) << text;
  EXPECT_LE(pages.size(), 2u);
}

TEST_F(TubeReport, TheModelsParametersAreThoseKeptWithTheRecord) {
  ASSERT_TRUE(curves_->model);
  // On either paper every value is there whole.
  for (const report::Paper paper : {report::Paper::A4, report::Paper::Letter}) {
    report::Options options;
    options.paper = paper;
    const std::string text = Joined(PdfPages(Write({{*curves_, {}, {}, {}}}, "model.pdf", options)));
    EXPECT_TRUE(Has(text, "ECC83-T")) << text;
    int values = 0;
    for (const std::string& line : SplitLines(curves_->model->parameters)) {
      const auto blank = line.find(' ');
      if (blank == std::string::npos) continue;
      ++values;
      EXPECT_TRUE(Has(text, line.substr(0, blank))) << line;
      EXPECT_TRUE(Has(text, line.substr(blank + 1))) << line << " not in\n" << text;
    }
    EXPECT_EQ(values, 5) << "mu ex kg1 kp kvb";
    EXPECT_TRUE(Has(text, ShortForm(Decimals(curves_->model->errorPercent, 2)) + " %")) << text;
  }
}

TEST_F(TubeReport, ASimulatedRecordSaysSoAndARecordWithoutSourceDoesNot) {
  library::TubeRecord r = *quick_;
  r.source = "simulated 12AX7";
  EXPECT_TRUE(Has(Joined(PdfPages(Write({{r, {}, {}, {}}}, "sim.pdf"))), "SIMULATED"));
  r.source.clear();
  const std::string text = Joined(PdfPages(Write({{r, {}, {}, {}}}, "nosource.pdf")));
  EXPECT_FALSE(Has(text, "SIMULATED")) << text;
  EXPECT_TRUE(Has(text, "not recorded")) << text;
}

// Pixels of the curves' own colour (the second and third curve of a family
// are drawn in pure red; nothing else on these sheets is: no SIMULATED, no
// Pmax overlay).
int RedPixels(const QImage& page, QRect* box = nullptr) {
  int n = 0;
  QRect b;
  // (The fitted model is drawn over them, dashed, in its own orange.)
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) {
        ++n;
        b = b.united(QRect(x, y, 1, 1));
      }
    }
  if (box) *box = b;
  return n;
}

// Pixels of the model's dashed orange line.
int ModelPixels(const QImage& page) {
  int n = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      if (std::abs(c.red() - 230) < 30 && std::abs(c.green() - 120) < 30 && c.blue() < 60) ++n;
    }
  return n;
}

TEST_F(TubeReport, EveryPageRendersAndThePlotOnPageOneShowsTheCurves) {
  library::TubeRecord withModel = *curves_;
  withModel.source = "COM3";
  {
    QTemporaryDir modelDir;
    const auto modelImages =
        PdfImages(Write({{withModel, {}, {}, {}}}, "model-plot.pdf"), modelDir.path(), 80);
    ASSERT_FALSE(modelImages.empty());
    EXPECT_GT(ModelPixels(modelImages[0]), 50) << "the fitted model is overlaid";
  }
  // The measured curves by themselves, without the model drawn over them.
  library::TubeRecord r = withModel;
  r.model.reset();
  const QString pdf = Write({{r, {}, {}, {}}}, "curves.pdf");
  const int count = PdfPageCount(pdf);
  ASSERT_GE(count, 1);
  ASSERT_LE(count, 2);
  const auto images = PdfImages(pdf, dir_.path(), 80);
  ASSERT_EQ(static_cast<int>(images.size()), count);
  for (const QImage& page : images) {
    ASSERT_FALSE(page.isNull());
    // A4 at 80 dpi.
    EXPECT_NEAR(page.width(), 661, 2);
    EXPECT_NEAR(page.height(), 935, 2);
  }
  QRect box;
  const int red = RedPixels(images[0], &box);
  EXPECT_GT(red, 150) << "the red curves are drawn";
  // Inside the plot: below the header, above the page's middle, within the
  // margins.
  EXPECT_GT(box.top(), 935 * 0.12) << box.top();
  EXPECT_LT(box.bottom(), 935 * 0.55) << box.bottom();
  EXPECT_GT(box.left(), 661 * 0.07);
  EXPECT_LT(box.right(), 661 * 0.93);
  // The same sheet without points has none: the red is the curves.
  r.points.clear();
  r.model.reset();
  const QString emptyPdf = Write({{r, {}, {}, {}}}, "empty.pdf");
  QTemporaryDir other;
  const auto emptyImages = PdfImages(emptyPdf, other.path(), 80);
  ASSERT_FALSE(emptyImages.empty());
  EXPECT_EQ(RedPixels(emptyImages[0]), 0);
}

TEST_F(TubeReport, StoredCurvesAreDrawnWhenTheGraphShowsThem) {
  // The right axis shows the stored Ia: a second family, half the current.
  const library::TubeRecord r = CurvesTube("S1", 1.0, false, 6);
  report::StoredCurves stored;
  for (library::MeasuredPoint p : r.points) {
    p.ia *= 0.5;
    stored.points.push_back(p);
  }
  stored.steppingName = "Vg";
  stored.steppingValues = {-1, -2, -3};
  QTemporaryDir a, b;
  const auto without = PdfImages(Write({{r, {}, {}, {}}}, "without.pdf"), a.path(), 80);
  const auto with = PdfImages(Write({{r, {}, stored, {}}}, "with.pdf"), b.path(), 80);
  ASSERT_FALSE(without.empty());
  ASSERT_FALSE(with.empty());
  EXPECT_GT(RedPixels(with[0]), RedPixels(without[0]) + 50) << "the stored family's red curves";
  EXPECT_TRUE(Has(Joined(PdfPages(dir_.filePath("with.pdf"))), "stored")) << "the legend's heading";
}

TEST_F(TubeReport, LetterPaperIsLetterSized) {
  report::Options letter;
  letter.paper = report::Paper::Letter;
  const QString pdf = Write({{*quick_, {}, {}, {}}}, "letter.pdf", letter);
  const Ran info = RunTool("pdfinfo", {pdf});
  EXPECT_TRUE(Has(info.out, "612 x 792 pts")) << info.out;
  const Ran a4 = RunTool("pdfinfo", {Write({{*quick_, {}, {}, {}}}, "a4.pdf")});
  EXPECT_TRUE(Has(a4.out, "595 x 842 pts") || Has(a4.out, "595.276 x 841.89 pts")) << a4.out;
}

TEST_F(TubeReport, TextsAreTextAndTheFontsAreEmbedded) {
  const QString pdf = Write({{*curves_, {}, {}, {}}}, "fonts.pdf");
  const Ran fonts = RunTool("pdffonts", {pdf});
  ASSERT_EQ(fonts.exitCode, 0) << fonts.err;
  const auto lines = SplitLines(fonts.out);
  ASSERT_GT(lines.size(), 2u) << "fonts are used: " << fonts.out;
  for (std::size_t k = 2; k < lines.size(); ++k) {
    if (lines[k].empty()) continue;
    // Columns: name type encoding emb sub uni object ID.
    EXPECT_TRUE(Has(lines[k], "DejaVu")) << lines[k];
    // Columns after the encoding: emb sub uni.
    EXPECT_TRUE(Has(lines[k], "Identity-H       yes")) << "embedded: " << lines[k];
  }
}

TEST_F(TubeReport, AOneTubeReportStaysSmall) {
  const auto pdf = report::TubeReportPdf({{*curves_, {}, {}, {}}}, {});
  ASSERT_TRUE(pdf) << pdf.error();
  EXPECT_LT(pdf->size(), 200u * 1000u);
  EXPECT_EQ(pdf->rfind("%PDF-", 0), 0u);
}

TEST_F(TubeReport, NoRecordIsRefusedAndAFileIsWrittenWholeOrNotAtAll) {
  EXPECT_FALSE(report::TubeReportPdf({}, {}));
  library::TubeRecord bad = *quick_;
  bad.setup = "not a set-up file";
  const auto refused = report::TubeReportPdf({{bad, {}, {}, {}}}, {});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(Has(refused.error(), "set-up")) << refused.error();
  const auto pdf = report::TubeReportPdf({{*quick_, {}, {}, {}}}, {});
  ASSERT_TRUE(pdf);
  const std::string path = dir_.filePath("kept.pdf").toStdString();
  ASSERT_TRUE(report::SavePdf(path, *pdf));
  test::FailNextWrite cut(100);
  EXPECT_FALSE(report::SavePdf(
      path, "%PDF-1.4 something else entirely, longer than a hundred bytes " + std::string(200, 'x')));
  std::string error;
  EXPECT_EQ(test::ValueOr(ReadWholeFile(path, 1 << 24), ""), *pdf) << "the earlier report stands";
  EXPECT_FALSE(report::SavePdf(dir_.path().toStdString(), *pdf)) << "a folder is no file";
}

}  // namespace
}  // namespace kx::test
