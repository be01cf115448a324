// A save that is cut off in the middle - a full disk, a failing write, or the
// program killed while it writes - must leave the previous file as it was:
// the set-up, the calibration and the measured data of an earlier run are the
// user's work, and half a file in their place would be worse than none.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "app/MeasMatrix.h"
#include "export/DataFiles.h"
#include "program/MainWindowEvents.h"
#include "program/Startup.h"
#include "setup/Calibration.h"
#include "setup/SetupFile.h"
#include "support/Fakes.h"
#include "support/ResultChecks.h"
#include "support/TempFiles.h"
#include "support/WriteFaults.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// One kind of file the program writes: a state to save first (the previous
// file), a change that makes the next save write a different text, the save
// itself, and what a fresh program reads back from the file (empty for the
// data files, which the program only writes).
struct FileKind {
  const char* name;
  const char* file;
  void (*change)(App&);
  bool (*save)(App&, const std::string&);
  std::string (*loadBack)(const std::string&);
};
void PrintTo(const FileKind& k, std::ostream* os) { *os << k.name; }

// A small anode sweep of two curves in the current measurement.
void MakeSweep(App& app) {
  MeasMatrix& mx = app.s.dblMeasMX;
  app.s.intVar2Count = 2;
  app.s.dblVar2[0] = -1;
  app.s.dblVar2[1] = -2;
  int r = 0;
  for (int k = 1; k <= 2; ++k)
    for (int p = 0; p < 5; ++p, ++r) {
      mx(r, kColCurve) = k;
      mx(r, kColVa) = 50.0 * p;
      mx(r, kColVg) = -k;
      mx(r, kColVf) = 6.3;
      mx(r, kColIa) = 0.5 * p / k;
    }
  mx(r, kColCurve) = 0;
}

void ChangeSetup(App& app) {
  app.s.dblVar1Stop = 321.5;
  app.s.dblConst1 = -7.25;
}
void ChangeCal(App& app) {
  app.s.dblCalVar[1] = 1.05;
  app.s.dblCalVar[4] = 0.95;
  app.s.intCOMport = 7;
}
void ChangeData(App& app) {
  for (int r = 0; r < 10; ++r) app.s.dblMeasMX(r, kColIa) += 1.0;
}

bool SaveCal(App& app, const std::string& path) {
  app.s.strCalFile = path;
  return SaveCalFile(app);
}

std::string LoadSetupBack(const std::string& path) {
  test::TestApp t;
  Form1_Load(t.app);
  if (!LoadSetupFromPath(t.app, path)) return "refused";
  return std::to_string(t.app.s.dblVar1Stop) + " " + std::to_string(t.app.s.dblConst1);
}
std::string LoadCalBack(const std::string& path) {
  test::TestApp t;
  t.app.s.strCalFile = path;
  LoadCalFile(t.app);
  return std::to_string(t.app.s.dblCalVar[1]) + " " + std::to_string(t.app.s.dblCalVar[4]) + " " +
         std::to_string(t.app.s.intCOMport);
}
std::string NothingToLoad(const std::string&) { return ""; }

const FileKind kKinds[] = {
    {"SetupFile", "tube.kxs", ChangeSetup, SaveSetupToPath, LoadSetupBack},
    {"CalibrationFile", "Kathrix_3d10.cal", ChangeCal, SaveCal, LoadCalBack},
    {"MatrixDataFile", "run.kxd", ChangeData, SaveMeasMXToPath, NothingToLoad},
    {"ListDataFile", "list.kxd", ChangeData, SaveDataListToPath, NothingToLoad},
    {"BlockDataFile", "block.kxd", ChangeData, SaveDataBlockToPath, NothingToLoad},
    {"CsvFile", "run.csv", ChangeData, SaveCsvToPath, NothingToLoad},
};

std::string Read(const fs::path& p) {
  const Result<std::string> text = ReadWholeFile(p.string());
  return text ? *text : "<unreadable: " + text.error() + ">";
}

