// The file layer's promises on every system (run on Linux and, cross-built,
// under Wine): names are UTF-8 whatever the letters, a save that cannot
// succeed is refused before anything is written, "-" is standard output as
// it stands, and a temporary file a killed save left is cleared by the next
// save of that file and by nothing else.
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "support/ResultChecks.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// A UTF-8 name as a path, on every system (a plain std::string would be read
// in the ANSI code page on Windows).
fs::path U8(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8Of(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// Names in the folder, as UTF-8.
std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(Utf8Of(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

bool HasTempFile(const fs::path& dir) {
  for (const std::string& n : NamesIn(dir))
    if (n.size() > 6 && n.compare(n.size() - 6, 6, ".kxtmp") == 0) return true;
  return false;
}

void MakeReadOnly(const fs::path& p) {
  fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::current_path() / (std::string("names-") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  // The UTF-8 name of `relative` inside the test's folder.
  std::string At(const std::string& relative) const { return Utf8Of(dir_) + "/" + relative; }

  fs::path dir_;
};

struct NameCase {
  const char* label;
  const char* folder;
  const char* file;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class FileNamesOfEveryScript : public FileNames, public ::testing::WithParamInterface<NameCase> {};

// A German name fits the Western ANSI code page; Greek and Chinese fit no
// single one, so only wide names at the system call can reach them.
TEST_P(FileNamesOfEveryScript, SaveAndReadBackLeaveNoTemporaryFile) {
  const NameCase& c = GetParam();
  fs::create_directory(dir_ / U8(c.folder));
  const std::string path = At(std::string(c.folder) + "/" + c.file);
  const std::string text =
      "Va,Ia\r\n150,3.612\n\xc2\xb5"
      "A\r\n";
  ASSERT_TRUE(test::Ok(CanWriteFile(path)));
  ASSERT_TRUE(test::Ok(WriteFileAtomically(path, text)));
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(NamesIn(dir_ / U8(c.folder)), std::vector<std::string>{c.file});
  const auto back = ReadWholeFile(path);
  ASSERT_TRUE(test::Ok(back));
  EXPECT_EQ(*back, text) << "the bytes as written, no line ends changed";
  // Once more over the file that is now there.
  ASSERT_TRUE(test::Ok(WriteFileAtomically(path, "second")));
  EXPECT_EQ(test::ValueOr(ReadWholeFile(path), "<unread>"), "second");
  EXPECT_FALSE(HasTempFile(dir_ / U8(c.folder)));
  EXPECT_TRUE(SameFile(path, At(std::string(c.folder) + "/./" + c.file)));
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNamesOfEveryScript,
    ::testing::Values(NameCase{"German", "J\xc3\xbcrgen", "R\xc3\xb6hre.csv"},
                      NameCase{"Greek", "\xce\xbb\xcf\x87\xce\xbd\xce\xaf\xce\xb1",
                               "\xce\xa4\xcf\x81\xce\xaf\xce\xbf\xce\xb4\xce\xbf\xcf\x82.csv"},
                      NameCase{"Chinese", "\xe7\x94\xb5\xe5\xad\x90\xe7\xae\xa1",
                               "\xe6\xb5\x8b\xe9\x87\x8f.kxd"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(FileNames, MissingFolderIsRefusedBeforeAnythingIsWritten) {
  const std::string path = At("J\xc3\xbcrgen-missing/R\xc3\xb6hre.csv");
  const Status writable = CanWriteFile(path);
  EXPECT_FALSE(writable);
  EXPECT_FALSE(writable.error().empty());
  const Status written = WriteFileAtomically(path, "x");
  EXPECT_FALSE(written);
  EXPECT_FALSE(written.error().empty());
  EXPECT_TRUE(NamesIn(dir_).empty());
}

TEST_F(FileNames, ReadOnlyFileIsRefusedAndKept) {
  const std::string path = At("R\xc3\xb6hre.csv");
  ASSERT_TRUE(test::Ok(WriteFileAtomically(path, "kept")));
  MakeReadOnly(dir_ / U8("R\xc3\xb6hre.csv"));
  const Status writable = CanWriteFile(path);
  EXPECT_FALSE(writable);
  EXPECT_EQ(writable.error(), "the file is read-only");
  const Status written = WriteFileAtomically(path, "replaced");
  EXPECT_FALSE(written);
  EXPECT_EQ(written.error(), "the file is read-only");
  EXPECT_EQ(test::ValueOr(ReadWholeFile(path), "<unread>"), "kept");
  EXPECT_FALSE(HasTempFile(dir_));
}

TEST_F(FileNames, DirectoryIsRefusedForWritingAndReading) {
  fs::create_directory(dir_ / U8("Pr\xc3\xbc"
                                 "fung"));
  const std::string path =
      At("Pr\xc3\xbc"
         "fung");
  const Status writable = CanWriteFile(path);
  EXPECT_FALSE(writable);
  EXPECT_EQ(writable.error(), "is a directory");
  const Status written = WriteFileAtomically(path, "x");
  EXPECT_FALSE(written);
  EXPECT_EQ(written.error(), "is a directory");
  const Result<std::string> read = ReadWholeFile(path);
  EXPECT_FALSE(read);
  EXPECT_EQ(read.error(), "is a directory");
}

TEST_F(FileNames, ReadOfAMissingFileSaysSo) {
  const Result<std::string> read = ReadWholeFile(At("nicht-da-\xc3\xa4.kxs"));
  EXPECT_FALSE(read);
  EXPECT_EQ(read.error(), std::strerror(ENOENT));
  EXPECT_FALSE(FileExists(At("nicht-da-\xc3\xa4.kxs")));
}

// Standard output, caught in a file for the length of one write.
class StandardOutputCaught {
 public:
  explicit StandardOutputCaught(const fs::path& file) : file_(file) {
    std::fflush(stdout);
#ifdef _WIN32
    saved_ = _dup(1);
    std::FILE* f = _wfopen(file.c_str(), L"wb");
    _dup2(_fileno(f), 1);
#else
    saved_ = ::dup(1);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ::dup2(::fileno(f), 1);
#endif
    std::fclose(f);
  }
  std::string end() {
    std::fflush(stdout);
#ifdef _WIN32
    _dup2(saved_, 1);
    _close(saved_);
#else
    ::dup2(saved_, 1);
    ::close(saved_);
#endif
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path file_;
  int saved_ = -1;
};

TEST_F(FileNames, DashIsStandardOutputByteForByte) {
  const std::string text = "Va\tIa\r\n150\t3.6\n\xc3\xb6\r\n";
  StandardOutputCaught caught(dir_ / "stdout.bin");
  const Status canWrite = CanWriteFile("-");
  const Status written = WriteFileAtomically("-", text);
  const std::string out = caught.end();
  EXPECT_TRUE(test::Ok(canWrite));
  EXPECT_TRUE(test::Ok(written));
  EXPECT_EQ(out, text) << "no carriage return added";
  EXPECT_FALSE(fs::exists("-")) << "no file named -";
  EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"stdout.bin"});
}

// Held the way a save holds its temporary file while it writes.
class HeldFile {
 public:
  explicit HeldFile(const fs::path& p) {
#ifdef _WIN32
    h_ = ::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    ok_ = h_ != INVALID_HANDLE_VALUE;
#else
    fd_ = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ok_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
#endif
  }
  ~HeldFile() {
#ifdef _WIN32
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
#else
    if (fd_ >= 0) ::close(fd_);
#endif
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool ok() const { return ok_; }

 private:
#ifdef _WIN32
  HANDLE h_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool ok_ = false;
};

TEST_F(FileNames, NextSaveRemovesOnlyItsOwnStaleTemporaryFiles) {
  const std::string name = "R\xc3\xb6hre.csv";
  const auto plant = [&](const std::string& n) { std::ofstream(dir_ / U8(n), std::ios::binary) << "left"; };
  plant(name + ".k3x9q0ab.kxtmp");                     // a save killed before its rename: stale
  plant(name + ".short.kxtmp");                        // not of the pattern
  plant("Other.csv.k3x9q0ab.kxtmp");                   // another file's
  plant(name + ".k3x9q0ab.kxtmp.keep");                // not a temporary file at all
  HeldFile held(dir_ / U8(name + ".zz99zz99.kxtmp"));  // a save going on
  ASSERT_TRUE(held.ok());
  std::string error;
  ASSERT_TRUE(test::Ok(WriteFileAtomically(At(name), "new")));
  EXPECT_EQ(NamesIn(dir_),
            (std::vector<std::string>{"Other.csv.k3x9q0ab.kxtmp", name, name + ".k3x9q0ab.kxtmp.keep",
                                      name + ".short.kxtmp", name + ".zz99zz99.kxtmp"}));
  EXPECT_EQ(test::ValueOr(ReadWholeFile(At(name)), "<unread>"), "new");
}

#ifdef _WIN32
// What only Windows has: names that differ in case only, and device names.
TEST_F(FileNames, NamesDifferingInCaseAreOneFile) {
  std::string error;
  ASSERT_TRUE(test::Ok(WriteFileAtomically(At("R\xc3\xb6hre.csv"), "first")));
  EXPECT_TRUE(SameFile(At("R\xc3\xb6hre.csv"), At("R\xc3\xb6HRE.CSV")));
  EXPECT_TRUE(SameFile(At("new.csv"), At("NEW.csv"))) << "not there yet, still one name";
  EXPECT_FALSE(SameFile(At("new.csv"), At("new2.csv")));
  ASSERT_TRUE(test::Ok(WriteFileAtomically(At("r\xc3\xb6hre.CSV"), "second")));
  EXPECT_EQ(NamesIn(dir_).size(), 1u);
  EXPECT_EQ(test::ValueOr(ReadWholeFile(At("R\xc3\xb6hre.csv")), "<unread>"), "second");
}

TEST_F(FileNames, DevicesAreWrittenAsTheyStand) {
  for (const char* device : {"NUL", "nul", "NUL:"}) {
    EXPECT_TRUE(test::Ok(CanWriteFile(device))) << device;
    EXPECT_TRUE(test::Ok(WriteFileAtomically(device, "into nothing"))) << device;
    EXPECT_TRUE(FileExists(device)) << device;
    const Result<std::string> read = ReadWholeFile(device);
    EXPECT_FALSE(read) << device;
    EXPECT_EQ(read.error(), "is not a regular file") << device;
  }
  // A serial port is a device too: accepted as it stands, not measured as a
  // file (it is not opened here: there may be none).
  EXPECT_TRUE(test::Ok(CanWriteFile("COM1")));
  EXPECT_TRUE(test::Ok(CanWriteFile("com9")));
  const Result<std::string> read = ReadWholeFile("COM1");
  EXPECT_FALSE(read);
  EXPECT_EQ(read.error(), "is not a regular file");
  EXPECT_FALSE(fs::exists(fs::current_path() / "NUL.kxtmp"));
  EXPECT_FALSE(HasTempFile(fs::current_path()));
}

// Past MAX_PATH (260) a name must reach Windows in its \\?\ form (Wine takes
// either form, so there this shows that the long form is handled throughout:
// folder, temporary name, move and read).
TEST_F(FileNames, NamesLongerThanMaxPathAreSavedAndRead) {
  std::wstring folder = L"\\\\?\\" + fs::absolute(dir_).make_preferred().wstring();
  std::string relative;
  for (int i = 0; i < 5; ++i) {
    const std::string part = "Messreihe-" + std::to_string(i) + "-" + std::string(50, 'x');
    relative += part + "/";
    folder += L"\\" + fs::path(part).wstring();
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ::GetLastError();
  }
  const std::string path = At(relative + "R\xc3\xb6hre.csv");
  ASSERT_GT(path.size(), 300u);
  ASSERT_TRUE(test::Ok(CanWriteFile(path)));
  ASSERT_TRUE(test::Ok(WriteFileAtomically(path, "long")));
  ASSERT_TRUE(test::Ok(WriteFileAtomically(path, "longer")));
  const Result<std::string> read = ReadWholeFile(path);
  EXPECT_EQ(test::ValueOr(read, "<unread: " + read.error() + ">"), "longer");
  EXPECT_TRUE(FileExists(path));
  EXPECT_TRUE(SameFile(path, At(relative + "./R\xc3\xb6hre.csv")));
  // Taken down here: the C++ library's own removal stops at MAX_PATH.
  const std::wstring file = folder + L"\\R\u00f6hre.csv";
  EXPECT_TRUE(::DeleteFileW(file.c_str())) << ::GetLastError();
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(::RemoveDirectoryW(folder.c_str())) << ::GetLastError();
    folder.resize(folder.find_last_of(L'\\'));
  }
}

TEST_F(FileNames, NameThatIsNotUtf8IsRefused) {
  const Status written = WriteFileAtomically(At("R\xf6hre.csv"), "x");
  EXPECT_FALSE(written);
  EXPECT_EQ(written.error(), "the name is not valid UTF-8");
  EXPECT_TRUE(NamesIn(dir_).empty());
}
#endif

}  // namespace
}  // namespace kx
