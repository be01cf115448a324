#include "app/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#ifdef _WIN32
#include <fstream>
#include <sstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kx {

namespace fs = std::filesystem;

namespace {

long gFailAfter = -1;
long gPauseAfter = -1;
std::function<void(int)> gAtPause;

const char* const kTempEnd = ".kxtmp";

// A name for a temporary file beside `target` that no other save - of this
// program or another - will pick: the target's name, random letters, and the
// temporary end. Only the exclusive create decides; the name merely makes a
// clash unlikely.
fs::path TempNameBeside(const fs::path& target) {
  static std::mt19937_64 rng = [] {
    std::random_device rd;
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::seed_seq seq{rd(), rd(), static_cast<unsigned>(now), static_cast<unsigned>(now >> 32)};
    return std::mt19937_64(seq);
  }();
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = target.filename().string().substr(0, 200) + ".";
  for (int i = 0; i < 8; ++i) name += kLetters[rng() % (sizeof kLetters - 1)];
  return target.parent_path() / (name + kTempEnd);
}

// The bytes into `fd`, honouring the test hooks. With `stopOnSignal` a
// signal ends the write (a pipe whose reader never reads must not hold the
// program); otherwise an interrupted write goes on.
#ifndef _WIN32
bool WriteBody(int fd, const std::string& contents, bool stopOnSignal, std::string& error) {
  std::size_t limit = contents.size();
  const bool injected = gFailAfter >= 0;
  if (injected) limit = std::min<std::size_t>(limit, static_cast<std::size_t>(std::exchange(gFailAfter, -1)));
  std::size_t pauseAt = std::string::npos;
  if (gPauseAfter >= 0)
    pauseAt = std::min<std::size_t>(limit, static_cast<std::size_t>(std::exchange(gPauseAfter, -1)));
  std::size_t done = 0;
  for (;;) {
    if (done == pauseAt) {
      pauseAt = std::string::npos;
      if (const auto atPause = std::exchange(gAtPause, nullptr)) atPause(fd);
    }
    if (done >= limit) break;
    const std::size_t end = pauseAt != std::string::npos && done < pauseAt ? pauseAt : limit;
    const ssize_t n = ::write(fd, contents.data() + done, end - done);
    if (n < 0) {
      if (errno == EINTR && !stopOnSignal) continue;
      error = std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (injected) {
    error = "write interrupted";
    return false;
  }
  return true;
}

// The file a path finally names, through any chain of symbolic links (a
// link's relative target counts from the link's own folder). `exists` tells
// whether that file is there; `st` then describes it.
bool FollowLinks(const std::string& path, fs::path& out, struct stat& st, bool& exists, std::string& error) {
  fs::path p(path);
  for (int hops = 0;; ++hops) {
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        error = std::strerror(errno);
        return false;
      }
      exists = false;
      out = p;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      out = p;
      return true;
    }
    if (hops >= 40) {
      error = std::strerror(ELOOP);
      return false;
    }
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
      error = std::strerror(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    link.resize(static_cast<std::size_t>(n));
    const fs::path next(link);
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
}

// The checks every save of an existing file makes before it writes: a
// folder is no file, and a file nobody may write (mode 444, as a user marks
// a result to keep) is refused even to root, who could write it regardless.
bool RefusedTarget(const fs::path& p, const struct stat& st, std::string& error) {
  if (S_ISDIR(st.st_mode)) {
    error = "is a directory";
    return true;
  }
  if (!S_ISREG(st.st_mode)) return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    error = "the file is read-only";
    return true;
  }
  if (::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0) {
    error = std::strerror(errno);
    return true;
  }
  return false;
}

struct TempFile {
  int fd = -1;
  fs::path path;  // empty while the file has no name
};

// Creates the temporary file in `dir`: where the system allows, without a
// name at all, so that a save killed while it writes leaves nothing behind;
// otherwise under a unique name, created exclusively (a planted file or link
// of that name is never opened).
bool OpenTemp(const fs::path& dir, const fs::path& target, mode_t mode, bool unnamed, TempFile& t,
              std::string& error) {
#ifdef O_TMPFILE
  if (unnamed) {
    t.fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (t.fd >= 0) return true;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      error = std::strerror(errno);
      return false;
    }
  }
#else
  (void)dir;
  (void)unnamed;
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = TempNameBeside(target);
    t.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (t.fd >= 0) {
      t.path = name;
      return true;
    }
    if (errno != EEXIST) {
      error = std::strerror(errno);
      return false;
    }
  }
  error = std::strerror(EEXIST);
  return false;
}

enum class Linked { Yes, Failed, Unsupported };

// Gives an unnamed temporary file its unique name, just before the rename.
Linked NameTemp(TempFile& t, const fs::path& target, std::string& error) {
  const std::string self = "/proc/self/fd/" + std::to_string(t.fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = TempNameBeside(target);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      t.path = name;
      return Linked::Yes;
    }
    if (errno == ENOENT || errno == EPERM || errno == EXDEV) return Linked::Unsupported;
    if (errno != EEXIST) {
      error = std::strerror(errno);
      return Linked::Failed;
    }
  }
  error = std::strerror(EEXIST);
  return Linked::Failed;
}

