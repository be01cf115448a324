#include "app/FileIO.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <utility>

#include "app/FileIOShared.h"

// The file layer on Windows. The program's names are UTF-8; each becomes a
// wide name at the system call, so any letter of any language works whatever
// the ANSI code page. The temporary file is made with CREATE_NEW (exclusive),
// flushed to the disk and moved over the target with MOVEFILE_WRITE_THROUGH.

namespace kx {

namespace {

std::wstring Wide(const std::string& utf8, bool& ok) {
  ok = true;
  if (utf8.empty()) return {};
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) {
    ok = false;
    return {};
  }
  const int size = static_cast<int>(utf8.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) {
    ok = false;
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n);
  return wide;
}

std::string Narrow(const wchar_t* wide, std::size_t length) {
  if (length == 0 || length > static_cast<std::size_t>(INT_MAX)) return {};
  const int size = static_cast<int>(length);
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string narrow(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, size, narrow.data(), n, nullptr, nullptr);
  return narrow;
}

std::string Narrow(const std::wstring& wide) { return Narrow(wide.data(), wide.size()); }

// The reason for a failed call, in the words the POSIX side uses where the
// two mean the same.
std::string ErrorText(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
      return std::strerror(EACCES);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::strerror(EEXIST);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::strerror(ENOSPC);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "the file is in use by another program";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return "the name is not valid here";
    case ERROR_WRITE_PROTECT:
      return "the disk is write-protected";
    default:
      break;
  }
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (n > 0 && text) {
    message = Narrow(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.'))
      message.pop_back();
  }
  if (text) ::LocalFree(text);
  return message.empty() ? "Windows error " + std::to_string(code) : message;
}

std::string LastError() { return ErrorText(::GetLastError()); }

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (ok()) ::CloseHandle(h);
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
  // Closes now; false (the reason then in GetLastError) when the close fails.
  bool close() {
    const HANDLE old = std::exchange(h, INVALID_HANDLE_VALUE);
    return old == INVALID_HANDLE_VALUE || ::CloseHandle(old) != 0;
  }
};

bool IsDevice(const std::wstring& full) { return full.rfind(L"\\\\.\\", 0) == 0; }

// Names this long (the longest folder name CreateDirectoryW takes, with room
// for a file name) are given to the system in the \\?\ form.
constexpr std::size_t kLongNameFrom = 248;

// A name as the system will take it: the absolute wide path. A name of a
// device (NUL, CON, COM1..COM9, LPT1..LPT9, also in a folder or with an
// extension, and every \\.\ name) comes back as \\.\NAME; a long name in
// its \\?\ form.
Result<std::wstring> FullPath(const std::string& path) {
  bool ok = false;
  const std::wstring wide = Wide(path, ok);
  if (!ok || wide.empty()) return Fail(path.empty() ? std::strerror(ENOENT) : "the name is not valid UTF-8");
  const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return Fail(LastError());
  std::wstring full(n, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return Fail(LastError());
  full.resize(got);
  // Past MAX_PATH a name reaches the system only in its long form.
  const bool unc = full.rfind(L"\\\\", 0) == 0;
  if (full.size() >= kLongNameFrom && !unc && full.size() > 2 && full[1] == L':')
    full = L"\\\\?\\" + full;
  else if (full.size() >= kLongNameFrom && unc && full.rfind(L"\\\\?\\", 0) != 0 && !IsDevice(full))
    full = L"\\\\?\\UNC\\" + full.substr(2);
  return full;
}

// The folder part and the name part of an absolute path.
std::wstring FolderOf(const std::wstring& full) {
  const std::size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  // "C:\" keeps its backslash: "C:" alone is the current folder of drive C.
  if (slash == 2 && full.size() > 1 && full[1] == L':') return full.substr(0, 3);
  return full.substr(0, slash);
}

std::wstring NameOf(const std::wstring& full) {
  const std::size_t slash = full.find_last_of(L"\\/");
  return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L"\\" + name;
}

// What is under a name: nothing, a folder, or a file (and whether it is
// read-only). A link is followed to its file.
struct Found {
  std::wstring path;  // the name finally written: a link's target
  bool exists = false;
  bool directory = false;
  bool readOnly = false;
};

Result<Found> Look(const std::wstring& name) {
  Found found{name};
  std::wstring& full = found.path;
  DWORD attributes = ::GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return found;
    return Fail(ErrorText(code));  // among others a missing folder
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A symbolic link or junction: written through to the file it names.
    Handle h(::CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.ok()) {
      std::wstring target(32768, L'\0');
      const DWORD n = ::GetFinalPathNameByHandleW(h.h, target.data(), static_cast<DWORD>(target.size()), 0);
      if (n > 0 && n < target.size()) {
        target.resize(n);
        full = target;
        attributes = ::GetFileAttributesW(full.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(LastError());
      }
    } else if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
      return found;  // a link to nothing yet: the save makes a file of the link's name
    }
  }
  found.exists = true;
  found.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  found.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return found;
}

