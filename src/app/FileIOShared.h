#pragma once
// What the POSIX and the Windows halves of the file layer (FileIOPosix.cpp,
// FileIOWindows.cpp) share: the names of temporary files, the test hooks and
// the write loop that honours them. Not for use outside the file layer.

#include <cstddef>
#include <functional>
#include <string>

namespace kx::fileio {

// The end of every temporary file's name.
inline constexpr const char* kTempEnd = ".kxtmp";

// A name for a temporary file beside the file named `targetName` (a UTF-8
// file name without folder) that no other save - of this program or another -
// will pick: "NAME.xxxxxxxx.kxtmp" with eight random letters or digits. Only
// the exclusive create decides; the name merely makes a clash unlikely.
std::string TempNameFor(const std::string& targetName);

// Whether `candidate` (a file name without folder) is a temporary name that
// TempNameFor(targetName) could have made. `ignoreCase`: letters A-Z and a-z
// count as one (a system whose names differ in case only for the same file).
bool IsTempNameOf(const std::string& candidate, const std::string& targetName, bool ignoreCase);

// Puts at most `n` bytes at `data`; returns the number put (at least 1), or
// a negative number with the reason in `error`.
using PutBytes = std::function<long long(const char* data, std::size_t n, std::string& error)>;

// Writes all of `contents` through `put`, honouring the test hooks (a
// failure after n bytes; a pause after n bytes that calls the hook with
// `hookHandle`). False with a reason in `error` when not all was written.
bool WriteWithHooks(const std::string& contents, int hookHandle, const PutBytes& put, std::string& error);

}  // namespace kx::fileio
