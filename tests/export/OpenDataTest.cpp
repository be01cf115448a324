// "Open Data": the program's own data files read back as the current
// measurement or as the stored curves; a damaged file changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/FileIO.h"
#include "app/MeasMatrix.h"
#include "export/DataFiles.h"
#include "program/OpenData.h"
#include "support/Fakes.h"
#include "support/ResultChecks.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

class OpenData : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::current_path() /
          ("opendata_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Two curves whose currents have more digits than a data file's two.
  void Measure() {
    s.lblNameVar2 = "Vg";
    s.intVar2Count = 2;
    s.dblVar2[0] = -1;
    s.dblVar2[1] = -2;
    int r = 0;
    for (int k = 1; k <= 2; ++k) {
      for (int p = 0; p < 5; ++p, ++r) {
        mx(r, kColCurve) = k;
        mx(r, kColVa) = 50.0 * p;
        mx(r, kColVg) = -k;
        mx(r, kColVf) = 6.3;
        // Thirds have no finite decimal form, so a file that drops digits cannot pass an exact
        // comparison: row 0 holds 0.333... and row 1 holds 0.666...
        mx(r, kColIa) = (p + 1) / 3.0 / k;
        mx(r, kColIs) = 0.1 + 0.2 * p;
      }
    }
    // This is row 10, after two curves of five rows; comparisons over 11 rows include it.
    mx(r, kColCurve) = 0;
    s.blnMeasUnsaved = true;
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  // Compares the live matrix from row a on with the other one from row b on, in each column and
  // without a tolerance. Two separate start rows let stored curves be held against the measurement
  // they came from.
  bool regionsEqual(int a, const MeasMatrix& other, int b, int rows) const {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < kMatrixCols; ++c)
        if (mx(a + r, c) != other(b + r, c)) return false;
    return true;
  }

  test::TestApp t;
  AppState& s = t.app.s;
  MeasMatrix& mx = t.app.s.dblMeasMX;
  fs::path dir;
};

TEST_F(OpenData, ACsvFileComesBackAsTheSameMeasurement) {
  Measure();
  const auto before = std::make_unique<MeasMatrix>(mx);
  ASSERT_TRUE(SaveCsvToPath(t.app, path("m.csv")));
  // Empties the measurement first, so that the equality below can only come from what the file
  // held.
  ResetMeasMX(s);
  ASSERT_TRUE(OpenDataFromPath(t.app, path("m.csv"), DataInto::Current));
  EXPECT_TRUE(regionsEqual(kMeasRegion, *before, kMeasRegion, 11)) << "every value exactly, and the end row";
  EXPECT_FALSE(s.blnMeasUnsaved) << "what comes from a file is kept there";
  EXPECT_TRUE(t.dlg.shown.empty());
}

TEST_F(OpenData, AMatrixFileBecomesTheStoredCurvesAndLeavesTheMeasurement) {
  Measure();
  ASSERT_TRUE(SaveMeasMXToPath(t.app, path("m.kxd")));
  const auto before = std::make_unique<MeasMatrix>(mx);
  ASSERT_TRUE(OpenDataFromPath(t.app, path("m.kxd"), DataInto::Stored));
  EXPECT_TRUE(regionsEqual(kMeasRegion, *before, kMeasRegion, 11));
  ASSERT_EQ(WalkRegion(mx, kStoredRegion).size(), 2u);
  // The matrix file keeps two decimals, cut as the file writes them.
  EXPECT_EQ(mx(kStoredRegion + 1, kColIa), 0.66);
  // Stored rows keep the order of the measurement. Row 1 was 2/3 and is cut to 0.66, where
  // rounding would give 0.67; row 6 is the second point of curve 2, 1/3, cut to 0.33.
  EXPECT_EQ(mx(kStoredRegion + 6, kColIa), 0.33);
  EXPECT_EQ(mx(kStoredRegion + 9, kColVa), 200);
}