// Each test runs in an empty directory of its own (the calibration file of
// start-up lands there too).
class CrashSafeFiles : public ::testing::TestWithParam<FileKind> {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = home_ / ("crash-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    Form1_Load(t.app);
    MakeSweep(t.app);
    cmdSave_Click(t.app);  // the Save Data window's parameter choice
    t.dlg.clear();
    target = dir_ / GetParam().file;
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  // Saves the present state as the previous file, then changes the state and
  // returns the text the next save would write (from a save to another name).
  void SaveOldAndPrepareNew() {
    ASSERT_TRUE(GetParam().save(t.app, target.string())) << warnings();
    oldText = Read(target);
    oldLoaded = GetParam().loadBack(target.string());
    GetParam().change(t.app);
    const fs::path preview = dir_ / (std::string("preview-") + GetParam().file);
    ASSERT_TRUE(GetParam().save(t.app, preview.string())) << warnings();
    newText = Read(preview);
    fs::remove(preview);
    ASSERT_NE(newText, oldText) << "the change must alter the file";
    ASSERT_GT(newText.size(), 8u);
  }
  void ExpectPreviousFileIntact() {
    EXPECT_EQ(Read(target), oldText);
    EXPECT_EQ(GetParam().loadBack(target.string()), oldLoaded);
  }
  std::string warnings() const {
    std::string all;
    for (const auto& w : t.dlg.warnings()) all += w + "\n";
    return all;
  }

  test::TestApp t;
  test::InstalledNextWriteFaults faults;  // none until a test asks for one
  fs::path home_, dir_, target;
  std::string oldText, newText, oldLoaded;
};

// ---- a write that fails part-way --------------------------------------------

TEST_P(CrashSafeFiles, AWriteCutAtAnyPointKeepsThePreviousFile) {
  SaveOldAndPrepareNew();
  const long size = static_cast<long>(newText.size());
  // Nothing written, one byte, half, all but the last byte, and every byte
  // written but the file never renamed into place.
  for (long cut : {0L, 1L, size / 2, size - 1, size}) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(size) + " bytes");
    t.dlg.clear();
    faults.failNextAfter(static_cast<std::size_t>(cut));
    EXPECT_FALSE(GetParam().save(t.app, target.string()));
    ASSERT_EQ(t.dlg.warnings().size(), 1u);
    EXPECT_NE(t.dlg.warnings()[0].find(target.string()), std::string::npos) << warnings();
    ExpectPreviousFileIntact();
    EXPECT_EQ(test::TempFilesIn(dir_), std::vector<std::string>{});
  }
  // The failure was for one write only: the next save replaces the file.
  t.dlg.clear();
  EXPECT_TRUE(GetParam().save(t.app, target.string())) << warnings();
  EXPECT_EQ(Read(target), newText);
}

// ---- the program killed in the middle of a save ------------------------------

// Runs the save in a child process that stops after `cut` bytes, and kills it
// there with SIGKILL - no clean-up of any kind runs, as when the program
// crashes or the machine's user ends it. Returns false (with a test failure)
// when the child did not reach the pause.
bool KillInTheMiddleOfSaving(App& app, const FileKind& kind, const fs::path& target, long cut,
                             std::string& tempAtKill) {
  int ready[2];
  if (::pipe(ready) != 0) {
    ADD_FAILURE() << "pipe";
    return false;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork";
    return false;
  }
  if (child == 0) {
    ::close(ready[0]);
    // At the pause the child hands over what its temporary file holds, then
    // waits to be killed.
    test::InstalledNextWriteFaults faults;
    faults.pauseNextAfter(static_cast<std::size_t>(cut), [fd = ready[1]](int tempFd) {
      const std::string held = test::ReadWrittenFile(tempFd);
      const char c = 'p';
      if (::write(fd, &c, 1) != 1 || !test::WriteAll(fd, held)) ::_exit(2);
      ::close(fd);
      for (;;) ::pause();  // here the parent kills us
    });
    const bool saved = kind.save(app, target.string());
    ::_exit(saved ? 3 : 4);  // only reached when the write never paused
  }
  ::close(ready[1]);
  pollfd p{ready[0], POLLIN, 0};
  char c = 0;
  const bool paused = ::poll(&p, 1, 20000) == 1 && ::read(ready[0], &c, 1) == 1;
  if (paused) tempAtKill = test::ReadToEnd(ready[0]);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!paused) {
    ADD_FAILURE() << "the save never reached the pause; child status " << status;
    return false;
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  return true;
}

TEST_P(CrashSafeFiles, KilledHalfwayThroughASaveLeavesThePreviousFile) {
  SaveOldAndPrepareNew();
  const long half = static_cast<long>(newText.size() / 2);
  std::string tempAtKill;
  ASSERT_TRUE(KillInTheMiddleOfSaving(t.app, GetParam(), target, half, tempAtKill));
  // The process really died mid-write: half the new text was on disk ...
  EXPECT_EQ(tempAtKill, newText.substr(0, static_cast<std::size_t>(half)));
  // ... but only in a file of its own, and the name still holds the
  // previous file. The half-written file had no name: nothing is left over.
  ExpectPreviousFileIntact();
  EXPECT_EQ(test::TempFilesIn(dir_), std::vector<std::string>{});
  // A later run saves as usual.
  EXPECT_TRUE(GetParam().save(t.app, target.string())) << warnings();
  EXPECT_EQ(Read(target), newText);
  EXPECT_EQ(test::TempFilesIn(dir_), std::vector<std::string>{});
}