// The rename is on disk only once the folder is.
void SyncFolder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The folder the temporary file of `target` is made in.
fs::path FolderOf(const fs::path& target) {
  return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

bool ReplaceRegularFile(const fs::path& target, const struct stat* existing, const std::string& contents,
                        std::string& error) {
  const fs::path dir = FolderOf(target);
  const mode_t mode = existing ? (existing->st_mode & 0777) : 0666;
  for (const bool unnamed : {true, false}) {
    TempFile t;
    if (!OpenTemp(dir, target, mode, unnamed, t, error)) return false;
    auto discard = [&] {
      if (t.fd >= 0) ::close(t.fd);
      if (!t.path.empty()) ::unlink(t.path.c_str());
    };
    if (existing) {
      // The new file is the old one's successor: same owner where allowed,
      // same permissions exactly (the creation mask has no say).
      if ((existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) &&
          ::fchown(t.fd, existing->st_uid, existing->st_gid) != 0) {
        // Another owner cannot be kept without privileges; the file is ours.
      }
      if (::fchmod(t.fd, mode) != 0) {
        error = std::strerror(errno);
        discard();
        return false;
      }
    }
    if (!WriteBody(t.fd, contents, false, error)) {
      discard();
      return false;
    }
    // Pushed to the disk before the rename, so that after a power cut the
    // name holds either the old text or the new one, never nothing.
    if (::fsync(t.fd) != 0) {
      error = std::strerror(errno);
      discard();
      return false;
    }
    if (t.path.empty()) {
      const Linked linked = NameTemp(t, target, error);
      if (linked == Linked::Unsupported) {
        discard();
        continue;  // once more, under a name from the start
      }
      if (linked == Linked::Failed) {
        discard();
        return false;
      }
    }
    const int closed = ::close(t.fd);
    t.fd = -1;
    if (closed != 0) {
      error = std::strerror(errno);
      discard();
      return false;
    }
    if (::rename(t.path.c_str(), target.c_str()) != 0) {
      error = std::strerror(errno);
      discard();
      return false;
    }
    SyncFolder(dir);
    return true;
  }
  error = std::strerror(ENOTSUP);
  return false;
}

// Into a FIFO, a terminal or a device as it stands: renaming a file over it
// would replace the node itself.
bool WriteDirectly(const fs::path& p, const std::string& contents, std::string& error) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = WriteBody(fd, contents, true, error);
  if (::close(fd) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  return ok;
}
#endif

}  // namespace

void SetWriteFailureAfterBytesForTest(long n) { gFailAfter = n; }

void SetWritePauseAfterBytesForTest(long n, std::function<void(int fd)> atPause) {
  gPauseAfter = n;
  gAtPause = std::move(atPause);
}

#ifndef _WIN32

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error) {
  if (path == "-") {
    std::fflush(stdout);
    return WriteBody(STDOUT_FILENO, contents, true, error);
  }
  fs::path target;
  struct stat st {};
  bool exists = false;
  if (!FollowLinks(path, target, st, exists, error)) return false;
  if (exists && RefusedTarget(target, st, error)) return false;
  if (exists && !S_ISREG(st.st_mode)) return WriteDirectly(target, contents, error);
  return ReplaceRegularFile(target, exists ? &st : nullptr, contents, error);
}

bool CanWriteFile(const std::string& path, std::string& error) {
  if (path == "-") return true;
  fs::path target;
  struct stat st {};
  bool exists = false;
  if (!FollowLinks(path, target, st, exists, error)) return false;
  if (exists && RefusedTarget(target, st, error)) return false;
  if (exists && !S_ISREG(st.st_mode)) return true;  // written directly, as it stands
  // The temporary file is created in the target's folder.
  const fs::path dir = FolderOf(target);
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // Not both there yet: the names are compared as the files they will be.
  const auto resolved = [](const std::string& p) {
    fs::path target;
    struct stat st {};
    bool exists = false;
    std::string error;
    if (!FollowLinks(p, target, st, exists, error)) target = p;
    std::error_code ec;
    const fs::path absolute = fs::absolute(target, ec).lexically_normal();
    if (ec) return target.lexically_normal();
    const fs::path key = fs::weakly_canonical(absolute, ec);
    return ec ? absolute : key;
  };
  return resolved(a) == resolved(b);
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error, std::size_t maxBytes) {
  // Opened without waiting: a FIFO with no writer would otherwise block the
  // open for ever. What it is decides before a byte is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "is a directory";
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "is not a regular file";
    return std::nullopt;
  }
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    error = "is too large";
    return std::nullopt;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
      error = "is too large";
      return std::nullopt;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

#else  // Windows: no links, FIFOs or modes to honour; the same temporary-file form.

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error) {
  std::error_code ec;
  const fs::path target(path);
  if (fs::is_directory(target, ec)) {
    error = "is a directory";
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path tmp = TempNameBeside(target);
    std::FILE* f = std::fopen(tmp.string().c_str(), "wbx");
    if (!f) {
      if (fs::exists(tmp, ec)) continue;
      error = std::strerror(errno);
      return false;
    }
    std::size_t limit = contents.size();
    const bool injected = gFailAfter >= 0;
    if (injected)
      limit = std::min<std::size_t>(limit, static_cast<std::size_t>(std::exchange(gFailAfter, -1)));
    const bool written = std::fwrite(contents.data(), 1, limit, f) == limit && std::fflush(f) == 0;
    std::fclose(f);
    if (injected || !written) {
      error = injected ? "write interrupted" : std::strerror(EIO);
      fs::remove(tmp, ec);
      return false;
    }
    fs::rename(tmp, target, ec);
    if (ec) {
      error = ec.message();
      fs::remove(tmp, ec);
      return false;
    }
    return true;
  }
  error = std::strerror(EEXIST);
  return false;
}

bool CanWriteFile(const std::string& path, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = "is a directory";
    return false;
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  const auto key = [](const std::string& p) {
    std::error_code e;
    const fs::path k = fs::weakly_canonical(fs::absolute(p, e), e);
    return e ? fs::path(p).lexically_normal() : k;
  };
  return key(a) == key(b);
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error, std::size_t maxBytes) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = "is a directory";
    return std::nullopt;
  }
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
    error = "is not a regular file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  if (fs::file_size(path, ec) > maxBytes) {
    error = "is too large";
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

#endif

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
