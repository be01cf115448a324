#pragma once
// The output files of a batch run, checked before anything is measured.

#include <string>
#include <utility>
#include <vector>

#include "batch/CommandLine.h"

namespace kx::batch {

// The files a mode writes, and the file it reads that none may be.
struct OutputFiles {
  // What the input is called in a message ("the set-up file", "the data
  // file") and its path.
  std::pair<std::string, std::string> input;
  // Each output's option and path, in the order they are checked; an empty
  // path is not asked for.
  std::vector<std::pair<const char*, std::string>> outputs;
};

OutputFiles OutputsOf(const MeasureArgs& a);
OutputFiles OutputsOf(const ModelArgs& a);
OutputFiles OutputsOf(const LibraryArgs& a);

// Output files must be writable before anything is measured, so that a long
// run never ends without its results: each is a file of its own (not the
// set-up file, not the calibration file start-up reads, not another output, not a
// directory, not read-only) in a folder where a file can be created.
// `canWriteSvg` says whether this build draws SVG plots. False after a
// message on standard error.
bool CheckOutputs(const OutputFiles& files, bool canWriteSvg);

}  // namespace kx::batch
