// Two names of one file, and whether a save could write a name, decided
// before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/FileIO.h"
#include "support/TempFiles.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Builds a small folder with one file under several names and makes it the working directory, so
// that the tests can use short relative names. The working directory belongs to the whole process,
// hence the saved home_.
class NamesOfFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = home_ / ("names-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    fs::current_path(dir_);
    std::ofstream("cal") << "calibration\n";
    std::ofstream("other") << "other\n";
    fs::create_hard_link("cal", "sub/hard");
    // A link's target is read from the link's own folder: from sub, "../cal" is the file cal.
    fs::create_symlink("../cal", "sub/soft");
    fs::create_symlink("missing", "dangling");
  }
  void TearDown() override {
    // Leave the folder before removing it, or the process would stand in a directory that is gone.
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  fs::path home_, dir_;
};

TEST_F(NamesOfFiles, OneFileUnderEveryNameItHas) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // A dangling link counts as its target, so it equals missing but not dangling2, which stands for
  // itself.
  const Case cases[] = {
      {"cal", "cal", true},
      {"cal", "./sub/../cal", true},
      {"cal", "sub/hard", true},  // a hard link
      {"cal", "sub/soft", true},  // a symbolic link
      {"cal", "other", false},
      {"new", "./new", true},         // neither there yet
      {"dangling", "missing", true},  // the link names the file it will write
      {"dangling", "dangling2", false},
      {"-", "-", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " / " << c.b;
    // The answer must not depend on the order of the two names.
    EXPECT_EQ(SameFile(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
  EXPECT_EQ(SameFile("cal", (dir_ / "cal").string()), true) << "relative and absolute";
}

TEST_F(NamesOfFiles, WhatASaveCouldWriteIsKnownBeforehand) {
  fs::permissions("other", static_cast<fs::perms>(0444));
  struct Case {
    const char* path;
    const char* reason;  // nullptr: writable
  };
  const Case cases[] = {
      {"cal", nullptr},          {"new.kxd", nullptr},
      {"dangling", nullptr},     {"-", nullptr},
      {"/dev/null", nullptr},    {"other", "the file is read-only"},
      {"sub", "is a directory"}, {"no/such/folder/x.kxd", "No such file or directory"},
  };
  for (const Case& c : cases) {
    // The question alone must decide; no save follows here.
    const Status writable = CanWriteFile(c.path);
    EXPECT_EQ(writable.ok(), c.reason == nullptr) << c.path << ": " << writable.error();
    if (c.reason) {
      EXPECT_EQ(writable.error(), c.reason) << c.path;
    }
  }
  EXPECT_EQ(test::TempFilesIn("."), std::vector<std::string>{}) << "nothing was written";
  EXPECT_FALSE(fs::exists("new.kxd"));
  // The target of dangling: a check that opened the link for creating would have left this file.
  EXPECT_FALSE(fs::exists("missing"));
}

}  // namespace
}  // namespace kx
