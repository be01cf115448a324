/*
 * Follows the calibration file from its creation at start-up through reading, display and editing
 * in the calibration window to saving. The tests use real files by relative name and compare them
 * as raw bytes. LoadCalFile fills the factors dblCalVar[1..10] and the port intCOMport,
 * cmdCalibration_Click turns factors into slider positions, UpdateCalVal turns moved sliders back
 * into factors, and cmdSaveCal_Click writes the file. A window test therefore loads first, then
 * opens the window, then moves a slider and calls UpdateCalVal. What the user was told is read
 * from the scripted dialogs' list of shown messages.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "program/Startup.h"
#include "setup/Calibration.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"
#include "support/WriteFaults.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// What the program writes when it finds no file: ten gains in thousandths, 1000 standing for 1.0,
// then the COM port, each line ended by CR LF. The blank before a number is the place of its sign;
// a negative gain has its minus there.
const char* const kNeutralFile =
    " 1000 'Va Gain\r\n"
    " 1000 'Vs Gain\r\n"
    " 1000 'Ia Gain\r\n"
    " 1000 'Is Gain\r\n"
    " 1000 'Vsupp\r\n"
    " 1000 'Vgrid Gain\r\n"
    " 1000 'Vsat\r\n"
    " 1000 'spare\r\n"
    " 1000 'spare\r\n"
    " 1000 'spare\r\n"
    " 1 'COM port number\r\n";

const char* const kCreated = "A new calibration file has been created";

// Each test runs in an empty directory of its own, the program's current
// directory for the test's duration.
class Calibration : public ::testing::Test {
 protected:
  // The starting directory is noted first, because dir_ is built on it and TearDown has to find
  // its way back. The process number keeps test programs running side by side out of each other's
  // files.
  void SetUp() override {
    home_ = fs::current_path();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterised test's name contains a slash, which would otherwise make a nested directory.
    for (char& ch : name)
      if (ch == '/') ch = '_';
    dir_ = home_ / ("cal-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  // The process leaves the directory before deleting it, since some systems refuse to remove a
  // current directory and the next SetUp has to start from one that exists.
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  static std::string read(const std::string& path) {
    // Binary mode keeps CR LF as written on every platform. A file that cannot be opened gives an
    // empty string, so a missing file shows up as a failed comparison.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static int messages(const test::ScriptedDialogs& d, const std::string& text) {
    int n = 0;
    for (const auto& s : d.shown) n += s.kind == "message" && s.text == text;
    return n;
  }
  // A state as start-up leaves it before the file is read.
  static void freshStart(App& app) {
    // Set before the load because a port line that is missing or unreadable leaves the port as it
    // finds it; hence "port 1 kept" in the expected notes.
    app.s.intCOMport = 1;
    LoadCalFile(app);
  }

  fs::path home_, dir_;
};

TEST_F(Calibration, StartInAnEmptyDirectoryCreatesTheFileOnce) {
  {
    test::TestApp t;
    Form1_Load(t.app);
    EXPECT_EQ(read("Kathrix_3d10.cal"), kNeutralFile);
    EXPECT_EQ(messages(t.dlg, kCreated), 1);
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(t.app.s.dblCalVar[n], 1.0) << n;
    EXPECT_EQ(t.app.s.intCOMport, 1);
    EXPECT_EQ(test::TempFilesIn("."), std::vector<std::string>{});
  }
  test::TestApp again;
  Form1_Load(again.app);
  EXPECT_EQ(messages(again.dlg, kCreated), 0);
  EXPECT_TRUE(again.dlg.shown.empty());
  EXPECT_EQ(read("Kathrix_3d10.cal"), kNeutralFile);
}

// One file and what the program must hold after loading it, with defaults in place of unusable
// lines. The port may lie outside 1..10: 0, 12 and 32767 are kept, with a warning that no port is
// selected.
struct ReadCase {
  const char* name;
  std::string file;
  std::vector<double> factors;  // 1..10
  int port;
  // What start-up tells of the lines it did not use: one warning of these
  // lines, or none at all.
  std::vector<std::string> notes;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class CalibrationRead : public Calibration, public ::testing::WithParamInterface<ReadCase> {};

// Faulty lines must not each open a dialog: their notes are joined by line feeds, in file order,
// into a single warning. The file has to stay byte for byte as it was, so that a faulty line is
// still there to be mended.
TEST_P(CalibrationRead, LinesThatCannotBeReadKeepTheirDefaultsAndAreTold) {
  const ReadCase& c = GetParam();
  write("Kathrix_3d10.cal", c.file);
  test::TestApp t;
  freshStart(t.app);
  if (c.notes.empty()) {
    EXPECT_TRUE(t.dlg.shown.empty());
  } else {
    std::string joined;
    for (const std::string& n : c.notes) joined += (joined.empty() ? "" : "\n") + n;
    ASSERT_EQ(t.dlg.shown.size(), 1u);
    EXPECT_EQ(t.dlg.shown[0].kind, "warning");
    EXPECT_EQ(t.dlg.shown[0].text, joined);
  }
  // The vector counts from 0, so factor n is at n - 1. The doubles are compared for exact
  // equality: 1012 in the file has to become the very value of the literal 1.012.
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(t.app.s.dblCalVar[n], c.factors[n - 1]) << "factor " << n;
  EXPECT_EQ(t.app.s.intCOMport, c.port);
  EXPECT_EQ(read("Kathrix_3d10.cal"), c.file) << "reading never rewrites the file";
}

const std::vector<double> kNeutral(10, 1.0);

// The neutral file with line `n` (1..11) replaced by `line`.
std::string NeutralWithLine(int n, const std::string& line) {
  std::vector<std::string> lines = SplitLines(kNeutralFile);
  lines[static_cast<std::size_t>(n - 1)] = line;
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

std::string Utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  // The braces build a string of two characters; with parentheses c would be taken as a count of
  // zero bytes.
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Calibration, CalibrationRead,
    ::testing::Values(
        ReadCase{"Written",
                 " 1012 'Va Gain\r\n 988 'Vs Gain\r\n 1000 'Ia Gain\r\n 1000 'Is Gain\r\n 1100 'Vsupp\r\n"
                 " 900 'Vgrid Gain\r\n 1000 'Vsat\r\n 1000 'spare\r\n 1000 'spare\r\n 1001 'spare\r\n"
                 " 4 'COM port number\r\n",
                 {1.012, 0.988, 1, 1, 1.1, 0.9, 1, 1, 1, 1.001},
                 4,
                 {}},
        ReadCase{"LineFeedsAndCommas",
                 "1012,x\n950\n\n",
                 {1.012, 0.95, 1, 1, 1, 1, 1, 1, 1, 1},
                 1,
                 {"Kathrix_3d10.cal line 3: empty; 1.000 used",
                  "Kathrix_3d10.cal lines 4 to 11: missing; 1.000 used, port 1 kept"}},
        ReadCase{"ShortFile",
                 " 1050 'Va Gain\r\n 1020 'Vs Gain\r\n",
                 {1.05, 1.02, 1, 1, 1, 1, 1, 1, 1, 1},
                 1,
                 {"Kathrix_3d10.cal lines 3 to 11: missing; 1.000 used, port 1 kept"}},
        ReadCase{"OnlyThePortMissing",
                 std::string(kNeutralFile).substr(0, std::string(kNeutralFile).rfind(" 1 'COM")),
                 kNeutral,
                 1,
                 {"Kathrix_3d10.cal line 11: missing; port 1 kept"}},
        ReadCase{
            "Empty", "", kNeutral, 1, {"Kathrix_3d10.cal lines 1 to 11: missing; 1.000 used, port 1 kept"}},
        ReadCase{"NoLeadingNumber",
                 "'Va Gain\r\nabc 1010\r\n 1010 'Ia Gain\r\n 10x10\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n"
                 " 1000\r\n 1000\r\n 1\r\n",
                 {1, 1, 1.01, 1, 1, 1, 1, 1, 1, 1},
                 1,
                 {"Kathrix_3d10.cal line 1: \"'Va\" is not a gain; 1.000 used",
                  "Kathrix_3d10.cal line 2: \"abc\" is not a gain; 1.000 used",
                  "Kathrix_3d10.cal line 4: \"10x10\" is not a gain; 1.000 used"}},
        ReadCase{"Beyond16Bits",
                 " 99999 'Va Gain\r\n -40000 'Vs Gain\r\n 32767 'Ia Gain\r\n 1000\r\n 1000\r\n 1000\r\n"
                 " 1000\r\n 1000\r\n 1000\r\n 1000\r\n 70000 'COM port number\r\n",
                 {1, 1, 32.767, 1, 1, 1, 1, 1, 1, 1},
                 1,
                 {"Kathrix_3d10.cal line 1: \"99999\" is not a gain; 1.000 used",
                  "Kathrix_3d10.cal line 2: \"-40000\" is not a gain; 1.000 used",
                  "Kathrix_3d10.cal line 3: Ia Gain = 32.767 is outside 0.5 to 2; used as it stands",
                  "Kathrix_3d10.cal line 11: \"70000\" is not a port number; port 1 kept"}},
        ReadCase{"GainsOfZeroAndBelowAndNaN",
                 " 1000\r\n 0 'Vs Gain\r\n -1000 'Ia Gain\r\n NaN\r\n 1000\r\n 1000\r\n"
                 " 1000\r\n 1000\r\n 1000\r\n 1000\r\n 2\r\n",
                 kNeutral,
                 2,
                 {"Kathrix_3d10.cal line 2: \"0\" is not a gain; 1.000 used",
                  "Kathrix_3d10.cal line 3: \"-1000\" is not a gain; 1.000 used",
                  "Kathrix_3d10.cal line 4: \"NaN\" is not a gain; 1.000 used"}},
        ReadCase{"PortsOutsideTheList",
                 NeutralWithLine(11, " 0 'COM port number"),
                 kNeutral,
                 0,
                 {"Kathrix_3d10.cal line 11: 0 is not a port number of 1..10; no port is selected"}},
        ReadCase{"LargestPort",
                 NeutralWithLine(11, " 32767 'COM port number"),
                 kNeutral,
                 32767,
                 {"Kathrix_3d10.cal line 11: 32767 is not a port number of 1..10; no port is selected"}},
        ReadCase{"BinaryWithControlCharacters",
                 NeutralWithLine(6, "\x1b[2J\x07\xff,1000"),
                 kNeutral,
                 1,
                 {"Kathrix_3d10.cal line 6: \"\\x1b[2J\\x07\\xff\" is not a gain; 1.000 used"}},
        ReadCase{"LongWordCutShort",
                 NeutralWithLine(7, "abcdefghijklmnopqrstuvwxyz0123456789"),
                 kNeutral,
                 1,
                 {"Kathrix_3d10.cal line 7: \"abcdefghijklmnopqrstuvwx...\" is not a gain; 1.000 used"}},
        ReadCase{"Utf16",
                 Utf16(" 1012 'Va Gain\r\n"),
                 kNeutral,
                 1,
                 {"Kathrix_3d10.cal line 1: \"\\xff\\xfe\" is not a gain; 1.000 used",
                  "Kathrix_3d10.cal line 2: \"\\x00\" is not a gain; 1.000 used",
                  "Kathrix_3d10.cal line 3: \"\\x00\" is not a gain; 1.000 used",
                  "Kathrix_3d10.cal lines 4 to 11: missing; 1.000 used, port 1 kept"}},
        ReadCase{"OutsideTheSliders",
                 " 1200\r\n 500\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n"
                 " 12\r\n",
                 {1.2, 0.5, 1, 1, 1, 1, 1, 1, 1, 1},
                 12,
                 {"Kathrix_3d10.cal line 11: 12 is not a port number of 1..10; no port is selected"}},
        // A factor far from 1 is used as it stands, and told; the spare
        // factors are not looked at.
        ReadCase{"FactorsOutsideThePlausibleBand",
                 " 2000\r\n 499\r\n 2001\r\n 1000\r\n 1000\r\n 1000\r\n 1\r\n 5000\r\n 1000\r\n 1000\r\n"
                 " 1\r\n",
                 {2, 0.499, 2.001, 1, 1, 1, 0.001, 5, 1, 1},
                 1,
                 {"Kathrix_3d10.cal line 2: Vs Gain = 0.499 is outside 0.5 to 2; used as it stands",
                  "Kathrix_3d10.cal line 3: Ia Gain = 2.001 is outside 0.5 to 2; used as it stands",
                  "Kathrix_3d10.cal line 7: Vsat = 0.001 is outside 0.5 to 2; used as it stands"}},
        // The file holds integers; one written with decimals is read as the
        // integer it stands nearest to.
        ReadCase{"NumbersWithDecimals",
                 NeutralWithLine(3, " 1012.4 'Ia Gain").replace(0, 6, " 987.5 "),
                 {0.988, 1, 1.012, 1, 1, 1, 1, 1, 1, 1},
                 1,
                 {}},
        ReadCase{"ExtraLinesIgnored", std::string(kNeutralFile) + " 5\r\n 6\r\n", kNeutral, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A calibration file that is no file: told once, and the neutral factors are
// used; a FIFO in its place cannot hang start-up.
TEST_F(Calibration, ACalibrationFileThatIsNoFileIsToldAndNeutralFactorsUsed) {
  // Each entry puts something unusable at the calibration file's name, and what is the reason the
  // warning must give. make is a plain function pointer, so its lambdas cannot capture.
  struct Case {
    const char* name;
    void (*make)();
    const char* what;
  };
  // The device is reached through a symbolic link, so the check has to look at what the name leads
  // to; reading it would never end.
  const Case cases[] = {
      {"directory", [] { fs::create_directory("Kathrix_3d10.cal"); }, "is a directory"},
#ifndef _WIN32
      {"fifo", [] { ASSERT_EQ(::mkfifo("Kathrix_3d10.cal", 0644), 0); }, "is not a regular file"},
      {"device", [] { fs::create_symlink("/dev/zero", "Kathrix_3d10.cal"); }, "is not a regular file"},
#endif
      {"too large",
       [] {
         std::ofstream f("Kathrix_3d10.cal", std::ios::binary);
         const std::string line = " 1000 'Va Gain\r\n";
         // The size is tested before each write, so the file ends just past the limit: the line
         // has 16 bytes, and a limit of 160 would give 11 lines, 176 bytes.
         for (std::size_t n = 0; n * line.size() <= kMaxReadBytes; ++n) f << line;
       },
       "is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("Kathrix_3d10.cal");
    c.make();
    test::TestApp t;
    // 1.5 is not the default, so finding 1.0 afterwards proves that the failed load itself reset
    // the factors.
    for (int n = 1; n <= 10; ++n) t.app.s.dblCalVar[n] = 1.5;
    freshStart(t.app);
    ASSERT_EQ(t.dlg.shown.size(), 1u);
    EXPECT_EQ(t.dlg.shown[0].text, std::string("Kathrix_3d10.cal could not be read: ") + c.what +
                                       "; 1.000 used for every gain, port 1 kept");
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(t.app.s.dblCalVar[n], 1.0) << n;
    EXPECT_EQ(t.app.s.intCOMport, 1);
  }
  fs::remove_all("Kathrix_3d10.cal");
}

// The labels show a factor without trailing zeros, so 950 in the file reads "0.95" and 1000 reads
// "1", while the sliders stand at the thousandths themselves.
TEST_F(Calibration, TheWindowShowsTheFactors) {
  write("Kathrix_3d10.cal",
        " 1012\r\n 950\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1000\r\n 1\r\n");
  test::TestApp t;
  freshStart(t.app);
  cmdCalibration_Click(t.app);
  EXPECT_TRUE(t.app.cal.loaded);
  EXPECT_TRUE(t.app.cal.visible);
  EXPECT_EQ(t.app.cal.lblCalVal[1], "1.012");
  EXPECT_EQ(t.app.cal.lblCalVal[2], "0.95");
  EXPECT_EQ(t.app.cal.lblCalVal[3], "1");
  EXPECT_EQ(t.app.cal.slrCalVal[1], 1012);
  EXPECT_EQ(t.app.cal.slrCalVal[2], 950);
  EXPECT_EQ(t.app.cal.slrCalVal[3], 1000);
}

TEST_F(Calibration, MovingSliderThreeRereadsAllTen) {
  test::TestApp t;
  freshStart(t.app);
  cmdCalibration_Click(t.app);
  // A text no factor can produce: a label that UpdateCalVal passed over would still show it. The
  // call is not told which slider moved, so it has to work through all ten.
  for (int n = 1; n <= 10; ++n) t.app.cal.lblCalVal[n] = "stale";
  t.app.cal.slrCalVal[3] = 1012;
  UpdateCalVal(t.app);
  EXPECT_EQ(t.app.s.dblCalVar[3], 1.012);
  EXPECT_EQ(t.app.cal.lblCalVal[3], "1.012");
  for (int n = 1; n <= 10; ++n) {
    if (n == 3) continue;
    EXPECT_EQ(t.app.s.dblCalVar[n], 1.0) << n;
    EXPECT_EQ(t.app.cal.lblCalVal[n], "1") << n;
  }
  // In force at once, in the file only after saving.
  EXPECT_EQ(read("Kathrix_3d10.cal"), kNeutralFile);
}

TEST_F(Calibration, FactorBeyondTheSlidersIsKeptUntilItsOwnSliderMoves) {
  write("Kathrix_3d10.cal", " 1200\r\n 899\r\n");
  test::TestApp t;
  freshStart(t.app);
  cmdCalibration_Click(t.app);
  // The sliders are held to their ends, 1100 and 900, but labels and factors keep 1.2 and 0.899.
  // From here on the slider position alone does not tell the factor.
  EXPECT_EQ(t.app.cal.slrCalVal[1], 1100);
  EXPECT_EQ(t.app.cal.slrCalVal[2], 900);
  EXPECT_EQ(t.app.cal.lblCalVal[1], "1.2");
  EXPECT_EQ(t.app.cal.lblCalVal[2], "0.899");
  EXPECT_EQ(
      t.app.cal.lblCalNote,
      "The calibration file holds Va Gain = 1.2, Vs Gain = 0.899, outside 0.900 .. 1.100: their sliders "
      "stand at the nearer end, and each factor stays as the file holds it until its own slider is moved.");
  // Another slider moves: both factors stay.
  t.app.cal.slrCalVal[5] = 1001;
  // Sliders 1 and 2 stand at 1100 and 900 during this call. Taking those positions over would turn
  // 1.2 into 1.1, so a slider that has not moved must leave its factor alone.
  UpdateCalVal(t.app);
  EXPECT_EQ(t.app.s.dblCalVar[1], 1.2);
  EXPECT_EQ(t.app.s.dblCalVar[2], 0.899);
  EXPECT_EQ(t.app.s.dblCalVar[5], 1.001);
  EXPECT_EQ(t.app.cal.lblCalVal[1], "1.2");
  // Its own slider moves: the factor takes the slider's position, and the
  // note names only the other one.
  t.app.cal.slrCalVal[1] = 1099;
  UpdateCalVal(t.app);
  EXPECT_EQ(t.app.s.dblCalVar[1], 1.099);
  EXPECT_EQ(t.app.s.dblCalVar[2], 0.899);
  EXPECT_EQ(
      t.app.cal.lblCalNote,
      "The calibration file holds Vs Gain = 0.899, outside 0.900 .. 1.100: its slider stands at the nearer "
      "end, and the factor stays as the file holds it until its own slider is moved.");
  // Moved back to the end it stood at, it is that end's factor.
  t.app.cal.slrCalVal[1] = 1100;
  // The position 1100 earlier went with the factor 1.2. Since the slider has moved in between, it
  // now means 1.1: the exemption ends with the first move and does not return.
  UpdateCalVal(t.app);
  EXPECT_EQ(t.app.s.dblCalVar[1], 1.1);
  // Saved, the file keeps the factor nobody moved.
  cmdSaveCal_Click(t.app);
  const std::vector<std::string> lines = SplitLines(read("Kathrix_3d10.cal"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 5), " 1100");
  EXPECT_EQ(lines[1].substr(0, 4), " 899");
}

TEST_F(Calibration, NoNoteWhileEveryFactorIsWithinReach) {
  test::TestApp t;
  freshStart(t.app);
  cmdCalibration_Click(t.app);
  EXPECT_EQ(t.app.cal.lblCalNote, "");
  // 900 is the lowest slider position and counts as within reach, so the limit itself must not
  // bring up the note.
  t.app.cal.slrCalVal[3] = 900;
  UpdateCalVal(t.app);
  EXPECT_EQ(t.app.cal.lblCalNote, "");
}

TEST_F(Calibration, SavingWritesTheSlidersAndThePort) {
  test::TestApp t;
  freshStart(t.app);
  t.dlg.clear();
  cmdCalibration_Click(t.app);
  t.app.cal.slrCalVal[3] = 1012;
  t.app.cal.slrCalVal[10] = 901;
  UpdateCalVal(t.app);
  t.app.s.intCOMport = 4;  // chosen in the communications window
  cmdSaveCal_Click(t.app);
  EXPECT_TRUE(t.dlg.shown.empty());
  std::string want = kNeutralFile;
  want.replace(want.find(" 1000 'Ia Gain"), 5, " 1012");
  want.replace(want.rfind(" 1000 'spare"), 5, " 901");
  want.replace(want.find(" 1 'COM port number"), 2, " 4");
  EXPECT_EQ(read("Kathrix_3d10.cal"), want);
  const std::vector<std::string> lines = SplitLines(read("Kathrix_3d10.cal"));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[10], " 4 'COM port number");

  // What was saved is what the next start reads.
  test::TestApp next;
  freshStart(next.app);
  EXPECT_EQ(next.app.s.dblCalVar[3], 1.012);
  EXPECT_EQ(next.app.s.dblCalVar[10], 0.901);
  EXPECT_EQ(next.app.s.intCOMport, 4);
}

// SaveCalFile works from the factors, so no load or window is needed here. 0.0625 is exact in
// binary and gives exactly 62.5, a real tie, which goes to the even 62; rounding halves up would
// give 63.
TEST_F(Calibration, FactorsAreSavedInThousandthsRoundedHalfToEven) {
  test::TestApp t;
  for (int n = 1; n <= 10; ++n) t.app.s.dblCalVar[n] = 1.0;
  t.app.s.dblCalVar[1] = 0.9874;   // 987.4 -> 987
  t.app.s.dblCalVar[2] = 1.0126;   // 1012.6 -> 1013
  t.app.s.dblCalVar[3] = 0.0625;   // 62.5 -> 62
  t.app.s.dblCalVar[4] = -0.0625;  // -62.5 -> -62, with its minus sign
  t.app.s.intCOMport = 10;
  ASSERT_TRUE(SaveCalFile(t.app));
  const std::vector<std::string> lines = SplitLines(read("Kathrix_3d10.cal"));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], " 987 'Va Gain");
  EXPECT_EQ(lines[1], " 1013 'Vs Gain");
  EXPECT_EQ(lines[2], " 62 'Ia Gain");
  EXPECT_EQ(lines[3], "-62 'Is Gain");
  EXPECT_EQ(lines[10], " 10 'COM port number");
}

TEST_F(Calibration, AFailedSaveLeavesTheOldFileWhole) {
  test::TestApp t;
  freshStart(t.app);
  t.dlg.clear();
  t.app.s.dblCalVar[1] = 1.05;
  // Set only after freshStart, which writes the new file itself and would otherwise meet the
  // fault.
  test::FailNextWrite cut(20);
  EXPECT_FALSE(SaveCalFile(t.app));
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_NE(t.dlg.warnings()[0].find("Kathrix_3d10.cal"), std::string::npos);
  EXPECT_EQ(read("Kathrix_3d10.cal"), kNeutralFile);
  EXPECT_EQ(test::TempFilesIn("."), std::vector<std::string>{});
}

TEST_F(Calibration, AFileThatCannotBeCreatedIsNotAnnounced) {
  test::TestApp t;
  // The folder does not exist, so creating the file fails: one warning takes the place of the
  // announcement, and factors and port still get their defaults.
  t.app.s.strCalFile = "no-such-folder/Kathrix_3d10.cal";
  freshStart(t.app);
  EXPECT_EQ(messages(t.dlg, kCreated), 0);
  EXPECT_EQ(t.dlg.warnings().size(), 1u);
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(t.app.s.dblCalVar[n], 1.0) << n;
  EXPECT_EQ(t.app.s.intCOMport, 1);
}

TEST_F(Calibration, ReopenedWindowStartsFromTheFactors) {
  test::TestApp t;
  freshStart(t.app);
  cmdCalibration_Click(t.app);
  t.app.cal.slrCalVal[2] = 1010;
  UpdateCalVal(t.app);
  frmCal_Unload(t.app);
  EXPECT_FALSE(t.app.cal.loaded);
  EXPECT_FALSE(t.app.cal.visible);
  cmdCalibration_Click(t.app);
  EXPECT_EQ(t.app.cal.slrCalVal[2], 1010);
  EXPECT_EQ(t.app.cal.lblCalVal[2], "1.01");
  // Shown again while loaded: the window keeps its state.
  t.app.cal.visible = false;
  // Hiding the window leaves loaded true. This marker would be replaced by "1" if the second click
  // filled the window again.
  t.app.cal.lblCalVal[4] = "kept";
  cmdCalibration_Click(t.app);
  EXPECT_TRUE(t.app.cal.visible);
  EXPECT_EQ(t.app.cal.lblCalVal[4], "kept");
}

}  // namespace
}  // namespace kx