TEST_F(OpenData, ADamagedFileIsRefusedWholeWithItsLine) {
  Measure();
  ASSERT_TRUE(SaveCsvToPath(t.app, path("m.csv")));
  std::string error;
  auto lines = SplitLines(*ReadWholeFile(path("m.csv")));
  lines[3] = "1,3,-1,100,0,x,6.3,1,0.5";
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  ASSERT_TRUE(test::Ok(WriteFileAtomically(path("bad.csv"), text)));
  const auto before = std::make_unique<MeasMatrix>(mx);
  for (DataInto into : {DataInto::Current, DataInto::Stored}) {
    // Emptied on each pass, because the count of one message below is meant per target.
    t.dlg.shown.clear();
    EXPECT_FALSE(OpenDataFromPath(t.app, path("bad.csv"), into));
    ASSERT_EQ(t.dlg.shown.size(), 1u);
    EXPECT_EQ(t.dlg.shown[0].kind, "warning");
    EXPECT_NE(t.dlg.shown[0].text.find("line 4"), std::string::npos) << t.dlg.shown[0].text;
    EXPECT_NE(t.dlg.shown[0].text.find("Nothing has been changed"), std::string::npos);
    // The good lines ahead of the bad one must not have been taken over either, so the whole
    // matrix is compared, stored curves included.
    EXPECT_EQ(mx, *before);
  }
}

TEST_F(OpenData, CurvesNobodyKeptAreReplacedOnlyWhenTheUserSaysSo) {
  Measure();
  ASSERT_TRUE(SaveCsvToPath(t.app, path("m.csv")));
  mx(0, kColIa) = 42;  // a newer measurement, not saved
  // Marks the 42 as kept nowhere else, the condition under which opening asks before it replaces
  // the measurement.
  s.blnMeasUnsaved = true;
  t.dlg.answers = {false};
  EXPECT_FALSE(OpenDataFromPath(t.app, path("m.csv"), DataInto::Current));
  EXPECT_EQ(mx(0, kColIa), 42);
  ASSERT_EQ(t.dlg.shown.size(), 1u);
  EXPECT_EQ(t.dlg.shown[0].kind, "question");
  t.dlg.answers = {true};
  EXPECT_TRUE(OpenDataFromPath(t.app, path("m.csv"), DataInto::Current));
  // Row 0 was measured as (0 + 1) / 3.0 / 1, and the CSV file gives back the same double, so exact
  // equality holds.
  EXPECT_EQ(mx(0, kColIa), 1.0 / 3.0);
}

TEST_F(OpenData, TheButtonAsksForTheFileAndWhereItGoes) {
  Measure();
  ASSERT_TRUE(SaveCsvToPath(t.app, path("m.csv")));
  const auto before = std::make_unique<MeasMatrix>(mx);
  // Only one name is queued and the first click uses it up; the second click finds none, which
  // counts as a cancelled dialog.
  t.dlg.fileNames = {path("m.csv")};
  t.dlg.answers = {false};  // No: as the stored curves
  cmdOpenData_Click(t.app);
  ASSERT_GE(t.dlg.shown.size(), 2u);
  EXPECT_EQ(t.dlg.shown[0].kind, "open");
  EXPECT_EQ(t.dlg.shown[0].text, kOpenDataFilter);
  EXPECT_EQ(t.dlg.shown[1].kind, "question");
  EXPECT_TRUE(regionsEqual(kStoredRegion, *before, kMeasRegion, 10));
  EXPECT_EQ(s.strStoredNameVar2, "Vg");
  EXPECT_EQ(s.dblStoredVar2[1], -2);
  // A cancelled dialog does nothing.
  t.dlg.shown.clear();
  cmdOpenData_Click(t.app);
  // The file dialog itself is the one entry; the question where the data goes is not reached.
  EXPECT_EQ(t.dlg.shown.size(), 1u);
}

}  // namespace
}  // namespace kx
