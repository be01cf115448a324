/*
 * Checks the set-up file: its exact layout when written, the values that come back when it is
 * read, and the refusal of files that depart from the layout. MakeRichSetup fills a program state
 * whose file is spelled out in ExpectedRichLines; other tests save a state, edit single lines of
 * the result and load it again. Line numbers depend on the stepping values: one value gives 141
 * lines, three give 143, and whatever comes after those values moves with them. The refusal tests
 * compare the program state before and after the load. Scripted dialogs record what was shown and
 * supply answers and file names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "app/NumberText.h"
#include "program/MainWindowEvents.h"
#include "program/Startup.h"
#include "setup/Pinning.h"
#include "setup/SetupFile.h"
#include "support/Fakes.h"
#include "support/ResultChecks.h"
#include "support/RichSetup.h"
#include "support/WriteFaults.h"

namespace kx {
namespace {

using test::MakeRichSetup;

const char* const kFilter = "Kathrix setup-file (*.kxs)|*.kxs";

// Names the file after the running test, so that tests running side by side in one directory do
// not meet; the suffix separates two files of one test. Repeated calls within a test give the same
// name. Most files stay behind after the run, so a test that relies on a file's absence has to
// remove it first. The slash in parameterised names, as in Layout/BadSetupFileTest, becomes an
// underscore.
std::string TestFileName(const std::string& suffix = "") {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name() + suffix + ".kxs";
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// On failure it records the error and returns an empty text, and the caller goes on; a test should
// therefore assert the number of lines before it indexes them.
std::string ReadText(const std::string& path) {
  const auto text = ReadWholeFile(path);
  EXPECT_TRUE(test::Ok(text)) << path;
  return test::ValueOr(text, "");
}

std::vector<std::string> ReadLines(const std::string& path) { return SplitLines(ReadText(path)); }

// Ends every line with CR LF as the program does; an empty list gives an empty file. A failed
// ASSERT leaves only this helper, not the test that called it.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  std::string error;
  ASSERT_TRUE(test::Ok(WriteFileAtomically(path, text)));
}

class SetupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form1_Load(app);
    // Start-up may show messages of its own, such as the notice of a new calibration file; the
    // tests count only what comes after.
    t.dlg.clear();
  }
  test::TestApp t;
  // Refers into t and so has to be declared after it: members are initialised in the order of
  // their declaration.
  App& app = t.app;
};

// ---- the layout ----------------------------------------------------------

// The text padded with blanks so that what follows starts at `column`.
std::string Pad(const std::string& text, std::size_t column) {
  // The text has to end before the column; otherwise the unsigned subtraction below would wrap
  // around to a huge length. " 0 pinning position " has 20 characters, so for column 29 it gets 8
  // blanks and what follows starts as character 29.
  EXPECT_LT(text.size(), column) << text;
  return text + std::string(column - 1 - text.size(), ' ');
}

// Every line of the file for the rich set-up, as the layout prescribes it.
std::vector<std::string> ExpectedRichLines() {
  // Decimals are stored as integers, times 1000, so 12.5 appears as 12500 and -12.5 as -12500. The
  // blocks add up to 2 + 8 + 16 + 5 + 28 + 5 + 21 + 20 + 17 + 20 + 1 = 143 lines.
  std::vector<std::string> e = {
      " 12500 external heater voltage (*1000)",
      " 1 external heater flag",
  };
  for (int i = 3; i <= 10; ++i) e.push_back(" 0 system variable " + std::to_string(i));
  // Print zones begin at columns 1, 15, 29 and 43. The text for 50000 is 27 characters long, which
  // leaves its index at column 29; the one for 100250 is one character longer and pushes the index
  // on to 43.
  const std::vector<std::string> measurement = {
      " 3 measurement type",
      " 7250 Variable 1 Start (*1000)",
      " 180500 Variable 1 Stop (*1000)",
      " 17 Variable 1 number of intervals",
      " 1 Variable 1 log/lin",
      "-12500 Constant 1 (*1000)",
      " 5500 Constant 2 (*1000)",
      " 2000 Delay (*1000)",
      " 3 number of stepping variables",
      Pad(" 50000 stepping variable:  ", 29) + " 1 ",
      // 28 characters end exactly at a zone boundary: the index goes to the next zone.
      Pad(" 100250 stepping variable:  ", 43) + " 2 ",
      Pad(" 150500 stepping variable:  ", 43) + " 3 ",
      " 2 Ia Range",
      " 5 Is Range",
      " 3 no. Averagings",
      " 7 Compliance",
  };
  e.insert(e.end(), measurement.begin(), measurement.end());
  for (int i = 1; i <= 5; ++i) e.push_back(" 0 spare measurement variable " + std::to_string(i));
  // Pmax and Rload are stored times 1000 too, though their labels do not say so. The title is the
  // one line here without a leading number; it is plain text.
  const std::vector<std::string> graph = {
      " 2 Y1 axis variable",   " 6 Y2 axis variable",    " 3 Y1 marker",         " 2 Y2 marker",
      " 4 Y1 line style",      " 3 Y2 line style",       " 1 X axis scaling",    " 1 Y1 axis scaling",
      " 1 Y2 axis scaling",    " 5000 Xmin (*1000)",     " 1500 Y1min (*1000)",  " 2000 Y2min (*1000)",
      " 250000 Xmax (*1000)",  " 40000 Y1max (*1000)",   " 20500 Y2max (*1000)", " 5 number of X-ticks",
      " 8 number of Y1-ticks", " 6 number of Y2-ticks",  " 7 degree of polynom", " 12500 Pmax ",
      " 5600 Rload ",          " 1 Keep Plot check box", " 0 Color check box",   " 0 Grid check box",
      " 0 title off flag",     " 0 title top flag",      " 1 title top flag",    "6L6, pentode at 250 V",
  };
  e.insert(e.end(), graph.begin(), graph.end());
  for (int i = 1; i <= 5; ++i) e.push_back(" 0 spare graph variable " + std::to_string(i));
  // Not every entry is held to the pin list: entries 13 and 20 carry -7 and 300, which the round
  // trip must bring back, while 15 in entry 5 is refused in the bad-file cases.
  const std::vector<std::string> pinValues = {" 0 ",  " 1 ", " 2 ", " 3 ",  " 4 ",  " 5 ",  " 6 ",
                                              " 7 ",  " 8 ", " 9 ", " 10 ", " 11 ", " 12 ", "-7 ",
                                              " 14 ", " 0 ", " 1 ", " 2 ",  " 3 ",  " 4 ",  " 300 "};
  for (int i = 0; i < 21; ++i)
    e.push_back(Pad(pinValues[i] + "pinning position ", 29) + " " + std::to_string(i) + " ");
  // Used twice below, after the pinning and after the quick-test values. The index printed counts
  // from 1, unlike the pinning's, which starts at 0.
  std::vector<std::string> spares;
  for (int k = 1; k <= 20; ++k) {
    const std::string n = std::to_string(k);
    spares.push_back(Pad(" " + n + " spare variable ", 29) + " " + n + " ");
  }
  e.insert(e.end(), spares.begin(), spares.end());
  // The first of these is the continuation line: 0 says that quick-test values follow, -1 that the
  // file ends here, as in the older layout.
  const std::vector<std::string> qt = {
      " 0  0 means this is not yet the end of file",
      " 2 Quick Test: triode of pentode flag",
      " 180000 Quick Test: triode anode voltage setpoint (*1000)",
      " 5000 Quick Test: triode anode voltage step in procenten (*1000)",
      " 190000 Quick Test: triode screen voltage setpoint (*1000)",
      " 6000 Quick Test: triode screen voltage step in procenten (*1000)",
      "-2500 Quick Test: triode grid voltage setpoint (*1000)",
      " 7000 Quick Test: triode grid voltage step in procenten (*1000)",
      " 1250 Quick Test: triode nominal anode1 current (*1000)",
      " 2500 Quick Test: triode nominal anode2 current (*1000)",
      " 200000 Quick Test: pentode anode voltage setpoint (*1000)",
      " 8000 Quick Test: pentode anode voltage step in procenten (*1000)",
      " 150000 Quick Test: pentode screen voltage setpoint (*1000)",
      " 9000 Quick Test: pentode screen voltage step in procenten (*1000)",
      "-12000 Quick Test: pentode grid voltage setpoint (*1000)",
      " 11000 Quick Test: pentode grid voltage step in procenten (*1000)",
      " 45500 Quick Test: pentode nominal anode1 current (*1000)",
  };
  e.insert(e.end(), qt.begin(), qt.end());
  e.insert(e.end(), spares.begin(), spares.end());
  e.push_back("-1  -1 means this is the end of file");
  return e;
}

TEST_F(SetupFileTest, EveryLineOfTheFileIsAsTheLayoutPrescribes) {
  MakeRichSetup(app.s);
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  const std::string text = ReadText(path);
  const auto expected = ExpectedRichLines();
  std::string expectedText;
  for (const auto& l : expected) expectedText += l + "\r\n";
  EXPECT_EQ(expected.size(), 143u);
  const auto lines = SplitLines(text);
  ASSERT_EQ(lines.size(), expected.size());
  // Comparing line by line first lets a failure name the line; the comparison of the whole text
  // then catches wrong line ends, which SplitLines has taken away.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  EXPECT_EQ(text, expectedText);  // CR LF after every line, the last one included
  EXPECT_TRUE(t.dlg.shown.empty());
}

// Start-up holds one stepping value, hence two lines fewer than the rich set-up.
TEST_F(SetupFileTest, StartUpStateGives141Lines) {
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 141u);
  EXPECT_EQ(lines[0], " 19500 external heater voltage (*1000)");
  EXPECT_EQ(lines[1], " 0 external heater flag");
  EXPECT_EQ(lines[2], " 0 system variable 3");
  EXPECT_EQ(lines[19], Pad(" 200000 stepping variable:  ", 43) + " 1 ");
  EXPECT_EQ(lines[140], "-1  -1 means this is the end of file");
}

TEST_F(SetupFileTest, ThreeSteppingValuesGive143LinesIndexed1To3) {
  app.s.intVar2Count = 3;
  app.s.dblVar2[0] = 100;
  app.s.dblVar2[1] = 150;
  app.s.dblVar2[2] = 200;
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 143u);
  EXPECT_EQ(lines[18], " 3 number of stepping variables");
  for (int k = 1; k <= 3; ++k) {
    // Index 18 holds the count, so value k is at index 18 + k. Its text of 28 characters is padded
    // to 42 and followed by the index between two blanks, 45 characters in all.
    const std::string& l = lines[18 + k];
    EXPECT_EQ(LeadingInteger(l), 50000 + 50000 * k) << l;
    ASSERT_EQ(l.size(), 45u) << l;
    EXPECT_EQ(l.substr(42), " " + std::to_string(k) + " ");
  }
  // With one stepping value this line would be at index 20; two more values move it by two.
  EXPECT_EQ(lines[22], " 8 Ia Range");
}

// 0.1875 and 0.0625 are exact in binary, so 187.5 and 62.5 are real ties. They go to the even
// neighbours 188 and 62, where rounding halves up would give 63 for the second.
TEST_F(SetupFileTest, DecimalsAreStoredTimes1000HalfToEven) {
  app.s.dblVar1Start = -10;
  app.s.dblConst1 = 0.1875;  // 187.5 -> 188
  app.s.dblConst2 = 6.3;
  app.s.dblDelay = 2;
  app.s.dblExtVheat = 0.0625;  // 62.5 -> 62
  app.s.dblQTTVg = -0.0625;    // -62.5 -> -62
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  const auto lines = ReadLines(path);
  ASSERT_GE(lines.size(), 141u);
  EXPECT_EQ(lines[0], " 62 external heater voltage (*1000)");
  EXPECT_EQ(lines[11], "-10000 Variable 1 Start (*1000)");
  EXPECT_EQ(lines[15], " 188 Constant 1 (*1000)");
  EXPECT_EQ(lines[16], " 6300 Constant 2 (*1000)");
  EXPECT_EQ(lines[17], " 2000 Delay (*1000)");
  EXPECT_EQ(lines[109], "-62 Quick Test: triode grid voltage setpoint (*1000)");
}

// These settings are held as the text of their fields and have to become numbers on saving. The
// degree is stored as it is, but Pmax and Rload times 1000, so "-2.5" gives -2500.
TEST_F(SetupFileTest, FieldTextsAreConvertedWhenWritten) {
  app.s.txtDegree = "4.5";  // half to even: 4
  app.s.txtPmax = "abc";    // no number: as for the overlay, 0
  app.s.txtRload = "-2.5";
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  const auto lines = ReadLines(path);
  ASSERT_GE(lines.size(), 141u);
  EXPECT_EQ(lines[46 + 1], " 4 degree of polynom");
  EXPECT_EQ(lines[47 + 1], " 0 Pmax ");
  EXPECT_EQ(lines[48 + 1], "-2500 Rload ");
}

// CR and LF each turn into one blank, so the title keeps its length. A line break written as it is
// would push the following lines out of their places.
TEST_F(SetupFileTest, TitleWithLineBreaksStaysOneLine) {
  app.s.txtTitle = "two\r\nlines";
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 141u);
  EXPECT_EQ(lines[56], "two  lines");
}

// ---- saving ----------------------------------------------------------------

TEST_F(SetupFileTest, SaveDialogUsesTheFilterAndTheNameAsTyped) {
  // The name ends in .kxs.txt and has to be used as typed, with no further .kxs added.
  const std::string name = TestFileName("_typed") + ".txt";
  // A file from an earlier run would satisfy the FileExists check below without any saving.
  std::filesystem::remove(name);
  t.dlg.fileNames.push_back(name);
  SaveSetupFile(app);
  ASSERT_EQ(t.dlg.shown.size(), 1u);
  EXPECT_EQ(t.dlg.shown[0].kind, "save");
  EXPECT_EQ(t.dlg.shown[0].text, kFilter);
  EXPECT_TRUE(FileExists(name));
  EXPECT_FALSE(FileExists(name + ".kxs"));
}

// With no file name scripted, both dialogs answer as if cancelled.
TEST_F(SetupFileTest, CancelledDialogsDoNothing) {
  const AppState before = app.s;
  SaveSetupFile(app);
  LoadSetupFile(app);
  ASSERT_EQ(t.dlg.shown.size(), 2u);
  EXPECT_EQ(t.dlg.shown[0].kind, "save");
  EXPECT_EQ(t.dlg.shown[1].kind, "open");
  EXPECT_EQ(t.dlg.shown[1].text, kFilter);
  EXPECT_TRUE(app.s == before);
}

// Saving converts field texts to numbers on the way and must not write the results back into the
// state.
TEST_F(SetupFileTest, SavingChangesNothingInTheProgram) {
  MakeRichSetup(app.s);
  const AppState before = app.s;
  ASSERT_TRUE(SaveSetupToPath(app, TestFileName()));
  EXPECT_TRUE(app.s == before);
}

TEST_F(SetupFileTest, FailedWriteWarnsNamingTheFileAndKeepsTheOldOne) {
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  const std::string old = ReadText(path);
  // The state now differs from the file, so a partly or wholly replaced file would not equal the
  // old text.
  MakeRichSetup(app.s);
  // Set after the first save, which has to succeed so that there is an old file to keep.
  test::FailNextWrite cut(100);
  EXPECT_FALSE(SaveSetupToPath(app, path));
  const auto w = t.dlg.warnings();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find(path), std::string::npos) << w[0];
  EXPECT_NE(w[0].find("write interrupted"), std::string::npos) << w[0];
  EXPECT_EQ(ReadText(path), old);
}

TEST_F(SetupFileTest, UnwritableFolderWarnsWithTheReason) {
  const std::string path = "no-such-folder/setup.kxs";
  EXPECT_FALSE(SaveSetupToPath(app, path));
  const auto w = t.dlg.warnings();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find(path), std::string::npos) << w[0];
  EXPECT_NE(w[0].find("No such file"), std::string::npos) << w[0];
}

// 1e7 times 1000 is 10000000000, beyond the largest 32-bit integer 2147483647. The check comes
// before the file is touched, so a file that did not exist is still missing afterwards.
TEST_F(SetupFileTest, ValueTooLargeForTheFileIsRefusedBeforeWriting) {
  const std::string path = TestFileName();
  std::filesystem::remove(path);
  app.s.txtRload = "1e7";  // 1e10 after the x1000 does not fit 32 bits
  EXPECT_FALSE(SaveSetupToPath(app, path));
  const auto w = t.dlg.warnings();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find(path), std::string::npos) << w[0];
  EXPECT_NE(w[0].find("Rload"), std::string::npos) << w[0];
  EXPECT_FALSE(FileExists(path));
}

// ---- loading ---------------------------------------------------------------

TEST_F(SetupFileTest, RoundTripKeepsEveryStoredField) {
  MakeRichSetup(app.s);
  const AppState saved = app.s;
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));

  // Loading into a second program makes a field that the loader forgets keep its start-up value,
  // which shows wherever the two differ. The heater flag differs, which raises a question; with no
  // answer scripted the dialogs say yes.
  test::TestApp fresh;
  Form1_Load(fresh.app);
  fresh.dlg.fileNames.push_back(path);
  LoadSetupFile(fresh.app);
  ASSERT_TRUE(fresh.dlg.warnings().empty()) << fresh.dlg.warnings()[0];
  const AppState& s = fresh.app.s;
  EXPECT_EQ(s.dblExtVheat, saved.dblExtVheat);
  EXPECT_EQ(s.chkExtVheat, saved.chkExtVheat);
  EXPECT_EQ(s.intMeasType, saved.intMeasType);
  EXPECT_EQ(s.cboMeasType, saved.cboMeasType);
  EXPECT_EQ(s.dblVar1Start, saved.dblVar1Start);
  EXPECT_EQ(s.dblVar1Stop, saved.dblVar1Stop);
  EXPECT_EQ(s.intVar1Nintv, saved.intVar1Nintv);
  EXPECT_EQ(s.chkMeasLog, saved.chkMeasLog);
  EXPECT_EQ(s.dblConst1, saved.dblConst1);
  EXPECT_EQ(s.dblConst2, saved.dblConst2);
  EXPECT_EQ(s.dblDelay, saved.dblDelay);
  ASSERT_EQ(s.intVar2Count, 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(s.dblVar2[k], saved.dblVar2[k]) << k;
  EXPECT_EQ(s.cboIaRange, saved.cboIaRange);
  EXPECT_EQ(s.cboIsRange, saved.cboIsRange);
  EXPECT_EQ(s.cboAverage, saved.cboAverage);
  EXPECT_EQ(s.cboCompliance, saved.cboCompliance);
  EXPECT_EQ(s.cboY1Var, saved.cboY1Var);
  EXPECT_EQ(s.cboY2Var, saved.cboY2Var);
  EXPECT_EQ(s.cboY1Marker, saved.cboY1Marker);
  EXPECT_EQ(s.cboY2Marker, saved.cboY2Marker);
  EXPECT_EQ(s.cboY1Line, saved.cboY1Line);
  EXPECT_EQ(s.cboY2Line, saved.cboY2Line);
  EXPECT_EQ(s.cboXScale, saved.cboXScale);
  EXPECT_EQ(s.cboY1Scale, saved.cboY1Scale);
  EXPECT_EQ(s.cboY2Scale, saved.cboY2Scale);
  EXPECT_EQ(s.dblXaxisMin, saved.dblXaxisMin);
  EXPECT_EQ(s.dblY1axisMin, saved.dblY1axisMin);
  EXPECT_EQ(s.dblY2axisMin, saved.dblY2axisMin);
  EXPECT_EQ(s.dblXaxisMax, saved.dblXaxisMax);
  EXPECT_EQ(s.dblY1axisMax, saved.dblY1axisMax);
  EXPECT_EQ(s.dblY2axisMax, saved.dblY2axisMax);
  EXPECT_EQ(s.intXaxisTicks, saved.intXaxisTicks);
  EXPECT_EQ(s.intY1axisTicks, saved.intY1axisTicks);
  EXPECT_EQ(s.intY2axisTicks, saved.intY2axisTicks);
  EXPECT_EQ(s.txtDegree, saved.txtDegree);
  EXPECT_EQ(s.txtPmax, saved.txtPmax);
  EXPECT_EQ(s.txtRload, saved.txtRload);
  EXPECT_EQ(s.chkKeepPlot, saved.chkKeepPlot);
  EXPECT_EQ(s.chkColor, saved.chkColor);
  EXPECT_EQ(s.chkGrid, saved.chkGrid);
  EXPECT_EQ(s.optTitleOff, saved.optTitleOff);
  EXPECT_EQ(s.optTitleTop, saved.optTitleTop);
  EXPECT_EQ(s.optTitleGraph, saved.optTitleGraph);
  EXPECT_EQ(s.txtTitle, "6L6, pentode at 250 V");
  EXPECT_EQ(s.intPins, saved.intPins);
  EXPECT_EQ(s.intQTtype, saved.intQTtype);
  EXPECT_EQ(s.dblQTTVa1, saved.dblQTTVa1);
  EXPECT_EQ(s.dblQTTVa1Proc, saved.dblQTTVa1Proc);
  EXPECT_EQ(s.dblQTTVa2, saved.dblQTTVa2);
  EXPECT_EQ(s.dblQTTVa2Proc, saved.dblQTTVa2Proc);
  EXPECT_EQ(s.dblQTTVg, saved.dblQTTVg);
  EXPECT_EQ(s.dblQTTVgProc, saved.dblQTTVgProc);
  EXPECT_EQ(s.dblQTTIa1Nom, saved.dblQTTIa1Nom);
  EXPECT_EQ(s.dblQTTIa2Nom, saved.dblQTTIa2Nom);
  EXPECT_EQ(s.dblQTPVa, saved.dblQTPVa);
  EXPECT_EQ(s.dblQTPVaProc, saved.dblQTPVaProc);
  EXPECT_EQ(s.dblQTPVs, saved.dblQTPVs);
  EXPECT_EQ(s.dblQTPVsProc, saved.dblQTPVsProc);
  EXPECT_EQ(s.dblQTPVg, saved.dblQTPVg);
  EXPECT_EQ(s.dblQTPVgProc, saved.dblQTPVgProc);
  EXPECT_EQ(s.dblQTPIaNom, saved.dblQTPIaNom);

  // Saved again, the loaded set-up gives the same file byte for byte.
  const std::string again = TestFileName("_again");
  ASSERT_TRUE(SaveSetupToPath(fresh.app, again));
  EXPECT_EQ(ReadText(again), ReadText(path));
}

// A file made from the rich set-up, loaded into this test's start-up state.
class LoadRichTest : public SetupFileTest {
 protected:
  // The base runs first to start this test's own program. The file is made by another one, so app
  // still has its start-up state when a test loads the file.
  void SetUp() override {
    SetupFileTest::SetUp();
    test::TestApp other;
    Form1_Load(other.app);
    MakeRichSetup(other.app.s);
    path = TestFileName();
    ASSERT_TRUE(SaveSetupToPath(other.app, path));
  }
  std::string path;
};

TEST_F(LoadRichTest, HeaterFlagChangeWhileHeaterOnIsRefusedAndTheRestLoads) {
  app.s.intMeasStat = MeasStat::Ready;  // heater on
  ASSERT_TRUE(LoadSetupFromPath(app, path));
  EXPECT_EQ(t.dlg.warnings(), std::vector<std::string>{"switch of heater first!"});
  EXPECT_EQ(t.dlg.shown.size(), 1u);  // no question, no second message
  EXPECT_FALSE(app.s.chkExtVheat);
  EXPECT_FALSE(app.s.blnExtVheatRevert);
  EXPECT_EQ(app.s.dblExtVheat, 12.5);
  EXPECT_EQ(app.s.intMeasType, 3);
  EXPECT_EQ(app.s.intVar2Count, 3);
  EXPECT_EQ(app.s.dblVar2[1], 100.25);
  EXPECT_EQ(app.s.txtTitle, "6L6, pentode at 250 V");
  EXPECT_EQ(app.s.intPins[20], 300);
  EXPECT_EQ(app.s.dblQTPIaNom, 45.5);
}

TEST_F(LoadRichTest, HeaterFlagChangeAsksAndUsesTheFilesVoltage) {
  ASSERT_TRUE(LoadSetupFromPath(app, path));
  ASSERT_EQ(t.dlg.shown.size(), 1u);
  EXPECT_EQ(t.dlg.shown[0].kind, "question");
  EXPECT_EQ(t.dlg.shown[0].text,
            "Changing the heater supply source will force a restart of the GUI. Do you want to continue?");
  EXPECT_TRUE(app.s.chkExtVheat);
  EXPECT_TRUE(app.s.txtVheatVisible);
  // Type 3 has the heater as constant 2: its limit is the file's voltage,
  // which line 1 set before the box changed.
  EXPECT_EQ(app.s.dblConst2Max, 12.5);
}

TEST_F(LoadRichTest, HeaterFlagChangeAnsweredNoKeepsTheSourceAndLoadsTheRest) {
  t.dlg.answers.push_back(false);
  ASSERT_TRUE(LoadSetupFromPath(app, path));
  EXPECT_FALSE(app.s.chkExtVheat);
  EXPECT_TRUE(t.dlg.warnings().empty());
  // The source did not change, so the limit is still 19.5 and does not become the file's 12.5.
  EXPECT_EQ(app.s.dblConst2Max, 19.5);
  EXPECT_EQ(app.s.dblVar1Stop, 180.5);
}

// The question depends on a change of the flag, not on the flag being set.
TEST_F(LoadRichTest, SameHeaterFlagAsksNothing) {
  app.s.chkExtVheat = true;
  ASSERT_TRUE(LoadSetupFromPath(app, path));
  EXPECT_TRUE(t.dlg.shown.empty());
  EXPECT_TRUE(app.s.chkExtVheat);
}

TEST_F(LoadRichTest, TypeIsAppliedThenTheFilesValuesShown) {
  // Applying the type clears the measurement at row 0, marking it with -1, but the copy that
  // starts at row 1000 has to survive.
  app.s.dblMeasMX(0, 0) = 1;     // a measured point
  app.s.dblMeasMX(1000, 0) = 1;  // the stored copy
  ASSERT_TRUE(LoadSetupFromPath(app, path));
  EXPECT_EQ(app.s.cboMeasType, 3);
  EXPECT_EQ(app.s.lblNameVar2, "Vs");  // installed by the type
  EXPECT_EQ(app.s.dblMeasMX(0, 0), -1);
  EXPECT_EQ(app.s.dblMeasMX(1000, 0), 1);
  // The fields show the values after the division by 1000: 7250 in the file is "7.25" here, and
  // 100250 is 100.25.
  EXPECT_EQ(app.s.txtMeasStart, "7.25");
  EXPECT_EQ(app.s.txtVar2, "50 100.25 150.5");
  EXPECT_EQ(app.s.txtConst1, "-12.5");
  EXPECT_EQ(app.s.txtXmax, "250");
  EXPECT_EQ(app.s.txtY2max, "20.5");
  EXPECT_EQ(app.s.txtY1major, "8");
}

TEST_F(LoadRichTest, QuickTestWindowsShowTheLoadedSetPoints) {
  ASSERT_TRUE(LoadSetupFromPath(app, path));
  EXPECT_EQ(ParseNumber(app.qtt.txtVa1), 180);
  EXPECT_EQ(ParseNumber(app.qtt.txtIa2Nom), 2.5);
  EXPECT_EQ(ParseNumber(app.qtp.txtVs), 150);
  EXPECT_EQ(ParseNumber(app.qtp.txtIaNom), 45.5);
}

// The graph's values are not held to the field ranges (the sweep's are, see
// SetupLimitsTest): a redraw copes with what they hold.
TEST_F(SetupFileTest, LoadedGraphValuesAreNotCheckedAgainstFieldRanges) {
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  auto lines = ReadLines(path);
  // In Manual, so that the title option's redraw does not resolve the X axis anew.
  lines[19 + 16] = " 1 X axis scaling";
  lines[19 + 25] = " 0 number of X-ticks";  // C25
  // Makes sure that the index still points at the degree line before it is replaced; had the
  // layout shifted, the test would change some other line without notice.
  ASSERT_EQ(lines[19 + 28], " 3 degree of polynom");
  lines[19 + 28] = " 99 degree of polynom";
  WriteLines(path, lines);
  ASSERT_TRUE(LoadSetupFromPath(app, path));
  EXPECT_TRUE(t.dlg.warnings().empty());
  EXPECT_EQ(app.s.intXaxisTicks, 0);
  EXPECT_EQ(app.s.txtDegree, "99");
}

// A number written with decimals is the integer it stands nearest to, as the
// format has always read it.
TEST_F(SetupFileTest, ANumberWithDecimalsIsTakenAsItsNearestInteger) {
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  auto lines = ReadLines(path);
  // Rounding comes before the division by 1000: -2500.4 is taken as -2500 and gives -2.5. The 12.5
  // intervals are a tie and go to the even 12.
  lines[16] = " 6300.0 Constant 2 (*1000)";
  lines[12] = "-2500.4";  // stop
  lines[13] = " 12.5 Variable 1 number of intervals";
  WriteLines(path, lines);
  ASSERT_TRUE(LoadSetupFromPath(app, path)) << (t.dlg.warnings().empty() ? "" : t.dlg.warnings()[0]);
  EXPECT_EQ(app.s.dblConst2, 6.3);
  EXPECT_EQ(app.s.dblVar1Stop, -2.5);
  EXPECT_EQ(app.s.intVar1Nintv, 12);
}

TEST_F(SetupFileTest, NumberEndsAtBlankOrCommaAndTheRestIsIgnored) {
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  auto lines = ReadLines(path);
  // Leading blanks are skipped and the comma ends the number just as a blank would, so this reads
  // as 1500, or 1.5 after the division by 1000.
  lines[17] = "   1500,whatever follows";  // delay
  lines[12] = "-2500";                     // stop, no comment at all
  WriteLines(path, lines);
  ASSERT_TRUE(LoadSetupFromPath(app, path));
  EXPECT_EQ(app.s.dblDelay, 1.5);
  EXPECT_EQ(app.s.dblVar1Stop, -2.5);
}

TEST_F(SetupFileTest, EditedFileWithLineFeedsAndAByteOrderMarkLoads) {
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  auto lines = ReadLines(path);
  lines[0] = " 12000 external heater voltage (*1000)";
  std::string text = "\xEF\xBB\xBF";
  for (const auto& l : lines) text += l + "\n";
  std::string error;
  ASSERT_TRUE(test::Ok(WriteFileAtomically(path, text)));
  ASSERT_TRUE(LoadSetupFromPath(app, path));
  EXPECT_EQ(app.s.dblExtVheat, 12);
}

TEST_F(SetupFileTest, TitleOptionsFollowTheirFlags) {
  // The flags take effect in file order and only the value 1 selects, so with 1, 1, 0 the top
  // option replaces off, and a 2 leaves nothing selected.
  struct Case {
    int off, top, graph;
    bool wantOff, wantTop, wantGraph;
  };
  const Case cases[] = {
      {1, 0, 0, true, false, false},  {0, 1, 0, false, true, false},
      {0, 0, 1, false, false, true},  {0, 0, 0, false, false, false},  // none selected
      {1, 1, 0, false, true, false},                                   // the later selection wins
      {0, 2, 0, false, false, false},                                  // only 1 selects
  };
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  auto lines = ReadLines(path);
  for (const Case& c : cases) {
    // FilePrintForm gives the number its blank on either side, as in " 1 title off flag".
    lines[19 + 34] = FilePrintForm(std::int64_t{c.off}) + "title off flag";
    lines[19 + 35] = FilePrintForm(std::int64_t{c.top}) + "title top flag";
    lines[19 + 36] = FilePrintForm(std::int64_t{c.graph}) + "title top flag";
    WriteLines(path, lines);
    // Off is selected before each load, so the case 0, 0, 0 shows that the loader clears an option
    // which the file does not select.
    app.s.optTitleOff = true;
    app.s.optTitleTop = app.s.optTitleGraph = false;
    ASSERT_TRUE(LoadSetupFromPath(app, path));
    EXPECT_EQ(app.s.optTitleOff, c.wantOff) << c.off << c.top << c.graph;
    EXPECT_EQ(app.s.optTitleTop, c.wantTop) << c.off << c.top << c.graph;
    EXPECT_EQ(app.s.optTitleGraph, c.wantGraph) << c.off << c.top << c.graph;
  }
}

TEST_F(SetupFileTest, OldLayoutLeavesTheQuickTestSetPoints) {
  MakeRichSetup(app.s);
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 143u);
  // The older layout ends with -1 in the continuation line.
  lines.resize(106);
  lines[105] = "-1  -1 means this is the end of file";

  test::TestApp other;
  Form1_Load(other.app);
  // These three values differ from the rich set-up's 180, 45.5 and 2, so quick-test values taken
  // over by mistake would show.
  other.app.s.dblQTTVa1 = 111;
  other.app.s.dblQTPIaNom = 7;
  other.app.s.intQTtype = 1;
  WriteLines(path, lines);
  ASSERT_TRUE(LoadSetupFromPath(other.app, path));
  EXPECT_TRUE(other.dlg.warnings().empty());
  EXPECT_EQ(other.app.s.dblQTTVa1, 111);
  EXPECT_EQ(other.app.s.dblQTPIaNom, 7);
  EXPECT_EQ(other.app.s.intQTtype, 1);
  // Everything up to the pinning did load.
  EXPECT_EQ(other.app.s.intPins, app.s.intPins);
  EXPECT_EQ(other.app.s.txtTitle, app.s.txtTitle);
  EXPECT_EQ(other.app.s.dblVar2[2], 150.5);

  // Whatever follows the end marker is not read.
  lines.push_back("not a number at all");
  // This layout allows further lines after its marker; after the marker of the full layout they
  // are refused, as the case LinesAfterTheEndMarker shows.
  WriteLines(path, lines);
  EXPECT_TRUE(LoadSetupFromPath(other.app, path));
  EXPECT_EQ(other.app.s.dblQTTVa1, 111);
}

TEST_F(SetupFileTest, MissingFileWarnsNamingIt) {
  const AppState before = app.s;
  EXPECT_FALSE(LoadSetupFromPath(app, "no-such-setup.kxs"));
  const auto w = t.dlg.warnings();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find("no-such-setup.kxs"), std::string::npos) << w[0];
  EXPECT_TRUE(app.s == before);
}

// A name that is not a set-up file at all is refused saying what it is,
// before a byte is read: a directory, a FIFO with nobody writing (which would
// wait for ever), a device that never ends, and a file far larger than any
// set-up.
TEST_F(SetupFileTest, ANameThatIsNoSetupFileIsRefusedSayingWhatItIs) {
  namespace fs = std::filesystem;
  const std::string name = TestFileName();
  struct Case {
    const char* name;
    std::string path;
    // Null where the reason depends on the system; then only the beginning of the warning is
    // checked.
    const char* what;
  };
  fs::remove_all(name + ".dir");
  fs::create_directory(name + ".dir");
#ifndef _WIN32
  // mkfifo fails if the name is already taken, as it would be after an interrupted run.
  fs::remove(name + ".fifo");
  ASSERT_EQ(::mkfifo((name + ".fifo").c_str(), 0644), 0);
#endif
  {
    // The enclosing block closes the stream before the file is loaded. The loop stops just past
    // kMaxReadBytes: with lines of 20 bytes the excess is at most 20.
    std::ofstream big(name + ".big", std::ios::binary);
    const std::string line = " 0 system variable\r\n";
    for (std::size_t n = 0; n * line.size() <= kMaxReadBytes; ++n) big << line;
  }
  const Case cases[] = {
      {"directory", name + ".dir", "is a directory"},
#ifdef _WIN32
      {"device", "NUL", "is not a regular file"},
      {"serial port", "COM1", "is not a regular file"},
#else
      {"fifo", name + ".fifo", "is not a regular file"},
      {"endless device", "/dev/zero", "is not a regular file"},
      {"terminal device", "/dev/tty", nullptr},  // refused or unopenable: never read
#endif
      {"too large", name + ".big", "is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.dlg.clear();
    const AppState before = app.s;
    EXPECT_FALSE(LoadSetupFromPath(app, c.path));
    const auto w = t.dlg.warnings();
    ASSERT_EQ(w.size(), 1u);
    if (c.what)
      EXPECT_EQ(w[0], "The set-up file \"" + c.path + "\" could not be read: " + c.what);
    else
      EXPECT_EQ(w[0].rfind("The set-up file \"" + c.path + "\" could not be read: ", 0), 0u) << w[0];
    EXPECT_TRUE(app.s == before);
  }
  fs::remove_all(name + ".dir");
  fs::remove(name + ".fifo");
  fs::remove(name + ".big");
}

// ---- files that do not follow the layout -----------------------------------

struct BadFile {
  const char* name;
  int line;             // 1-based line to replace, or 0
  const char* text;     // its new text
  // A negative number empties the file; 0 leaves its length alone.
  int keepLines;        // when > 0: the file is cut to this many lines
  int expectedBadLine;  // the line the warning must name
  const char* expectedWords;
  int removeLine = 0;  // when > 0: this 1-based line is taken out (after the replacement)
  int insertLine = 0;  // when > 0: `text` is put in as this 1-based line instead
};

// The base file has three stepping values: C1 is line 23, Ck line 22 + k.
const BadFile kBadFiles[] = {
    {"EmptyFile", 0, "", -1, 1, "ends"},
    {"EndsBeforeTheMarker", 0, "", 105, 106, "ends"},
    {"EndsInsideTheQuickTestLines", 0, "", 120, 121, "ends"},
    {"NoLeadingNumber", 14, "ten Variable 1 number of intervals", 0, 14,
     "does not start with a whole number"},
    {"TwoDecimalPoints", 12, " 7.2.5 Variable 1 Start (*1000)", 0, 12, "does not start with a whole number"},
    {"EmptyLine", 5, "", 0, 5, "does not start with a whole number"},
    {"TypeTen", 11, " 10 measurement type", 0, 11, "measurement type"},
    {"TypeNegative", 11, "-1 measurement type", 0, 11, "measurement type"},
    {"TypeBeyond16Bits", 11, " 70000 measurement type", 0, 11, "16 bits"},
    {"IaRangeOutsideList", 23, " 9 Ia Range", 0, 23, "outside its list"},
    {"IaRangeBelowNoSelection", 23, "-2 Ia Range", 0, 23, "outside its list"},
    {"Y2ScalingOutsideList", 40, " 4 Y2 axis scaling", 0, 40, "outside its list"},
    {"PinOutsideList", 70, " 15 pinning position            5 ", 0, 70, "outside its list"},
    {"TooManySteppingValues", 19, " 22 number of stepping variables", 0, 19, "stepping"},
    {"NegativeSteppingCount", 19, "-1 number of stepping variables", 0, 19, "stepping"},
    {"CheckBoxTwo", 54, " 2 Color check box", 0, 54, "not 0 or 1"},
    {"HeaterFlagTwo", 2, " 2 external heater flag", 0, 2, "not 0 or 1"},
    {"Beyond32Bits", 1, " 3000000000 external heater voltage (*1000)", 0, 1, "32 bits"},
    {"BeyondAnyInteger", 17, " 99999999999999999999 Constant 2 (*1000)", 0, 17, "too large"},
    {"TicksBeyond16Bits", 47, " 40000 number of X-ticks", 0, 47, "16 bits"},
    {"BadSpareLine", 27, "x", 0, 27, "does not start"},
    {"BadLineAfterTheMarker", 132, "zz spare variable", 0, 132, "does not start"},
    {"QuickTestTypeBeyond16Bits", 107, " 40000 Quick Test: triode of pentode flag", 0, 107, "16 bits"},
    {"SteppingCountZero", 19, " 0 number of stepping variables", 0, 19, "not one of 1 to 21"},
    // A selection-only list always holds an entry: -1 is outside it, and would
    // reach the instrument's settings as a fault of the link.
    {"IaRangeNoSelection", 23, "-1 Ia Range", 0, 23, "\"Ia Range\" is -1, outside its list"},
    {"ComplianceNoSelection", 26, "-1 Compliance", 0, 26, "\"Compliance\" is -1, outside its list"},
    {"Y1VariableNoSelection", 32, "-1 Y1 axis variable", 0, 32, "outside its list"},
    // The count disagrees with the stepping lines: its own line is named.
    {"SteppingCountTooSmall", 19, " 2 number of stepping variables", 0, 19,
     "is 2, but 3 stepping values follow"},
    {"SteppingCountTooLarge", 19, " 4 number of stepping variables", 0, 19,
     "is 4, but 3 stepping values follow"},
    {"SteppingLineMissing", 0, "", 0, 19, "is 3, but 2 stepping values follow", 21},
    {"SteppingLineAdded", 0, "-5000 stepping variable:    4 ", 0, 19, "is 3, but 4 stepping values follow", 0,
     23},
    // A line lost or added after the stepping values shifts the rest: the end
    // marker is not where the layout puts it.
    {"QuickTestGridLineMissing", 0, "", 0, 143, "ends before the line of \"end-of-file marker\"", 112},
    {"QuickTestLineAdded", 0, " 5000 an extra line", 0, 143, "end-of-file marker is 20, not -1", 0, 110},
    {"EndMarkerChanged", 143, " 0  -1 means this is the end of file", 0, 143,
     "end-of-file marker is 0, not -1"},
    {"LinesAfterTheEndMarker", 0, "something else", 0, 144, "more lines follow the end-of-file marker", 0,
     144},
};

class BadSetupFileTest : public SetupFileTest, public ::testing::WithParamInterface<BadFile> {};

// Refusal has to come before anything is applied. The file's heater flag differs from the
// program's, so a loader that applied lines while still checking them would ask its question; a
// single warning as the only dialog rules that out. The state, the pin window and the quick-test
// windows are compared with copies taken before the load.
TEST_P(BadSetupFileTest, IsRefusedWholeNamingTheLineAndChangesNothing) {
  const BadFile& c = GetParam();
  // The file is made from another set-up, so that applying any of it would show.
  test::TestApp other;
  Form1_Load(other.app);
  MakeRichSetup(other.app.s);
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(other.app, path));
  auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 143u);
  if (c.line > 0) lines[c.line - 1] = c.text;
  if (c.removeLine > 0) lines.erase(lines.begin() + (c.removeLine - 1));
  // An inserted line pushes the rest down. In QuickTestLineAdded the last spare line, with the
  // value 20, moves from 142 to 143, where the marker is due, hence the words "is 20, not -1".
  if (c.insertLine > 0) lines.insert(lines.begin() + (c.insertLine - 1), c.text);
  if (c.keepLines > 0) lines.resize(c.keepLines);
  if (c.keepLines < 0) lines.clear();
  WriteLines(path, lines);

  // The file holds 3 for pin 3, so a loader that refilled the window despite the refusal would
  // overwrite this 5.
  app.pin.cboPin[3] = 5;
  const AppState before = app.s;
  const PinPanel pinBefore = app.pin;
  const std::string ttBefore = app.qtt.txtVa1, tpBefore = app.qtp.txtVa;
  EXPECT_FALSE(LoadSetupFromPath(app, path));
  const auto w = t.dlg.warnings();
  ASSERT_EQ(t.dlg.shown.size(), 1u);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find(path), std::string::npos) << w[0];
  EXPECT_NE(w[0].find("Line " + std::to_string(c.expectedBadLine) + ":"), std::string::npos) << w[0];
  EXPECT_NE(w[0].find(c.expectedWords), std::string::npos) << w[0];
  EXPECT_TRUE(app.s == before);
  EXPECT_EQ(app.pin.cboPin, pinBefore.cboPin);
  EXPECT_EQ(app.pin.loaded, pinBefore.loaded);
  EXPECT_EQ(app.qtt.txtVa1, ttBefore);
  EXPECT_EQ(app.qtp.txtVa, tpBefore);
}

INSTANTIATE_TEST_SUITE_P(Layout, BadSetupFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(SetupFileTest, TheFirstOfTwoBadLinesIsNamed) {
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  auto lines = ReadLines(path);
  lines[10] = " 12 measurement type";
  lines[13] = "bad";
  WriteLines(path, lines);
  EXPECT_FALSE(LoadSetupFromPath(app, path));
  const auto w = t.dlg.warnings();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find("Line 11:"), std::string::npos) << w[0];
}

TEST_F(SetupFileTest, PinWithNothingChosenLoads) {
  // -1 stands for nothing chosen, which the pin lists allow; the range and compliance lists refuse
  // the same value.
  app.s.intPins[4] = -1;
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  test::TestApp other;
  Form1_Load(other.app);
  ASSERT_TRUE(LoadSetupFromPath(other.app, path));
  EXPECT_EQ(other.app.s.intPins[4], -1);
}

TEST_F(SetupFileTest, PinChosenInTheWindowIsSavedInItsLine) {
  cmdPinsOn_Click(app);
  app.pin.cboPin[3] = 1;  // "anode" for pin 3
  cboPin_Click(app);
  // The window is unloaded before the save, so the choice has to have reached the program's
  // settings by then.
  frmPin_Unload(app);
  const std::string path = TestFileName();
  ASSERT_TRUE(SaveSetupToPath(app, path));
  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 141u);
  // C43 is line 63 with one stepping value; entry 3 is three lines further.
  EXPECT_EQ(lines[62 + 3], Pad(" 1 pinning position ", 29) + " 3 ");
  // The neighbouring pin still has 0, so the choice did not spill into the line before.
  EXPECT_EQ(lines[62 + 2], Pad(" 0 pinning position ", 29) + " 2 ");
}

}  // namespace
}  // namespace kx
