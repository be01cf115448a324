/*
 * Checks the files written from the save window: the list, block and matrix text files and the CSV
 * file. A typical test fills the measurement matrix with a synthetic sweep, picks a quantity,
 * saves through a button handler with a scripted file name or straight to a path, then reads the
 * file back and compares lines and columns. The fixture opens the save window first and gives each
 * test a directory of its own. The handlers close the window, so a test that calls several of them
 * reopens it before each. Fits and stored curves lie in other row regions of the same matrix.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "app/MeasMatrix.h"
#include "app/NumberText.h"
#include "export/DataFiles.h"
#include "export/DataReader.h"
#include "graph/Fitting.h"
#include "protocol/Circuit.h"
#include "support/Fakes.h"
#include "support/ResultChecks.h"
#include "support/TextFields.h"
#include "support/WriteFaults.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Splits a file's text at CR LF; fails the test on a bare LF or CR.
std::vector<std::string> CrLfLines(const std::string& text) {
  // "a\r\nb\r\n" gives two lines, and empty text gives none. A tail without CR LF fails the test
  // and is left out of the result.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "last line without CR LF";
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line end in: " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// The directory carries the test's name, so tests running at the same time do not touch each
// other's files.
class DataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::current_path() /
          ("datafiles_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Removes what an interrupted earlier run may have left, since some tests check that a file is
    // absent or the directory empty.
    fs::remove_all(dir);
    fs::create_directories(dir);
    cmdSave_Click(t.app);  // the window as the user opens it
  }
  void TearDown() override { fs::remove_all(dir); }

  // An anode sweep of `curves` curves of `points` points, Va 0, 20, 40, ...,
  // Vg stepped -1, -2, -3, ...; Ia and Is chosen to give exact cut values.
  void MakeSweep(int curves, int points) {
    s.lblNameVar1 = "Va";
    s.lblNameVar2 = "Vg";
    s.intXaxisCol = kColVa;
    s.intVar2Count = static_cast<int16>(curves);
    // The row index runs on across curves: 3 curves of 11 points fill rows 0 to 32, with curve 2
    // starting at row 11.
    int r = 0;
    for (int k = 1; k <= curves; ++k) {
      s.dblVar2[static_cast<std::size_t>(k - 1)] = -k;
      for (int p = 0; p < points; ++p, ++r) {
        mx(r, kColCurve) = k;
        mx(r, kColVa) = 20.0 * p;
        mx(r, kColVg) = -k;
        mx(r, kColVs) = 0;
        mx(r, kColVf) = 6.3;
        // Quarter steps are exact in binary, so cutting to 2 decimals cannot lose a hundredth:
        // point 1 of curve 1 is 1.25 and not 1.24.
        mx(r, kColIa) = k + p * 0.25;
        mx(r, kColIs) = 0.5 * k;
      }
    }
    // A curve number of 0 ends the sweep; without it, rows left from a longer one would be read as
    // further points.
    mx(r, kColCurve) = 0;
  }
  // Keeps one option selected at a time. The indices are 0 Ia, 1 Is, 2 fitted Ia, 3 dIa/dV, 4
  // dV/dIa, 5 stored Ia and 6 stored Is, as ParameterTable checks by their captions.
  void Choose(int option) {
    t.app.saveData.Option1.fill(false);
    t.app.saveData.Option1[static_cast<std::size_t>(option)] = true;
  }
  // A file that cannot be read fails the test here and gives an empty list, so assert the line
  // count before indexing into the result.
  std::vector<std::string> Lines(const std::string& name) {
    const auto text = ReadWholeFile((dir / name).string());
    EXPECT_TRUE(test::Ok(text));
    return text ? CrLfLines(*text) : std::vector<std::string>{};
  }
  std::string Path(const std::string& name) { return (dir / name).string(); }

  // The two references below point into t, so t has to stay declared ahead of them.
  test::TestApp t;
  AppState& s = t.app.s;
  MeasMatrix& mx = t.app.s.dblMeasMX;
  fs::path dir;
};

TEST_F(DataFiles, WindowOpensWithItsStartValues) {
  EXPECT_TRUE(t.app.saveData.loaded);
  EXPECT_TRUE(t.app.saveData.visible);
  // Both settings are moved off their start values, so that reopening the window has something to
  // reset.
  t.app.saveData.chkAddText = false;
  Choose(3);
  frmSaveData_Unload(t.app);
  EXPECT_FALSE(t.app.saveData.loaded);
  cmdSave_Click(t.app);
  EXPECT_TRUE(t.app.saveData.chkAddText);
  EXPECT_TRUE(t.app.saveData.Option1[0]);
  for (int i = 1; i < 7; ++i) EXPECT_FALSE(t.app.saveData.Option1[static_cast<std::size_t>(i)]);
}

TEST_F(DataFiles, ListFileWithText) {
  MakeSweep(3, 11);
  // The scripted save dialog hands out this queued name; with none queued it acts as cancelled.
  t.dlg.fileNames.push_back(Path("list.kxd"));
  cmdSaveList_Click(t.app);
  EXPECT_FALSE(t.app.saveData.loaded);  // the window closes
  ASSERT_EQ(t.dlg.shown.size(), 1u);
  EXPECT_EQ(t.dlg.shown[0].kind, "save");
  EXPECT_EQ(t.dlg.shown[0].text, "Kathrix datafile (*.kxd)|*.kxd");
  const auto lines = Lines("list.kxd");
  // Two heading lines, then 13 per curve: a label, 11 points and a blank line, so 2 + 3 * 13 = 41.
  ASSERT_EQ(lines.size(), 41u);
  EXPECT_EQ(lines[0], " Va (V)        Ia (mA)");
  EXPECT_EQ(lines[1], " ");
  for (int k = 1; k <= 3; ++k) {
    const std::size_t first = 2 + static_cast<std::size_t>(k - 1) * 13;
    EXPECT_EQ(lines[first], " Vg = -" + std::to_string(k) + "  V");
    EXPECT_EQ(lines[first + 12], " ");
  }
  // X value, next print zone (column 15), the value; both cut to 2 decimals.
  EXPECT_EQ(lines[3], " 0             1 ");
  EXPECT_EQ(lines[4], " 20            1.25 ");
  EXPECT_EQ(lines[13], " 200           3.5 ");
  EXPECT_EQ(lines[16], " 0             2 ");
}

TEST_F(DataFiles, ListFileWithoutText) {
  MakeSweep(3, 11);
  t.app.saveData.chkAddText = false;
  ASSERT_TRUE(SaveDataListToPath(t.app, Path("list.kxd")));
  const auto lines = Lines("list.kxd");
  // Without headings and labels each curve takes 12 lines, 11 points and a blank one, so the
  // blanks fall at indices 11, 23 and 35.
  ASSERT_EQ(lines.size(), 36u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i % 12 == 11) {
      EXPECT_EQ(lines[i], " ") << i;
    } else {
      EXPECT_EQ(lines[i].substr(14, 1), " ") << i;  // a value at the second zone
      EXPECT_NE(lines[i].find_first_of("0123456789"), std::string::npos) << i;
    }
  }
}

TEST_F(DataFiles, BlockFileWithText) {
  MakeSweep(3, 11);
  Choose(1);  // Is
  t.dlg.fileNames.push_back(Path("block.kxd"));
  cmdSaveBlock_Click(t.app);
  const auto lines = Lines("block.kxd");
  // One heading, one line of curve labels and one line for each of the 11 X values, with the
  // curves side by side.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], " Va (V)        Is (mA)");
  // Labels at columns 16, 31 and 46.
  EXPECT_EQ(lines[1], std::string(15, ' ') + "Vg = -1  V" + std::string(5, ' ') + "Vg = -2  V" +
                          std::string(5, ' ') + "Vg = -3  V ");
  for (int p = 0; p < 11; ++p) {
    const std::string& l = lines[static_cast<std::size_t>(2 + p)];
    ASSERT_GE(l.size(), 49u) << l;
    EXPECT_EQ(l.rfind(" " + std::to_string(20 * p) + "   ", 0), 0u) << l;  // X value first, two blanks
    EXPECT_EQ(std::stod(l.substr(0, 14)), 20.0 * p) << l;
    // Is is 0.5 * k at each point of curve k, so the columns starting at offsets 14, 29 and 44
    // hold 0.5, 1 and 1.5 in all rows.
    EXPECT_EQ(l.substr(14, 5), " 0.5 ") << l;
    EXPECT_EQ(l.substr(29, 3), " 1 ") << l;
    EXPECT_EQ(l.substr(44, 5), " 1.5 ") << l;
    EXPECT_EQ(l.back(), ' ');
  }
  EXPECT_EQ(lines[2], " 0  " + std::string(10, ' ') + " 0.5 " + std::string(10, ' ') + " 1 " +
                          std::string(12, ' ') + " 1.5  ");
}

TEST_F(DataFiles, BlockFileWithoutText) {
  MakeSweep(3, 11);
  t.app.saveData.chkAddText = false;
  ASSERT_TRUE(SaveDataBlockToPath(t.app, Path("block.kxd")));
  const auto lines = Lines("block.kxd");
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[10].substr(0, 8), " 200    ");
  EXPECT_EQ(lines[10].substr(14, 6), " 3.5  ");
}

TEST_F(DataFiles, DerivedQuantityBeforeAnyFitHasNoData) {
  MakeSweep(3, 11);
  // An end marker in the first row of the fit region means that no fit exists.
  mx(kFitRegion, kColCurve) = kEndMarker;
  for (auto click : {cmdSaveList_Click, cmdSaveBlock_Click}) {
    cmdSave_Click(t.app);
    Choose(4);  // dV/dIa
    // Drops the dialogs recorded in the previous round, so that the count of two below covers this
    // click alone.
    t.dlg.clear();
    t.dlg.fileNames.push_back(Path("none.kxd"));
    click(t.app);
    ASSERT_EQ(t.dlg.shown.size(), 2u);
    EXPECT_EQ(t.dlg.shown[0].kind, "save");  // the name is asked for first
    EXPECT_EQ(t.dlg.shown[1].kind, "warning");
    EXPECT_EQ(t.dlg.shown[1].text, "Error, There is no data to be saved");
    EXPECT_FALSE(fs::exists(dir / "none.kxd"));
    EXPECT_FALSE(t.app.saveData.loaded);
  }
}

TEST_F(DataFiles, CancelledDialogWritesNothing) {
  MakeSweep(1, 3);
  for (auto click : {cmdSaveMeasMX_Click, cmdSaveList_Click, cmdSaveBlock_Click, cmdSaveCsv_Click}) {
    cmdSave_Click(t.app);
    t.dlg.clear();
    click(t.app);  // no file name queued: cancelled
    ASSERT_EQ(t.dlg.shown.size(), 1u);
    EXPECT_EQ(t.dlg.shown[0].kind, "save");
    EXPECT_FALSE(t.app.saveData.loaded);
  }
  // Checked once after all four handlers: none of them may create a file before a name has been
  // given.
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(DataFiles, MatrixFileLayout) {
  MakeSweep(2, 3);
  mx(1, kColIa) = 0.129;
  mx(1, kColIs) = -0.121;
  t.dlg.fileNames.push_back(Path("mx.kxd"));
  cmdSaveMeasMX_Click(t.app);
  const auto lines = Lines("mx.kxd");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(
      lines[0],
      "Point    Curve     Ia (mA)        Is (mA)       Vg (V)          Va (V)         Vs (V)         Vf (V)");
  EXPECT_EQ(lines[0].size(), 100u);
  // Point at column 1, curve at 10, then Ia, Is, Vg, Va, Vs, Vf at 20, 35, ... 95.
  const std::string& l = lines[2];
  EXPECT_EQ(l.substr(0, 9), "2        ");
  EXPECT_EQ(l.substr(9, 10), "1         ");
  EXPECT_EQ(l.substr(19, 6), " 0.12 ");  // 0.129 cut, not rounded
  EXPECT_EQ(l.substr(34, 6), "-0.13 ");  // -0.121 cut toward minus infinity
  EXPECT_EQ(l.substr(49, 4), "-1  ");    // Vg
  EXPECT_EQ(l.substr(64, 4), " 20 ");    // Va
  EXPECT_EQ(l.substr(79, 3), " 0 ");     // Vs
  EXPECT_EQ(l.substr(94), " 6.3 ");      // Vf
  // Row 5 is the third point of curve 2: point numbers start again at 1 in each curve and are not
  // matrix row numbers.
  EXPECT_EQ(lines[6].substr(0, 10), "3        2");
}

TEST_F(DataFiles, MatrixFileOfAnAbortedSweep) {
  MakeSweep(3, 11);
  // The run stopped during the second curve: the rest is still unmeasured.
  for (int r = 16; r < 33; ++r) mx(r, kColCurve) = -mx(r, kColCurve);
  ASSERT_TRUE(SaveMeasMXToPath(t.app, Path("mx.kxd")));
  const auto lines = Lines("mx.kxd");
  ASSERT_EQ(lines.size(), 1u + 16u);
  EXPECT_EQ(lines.back().substr(0, 10), "5        2");
  // An empty measurement gives the header line alone, without a message.
  mx(0, kColCurve) = kEndMarker;
  ASSERT_TRUE(SaveMeasMXToPath(t.app, Path("empty.kxd")));
  EXPECT_EQ(Lines("empty.kxd").size(), 1u);
  EXPECT_TRUE(t.dlg.warnings().empty());
}

TEST_F(DataFiles, ShorterLastCurveKeepsEveryCurveInPlace) {
  MakeSweep(3, 4);
  for (int r = 10; r < 12; ++r) mx(r, kColCurve) = -3;  // curve 3 has two of its four points
  ASSERT_TRUE(SaveDataListToPath(t.app, Path("list.kxd")));
  const auto list = Lines("list.kxd");
  // The headings take 2 lines, the full curves 6 each (label, 4 points, blank) and the short one
  // 4. Labels therefore fall at 2, 8 and 14. A curve's start must not be worked out from the last
  // curve's length, which is 2 here and not 4.
  ASSERT_EQ(list.size(), 2u + 6u + 6u + 4u);
  EXPECT_EQ(list[2], " Vg = -1  V");
  EXPECT_EQ(list[6], " 60            1.75 ");  // curve 1's last point
  EXPECT_EQ(list[8], " Vg = -2  V");
  EXPECT_EQ(list[9], " 0             2 ");  // curve 2 starts at its own first row
  EXPECT_EQ(list[14], " Vg = -3  V");
  EXPECT_EQ(list[16], " 20            3.25 ");

  ASSERT_TRUE(SaveDataBlockToPath(t.app, Path("block.kxd")));
  const auto block = Lines("block.kxd");
  // The longest curve sets the number of rows, so the file still has four X lines although curve 3
  // ends after two.
  ASSERT_EQ(block.size(), 2u + 4u);
  EXPECT_EQ(block[5].substr(44, 1), " ");
  // The line still reaches the third column at offset 44, but holds a single blank there in place
  // of a value.
  EXPECT_EQ(block[5].size(), 45u + 1u - 1u);  // ends at the third column, blank
  EXPECT_EQ(block[3].substr(44, 7), " 3.25  ");
}

TEST_F(DataFiles, ParameterTable) {
  MakeSweep(2, 5);
  FitCurves(t.app.s, 0, 1, 0, 100);
  // Fills the stored region, which options 5 and 6 read from row 1000 on. Without this call, and
  // FitCurves before it, the later cases would have no data.
  cmdStore_Click(t.app);
  struct Case {
    int option;
    const char* caption;
    int row;  // region row of the first value line
    int column;
  };
  // The dV/dIa column is asked for and not fixed, because it depends on the state passed in.
  const int dvDia = FitDvDiaColumn(s);
  for (const Case& c :
       {Case{0, "Ia (mA)", 0, kColIa}, Case{1, "Is (mA)", 0, kColIs}, Case{2, "Ia fit (mA)", 2000, kColIa},
        Case{3, "dIa/dV (mA/V)", 2000, kColIs}, Case{4, "dV/dIa (V/mA)", 2000, dvDia},
        Case{5, "Ia stored (mA)", 1000, kColIa}, Case{6, "Is stored (mA)", 1000, kColIs}}) {
    Choose(c.option);
    ASSERT_TRUE(SaveDataListToPath(t.app, Path("p.kxd"))) << c.option;
    const auto lines = Lines("p.kxd");
    EXPECT_EQ(lines[0].substr(15), c.caption);
    const double v = Decimals(mx(c.row + 1, c.column), 2);
    EXPECT_EQ(lines[4].substr(14), FilePrintForm(v)) << c.option;
  }
  // With no option selected the last one applies.
  t.app.saveData.Option1.fill(false);
  ASSERT_TRUE(SaveDataListToPath(t.app, Path("p.kxd")));
  EXPECT_EQ(Lines("p.kxd")[0].substr(15), "Is stored (mA)");
}

// A stored family keeps the steps it was measured with: after Store, a new
// measurement type steps Va over other values, yet the stored curves are still
// labelled Vg = -1 and Vg = -2, while the measurement takes the new labels.
TEST_F(DataFiles, StoredCurvesKeepTheirOwnSteppingLabels) {
  MakeSweep(2, 3);
  cmdStore_Click(t.app);
  // From here the current stepping is Va at 100 and 250.5 V while the stored curves were made at
  // Vg -1 and -2. Looking up stored labels in the current values would give the wrong ones.
  s.lblNameVar2 = "Va";
  s.dblVar2.fill(0);
  s.dblVar2[0] = 100;
  s.dblVar2[1] = 250.5;
  struct Case {
    int option;
    const char* first;
    const char* second;
  };
  // A positive number keeps a blank where the sign would stand, hence two spaces before 100 and
  // one before -1.
  for (const Case& c : {Case{0, "Va =  100  V", "Va =  250.5  V"}, Case{5, "Vg = -1  V", "Vg = -2  V"},
                        Case{6, "Vg = -1  V", "Vg = -2  V"}}) {
    Choose(c.option);
    ASSERT_TRUE(SaveDataListToPath(t.app, Path("list.kxd"))) << c.option;
    const auto list = Lines("list.kxd");
    // Each curve takes 5 lines, a label, 3 points and a blank one, so the second label is at 2 + 5
    // = 7.
    ASSERT_EQ(list.size(), 2u + 2u * 5u) << c.option;
    EXPECT_EQ(list[2], std::string(" ") + c.first) << c.option;
    EXPECT_EQ(list[7], std::string(" ") + c.second) << c.option;

    ASSERT_TRUE(SaveDataBlockToPath(t.app, Path("block.kxd"))) << c.option;
    const auto block = Lines("block.kxd");
    ASSERT_EQ(block.size(), 2u + 3u) << c.option;
    EXPECT_EQ(block[1], TextLine().tab(16).add(c.first).tab(31).add(c.second).add(" ").str()) << c.option;
  }
}

TEST_F(DataFiles, HeaterSweepExportsXAndDvDiaFromTheirOwnColumns) {
  // X is the heater voltage here and not the anode voltage, so an export that took X from the Va
  // column would print zeros.
  s.lblNameVar1 = "Vh";
  s.lblNameVar2 = "Va";
  s.intXaxisCol = kColVf;
  for (int p = 0; p < 5; ++p) {
    mx(p, kColCurve) = 1;
    mx(p, kColVf) = 1.5 * p;
    mx(p, kColIa) = 0.5 * 1.5 * p;  // slope 0.5 mA/V: dV/dIa 2 kohm
  }
  mx(5, kColCurve) = 0;
  FitCurves(t.app.s, 0, 1, 0, 6);
  Choose(4);
  ASSERT_TRUE(SaveDataListToPath(t.app, Path("h.kxd")));
  const auto lines = Lines("h.kxd");
  // The fit has 100 points whatever the number measured: 2 headings, 1 label, 100 points and 1
  // blank line.
  ASSERT_EQ(lines.size(), 2u + 1u + 100u + 1u);
  EXPECT_EQ(lines[0], " Vh (V)        dV/dIa (V/mA)");
  EXPECT_EQ(lines[3], " 0             1.99 ");  // 1 / (0.5 + 1e-8) cut to 2 decimals
  EXPECT_EQ(lines[4].substr(0, 6), " 0.06 ");   // X from the heater column
  EXPECT_EQ(lines[102].substr(0, 14),
            TextLine().add(FilePrintForm(Decimals(mx(2099, kColVf), 2))).nextZone().str());
}

TEST_F(DataFiles, UnwritableFileIsReported) {
  MakeSweep(1, 3);
  // The parent directory does not exist, so opening the file fails, and saving must not create the
  // directory.
  const std::string bad = (dir / "missing" / "x.kxd").string();
  for (auto save : {SaveMeasMXToPath, SaveDataListToPath, SaveDataBlockToPath, SaveCsvToPath}) {
    t.dlg.clear();
    EXPECT_FALSE(save(t.app, bad));
    ASSERT_EQ(t.dlg.warnings().size(), 1u);
    EXPECT_NE(t.dlg.warnings()[0].find(bad), std::string::npos) << t.dlg.warnings()[0];
    // The length shows that more than the path is reported, without fixing the system's wording of
    // the reason.
    EXPECT_GT(t.dlg.warnings()[0].size(), bad.size() + 25);  // with the reason
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(DataFiles, FailedWriteKeepsThePreviousFile) {
  MakeSweep(1, 3);
  ASSERT_TRUE(SaveMeasMXToPath(t.app, Path("mx.kxd")));
  const auto before = Lines("mx.kxd");
  // A changed value makes the new content differ from the old, so a file that had been overwritten
  // would show in the comparison.
  mx(0, kColIa) = 99;
  // Declared after the first save, so that it is the second one that fails.
  test::FailNextWrite cut(10);
  EXPECT_FALSE(SaveMeasMXToPath(t.app, Path("mx.kxd")));
  EXPECT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_EQ(Lines("mx.kxd"), before);
}

TEST_F(DataFiles, CsvHoldsEveryMeasuredPointExactly) {
  MakeSweep(2, 3);
  // The planned step of curve 2 now differs from the Vg in its rows, which shows that the stepping
  // column is taken from dblVar2.
  s.dblVar2[1] = -2.05;
  mx(4, kColIa) = 0.1 + 0.2;  // not representable in few digits
  mx(4, kColVs) = 1.0 / 3.0;
  mx(4, kColVg) = -1e-7;
  // Rows 4 and 5 are marked unmeasured and row 4 is then put back, which leaves rows 0 to 4 as the
  // five data lines.
  for (int r = 4; r < 6; ++r) mx(r, kColCurve) = -2;  // not yet measured
  mx(4, kColCurve) = 2;
  t.dlg.fileNames.push_back(Path("data.csv"));
  cmdSaveCsv_Click(t.app);
  ASSERT_EQ(t.dlg.shown[0].text, "CSV file (*.csv)|*.csv");
  EXPECT_FALSE(t.app.saveData.loaded);
  const auto lines = Lines("data.csv");
  ASSERT_EQ(lines.size(), 1u + 5u);
  EXPECT_EQ(lines[0],
            "Curve,Point,Stepping Vg (V),Va (V),Vs (V),Vg (V),Vf (V),Ia (mA),Is (mA),Vg applied (V),"
            "Within compliance,Ig (mA)");
  // In the order of the CSV fields 3 to 8, so that field 3 + c is compared with column cols[c].
  const int cols[] = {kColVa, kColVs, kColVg, kColVf, kColIa, kColIs};
  for (int i = 0; i < 5; ++i) {
    const auto f = test::SplitFields(lines[static_cast<std::size_t>(i + 1)], ',');
    ASSERT_EQ(f.size(), 12u) << lines[static_cast<std::size_t>(i + 1)];
    // The grid as applied: the grid's 50/1023 V steps and its calibration.
    EXPECT_EQ(test::WholeNumber(f[9]), AppliedGridVolts(mx(i, kColVg), s.dblCalVar[6]));
    EXPECT_EQ(f[10],
              WithinCompliance(mx(i, kColIa), mx(i, kColIs), circuit::ComplianceLimitMa(s.cboCompliance))
                  ? "1"
                  : "0");
    EXPECT_EQ(f[11], "") << "no grid current outside the +Vg mode";
    const int r = i;
    const int curve = r < 3 ? 1 : 2;
    EXPECT_EQ(f[0], std::to_string(curve));
    // Curve 2 starts at row 3, so row 3 is its point 1 and row 4 its point 2.
    EXPECT_EQ(f[1], std::to_string(r < 3 ? r + 1 : r - 2));
    EXPECT_EQ(test::WholeNumber(f[2]), s.dblVar2[static_cast<std::size_t>(curve - 1)]);
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(test::WholeNumber(f[static_cast<std::size_t>(3 + c)]), mx(r, cols[c])) << c;
  }
  mx(3, kColIa) = 0.1 + 0.2;
  ASSERT_TRUE(SaveCsvToPath(t.app, Path("data.csv")));
  EXPECT_EQ(test::WholeNumber(test::SplitFields(Lines("data.csv")[4], ',')[7]), 0.1 + 0.2);
}

}  // namespace
}  // namespace kx