TEST_P(CrashSafeFiles, KilledDuringTheFirstSaveLeavesNoHalfFileUnderTheName) {
  fs::remove(target);  // start-up wrote a calibration file of its own
  GetParam().change(t.app);
  std::string tempAtKill;
  ASSERT_TRUE(KillInTheMiddleOfSaving(t.app, GetParam(), target, 5, tempAtKill));
  EXPECT_EQ(tempAtKill.size(), 5u);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(test::TempFilesIn(dir_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryFileTheProgramWrites, CrashSafeFiles, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<FileKind>& info) {
                           return std::string(info.param.name);
                         });

// ---- saves that cannot be aimed elsewhere ----------------------------------

// The same files, with something other than a plain file of the user's under
// the target's name - or under the name a temporary file used to have.
class AimedSaves : public CrashSafeFiles {
 protected:
  void ExpectRefused(const std::string& reason) {
    t.dlg.clear();
    EXPECT_FALSE(GetParam().save(t.app, target.string()));
    ASSERT_EQ(t.dlg.warnings().size(), 1u);
    EXPECT_NE(t.dlg.warnings()[0].find(target.string()), std::string::npos) << warnings();
    EXPECT_NE(t.dlg.warnings()[0].find(reason), std::string::npos) << warnings();
    EXPECT_EQ(test::TempFilesIn(dir_), std::vector<std::string>{});
  }
  static unsigned Mode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
  }
};

TEST_P(AimedSaves, ALinkPlantedUnderTheOldTemporaryNameIsNeverFollowed) {
  SaveOldAndPrepareNew();
  const fs::path victim = dir_ / "victim";
  { std::ofstream(victim) << "someone else's file\n"; }
  fs::path planted = target;
  planted += ".kxtmp";
  fs::create_symlink(victim, planted);
  ASSERT_TRUE(GetParam().save(t.app, target.string())) << warnings();
  EXPECT_EQ(Read(victim), "someone else's file\n");
  EXPECT_EQ(Read(target), newText);
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_TRUE(fs::is_symlink(planted));  // not ours: left alone
}

TEST_P(AimedSaves, AReadOnlyFileIsRefusedAndKept) {
  SaveOldAndPrepareNew();
  // No write permission for anyone: refused even to root, who could write it.
  for (const unsigned mode : {0444u, 0400u, 0555u}) {
    SCOPED_TRACE(mode);
    fs::permissions(target, static_cast<fs::perms>(mode));
    ExpectRefused("read-only");
    ExpectPreviousFileIntact();
    EXPECT_EQ(Mode(target), mode);
  }
}

// A file this user may not write, in a folder where it could create one (so a
// rename would succeed): refused. Root may write anything, so the save runs
// in a child that has given up root's privileges.
TEST_P(AimedSaves, AFileThisUserMayNotWriteIsRefusedAndKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make a file that another user may not write";
  SaveOldAndPrepareNew();
  fs::permissions(target, static_cast<fs::perms>(0644));
  fs::permissions(dir_, fs::perms::all);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    t.dlg.clear();
    const bool saved = GetParam().save(t.app, target.string());
    const auto& w = t.dlg.warnings();
    const bool told = w.size() == 1 && w[0].find(target.string()) != std::string::npos &&
                      w[0].find(std::strerror(EACCES)) != std::string::npos;
    ::_exit(saved ? 1 : told ? 0 : 2);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved over it; 2: refused without the report; 10: no setuid";
  ExpectPreviousFileIntact();
  EXPECT_EQ(test::TempFilesIn(dir_), std::vector<std::string>{});
}

TEST_P(AimedSaves, ALinkedTargetIsWrittenThroughToItsFile) {
  SaveOldAndPrepareNew();
  fs::create_directories(dir_ / "real");
  const fs::path real = dir_ / "real" / GetParam().file;
  fs::rename(target, real);
  // A relative link, and a link to that link.
  fs::create_symlink(fs::path("real") / GetParam().file, target);
  const fs::path second = dir_ / (std::string("second-") + GetParam().file);
  fs::create_symlink(target.filename(), second);
  ASSERT_TRUE(GetParam().save(t.app, second.string())) << warnings();
  EXPECT_TRUE(fs::is_symlink(second));
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(Read(real), newText);
  EXPECT_EQ(test::TempFilesIn(dir_), std::vector<std::string>{});
  EXPECT_EQ(test::TempFilesIn(dir_ / "real"), std::vector<std::string>{});
}

TEST_P(AimedSaves, ALinkToAFileNotYetThereCreatesThatFile) {
  fs::remove(target);
  fs::create_directories(dir_ / "real");
  const fs::path real = dir_ / "real" / GetParam().file;
  fs::create_symlink(real, target);
  ASSERT_TRUE(GetParam().save(t.app, target.string())) << warnings();
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_TRUE(fs::is_regular_file(real));
  EXPECT_GT(fs::file_size(real), 8u);
}

