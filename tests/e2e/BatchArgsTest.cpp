// What a batch run refuses before it touches the instrument: bad arguments, a
// set-up file it cannot read or will not load, and output files it could not
// write. Each gives status 2 and leaves nothing behind.
#include <sys/stat.h>

#include "e2e/BatchSupport.h"
#include "e2e/SimProcess.h"
#include "support/ResultChecks.h"

namespace kx::test {
namespace {

// Starts the real program with arguments it must refuse, or with --help, and judges it from
// outside by exit status, the two output streams and the files left in the run folder. The largest
// test prepares set-up files of several kinds, then runs a table of command lines against one
// simulator whose log must still be empty at the end. The other two cover the windows' own command
// line, which has no command word, and the help texts. The tests depend on the run folder being
// empty when a run starts, since the files found there show how far the program got.
class BatchArgs : public BatchFixture {};

// One row of the table. The words are plain literals because the real paths and the simulator's
// device are known only while the test runs; the loop puts them in.
struct Refusal {
  const char* name;
  // SETUP, BROKEN, LINK (a link to SETUP), RO (a read-only file), FIFO (a FIFO nobody writes to), BIG (a file
  // of more than a megabyte), DIR (a directory) and DEV stand for those files and the simulator's device.
  std::vector<const char*> args;
  const char* message;  // a part of what standard error says
  // Tells the two groups of rows apart: faults in the arguments and output files are found before
  // start-up, faults in reading or loading the set-up file only after it.
  bool startsUp;        // refused after start-up: the calibration file is made
};

// Some rows rest on details. The port of twenty digits does not fit in 64 bits, so the message has
// to repeat the digits as typed, not a converted number. The calibration file does not exist yet
// when a row names it as output, nor does the folder "sub", so the clash must be found from the
// path and not by comparing two existing files.
const Refusal kRefusals[] = {
    {"nothing to measure", {"measure"}, "one set-up file expected", false},
    {"no port", {"measure", "SETUP"}, "--port DEVICE is required", false},
    {"port without a value", {"measure", "SETUP", "--port"}, "--port needs a value", false},
    {"unknown option", {"measure", "SETUP", "--port", "DEV", "--fast"}, "unknown option \"--fast\"", false},
    {"unknown parameter",
     {"measure", "SETUP", "--port", "DEV", "--list", "l.kxd", "--param", "va"},
     "unknown --param \"va\"",
     false},
    {"two set-up files", {"measure", "SETUP", "SETUP", "--port", "DEV"}, "one set-up file expected", false},
    {"port 0", {"measure", "SETUP", "--port", "0"}, "outside 1..10", false},
    {"port 11", {"measure", "SETUP", "--port", "11"}, "outside 1..10", false},
    {"port 100", {"measure", "SETUP", "--port", "100"}, "port number 100 is outside 1..10", false},
    {"port of twenty digits",
     {"measure", "SETUP", "--port", "99999999999999999999"},
     "port number 99999999999999999999 is outside 1..10",
     false},
    {"negative port", {"measure", "SETUP", "--port", "-1"}, "a device path or sim, got \"-1\"", false},
    {"file option's value is an option",
     {"measure", "SETUP", "--port", "DEV", "--list", "--no-text"},
     "--list needs a value, not the option \"--no-text\"",
     false},
    {"second --matrix",
     {"measure", "SETUP", "--port", "DEV", "--matrix", "a.kxd", "--matrix", "b.kxd"},
     "--matrix is given twice",
     false},
    {"second --port", {"measure", "SETUP", "--port", "DEV", "--port", "sim"}, "--port is given twice", false},
    {"unknown simulated tube",
     {"measure", "SETUP", "--port", "sim:6V6"},
     "unknown simulated tube \"6V6\"",
     false},
    {"quick test of no kind", {"quicktest"}, "wants triode or pentode", false},
    {"quick test of a tetrode",
     {"quicktest", "tetrode", "SETUP", "--port", "DEV"},
     "wants triode or pentode",
     false},
    {"file option of a quick test",
     {"quicktest", "triode", "SETUP", "--port", "DEV", "--csv", "c.csv"},
     "unknown option \"--csv\"",
     false},
    {"output folder missing",
     {"measure", "SETUP", "--port", "DEV", "--csv", "c.csv", "--matrix", "no/such/m.kxd"},
     "cannot write \"no/such/m.kxd\"",
     false},
    {"output is a folder", {"measure", "SETUP", "--port", "DEV", "--plot", "."}, "it is a directory", false},
    {"one file for two outputs",
     {"measure", "SETUP", "--port", "DEV", "--list", "x.kxd", "--block", "./x.kxd"},
     "is the same file as --list",
     false},
    {"output over the set-up file",
     {"measure", "SETUP", "--port", "DEV", "--csv", "SETUP"},
     "is the same file as the set-up file",
     false},
    {"output over the calibration file",
     {"measure", "SETUP", "--port", "DEV", "--csv", "Kathrix_3d10.cal"},
     "--csv \"Kathrix_3d10.cal\" is the same file as the calibration file",
     false},
    {"output over the calibration file by another spelling",
     {"measure", "SETUP", "--port", "DEV", "--matrix", "./sub/../Kathrix_3d10.cal"},
     "is the same file as the calibration file",
     false},
    {"output through a link to the set-up file",
     {"measure", "SETUP", "--port", "DEV", "--list", "LINK"},
     "is the same file as the set-up file",
     false},
    {"read-only output",
     {"measure", "SETUP", "--port", "DEV", "--csv", "RO"},
     "the file is read-only",
     false},
    {"stored curves",
     {"measure", "SETUP", "--port", "DEV", "--block", "b.kxd", "--param", "isstored"},
     "no stored curves",
     false},
    {"set-up file missing",
     {"measure", "missing.kxs", "--port", "DEV"},
     "The set-up file \"missing.kxs\" could not be read",
     true},
    {"set-up file refused",
     {"quicktest", "pentode", "BROKEN", "--port", "DEV", "--tsv"},
     "was not loaded",
     true},
    {"set-up file is a directory",
     {"measure", "DIR", "--port", "DEV"},
     "could not be read: is a directory",
     true},
    {"set-up file is a FIFO nobody writes",
     {"measure", "FIFO", "--port", "DEV"},
     "could not be read: is not a regular file",
     true},
    {"set-up file is an endless device",
     {"measure", "/dev/zero", "--port", "DEV"},
     "could not be read: is not a regular file",
     true},
    {"set-up file far too large",
     {"measure", "BIG", "--port", "DEV"},
     "could not be read: is too large",
     true},
};

TEST_F(BatchArgs, RefusedWithStatusTwoBeforeAnythingIsSent) {
  const std::string setup = setupPath("good.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, nullptr));
  const std::string broken = setupPath("broken.kxs");
  std::string error;
  // Two lines where a whole set-up file has 141: the file can be read, but loading it must fail.
  ASSERT_TRUE(test::Ok(WriteFileAtomically(broken, " 19500 external heater voltage (*1000)\r\n 1 \r\n")));
  // The link is used as an output of --list, so the program has to follow it to see that it would
  // overwrite the set-up file.
  const std::string link = setupPath("link.kxd");
  ASSERT_TRUE(QFile::link(QString::fromStdString(setup), QString::fromStdString(link)));
  const std::string fifo = setupPath("fifo.kxs");
  // Opening a FIFO for reading normally blocks until someone opens it for writing. A program that
  // did not look at the file's type first would hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string big = setupPath("big.kxs");
  {
    // Doubling a real set-up file passes the read limit in a few steps and ends at no more than
    // twice the limit. The content starts like a good file, so size is what sets it apart.
    std::string text = test::ValueOr(ReadWholeFile(setup), "");
    while (text.size() <= kMaxReadBytes) text += text;
    ASSERT_TRUE(test::Ok(WriteFileAtomically(big, text)));
  }
  const std::string readOnly = setupPath("kept.csv");
  ASSERT_TRUE(test::Ok(WriteFileAtomically(readOnly, "an earlier result\r\n")));
  // The mode is changed only after the content is written. That content is compared again after
  // the loop.
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const QString log = logPath("sim.log");
  // One simulator and one log serve all the rows, so the single check after the loop covers every
  // run.
  SimProcess sim({"--tube", "12AU7", "--log"}, log);
  ASSERT_TRUE(sim.error().empty()) << sim.error();

  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.name);
    QStringList args;
    for (const char* a : c.args) {
      const std::string s = a;
      // Only a word that equals a placeholder exactly is replaced; others, such as "sim:6V6" or
      // "./x.kxd", pass through as they stand and relative paths are left to the program.
      args << QString::fromStdString(s == "SETUP"    ? setup
                                     : s == "BROKEN" ? broken
                                     : s == "LINK"   ? link
                                     : s == "FIFO"   ? fifo
                                     : s == "RO"     ? readOnly
                                     : s == "BIG"    ? big
                                     : s == "DIR"    ? setupDir.toStdString()
                                     : s == "DEV"    ? sim.device()
                                                     : s);
    }
    // Rows that start up leave a calibration file behind. Without a fresh folder, the next row
    // that expects no files would fail because of it.
    QDir(runDir).removeRecursively();
    QDir().mkpath(runDir);
    // The limit matters for the FIFO and /dev/zero rows, where a program that simply read on would
    // not come back.
    const KathrixResult r = RunKathrix(args, runDir, 30000);
    ASSERT_TRUE(r.finished);
    // Status 2 keeps a refusal apart from 1, a link fault, and 130, an interrupted run.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    // The whole list is compared, so leftovers count too. In the row with the missing output
    // folder, c.csv comes before the bad --matrix path and could have been created; it must not
    // remain.
    EXPECT_EQ(runFiles(),
              c.startsUp ? std::vector<std::string>{"Kathrix_3d10.cal"} : std::vector<std::string>{})
        << "nothing written, no probe or temporary file left";
  }
  EXPECT_TRUE(SimCommands(log).empty()) << "the instrument was never spoken to";
  // Two rows name this file as an output, once directly and once through the link, so a refusal
  // that came too late would show here.
  EXPECT_EQ(FileLines(QString::fromStdString(setup)).size(), 141u) << "the set-up file is untouched";
  const Result<std::string> kept = ReadWholeFile(readOnly);
  // If the file cannot be read, the error text takes the place of the content, and the failure
  // then shows the reason.
  EXPECT_EQ(test::ValueOr(kept, kept.error()), "an earlier result\r\n");
}

TEST_F(BatchArgs, WindowsCommandLineIsReadByTheSameRules) {
  // Here --port takes a number and a device. Port 3 given twice is refused even though the devices
  // differ, and "3.0" is not accepted as another way to write 3.
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{"--port", "3=/dev/a", "--port", "3=/dev/b"}, "--port 3=DEVICE is given twice"},
      {{"--port", "3.0=/dev/a"}, "--port wants N=DEVICE with N from 1 to 10"},
      {{"--port", "--simulate"}, "--port needs a value, not the option \"--simulate\""},
      {{"--simulate", "--simulate"}, "--simulate is given twice"},
      {{"--fast"}, "unknown option \"--fast\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const KathrixResult r = RunKathrix(c.args, runDir, 30000);
    // A run that got as far as opening a window would wait for its user and reach the time limit
    // instead of ending.
    ASSERT_TRUE(r.finished) << "refused before any window is opened";
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The usage is looked for on standard error along with the reason, whereas help that was asked
    // for goes to standard output.
    EXPECT_NE(r.err.find("usage: kathrix [--simulate[=TUBE]]"), std::string::npos) << "the windows' help";
  }
  // The folder is not emptied between these runs, so one check at the end covers all of them.
  EXPECT_TRUE(runFiles().empty()) << "nothing started";
}

