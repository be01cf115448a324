#pragma once
// Files are written whole or not at all: the text goes to a temporary file
// beside the target, is flushed, and then renamed over it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kx {

// False with a reason in `error` when the file cannot be written; the previous
// file, if any, is then left as it was.
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error);
// Reads a whole file; empty with a reason in `error` when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error);
// Splits a text into lines at CR LF, LF or CR (the line ends are not kept).
std::vector<std::string> SplitLines(const std::string& text);
bool FileExists(const std::string& path);

// Test hook: when set to n >= 0, the next atomic write fails after n bytes,
// as a full disk or a killed process would leave it.
void SetWriteFailureAfterBytesForTest(long n);
// Test hook: when set to n >= 0, the next atomic write stops after n bytes,
// pushes them into the temporary file and calls `atPause` before it goes on.
// A test that kills the process inside `atPause` leaves on disk exactly what
// a crash in the middle of a save would.
void SetWritePauseAfterBytesForTest(long n, std::function<void()> atPause);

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
