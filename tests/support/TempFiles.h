#pragma once
// Looking at a save from outside: the temporary files it leaves in a folder,
// and what a file being written holds so far.

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace kx::test {

// The names of the temporary files of saves in `dir` (none when every save
// there finished or cleaned up after itself).
inline std::vector<std::string> TempFilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= 6 && name.compare(name.size() - 6, 6, ".kxtmp") == 0) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

#ifndef _WIN32
// Reads `fd` until its end (a pipe until the writer closes it).
inline std::string ReadToEnd(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

// What the file open for writing under `fd` holds, named or not.
inline std::string ReadWrittenFile(int fd) {
  const int r = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
  if (r < 0) return "<cannot reopen the file being written>";
  std::string text = ReadToEnd(r);
  ::close(r);
  return text;
}

// Writes all of `text` to `fd`.
inline bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

#endif  // !_WIN32

}  // namespace kx::test
