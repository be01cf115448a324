// Reading back the measurement-matrix and CSV files the program writes: what
// the writers put in comes out again (to 2 decimals from the matrix file), and
// a damaged file is refused whole with the number of its first bad line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "app/MeasMatrix.h"
#include "app/NumberText.h"
#include "export/DataFiles.h"
#include "export/DataReader.h"
#include "support/Fakes.h"
#include "support/ResultChecks.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Tests save a small family through the real writers and read it back, so writer and reader are
// checked against each other. The save window is not opened, since the files are written straight
// to a path.
class DataReader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::current_path() /
          ("datareader_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) { return (dir / name).string(); }

  // Anode curves at Vg -1.5 and -3 (the second one cut short, as an aborted
  // sweep leaves it), with values that are not whole hundredths.
  void MakeFamily() {
    // Curve 1 takes rows 0 to 4 and curve 2 rows 5 to 7, so rows ends as 8. Row 8 carries -2, the
    // mark of a planned point that was not measured.
    s.lblNameVar1 = "Va";
    s.lblNameVar2 = "Vg";
    s.intVar2Count = 2;
    s.dblVar2[0] = -1.5;
    s.dblVar2[1] = -3;
    int r = 0;
    for (int k = 1; k <= 2; ++k)
      for (int p = 0; p < (k == 1 ? 5 : 3); ++p, ++r) {
        mx(r, kColCurve) = k;
        // The extra 0.3456 makes the two formats differ: point 3 of curve 1 is 100.34 in the
        // matrix file and 100.3456 in the CSV file.
        mx(r, kColVa) = 50.0 * p + 0.3456;
        mx(r, kColVs) = 250.129;
        mx(r, kColVg) = s.dblVar2[static_cast<std::size_t>(k - 1)];
        mx(r, kColVf) = 6.3;
        mx(r, kColIa) = 1.0 / 3.0 * (p + 1) / k;
        mx(r, kColIs) = -0.121 * k;  // a small negative reading near zero
      }
    mx(r, kColCurve) = -2;  // an unmeasured point ends the walk
    rows = r;
  }

  // s and mx refer into t, so t has to be declared before them.
  test::TestApp t;
  AppState& s = t.app.s;
  MeasMatrix& mx = t.app.s.dblMeasMX;
  int rows = 0;
  fs::path dir;
};

TEST_F(DataReader, BothFilesReadBackWhatWasWritten) {
  MakeFamily();
  ASSERT_TRUE(SaveMeasMXToPath(t.app, Path("m.kxd")));
  ASSERT_TRUE(SaveCsvToPath(t.app, Path("m.csv")));
  for (const char* name : {"m.kxd", "m.csv"}) {
    SCOPED_TRACE(name);
    DataReadError err;
    const auto d = ReadMeasuredFile(Path(name), err);
    ASSERT_TRUE(d.has_value()) << err.text();
    const bool matrix = std::string(name).ends_with(".kxd");
    EXPECT_EQ(d->format, matrix ? MeasuredFormat::MeasMatrix : MeasuredFormat::Csv);
    // The matrix format reports the 2 decimals it was cut to; -1 stands for values written in
    // full.
    EXPECT_EQ(d->decimals, matrix ? 2 : -1);
    ASSERT_EQ(static_cast<int>(d->points.size()), rows);
    // The writer's own cutting function gives the expected matrix value, so -0.121 is expected
    // back as -0.13.
    EXPECT_EQ(d->curveCount(), 2);
    // The matrix file holds every value cut to 2 decimals; the CSV the exact one.
    auto expect = [&](double v) { return matrix ? Decimals(v, 2) : v; };
    for (int r = 0; r < rows; ++r) {
      const MeasuredPoint& p = d->points[static_cast<std::size_t>(r)];
      SCOPED_TRACE(r);
      EXPECT_EQ(p.curve, r < 5 ? 1 : 2);
      // Row 5 is the first point of curve 2, so its number is 5 - 4 = 1.
      EXPECT_EQ(p.point, r < 5 ? r + 1 : r - 4);
      EXPECT_DOUBLE_EQ(p.va, expect(mx(r, kColVa)));
      EXPECT_DOUBLE_EQ(p.vs, expect(mx(r, kColVs)));
      EXPECT_DOUBLE_EQ(p.vg, expect(mx(r, kColVg)));
      EXPECT_DOUBLE_EQ(p.vf, expect(mx(r, kColVf)));
      EXPECT_DOUBLE_EQ(p.ia, expect(mx(r, kColIa)));
      EXPECT_DOUBLE_EQ(p.is, expect(mx(r, kColIs)));
    }
    // The matrix file has no stepping column, so name and values stay empty. The CSV file gives
    // the name in its header and one value per curve.
    if (matrix) {
      EXPECT_TRUE(d->steppingName.empty());
      EXPECT_TRUE(d->steppingValues.empty());
    } else {
      EXPECT_EQ(d->steppingName, "Vg");
      EXPECT_EQ(d->steppingValues, (std::vector<double>{-1.5, -3}));
    }
  }
}

