// The seam through which a test puts faults into the program's writes: a
// fault holds exactly while its installer lives, installers nest, and a save
// cut by a fault leaves the previous file and nothing beside it.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "app/WriteFaults.h"
#include "support/ResultChecks.h"
#include "support/TempFiles.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Cuts every write it is asked about after `cut` bytes (not only the next
// one), and notes the size of each.
class EveryWriteCut : public WriteFaults {
 public:
  explicit EveryWriteCut(std::size_t cut) : cut_(cut) {}
  std::optional<std::size_t> failAfter(std::size_t size) override {
    sizes.push_back(size);
    return cut_;
  }
  std::optional<std::size_t> pauseAfter(std::size_t) override { return std::nullopt; }
  void atPause(int) override { ADD_FAILURE() << "no pause was asked for"; }

  std::vector<std::size_t> sizes;

 private:
  std::size_t cut_;
};

class WriteFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() /
           ("write-faults-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "run.kxd").string();
    ASSERT_TRUE(test::Ok(WriteFileAtomically(path_, "old text\r\n")));
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string read() const { return test::ValueOr(ReadWholeFile(path_), "<unread>"); }

  fs::path dir_;
  std::string path_;
};

TEST_F(WriteFaultsTest, AFaultHoldsWhileInstalledAndTheOneBeforeComesBack) {
  EXPECT_EQ(InstalledWriteFaults(), nullptr) << "the program itself runs without faults";
  const std::string next = "new text, longer than the old\r\n";
  {
    EveryWriteCut outer(3);
    const InstallWriteFaults installOuter(outer);
    EXPECT_EQ(InstalledWriteFaults(), &outer);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const Status cut = WriteFileAtomically(path_, next);
      EXPECT_FALSE(cut);
      EXPECT_EQ(cut.error(), "write interrupted");
    }
    EXPECT_EQ(outer.sizes, (std::vector<std::size_t>{next.size(), next.size()})) << "asked once a write";
    {
      EveryWriteCut inner(0);
      const InstallWriteFaults installInner(inner);
      EXPECT_FALSE(WriteFileAtomically(path_, next));
      EXPECT_EQ(inner.sizes.size(), 1u);
      EXPECT_EQ(outer.sizes.size(), 2u) << "the outer fault is not asked while the inner one is installed";
    }
    EXPECT_EQ(InstalledWriteFaults(), &outer);
    EXPECT_FALSE(WriteFileAtomically(path_, next));
    EXPECT_EQ(outer.sizes.size(), 3u);
    EXPECT_EQ(read(), "old text\r\n");
    EXPECT_EQ(test::TempFilesIn(dir_), std::vector<std::string>{});
  }
  EXPECT_EQ(InstalledWriteFaults(), nullptr);
  EXPECT_TRUE(test::Ok(WriteFileAtomically(path_, next)));
  EXPECT_EQ(read(), next);
  EXPECT_EQ(test::TempFilesIn(dir_), std::vector<std::string>{});
}

// A fault that lets every byte through still fails the save: the file that
// would have been renamed into place is dropped, the old one stays.
TEST_F(WriteFaultsTest, ACutAfterTheLastByteStillKeepsTheOldFile) {
  const std::string next = "every byte of it\r\n";
  EveryWriteCut all(next.size() + 100);
  {
    const InstallWriteFaults install(all);
    EXPECT_FALSE(WriteFileAtomically(path_, next));
  }
  EXPECT_EQ(read(), "old text\r\n");
  EXPECT_EQ(test::TempFilesIn(dir_), std::vector<std::string>{});
}

}  // namespace
}  // namespace kx
