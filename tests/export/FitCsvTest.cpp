// The fitted curves as CSV: every fitted point of every curve, its fitted Ia,
// dIa/dV and dV/dIa, written so that each value reads back as the same double.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "app/MeasMatrix.h"
#include "export/DataFiles.h"
#include "support/Fakes.h"
#include "support/ResultChecks.h"
#include "support/TextFields.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

using test::SplitFields;
using test::WholeNumber;

// Each test writes real files into a directory of its own and works on a fresh application whose
// fake dialog records what the user would see.
class FitCsv : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::current_path() /
          ("fitcsv_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that ended before TearDown may have left, so that a file found later was
    // written by this test.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Straight anode curves Ia = k / 100 * Va (mA), Vg stepped -1, -2, ...
  void MakeLines(int curves) {
    s.lblNameVar2 = "Vg";
    s.intXaxisCol = kColVa;
    s.intVar2Count = static_cast<int16>(curves);
    s.dblXaxisMin = 0;
    s.dblXaxisMax = 200;
    s.txtDegree = "1";
    // r runs on across the curves: two curves take rows 0 to 21, eleven each, and the closing 0
    // goes into row 22.
    int r = 0;
    for (int k = 1; k <= curves; ++k) {
      s.dblVar2[static_cast<std::size_t>(k - 1)] = -k;
      for (int p = 0; p <= 10; ++p, ++r) {
        mx(r, kColCurve) = k;
        mx(r, kColVa) = 20.0 * p;
        mx(r, kColVg) = -k;
        mx(r, kColIa) = k / 100.0 * 20.0 * p;
      }
    }
    mx(r, kColCurve) = 0;
    mx(kFitRegion, kColCurve) = kEndMarker;  // no fit made yet: the graph shows none
  }
  std::string path(const char* name) const { return (dir / name).string(); }

  test::TestApp t;
  // s and mx are references into t, so t has to be declared before them.
  AppState& s = t.app.s;
  MeasMatrix& mx = t.app.s.dblMeasMX;
  fs::path dir;
};

TEST_F(FitCsv, HoldsTheFittedIaAndBothSlopesOfEveryCurveExactly) {
  MakeLines(2);
  // MakeLines leaves the fit region empty, so the rows compared below can only come from a fit
  // made by the save itself.
  ASSERT_TRUE(SaveCsvFitToPath(t.app, path("fit.csv"))) << (t.dlg.shown.empty() ? "" : t.dlg.shown[0].text);
  const auto text = ReadWholeFile(path("fit.csv"));
  ASSERT_TRUE(test::Ok(text));
  const auto lines = SplitLines(*text);
  ASSERT_EQ(lines.size(), 1u + 2 * 100);
  EXPECT_EQ(lines[0], "Curve,Point,Stepping Vg (V),Va (V),Ia fit (mA),dIa/dV (mA/V),dV/dIa (V/mA)");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto f = SplitFields(lines[i], ',');
    ASSERT_EQ(f.size(), 7u) << lines[i];
    // Each curve gives 100 lines after the header: i = 100 is curve 1, point 100, and i = 101 is
    // curve 2, point 1.
    const int curve = static_cast<int>(i - 1) / 100 + 1;
    const int point = static_cast<int>(i - 1) % 100 + 1;
    EXPECT_EQ(f[0], std::to_string(curve));
    EXPECT_EQ(f[1], std::to_string(point));
    EXPECT_EQ(WholeNumber(f[2]), -curve);
    // The fit's own rows, digit for digit.
    const int row = kFitRegion + static_cast<int>(i) - 1;
    EXPECT_EQ(WholeNumber(f[3]), mx(row, kColVa));
    EXPECT_EQ(WholeNumber(f[4]), mx(row, kColIa));
    EXPECT_EQ(WholeNumber(f[5]), mx(row, kColIs));
    EXPECT_EQ(WholeNumber(f[6]), mx(row, kColVf));
    // And a straight line is fitted as itself.
    const double va = WholeNumber(f[3]), slope = curve / 100.0;
    // The axis from 0 to 200 V is cut into 100 steps of 2 V, so the last point lies at 198, not at
    // 200.
    EXPECT_NEAR(va, 2.0 * (point - 1), 1e-9);
    EXPECT_NEAR(WholeNumber(f[4]), slope * va, 1e-9);
    EXPECT_NEAR(WholeNumber(f[5]), slope, 1e-9);
    // The fit adds 1e-8 to the slope before inverting it, so a flat curve does not divide by zero.
    // Curve 1 with slope 0.01 therefore gives 99.9999 and not 100, a difference this tolerance can
    // see.
    EXPECT_NEAR(WholeNumber(f[6]), 1 / (slope + 1e-8), 1e-6);
  }
}

TEST_F(FitCsv, NothingMeasuredGivesTheNoDataMessageAndNoFile) {
  ResetMeasMX(s);
  EXPECT_FALSE(SaveCsvFitToPath(t.app, path("fit.csv")));
  ASSERT_EQ(t.dlg.shown.size(), 1u);
  EXPECT_EQ(t.dlg.shown[0].text, "Error, There is no data to be saved");
  EXPECT_FALSE(fs::exists(path("fit.csv")));
}

TEST_F(FitCsv, TheWindowsButtonAsksForTheFileAndCloses) {
  MakeLines(1);
  cmdSave_Click(t.app);
  t.dlg.fileNames.push_back(path("button.csv"));
  cmdSaveCsvFit_Click(t.app);
  EXPECT_FALSE(t.app.saveData.loaded);
  ASSERT_FALSE(t.dlg.shown.empty());
  EXPECT_EQ(t.dlg.shown[0].text, "CSV file (*.csv)|*.csv");
  EXPECT_TRUE(fs::exists(path("button.csv")));
}

}  // namespace
}  // namespace kx
