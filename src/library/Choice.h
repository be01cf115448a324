#pragma once
// Which library the windows and every command use: the one named (--library,
// or the Library window's field), else $KATHRIX_LIBRARY, else library.sqlite
// in the program's data folder (on Linux ~/.local/share/kathrix/).

#include <string>

namespace kx::library {

// What the library is chosen for: reading makes nothing, keeping makes the
// data folder when it is missing.
enum class LibraryUse { Reading, Keeping };

// The data folder's library file.
std::string DataFolderLibrary(LibraryUse use);
// `given` when not empty, else $KATHRIX_LIBRARY when set, else the data
// folder's library.
std::string ChosenLibrary(const std::string& given, LibraryUse use);
// Whether a library is there to be read: an SQLite file that exists, or a
// postgresql:// URL (whether its database is there only the server knows).
bool LibraryExists(const std::string& where);

}  // namespace kx::library