TEST_F(BatchArgs, HelpDescribesTheCommandsTheirOptionsAndExitStatus) {
  const KathrixResult top = RunKathrix({"--help"}, runDir);
  EXPECT_EQ(top.exitCode, 0);
  // These synopsis lines are matched to the letter, so a change in the wording of the usage has to
  // be made here as well.
  EXPECT_NE(top.out.find("kathrix measure SETUP.kxs --port DEVICE"), std::string::npos) << top.out;
  EXPECT_NE(top.out.find("kathrix quicktest triode|pentode SETUP.kxs --port DEVICE [--tsv]"),
            std::string::npos);

  const KathrixResult measure = RunKathrix({"measure", "--help"}, runDir);
  EXPECT_EQ(measure.exitCode, 0);
  // Each entry is searched for separately, so the help may be reordered freely. The entries with a
  // number tie each exit status to its meaning and need that exact spacing.
  for (const char* word : {"--matrix",    "--list",       "--block",         "--csv",
                           "--param",     "--no-text",    "--plot",          "ia",
                           "is",          "iafit",        "diadv",           "dvdia",
                           "iastored",    "isstored",     "sim:TUBE",        "Exit status",
                           "0 run ended", "1 link fault", "2 bad arguments", "130 interrupted"})
    EXPECT_NE(measure.out.find(word), std::string::npos) << word;

  const KathrixResult quick = RunKathrix({"quicktest", "--help"}, runDir);
  EXPECT_EQ(quick.exitCode, 0);
  EXPECT_NE(quick.out.find("--tsv"), std::string::npos);
  EXPECT_NE(quick.out.find("Exit status"), std::string::npos);
  // Even the calibration file is absent, which shows that all three help runs ended before
  // start-up.
  EXPECT_TRUE(runFiles().empty()) << "help starts nothing";
}

}  // namespace
}  // namespace kx::test