// A failure names why an existing file may not be written.
Status Writable(const Found& found) {
  if (found.directory) return Fail("is a directory");
  if (found.readOnly) return Fail("the file is read-only");
  return Status::Ok();
}

Result<std::size_t> PutToHandle(HANDLE h, const char* data, std::size_t n) {
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, std::size_t{1} << 30));
  DWORD written = 0;
  if (!::WriteFile(h, data, chunk, &written, nullptr)) return Fail(LastError());
  if (written == 0) return Fail(std::strerror(EIO));
  return std::size_t{written};
}

Status WriteBody(HANDLE h, const std::string& contents) {
  return fileio::WriteWithFaults(contents, -1,
                                 [&](const char* data, std::size_t n) { return PutToHandle(h, data, n); });
}

// "-": the bytes as they are on standard output. The C runtime's text mode
// would put a CR before every LF, also before the LF of a CR LF already
// there; binary mode for this write only.
Status WriteStandardOutput(const std::string& contents) {
  std::fflush(stdout);
  const int fd = _fileno(stdout);
  if (fd < 0) return Fail(std::strerror(EBADF));
  const int previous = _setmode(fd, _O_BINARY);
  Status written =
      fileio::WriteWithFaults(contents, fd, [&](const char* data, std::size_t n) -> Result<std::size_t> {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(n, std::size_t{1} << 30));
        const int put = _write(fd, data, chunk);
        if (put <= 0) return Fail(put < 0 ? std::strerror(errno) : std::strerror(EIO));
        return static_cast<std::size_t>(put);
      });
  if (previous != -1) _setmode(fd, previous);
  return written;
}

// Into a device as it stands (NUL, a COM port): there is nothing to rename
// over.
Status WriteDirectly(const std::wstring& device, const std::string& contents) {
  Handle h(::CreateFileW(device.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return Fail(LastError());
  Status written = WriteBody(h.h, contents);
  if (!h.close() && written) return Fail(LastError());
  return written;
}

std::wstring TempNameBeside(const std::wstring& target) {
  bool ok = false;  // a name made of a UTF-8 name and ASCII letters is UTF-8
  return Join(FolderOf(target), Wide(fileio::TempNameFor(Narrow(NameOf(target))), ok));
}

// Removes the temporary files of `target` that a killed save left: names of
// this file's temporary pattern that can be deleted. A save going on keeps
// its temporary file open without sharing it for deletion, so that one stays.
void RemoveStaleTemps(const std::wstring& target) {
  const std::wstring folder = FolderOf(target);
  const std::string name = Narrow(NameOf(target));
  WIN32_FIND_DATAW entry{};
  const HANDLE find = ::FindFirstFileW(Join(folder, NameOf(target) + L".*.kxtmp").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!fileio::IsTempNameOf(Narrow(entry.cFileName, std::wcslen(entry.cFileName)), name, true)) continue;
    ::DeleteFileW(Join(folder, entry.cFileName).c_str());
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
}

Status ReplaceRegularFile(const std::wstring& target, const std::string& contents) {
  RemoveStaleTemps(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring temp = TempNameBeside(target);
    // Shared for reading only: no other save takes it for a stale one.
    Handle h(::CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok()) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
      return Fail(ErrorText(code));
    }
    const auto discard = [&](const std::string& why) -> Status {
      h.close();
      ::DeleteFileW(temp.c_str());
      return Fail(why);
    };
    if (const Status written = WriteBody(h.h, contents); !written) return discard(written.error());
    // On the disk before the move, so that after a power cut the name holds
    // either the old text or the new one, never nothing.
    if (!::FlushFileBuffers(h.h)) return discard(LastError());
    if (!h.close()) {
      const std::string why = LastError();
      ::DeleteFileW(temp.c_str());
      return Fail(why);
    }
    if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD code = ::GetLastError();
      ::DeleteFileW(temp.c_str());
      // Another save may have taken the closed temporary file for a stale
      // one in the moment before the move: once more under a new name.
      if (code == ERROR_FILE_NOT_FOUND) continue;
      return Fail(ErrorText(code));
    }
    return Status::Ok();
  }
  return Fail(std::strerror(EEXIST));
}

