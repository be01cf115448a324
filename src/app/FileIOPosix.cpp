#include "app/FileIO.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/FileIOShared.h"

// The file layer on POSIX systems (Linux, macOS): names are bytes, taken as
// they are (UTF-8 by the program's convention).

namespace kx {

namespace fs = std::filesystem;

namespace {

// A name for a temporary file beside `target` (see fileio::TempNameFor).
fs::path TempNameBeside(const fs::path& target) {
  return target.parent_path() / fileio::TempNameFor(target.filename().string());
}

// The bytes into `fd`, with the faults of the installed WriteFaults. With
// `stopOnSignal` a signal ends the write (a pipe whose reader never reads
// must not hold the program); otherwise an interrupted write goes on.
Status WriteBody(int fd, const std::string& contents, bool stopOnSignal) {
  return fileio::WriteWithFaults(contents, fd, [&](const char* data, std::size_t n) -> Result<std::size_t> {
    for (;;) {
      const ssize_t put = ::write(fd, data, n);
      if (put >= 0) return static_cast<std::size_t>(put);
      if (errno == EINTR && !stopOnSignal) continue;
      return Fail(std::strerror(errno));
    }
  });
}

// The file a path finally names, through any chain of symbolic links (a
// link's relative target counts from the link's own folder).
struct Followed {
  fs::path path;
  bool exists = false;  // whether that file is there; `st` then describes it
  struct stat st {};
};

Result<Followed> FollowLinks(const std::string& path) {
  Followed f;
  fs::path p(path);
  for (int hops = 0;; ++hops) {
    if (::lstat(p.c_str(), &f.st) != 0) {
      if (errno != ENOENT) return Fail(std::strerror(errno));
      f.exists = false;
      f.path = p;
      return f;
    }
    if (!S_ISLNK(f.st.st_mode)) {
      f.exists = true;
      f.path = p;
      return f;
    }
    if (hops >= 40) return Fail(std::strerror(ELOOP));
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size())
      return Fail(std::strerror(n < 0 ? errno : ENAMETOOLONG));
    link.resize(static_cast<std::size_t>(n));
    const fs::path next(link);
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
}

// The checks every save of an existing file makes before it writes: a
// folder is no file, and a file nobody may write (mode 444, as a user marks
// a result to keep) is refused even to root, who could write it regardless.
// A failure names why the file may not be written.
Status Writable(const fs::path& p, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return Fail("is a directory");
  if (!S_ISREG(st.st_mode)) return Status::Ok();
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return Fail("the file is read-only");
  if (::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0) return Fail(std::strerror(errno));
  return Status::Ok();
}

// A temporary file is locked from its creation to its rename, so that a
// save can tell the temporary file of a save that is going on (locked) from
// one a killed save left behind (nobody holds it). Where the file system has
// no locks the file is simply not held.
void Hold(int fd) { (void)::flock(fd, LOCK_EX | LOCK_NB); }

// Removes the temporary files of `target` in `dir` that a killed save left:
// names of the temporary pattern of this very file that no process holds.
// Nothing else in the folder is touched, and a file that cannot be checked
// is left.
void RemoveStaleTemps(const fs::path& dir, const fs::path& target) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const std::string name = target.filename().string();
  while (const dirent* e = ::readdir(d)) {
    if (!fileio::IsTempNameOf(e->d_name, name, false)) continue;
    const fs::path stale = dir / e->d_name;
    const int fd = ::open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    // Removed only while locked here, and only the very file that was locked.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::lstat(stale.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
      ::unlink(stale.c_str());
    ::close(fd);
  }
  ::closedir(d);
}

struct TempFile {
  int fd = -1;
  fs::path path;  // empty while the file has no name
};

// Creates the temporary file in `dir`: where the system allows, without a
// name at all, so that a save killed while it writes leaves nothing behind;
// otherwise under a unique name, created exclusively (a planted file or link
// of that name is never opened).
Result<TempFile> OpenTemp(const fs::path& dir, const fs::path& target, mode_t mode, bool unnamed) {
  TempFile t;
#ifdef O_TMPFILE
  if (unnamed) {
    t.fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (t.fd >= 0) {
      Hold(t.fd);
      return t;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
      return Fail(std::strerror(errno));
  }
#else
  (void)dir;
  (void)unnamed;
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = TempNameBeside(target);
    t.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (t.fd >= 0) {
      Hold(t.fd);
      // Another save may have taken the file for a stale one in the moment
      // before the lock and removed it: then it is not ours to rename.
      struct stat mine {
      }, named{};
      if (::fstat(t.fd, &mine) == 0 && mine.st_nlink > 0 && ::lstat(name.c_str(), &named) == 0 &&
          named.st_ino == mine.st_ino && named.st_dev == mine.st_dev) {
        t.path = name;
        return t;
      }
      ::close(t.fd);
      t.fd = -1;
      continue;
    }
    if (errno != EEXIST) return Fail(std::strerror(errno));
  }
  return Fail(std::strerror(EEXIST));
}

enum class Linked { Yes, Unsupported };

// Gives an unnamed temporary file its unique name, just before the rename.
Result<Linked> NameTemp(TempFile& t, const fs::path& target) {
  const std::string self = "/proc/self/fd/" + std::to_string(t.fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = TempNameBeside(target);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      t.path = name;
      return Linked::Yes;
    }
    if (errno == ENOENT || errno == EPERM || errno == EXDEV) return Linked::Unsupported;
    if (errno != EEXIST) return Fail(std::strerror(errno));
  }
  return Fail(std::strerror(EEXIST));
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

Status ReplaceRegularFile(const fs::path& target, const struct stat* existing, const std::string& contents) {
  const fs::path dir = FolderOf(target);
  const mode_t mode = existing ? (existing->st_mode & 0777) : 0666;
  RemoveStaleTemps(dir, target);
  for (const bool unnamed : {true, false}) {
    Result<TempFile> opened = OpenTemp(dir, target, mode, unnamed);
    if (!opened) return Fail(opened.error());
    TempFile& t = *opened;
    auto discard = [&](const std::string& why) -> Status {
      if (t.fd >= 0) ::close(t.fd);
      if (!t.path.empty()) ::unlink(t.path.c_str());
      return Fail(why);
    };
    if (existing) {
      // The new file is the old one's successor: same owner where allowed,
      // same permissions exactly (the creation mask has no say).
      if ((existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) &&
          ::fchown(t.fd, existing->st_uid, existing->st_gid) != 0) {
        // Another owner cannot be kept without privileges; the file is ours.
      }
      if (::fchmod(t.fd, mode) != 0) return discard(std::strerror(errno));
    }
    if (const Status written = WriteBody(t.fd, contents, false); !written) return discard(written.error());
    // Pushed to the disk before the rename, so that after a power cut the
    // name holds either the old text or the new one, never nothing.
    if (::fsync(t.fd) != 0) return discard(std::strerror(errno));
    if (t.path.empty()) {
      const Result<Linked> linked = NameTemp(t, target);
      if (!linked) return discard(linked.error());
      if (*linked == Linked::Unsupported) {
        (void)discard({});
        continue;  // once more, under a name from the start
      }
    }
    if (::rename(t.path.c_str(), target.c_str()) != 0) return discard(std::strerror(errno));
    // Closed (and so let go) only once renamed: until then it is held as a
    // save going on. Its bytes are on the disk since the fsync, so the close
    // can no longer lose any.
    ::close(t.fd);
    SyncFolder(dir);
    return Status::Ok();
  }
  return Fail(std::strerror(ENOTSUP));
}

// Into a FIFO, a terminal or a device as it stands: renaming a file over it
// would replace the node itself.
Status WriteDirectly(const fs::path& p, const std::string& contents) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(std::strerror(errno));
  Status written = WriteBody(fd, contents, true);
  if (::close(fd) != 0 && written) return Fail(std::strerror(errno));
  return written;
}
}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Status WriteFileAtomically(const std::string& path, const std::string& contents) {
  if (path == "-") {
    std::fflush(stdout);
    return WriteBody(STDOUT_FILENO, contents, true);
  }
  const Result<Followed> target = FollowLinks(path);
  if (!target) return Fail(target.error());
  if (target->exists) {
    if (Status writable = Writable(target->path, target->st); !writable) return writable;
    if (!S_ISREG(target->st.st_mode)) return WriteDirectly(target->path, contents);
  }
  return ReplaceRegularFile(target->path, target->exists ? &target->st : nullptr, contents);
}

