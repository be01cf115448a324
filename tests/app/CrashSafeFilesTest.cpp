// A save that is cut off in the middle - a full disk, a failing write, or the
// program killed while it writes - must leave the previous file as it was:
// the set-up, the calibration and the measured data of an earlier run are the
// user's work, and half a file in their place would be worse than none.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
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
  std::string error;
  return ReadWholeFile(p.string(), error).value_or("<unreadable: " + error + ">");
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
    temp = target;
    temp += ".kxtmp";
  }
  void TearDown() override {
    SetWriteFailureAfterBytesForTest(-1);
    SetWritePauseAfterBytesForTest(-1, nullptr);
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
  fs::path home_, dir_, target, temp;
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
    SetWriteFailureAfterBytesForTest(cut);
    EXPECT_FALSE(GetParam().save(t.app, target.string()));
    ASSERT_EQ(t.dlg.warnings().size(), 1u);
    EXPECT_NE(t.dlg.warnings()[0].find(target.string()), std::string::npos) << warnings();
    ExpectPreviousFileIntact();
    EXPECT_FALSE(fs::exists(temp));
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
    SetWritePauseAfterBytesForTest(cut, [fd = ready[1]] {
      const char c = 'p';
      if (::write(fd, &c, 1) != 1) ::_exit(2);
      for (;;) ::pause();  // here the parent kills us
    });
    const bool saved = kind.save(app, target.string());
    ::_exit(saved ? 3 : 4);  // only reached when the write never paused
  }
  ::close(ready[1]);
  pollfd p{ready[0], POLLIN, 0};
  char c = 0;
  const bool paused = ::poll(&p, 1, 20000) == 1 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  fs::path temp = target;
  temp += ".kxtmp";
  if (paused) tempAtKill = Read(temp);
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
  // ... but only beside the file, which is still the previous one.
  ExpectPreviousFileIntact();
  // A later run saves over the half-written leftover and tidies it away.
  EXPECT_TRUE(GetParam().save(t.app, target.string())) << warnings();
  EXPECT_EQ(Read(target), newText);
  EXPECT_FALSE(fs::exists(temp));
}

TEST_P(CrashSafeFiles, KilledDuringTheFirstSaveLeavesNoHalfFileUnderTheName) {
  fs::remove(target);  // start-up wrote a calibration file of its own
  GetParam().change(t.app);
  std::string tempAtKill;
  ASSERT_TRUE(KillInTheMiddleOfSaving(t.app, GetParam(), target, 5, tempAtKill));
  EXPECT_EQ(tempAtKill.size(), 5u);
  EXPECT_FALSE(fs::exists(target));
}

INSTANTIATE_TEST_SUITE_P(EveryFileTheProgramWrites, CrashSafeFiles, ::testing::ValuesIn(kKinds),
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
  ASSERT_TRUE(WriteFileAtomically(path, "old text\r\n", error)) << error;
  std::string seenDuring, tempDuring;
  SetWritePauseAfterBytesForTest(4, [&] {
    seenDuring = Read(path);
    tempDuring = Read(path + ".kxtmp");
  });
  EXPECT_TRUE(WriteFileAtomically(path, "new text, longer\r\n", error)) << error;
  EXPECT_EQ(seenDuring, "old text\r\n");
  EXPECT_EQ(tempDuring, "new ");
  EXPECT_EQ(Read(path), "new text, longer\r\n");
  EXPECT_FALSE(fs::exists(path + ".kxtmp"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kx
