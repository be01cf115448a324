#pragma once
// kathrix quicktest triode|pentode SETUP.kxs --port DEVICE [--tsv]
// [--tube TYPE --label LABEL ...] [--repeat]: the quick test of the set-up
// file's set points, printed as a table; with --repeat a box of tubes graded
// one after another.

#include <cstdio>
#include <string>
#include <vector>

#include "app/Result.h"
#include "app/State.h"
#include "batch/CommandLineOptions.h"

namespace kx::batch {

struct QuickTestArgs : InstrumentRunArgs {
  QuickTestKind kind = kQuickTestTriode;  // the quick-test window the test is the one of
  bool tsv = false;                       // one line per result label instead of the table
  bool repeat = false;                    // --repeat: one tube after another
};

// `args` are the arguments after the program's name, "quicktest" first.
Result<QuickTestArgs> ParseQuickTest(const std::vector<std::string>& args);

void PrintQuickTestUsage(std::FILE* out);

}  // namespace kx::batch