TEST_P(AimedSaves, TheFilesPermissionsAreKeptAndANewFileFollowsTheMask) {
  // Restored however the test ends: a failed ASSERT returns early.
  struct MaskGuard {
    mode_t old;
    ~MaskGuard() { ::umask(old); }
  } const restore{::umask(022)};
  fs::remove(target);
  ASSERT_TRUE(GetParam().save(t.app, target.string())) << warnings();
  EXPECT_EQ(Mode(target), 0644u);
  // A file made private (or shared with the group) stays so.
  for (const unsigned mode : {0600u, 0660u, 0200u}) {
    SCOPED_TRACE(mode);
    fs::permissions(target, static_cast<fs::perms>(mode));
    EXPECT_TRUE(GetParam().save(t.app, target.string())) << warnings();
    EXPECT_EQ(Mode(target), mode);
  }
}

TEST_P(AimedSaves, AFolderInTheWayIsRefusedAsADirectory) {
  fs::remove(target);
  fs::create_directories(target / "inside");
  ExpectRefused("is a directory");
  EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST_P(AimedSaves, AMissingFolderIsReportedAndNothingIsCreated) {
  target = dir_ / "no" / "such" / GetParam().file;
  ExpectRefused(std::strerror(ENOENT));
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_P(AimedSaves, AFifoIsWrittenIntoAndStaysAFifo) {
  SaveOldAndPrepareNew();
  fs::remove(target);
  ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
  // The reading end is open before the save, so the save's open finds a
  // reader; the text is far smaller than what the pipe holds.
  const int reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(GetParam().save(t.app, target.string())) << warnings();
  std::string got;
  pollfd p{reader, POLLIN, 0};
  while (::poll(&p, 1, 2000) == 1) {
    char buf[4096];
    const ssize_t n = ::read(reader, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  ::close(reader);
  EXPECT_EQ(got, newText);
  EXPECT_EQ(fs::status(target).type(), fs::file_type::fifo);
  EXPECT_EQ(test::TempFilesIn(dir_), std::vector<std::string>{});
}

// A terminal is a character device, as /dev/null is: written as it stands,
// since a file renamed over a device node would replace the node itself.
TEST_P(AimedSaves, ACharacterDeviceIsWrittenIntoAsItStands) {
  SaveOldAndPrepareNew();
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string device = ::ptsname(master);
  // The test holds the terminal open and raw, so that the bytes arrive as
  // written and the save's close does not hang the line up.
  const int slave = ::open(device.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios tio{};
  ::tcgetattr(slave, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(slave, TCSANOW, &tio);
  target = device;
  ASSERT_TRUE(GetParam().save(t.app, target.string())) << warnings();
  std::string got;
  pollfd p{master, POLLIN, 0};
  while (got.size() < newText.size() && ::poll(&p, 1, 2000) == 1) {
    char buf[4096];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, newText);
  EXPECT_EQ(fs::status(device).type(), fs::file_type::character);
  ::close(slave);
  ::close(master);
}

TEST_P(AimedSaves, ADashWritesToStandardOutput) {
  SaveOldAndPrepareNew();
  const fs::path captured = dir_ / "stdout.txt";
  const int out = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(out, STDOUT_FILENO);
  const bool ok = GetParam().save(t.app, "-");
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(out);
  ASSERT_TRUE(ok) << warnings();
  EXPECT_EQ(Read(captured), newText);
  EXPECT_FALSE(fs::exists(dir_ / "-"));
}

INSTANTIATE_TEST_SUITE_P(EveryFileTheProgramWrites, AimedSaves, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<FileKind>& info) {
                           return std::string(info.param.name);
                         });

// The pause itself: a reader looking at the disk during a save sees the old
// file under its name, and the save completes when the pause ends.
TEST(CrashSafeWrite, WhileASaveIsUnderWayTheNameStillHoldsTheOldText) {
  const fs::path dir = fs::current_path() / ("pause-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "f.txt").string();
  std::string error;
  ASSERT_TRUE(test::Ok(WriteFileAtomically(path, "old text\r\n")));
  std::string seenDuring, tempDuring;
  test::InstalledNextWriteFaults faults;
  faults.pauseNextAfter(4, [&](int fd) {
    seenDuring = Read(path);
    tempDuring = test::ReadWrittenFile(fd);
  });
  EXPECT_TRUE(test::Ok(WriteFileAtomically(path, "new text, longer\r\n")));
  EXPECT_EQ(seenDuring, "old text\r\n");
  EXPECT_EQ(tempDuring, "new ");
  EXPECT_EQ(Read(path), "new text, longer\r\n");
  EXPECT_EQ(test::TempFilesIn(dir), std::vector<std::string>{});
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kx
