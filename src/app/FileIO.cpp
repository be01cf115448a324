#include "app/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kx {

namespace {
long gFailAfter = -1;
long gPauseAfter = -1;
std::function<void()> gAtPause;

// Pushes the file's bytes to the disk, so that after a power cut the renamed
// file holds the new text rather than nothing.
bool SyncToDisk(std::FILE* f) {
#ifdef _WIN32
  return _commit(_fileno(f)) == 0;
#else
  return ::fsync(fileno(f)) == 0;
#endif
}
}  // namespace

void SetWriteFailureAfterBytesForTest(long n) { gFailAfter = n; }

void SetWritePauseAfterBytesForTest(long n, std::function<void()> atPause) {
  gPauseAfter = n;
  gAtPause = std::move(atPause);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  fs::path tmp = target;
  tmp += ".kxtmp";
  std::FILE* f = std::fopen(tmp.string().c_str(), "wb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  std::size_t toWrite = contents.size();
  bool injected = false;
  if (gFailAfter >= 0) {
    toWrite = std::min<std::size_t>(toWrite, static_cast<std::size_t>(gFailAfter));
    injected = true;
    gFailAfter = -1;
  }
  std::size_t written = 0;
  if (gPauseAfter >= 0) {
    const std::size_t first = std::min<std::size_t>(toWrite, static_cast<std::size_t>(gPauseAfter));
    gPauseAfter = -1;
    written = std::fwrite(contents.data(), 1, first, f);
    std::fflush(f);
    if (const auto atPause = std::exchange(gAtPause, nullptr)) atPause();
  }
  written += std::fwrite(contents.data() + written, 1, toWrite - written, f);
  const bool flushed = std::fflush(f) == 0 && SyncToDisk(f);
  const int saved = errno;
  std::fclose(f);
  if (injected || written != contents.size() || !flushed) {
    error = injected ? "write interrupted" : std::strerror(saved ? saved : EIO);
    std::error_code ec;
    fs::remove(tmp, ec);
    return false;
  }
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) {
    error = ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

}  // namespace kx