TEST_F(DataReader, AnEmptyMeasurementReadsAsNoPoints) {
  // With the marker in the first row both writers produce a header alone. That is a valid file
  // with no points, unlike a file without any text, which is refused.
  mx(kMeasRegion, kColCurve) = kEndMarker;
  ASSERT_TRUE(SaveMeasMXToPath(t.app, Path("e.kxd")));
  ASSERT_TRUE(SaveCsvToPath(t.app, Path("e.csv")));
  for (const char* name : {"e.kxd", "e.csv"}) {
    DataReadError err;
    const auto d = ReadMeasuredFile(Path(name), err);
    ASSERT_TRUE(d.has_value()) << name << ": " << err.text();
    EXPECT_TRUE(d->points.empty()) << name;
    EXPECT_EQ(d->curveCount(), 0) << name;
  }
}

TEST_F(DataReader, OpenedDataBecomesTheCurrentMeasurement) {
  MakeFamily();
  ASSERT_TRUE(SaveCsvToPath(t.app, Path("m.csv")));
  // A full copy, kept so that the matrix filled from the file can be compared with what was saved.
  const MeasMatrix written = mx;
  DataReadError err;
  const auto d = ReadMeasuredFile(Path("m.csv"), err);
  ASSERT_TRUE(d.has_value()) << err.text();
  MeasMatrix back;
  // Marks the two other regions beforehand: loading must leave the stored curves alone but drop
  // the fit, which belonged to the earlier measurement.
  back(kStoredRegion, kColCurve) = 7;  // a stored copy stays
  back(kFitRegion, kColCurve) = 1;     // an old fit goes
  PutIntoMatrix(*d, back);
  const auto curves = WalkRegion(back, kMeasRegion);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].points(), 5);
  EXPECT_EQ(curves[1].points(), 3);
  // All columns are compared, with no tolerance, which works because the CSV keeps full precision.
  // The matrix file's cut values would fail here.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kMatrixCols; ++c) EXPECT_EQ(back(r, c), written(r, c)) << r << "," << c;
  // The row after the last point has to be 0, so that a walk over the region stops there.
  EXPECT_EQ(back(rows, kColCurve), 0);
  EXPECT_EQ(back(kStoredRegion, kColCurve), 7);
  EXPECT_EQ(back(kFitRegion, kColCurve), kEndMarker);
}

