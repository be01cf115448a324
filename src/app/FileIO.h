#pragma once
// Every file the program writes goes through WriteFileAtomically, and every
// file it reads back through ReadWholeFile: one place decides how a save can
// fail and what a read accepts. Every name is UTF-8, on every system (on
// Windows it becomes a wide name at the system call). FileIOPosix.cpp and
// FileIOWindows.cpp hold the two systems' halves; a test puts faults into
// the writes through app/WriteFaults.h.

#include <cstddef>
#include <string>
#include <vector>

#include "app/Result.h"

namespace kx {

// Writes a file whole or not at all. The bytes go to a temporary file of a
// unique name, created exclusively in the target's folder with the target's
// permissions; it is synced and then renamed over the target, so a failed or
// interrupted save leaves the previous file as it was and nothing beside it.
// (A save killed between its last two steps leaves NAME.xxxxxxxx.kxtmp: the
// temporary file is held while its save goes on, and the next save of NAME
// removes those of its pattern that nobody holds.) A symbolic link is written
// through to the file it names. A target that is not a regular file (a FIFO,
// a terminal, /dev/null; on Windows NUL, CON, COMn; "-" for standard output,
// in binary mode) is written directly: there is nothing to rename over. A
// read-only target (no write permission for anyone, or none for this user;
// the read-only attribute on Windows) and a directory are refused. On Windows
// names that differ only in case are one file. A failure carries the reason
// when nothing was written.
Status WriteFileAtomically(const std::string& path, const std::string& contents);

// Whether WriteFileAtomically could write `path`, decided the same way but
// without writing anything: a failure with the reason for a directory, a
// read-only file, a missing folder or one where no file can be created (on
// Windows also a file another program holds open against replacing it).
Status CanWriteFile(const std::string& path);

// Whether two names stand for one file: the same device and inode when both
// exist (links, hard links and different spellings alike), otherwise the same
// absolute path once every link has been followed (on Windows: the same file
// index, otherwise the same full path regardless of case).
bool SameFile(const std::string& a, const std::string& b);

// The largest file the program reads back: a set-up file with every stepping
// value and a long title is a few kilobytes.
inline constexpr std::size_t kMaxReadBytes = std::size_t{1} << 20;

// Reads a whole regular file of at most `maxBytes` bytes. The file is opened
// without waiting (a FIFO with no writer cannot hang the program) and
// refused, with "is a directory", "is not a regular file" or "is too large"
// as the reason, when it is not an ordinary file of a plausible size.
Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes = kMaxReadBytes);
// Splits a text into lines at CR LF, LF or CR (the line ends are not kept).
std::vector<std::string> SplitLines(const std::string& text);
// True when anything is found under the name (links followed): a directory
// or a device in the place of a file is there, not missing.
bool FileExists(const std::string& path);

// The program's command line as UTF-8, argv[0] first. On Windows it is taken
// from the wide command line (argv there is in the ANSI code page, which
// cannot hold every letter of a file name); elsewhere argv is UTF-8 already.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// A line of a text file built with print zones and tab columns (columns
// counted from 1).
class TextLine {
 public:
  TextLine& add(const std::string& s) {
    text_ += s;
    return *this;
  }
  // Pads with blanks up to column n (nothing when already past it).
  TextLine& tab(std::size_t n) {
    if (text_.size() + 1 < n) text_.append(n - 1 - text_.size(), ' ');
    return *this;
  }
  // Pads to the next print zone (columns 15, 29, 43, ...: 14 wide).
  TextLine& nextZone() {
    const std::size_t col = text_.size() + 1;
    const std::size_t next = ((col - 1) / 14 + 1) * 14 + 1;
    text_.append(next - col, ' ');
    return *this;
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

}  // namespace kx
