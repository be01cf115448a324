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

OutputFiles OutputsOf(const MeasureArgs& a) {
  const std::string none;
  const std::string& spice = a.model ? a.model->spice : none;
  const std::string& json = a.model ? a.model->json : none;
  return {{"the set-up file", a.setup},
          {{"--matrix", a.matrix},
           {"--list", a.list},
           {"--block", a.block},
           {"--csv", a.csv},
           {"--csv-fit", a.csvFit},
           {"--plot", a.plot},
           {"--spice", spice},
           {"--json", json}}};
}

OutputFiles OutputsOf(const ModelArgs& a) {
  return {{"the data file", a.dataFiles.empty() ? std::string() : a.dataFiles.front()},
          {{"--spice", a.fit.spice}, {"--json", a.fit.json}}};
}

// library export: its data files; nothing is read but the library.
OutputFiles OutputsOf(const LibraryArgs& a) {
  return {{"the set-up file", ""}, {{"--matrix", a.matrix}, {"--csv", a.csv}}};
}

bool CheckOutputs(const OutputFiles& files, bool canWriteSvg) {
  // The input - the set-up file, or the data file of kathrix model - and the
  // calibration file: an output over it would leave every later run reading
  // its numbers as factors.
  std::vector<std::pair<std::string, std::string>> seen = {files.input,
                                                           {"the calibration file", kDefaultCalFile}};
  for (const auto& [option, path] : files.outputs) {
    if (path.empty()) continue;
    for (const auto& [other, otherPath] : seen) {
      if (SameFile(path, otherPath)) {
        Report(std::string(option) + " \"" + path + "\" is the same file as " + other);
        return false;
      }
    }
    seen.emplace_back(option, path);
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::path(path), ec)) {
      Report("cannot write \"" + path + "\": it is a directory");
      return false;
    }
    if (std::strcmp(option, "--plot") == 0) {
      const Result<std::string> format = PlotFormatOf(path);
      if (!format) {
        Report(format.error());
        return false;
      }
      if (!canWriteSvg && *format == "svg") {
        Report("cannot write \"" + path + "\": this build cannot write SVG files");
        return false;
      }
    }
    // Decided as the save will decide it, without leaving anything behind.
    if (const Status writable = CanWriteFile(path); !writable) {
      Report("cannot write \"" + path + "\": " + writable.error());
      return false;
    }
  }
  return true;
}

}  // namespace kx::batch