TEST_F(DataReader, DamagedFilesAreRefusedAtTheirFirstBadLine) {
  MakeFamily();
  ASSERT_TRUE(SaveMeasMXToPath(t.app, Path("m.kxd")));
  ASSERT_TRUE(SaveCsvToPath(t.app, Path("m.csv")));
  std::string why;
  const auto matrixLines = SplitLines(*ReadWholeFile(Path("m.kxd")));
  const auto newCsvLines = SplitLines(*ReadWholeFile(Path("m.csv")));
  // A header and 8 points. Line n of the file, counted from 1, is therefore matrix row n - 2,
  // which helps when reading the edits below.
  ASSERT_EQ(matrixLines.size(), 9u);
  ASSERT_EQ(newCsvLines.size(), 9u);
  // The file as older versions wrote it: without the last three columns.
  std::vector<std::string> csvLines;
  for (const std::string& l : newCsvLines) {
    // Each round looks for the comma before the previous one, so three rounds cut the last three
    // of 12 fields and leave 9. An empty last field counts too, as its comma is there.
    std::size_t cut = l.size();
    for (int k = 0; k < 3; ++k) cut = l.rfind(',', cut - 1);
    csvLines.push_back(l.substr(0, cut));
  }
  {
    DataReadError err;
    std::string text;
    for (const auto& l : csvLines) text += l + "\r\n";
    // The 9-column form must still be accepted whole before it is damaged below; otherwise those
    // cases could fail for the wrong reason. Its points have no applied grid value and count as
    // within compliance.
    const auto old = ReadMeasuredText(text, err);
    ASSERT_TRUE(old.has_value()) << err.text();
    EXPECT_FALSE(old->points[0].vgApplied.has_value());
    EXPECT_TRUE(old->points[0].withinCompliance);
  }

  // A file's lines with line n (1-based) replaced, or removed when `with` is null.
  auto edited = [](std::vector<std::string> lines, std::size_t n, const char* with) {
    // The lines are taken by value, so each case starts from an undamaged file.
    if (with)
      lines[n - 1] = with;
    else
      lines.erase(lines.begin() + static_cast<long>(n - 1));
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
  };
  // The edited line and the line reported are kept apart, because an edit may show up elsewhere
  // than where it was made.
  struct Case {
    const char* what;
    bool csv;
    std::size_t line;  // the line edited
    const char* with;  // its new text (null: removed)
    int badLine;       // the line the error names
    const char* says;  // part of the message
  };
  const Case cases[] = {
      {"matrix: a list file's header", false, 1, " Va (V)        Ia (mA)", 1, "neither"},
      {"matrix: a value lost", false, 4,
       "3        1         1              -0.13          -1.5           100.34", 4, "expected 8 numbers"},
      {"matrix: a letter in a value", false, 6,
       "5        1         1.6x           -0.13          -1.5  200.34 250.12 6.3", 6,
       "\"1.6x\" is not a number"},
      {"matrix: a point missing", false, 3, nullptr, 3, "does not follow point 1 of curve 1"},
      {"matrix: curve 3 after curve 1", false, 7, "1 3 0.16 -0.25 -3 0.34 250.12 6.3", 7, "of curve 3"},
      {"matrix: a point number 0", false, 2, "0 1 0.33 -0.13 -1.5 0.34 250.12 6.3", 2, "whole number"},
      {"matrix: an empty line inside", false, 5, "", 5, "empty line"},
      {"csv: a column renamed", true, 1,
       "Curve,Point,Stepping Vg (V),Va (V),Vs (V),Vg (V),Vf (V),Ia (A),Is (mA)", 1, "header"},
      {"csv: a field short", true, 3, "1,2,-1.5,50.3456,250.129,-1.5,6.3,0.666", 3, "expected 9 fields"},
      {"csv: stepping value changes in a curve", true, 4, "1,3,-2,100.3456,250.129,-1.5,6.3,1,-0.121", 4,
       "changes within curve 1"},
      {"csv: stepping value missing", true, 7, "2,1,,0.3456,250.129,-3,6.3,0.1,-0.242", 7, "missing"},
      {"csv: open quote", true, 8, "2,2,\"-3,50.3456,250.129,-3,6.3,0.1,-0.242", 8, "not closed"},
      {"csv: a value that is no number", true, 9, "2,3,-3,100.3456,250.129,-3,6.3,nan,-0.242", 9,
       "\"nan\" is not a number"},
      {"not a data file at all", true, 1, "hello", 1, "neither"},
  };
  const Case newCases[] = {
      {"new csv: a field short", true, 3, "1,2,-1.5,50.3456,250.129,-1.5,6.3,0.666,0,-1.5,1", 3,
       "expected 12 fields"},
      {"new csv: the compliance mark is no mark", true, 3,
       "1,2,-1.5,50.3456,250.129,-1.5,6.3,0.666,0,-1.5,yes,", 3, "neither 1 nor 0"},
      {"new csv: the applied grid is no number", true, 3, "1,2,-1.5,50.3456,250.129,-1.5,6.3,0.666,0,x,1,", 3,
       "applied grid"},
      {"new csv: the grid current is no number", true, 3,
       "1,2,-1.5,50.3456,250.129,-1.5,6.3,0.666,0,-1.5,1,?", 3, "grid current"},
      {"new csv: a column of the old header only", true, 1,
       "Curve,Point,Stepping Vg (V),Va (V),Vs (V),Vg (V),Vf (V),Ia (mA),Is (mA),Vg applied (V),Within "
       "compliance",
       1, "header"},
  };
  for (const Case& c : newCases) {
    SCOPED_TRACE(c.what);
    DataReadError err;
    // The whole file is refused: no points are returned, not even those read before the bad line.
    EXPECT_FALSE(ReadMeasuredText(edited(newCsvLines, c.line, c.with), err).has_value());
    EXPECT_EQ(err.line, c.badLine) << err.text();
    EXPECT_NE(err.message.find(c.says), std::string::npos) << err.text();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataReadError err;
    const auto d = ReadMeasuredText(edited(c.csv ? csvLines : matrixLines, c.line, c.with), err);
    EXPECT_FALSE(d.has_value());
    EXPECT_EQ(err.line, c.badLine) << err.text();
    EXPECT_NE(err.message.find(c.says), std::string::npos) << err.text();
    // Position 0 is required: the message has to begin with the line number and not just contain
    // it.
    EXPECT_EQ(err.text().rfind("line " + std::to_string(c.badLine) + ": ", 0), 0u) << err.text();
  }
}