Status CanWriteFile(const std::string& path) {
  if (path == "-") return Status::Ok();
  const Result<Followed> target = FollowLinks(path);
  if (!target) return Fail(target.error());
  if (target->exists) {
    if (Status writable = Writable(target->path, target->st); !writable) return writable;
    if (!S_ISREG(target->st.st_mode)) return Status::Ok();  // written directly, as it stands
  }
  // The temporary file is created in the target's folder.
  const fs::path dir = FolderOf(target->path);
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return Fail(std::strerror(errno));
  return Status::Ok();
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // Not both there yet: the names are compared as the files they will be.
  const auto resolved = [](const std::string& p) {
    const Result<Followed> followed = FollowLinks(p);
    const fs::path target = followed ? followed->path : fs::path(p);
    std::error_code ec;
    const fs::path absolute = fs::absolute(target, ec).lexically_normal();
    if (ec) return target.lexically_normal();
    const fs::path key = fs::weakly_canonical(absolute, ec);
    return ec ? absolute : key;
  };
  return resolved(a) == resolved(b);
}

Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  // Opened without waiting: a FIFO with no writer would otherwise block the
  // open for ever. What it is decides before a byte is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Fail("is a directory");
  if (!S_ISREG(st.st_mode)) return Fail("is not a regular file");
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) return Fail("is too large");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(std::strerror(errno));
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) return Fail("is too large");
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace kx

#endif  // !_WIN32
