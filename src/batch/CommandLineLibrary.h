#pragma once
// kathrix library list [--tube TYPE] [--recent] and kathrix library export ID
// [--csv FILE] [--matrix FILE]: the records of the tube library in use
// (--library DB), listed or written as the program's data files.

#include <cstdio>
#include <string>
#include <vector>

#include "app/Result.h"
#include "batch/CommandLineOptions.h"

namespace kx::batch {

enum class LibraryAction { list, exportRecord };

struct LibraryArgs : LibraryOption {
  LibraryAction action = LibraryAction::list;
  std::string tube;     // list --tube TYPE: one type only
  bool recent = false;  // list --recent: the journal's records
  long long recordId = 0;
  std::string csv, matrix;  // export's files
};

// `args` are the arguments after the program's name, "library" first.
Result<LibraryArgs> ParseLibrary(const std::vector<std::string>& args);

void PrintLibraryUsage(std::FILE* out);

}  // namespace kx::batch