TEST_F(DataReader, EmptyLinesMayEndTheFileAndLineEndsMayBeBare) {
  // The stepping title is quoted because the name itself holds a comma; unquoted, it would split
  // into two fields. Vg changes from -2 to -1 within curve 1, which is allowed, since it is the
  // stepping value that has to stay the same in a curve.
  const std::string csv =
      "Curve,Point,\"Stepping Va,Vs (V)\",Va (V),Vs (V),Vg (V),Vf (V),Ia (mA),Is (mA)\n"
      "1,1,200,200,200,-2,6.3,1.5,0.25\n1,2,200,200,200,-1,6.3,2.5,0.5\n\n\n";
  DataReadError err;
  const auto d = ReadMeasuredText(csv, err);
  ASSERT_TRUE(d.has_value()) << err.text();
  EXPECT_EQ(d->steppingName, "Va,Vs");
  ASSERT_EQ(d->points.size(), 2u);
  EXPECT_EQ(d->points[1].ia, 2.5);
  EXPECT_EQ(d->points[1].vg, -1);
}

TEST_F(DataReader, MissingEmptyAndOversizedFiles) {
  DataReadError err;
  EXPECT_FALSE(ReadMeasuredFile(Path("nowhere.kxd"), err).has_value());
  EXPECT_EQ(err.line, 0);
  EXPECT_FALSE(err.message.empty());
  EXPECT_FALSE(ReadMeasuredText("", err).has_value());
  // The full text is compared: an error without a line has no "line" prefix.
  EXPECT_EQ(err.text(), "the file is empty");

  std::string text = "Curve,Point,Stepping value (V),Va (V),Vs (V),Vg (V),Vf (V),Ia (mA),Is (mA)\r\n";
  for (int p = 1; p <= kMaxMeasuredPoints + 1; ++p)
    text += "1," + std::to_string(p) + ",,100,100,-1,6.3,1,0\r\n";
  EXPECT_FALSE(ReadMeasuredText(text, err).has_value());
  EXPECT_EQ(err.line, kMaxMeasuredPoints + 2);
  EXPECT_NE(err.message.find("more than"), std::string::npos);
}

}  // namespace
}  // namespace kx
