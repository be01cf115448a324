#include "batch/CommandLine.h"

#include <cstddef>
#include <utility>

namespace kx::batch {

namespace {

Mode modeOf(const std::vector<std::string>& args) {
  if (args.empty()) return Mode::window;
  const std::string& word = args.front();
  if (word == "measure") return Mode::measure;
  if (word == "quicktest") return Mode::quicktest;
  if (word == "model") return Mode::model;
  if (word == "library") return Mode::library;
  if (word == "match") return Mode::match;
  if (word == "report") return Mode::report;
  return Mode::window;
}

// Help wins over everything else on the line (Qt's options of the windows
// and their values aside).
bool asksForHelp(Mode mode, const std::vector<std::string>& args) {
  const std::size_t first = mode == Mode::window ? 0 : 1;
  for (std::size_t i = first; i < args.size(); ++i) {
    if (mode == Mode::window && options::IsQtOption(args[i])) {
      ++i;
    } else if (options::IsHelp(args[i])) {
      return true;
    }
  }
  return false;
}

// The defaults of the mode's arguments, for a line that is not read further.
ModeArgs defaultsOf(Mode mode) {
  switch (mode) {
    case Mode::window:
      return WindowArgs{};
    case Mode::measure:
      return MeasureArgs{};
    case Mode::quicktest:
      return QuickTestArgs{};
    case Mode::model:
      return ModelArgs{};
    case Mode::library:
      return LibraryArgs{};
    case Mode::match:
      return MatchArgs{};
    case Mode::report:
      return ReportArgs{};
  }
  return WindowArgs{};
}

// The mode's parser; its arguments, or why the line is refused.
template <typename ModeArgsT>
void take(Result<ModeArgsT> parsed, CommandLine& cl) {
  if (parsed) {
    cl.args = std::move(*parsed);
  } else {
    cl.error = parsed.error();
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  cl.mode = modeOf(args);
  cl.args = defaultsOf(cl.mode);
  if (asksForHelp(cl.mode, args)) {
    cl.help = true;
    return cl;
  }
  switch (cl.mode) {
    case Mode::window:
      take(ParseWindow(args), cl);
      break;
    case Mode::measure:
      take(ParseMeasure(args), cl);
      break;
    case Mode::quicktest:
      take(ParseQuickTest(args), cl);
      break;
    case Mode::model:
      take(ParseModel(args), cl);
      break;
    case Mode::library:
      take(ParseLibrary(args), cl);
      break;
    case Mode::match:
      take(ParseMatch(args), cl);
      break;
    case Mode::report:
      take(ParseReport(args), cl);
      break;
  }
  return cl;
}

void PrintUsage(Mode mode, std::FILE* out) {
  switch (mode) {
    case Mode::window:
      PrintWindowUsage(out);
      break;
    case Mode::measure:
      PrintMeasureUsage(out);
      break;
    case Mode::quicktest:
      PrintQuickTestUsage(out);
      break;
    case Mode::model:
      PrintModelUsage(out);
      break;
    case Mode::library:
      PrintLibraryUsage(out);
      break;
    case Mode::match:
      PrintMatchUsage(out);
      break;
    case Mode::report:
      PrintReportUsage(out);
      break;
  }
}

}  // namespace kx::batch
