#pragma once
// The command line of every mode: the windows (`kathrix [--simulate[=TUBE]]
// [--port N=DEVICE]...`) and the batch modes `kathrix measure` and
// `kathrix quicktest`, `kathrix model` (a tube model fitted to a data file),
// the tube library's `kathrix library` and `kathrix match`, and `kathrix
// report`. Each mode has its own arguments, parser and help text in
// CommandLine<Mode>.h; all read their options by the same rules
// (CommandLineOptions.h). This picks the mode and hands back its arguments.

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "batch/CommandLineLibrary.h"
#include "batch/CommandLineMatch.h"
#include "batch/CommandLineMeasure.h"
#include "batch/CommandLineModel.h"
#include "batch/CommandLineOptions.h"
#include "batch/CommandLineQuickTest.h"
#include "batch/CommandLineReport.h"
#include "batch/CommandLineWindow.h"

namespace kx::batch {

enum class Mode { window, measure, quicktest, model, library, match, report };

// The program's exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitLinkFault = 1;
inline constexpr int kExitUsage = 2;  // refused arguments, set-up file or output file
inline constexpr int kExitNoFit = 3;  // a tube model could not be fitted
// The run ended normally and its files were written, but the library did not keep it.
inline constexpr int kExitNotKept = 4;
inline constexpr int kExitNoSet = 3;  // match: no set within the tolerance
inline constexpr int kExitInterrupted = 130;

// The arguments of one mode, in the order of Mode.
using ModeArgs =
    std::variant<WindowArgs, MeasureArgs, QuickTestArgs, ModelArgs, LibraryArgs, MatchArgs, ReportArgs>;

struct CommandLine {
  Mode mode = Mode::window;
  bool help = false;  // --help or -h: print the mode's help, do nothing else
  std::string error;  // not empty: the command line is refused, for this reason
  ModeArgs args;      // the mode's arguments as read; its defaults after help or an error
};

// `args` are the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

void PrintUsage(Mode mode, std::FILE* out);

}  // namespace kx::batch
