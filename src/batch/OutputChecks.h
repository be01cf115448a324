#pragma once
// The output files of a batch run, checked before anything is measured.

#include <string>

#include "batch/CommandLine.h"

namespace kx::batch {

// Output files must be writable before anything is measured, so that a long
// run never ends without its results: each is a file of its own (not the
// set-up file, not the calibration file start-up reads, not another output, not a
// directory, not read-only) in a folder where a file can be created.
// `canWriteSvg` says whether this build draws SVG plots. False after a
// message on standard error.
bool CheckOutputs(const Args& a, bool canWriteSvg);

}  // namespace kx::batch
