#include "batch/OutputChecks.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/FileIO.h"
#include "app/State.h"
#include "batch/BatchAdapters.h"
#include "graph/PlotExport.h"

namespace kx::batch {

bool CheckOutputs(const Args& a, bool canWriteSvg) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--matrix", &a.matrix},  {"--list", &a.list}, {"--block", &a.block}, {"--csv", &a.csv},
      {"--csv-fit", &a.csvFit}, {"--plot", &a.plot}, {"--spice", &a.spice}, {"--json", &a.json}};
  // The input - the set-up file, or the data file of kathrix model - and the
  // calibration file: an output over it would leave every later run reading
  // its numbers as factors.
  std::vector<std::pair<std::string, std::string>> seen = {
      a.data.empty() ? std::pair<std::string, std::string>{"the set-up file", a.setup}
                     : std::pair<std::string, std::string>{"the data file", a.data},
      {"the calibration file", kDefaultCalFile}};
  for (const auto& [option, path] : outputs) {
    if (path->empty()) continue;
    for (const auto& [other, otherPath] : seen) {
      if (SameFile(*path, otherPath)) {
        Report(std::string(option) + " \"" + *path + "\" is the same file as " + other);
        return false;
      }
    }
    seen.emplace_back(option, *path);
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::path(*path), ec)) {
      Report("cannot write \"" + *path + "\": it is a directory");
      return false;
    }
    if (std::strcmp(option, "--plot") == 0) {
      const Result<std::string> format = PlotFormatOf(*path);
      if (!format) {
        Report(format.error());
        return false;
      }
      if (!canWriteSvg && *format == "svg") {
        Report("cannot write \"" + *path + "\": this build cannot write SVG files");
        return false;
      }
    }
    // Decided as the save will decide it, without leaving anything behind.
    if (const Status writable = CanWriteFile(*path); !writable) {
      Report("cannot write \"" + *path + "\": " + writable.error());
      return false;
    }
  }
  return true;
}

}  // namespace kx::batch
