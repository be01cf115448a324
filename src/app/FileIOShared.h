#pragma once
// What the POSIX and the Windows halves of the file layer (FileIOPosix.cpp,
// FileIOWindows.cpp) share: the names of temporary files and the write loop
// that honours the installed WriteFaults. Not for use outside the file layer.

#include <cstddef>
#include <functional>
#include <string>

#include "app/Result.h"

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
// the reason it put none.
using PutBytes = std::function<Result<std::size_t>(const char* data, std::size_t n)>;

// Writes all of `contents` through `put`, with the faults of the installed
// WriteFaults (a failure after some bytes; a pause that is handed `fd`).
Status WriteWithFaults(const std::string& contents, int fd, const PutBytes& put);

}  // namespace kx::fileio