// Opens an existing name for reading what it is: directories too.
HANDLE OpenToLook(const std::wstring& full, DWORD access) {
  return ::CreateFileW(full.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool FileExists(const std::string& path) {
  const Result<std::wstring> full = FullPath(path);
  if (!full) return false;
  if (IsDevice(*full)) return true;
  const Result<Found> found = Look(*full);
  return found && found->exists;
}

Status WriteFileAtomically(const std::string& path, const std::string& contents) {
  if (path == "-") return WriteStandardOutput(contents);
  const Result<std::wstring> full = FullPath(path);
  if (!full) return Fail(full.error());
  if (IsDevice(*full)) return WriteDirectly(*full, contents);
  const Result<Found> found = Look(*full);
  if (!found) return Fail(found.error());
  if (found->exists)
    if (Status writable = Writable(*found); !writable) return writable;
  return ReplaceRegularFile(found->path, contents);
}

Status CanWriteFile(const std::string& path) {
  if (path == "-") return Status::Ok();
  const Result<std::wstring> name = FullPath(path);
  if (!name) return Fail(name.error());
  if (IsDevice(*name)) return Status::Ok();  // written as it stands
  const Result<Found> found = Look(*name);
  if (!found) return Fail(found.error());
  const std::wstring& full = found->path;
  if (found->exists) {
    if (Status writable = Writable(*found); !writable) return writable;
    // The move replaces the file: a program that holds it open without
    // letting it be deleted (as spreadsheets hold their files) stops it.
    Handle h(OpenToLook(full, DELETE));
    if (!h.ok()) return Fail(LastError());
  }
  // The temporary file is made in the target's folder: made there once, and
  // gone again when closed.
  const std::wstring folder = FolderOf(full);
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(LastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Fail(std::strerror(ENOTDIR));
  for (int attempt = 0; attempt < 100; ++attempt) {
    Handle probe(::CreateFileW(TempNameBeside(full).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (probe.ok()) return Status::Ok();
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
    return Fail(ErrorText(code));
  }
  return Fail(std::strerror(EEXIST));
}

bool SameFile(const std::string& a, const std::string& b) {
  const Result<std::wstring> nameA = FullPath(a);
  const Result<std::wstring> nameB = FullPath(b);
  if (!nameA || !nameB) return a == b;
  const std::wstring& fullA = *nameA;
  const std::wstring& fullB = *nameB;
  if (!IsDevice(fullA) && !IsDevice(fullB)) {
    Handle ha(OpenToLook(fullA, 0));
    Handle hb(OpenToLook(fullB, 0));
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    if (ha.ok() && hb.ok() && ::GetFileInformationByHandle(ha.h, &ia) &&
        ::GetFileInformationByHandle(hb.h, &ib))
      return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
             ia.nFileIndexLow == ib.nFileIndexLow;
  }
  // Not both there yet: names that differ only in case are one file.
  if (fullA.size() > static_cast<std::size_t>(INT_MAX) || fullB.size() > static_cast<std::size_t>(INT_MAX))
    return false;
  return ::CompareStringOrdinal(fullA.c_str(), static_cast<int>(fullA.size()), fullB.c_str(),
                                static_cast<int>(fullB.size()), TRUE) == CSTR_EQUAL;
}

Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  const Result<std::wstring> name = FullPath(path);
  if (!name) return Fail(name.error());
  const std::wstring& full = *name;
  if (IsDevice(full)) return Fail("is not a regular file");
  Handle h(OpenToLook(full, GENERIC_READ));
  if (!h.ok()) return Fail(LastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h.h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.h, &info))
    return Fail("is not a regular file");
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Fail("is a directory");
  const unsigned long long size =
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > maxBytes) return Fail("is too large");
  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h.h, buf, sizeof buf, &n, nullptr)) return Fail(LastError());
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (text.size() + n > maxBytes) return Fail("is too large");
    text.append(buf, n);
  }
  return text;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (!wide || count != argc) {
    // Not this program's own command line (a caller that made up argv).
    if (wide) ::LocalFree(wide);
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
  }
  for (int i = 0; i < count; ++i) args.push_back(Narrow(wide[i], std::wcslen(wide[i])));
  ::LocalFree(wide);
  return args;
}

}  // namespace kx

#endif  // _WIN32
