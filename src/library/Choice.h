#pragma once
// Which library the windows and every command use: the one named (--library,
// or the Library window's field), else $KATHRIX_LIBRARY, else library.sqlite
// in the program's data folder (on Linux ~/.local/share/kathrix/).

#include <string>

namespace kx::library {

// The data folder's library file; its folder is made when missing.
std::string DataFolderLibrary();
// `given` when not empty, else $KATHRIX_LIBRARY when set, else the data
// folder's library.
std::string ChosenLibrary(const std::string& given);
// Whether a library is there to be read: an SQLite file that exists, or a
// postgresql:// URL (whether its database is there only the server knows).
bool LibraryExists(const std::string& where);

}  // namespace kx::library
