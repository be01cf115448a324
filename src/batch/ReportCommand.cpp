#include "batch/ReportCommand.h"

#include <string>

#include "app/FileIO.h"
#include "batch/BatchAdapters.h"
#include "batch/LibraryCommands.h"
#include "report/Report.h"

namespace kx::batch {

namespace {

report::Options OptionsOf(const Args& args) {
  report::Options o;
  o.paper = args.letter ? report::Paper::Letter : report::Paper::A4;
  return o;
}

bool Save(const Args& args, const Result<std::string>& pdf) {
  if (!pdf) {
    Report("no report was written: " + pdf.error());
    return false;
  }
  if (const Status saved = report::SavePdf(args.pdf, *pdf); !saved) {
    Report("the report was not written: " + saved.error());
    return false;
  }
  return true;
}

}  // namespace

bool CheckPdfOutput(const Args& args) {
  if (args.pdf.empty()) return true;
  if (const Status writable = CanWriteFile(args.pdf); !writable) {
    Report(args.pdf + ": " + writable.error());
    return false;
  }
  if (FileExists(args.library) && SameFile(args.pdf, args.library)) {
    Report(args.pdf + ": is the library's own file");
    return false;
  }
  return true;
}

int RunReportMode(const Args& args, Host& host) {
  if (!CheckPdfOutput(args)) return kExitUsage;
  host.start();  // the library's drivers and the report's fonts need the application object
  auto lib = OpenLibraryOf(args);
  if (!lib) return kExitUsage;
  std::vector<report::TubeSheet> sheets;
  for (long long id : args.recordIds) {
    std::string error;
    auto record = lib->load(id, error);
    if (!record) {
      Report(lib->name() + ": " + error);
      return kExitUsage;
    }
    report::TubeSheet sheet;
    sheet.record = std::move(*record);
    sheets.push_back(std::move(sheet));
  }
  return Save(args, report::TubeReportPdf(sheets, OptionsOf(args))) ? kExitOk : kExitUsage;
}

bool WriteMatchReport(const Args& args, const std::vector<library::TubeRecord>& tubes,
                      const std::vector<library::MatchedSet>& sets) {
  report::MatchSheet match;
  match.tube = tubes.empty() ? args.tube : tubes.front().tube;
  match.by = args.byCurves ? library::MatchBy::Curves : library::MatchBy::QuickTest;
  match.setSize = args.action == "pairs" ? 2 : 4;
  match.tolerancePercent = args.tolerance;
  match.tubes = tubes;
  match.sets = sets;
  return Save(args, report::MatchReportPdf(match, OptionsOf(args)));
}

}  // namespace kx::batch
