/*
 * Collects library records into sheets, has them laid out as PDF text, and saves that text to a
 * file. RunReportMode loads the records itself, while WriteMatchReport is given tubes and sets
 * already matched by the caller. Both end in Save, which reports failure of the layout and of the
 * writing.
 */
#include "batch/ReportCommand.h"

#include <string>

#include "app/FileIO.h"
#include "batch/BatchAdapters.h"
#include "batch/LibraryCommands.h"
#include "report/Report.h"

namespace kx::batch {

namespace {

report::Options OptionsOf(report::Paper paper) {
  report::Options o;
  o.paper = paper;
  return o;
}

bool Save(const std::string& path, const Result<std::string>& pdf) {
  // The layout's result comes in unopened, so callers need no error check of their own; a failed
  // layout leaves the file untouched.
  if (!pdf) {
    Report("no report was written: " + pdf.error());
    return false;
  }
  if (const Status saved = report::SavePdf(path, *pdf); !saved) {
    Report("the report was not written: " + saved.error());
    return false;
  }
  return true;
}

}  // namespace

bool CheckPdfOutput(const std::string& pdf, const std::string& library) {
  if (pdf.empty()) return true;
  if (const Status writable = CanWriteFile(pdf); !writable) {
    Report(pdf + ": " + writable.error());
    return false;
  }
  // The library option need not name a file, so the two are compared only when a file of that name
  // exists.
  if (FileExists(library) && SameFile(pdf, library)) {
    Report(pdf + ": is the library's own file");
    return false;
  }
  return true;
}

int RunReportMode(const ReportArgs& args, Host& host) {
  if (!CheckPdfOutput(args.pdf, args.library)) return kExitUsage;
  host.start();  // the library's drivers and the report's fonts need the application object
  auto lib = OpenLibraryOf(args);
  if (!lib) return kExitUsage;
  std::vector<report::TubeSheet> sheets;
  // Sheets follow the order of the ids given. One record that cannot be loaded ends the run with
  // no PDF written.
  for (long long id : args.recordIds) {
    auto record = lib->load(id);
    if (!record) {
      Report(lib->name() + ": " + record.error());
      return kExitUsage;
    }
    report::TubeSheet sheet;
    sheet.record = std::move(*record);
    sheets.push_back(std::move(sheet));
  }
  return Save(args.pdf, report::TubeReportPdf(sheets, OptionsOf(args.paper))) ? kExitOk : kExitUsage;
}

bool WriteMatchReport(const MatchArgs& args, const std::vector<library::TubeRecord>& tubes,
                      const std::vector<library::MatchedSet>& sets) {
  report::MatchSheet match;
  // The type as the records spell it is preferred to the one typed on the command line.
  match.tube = tubes.empty() ? args.tube : tubes.front().tube;
  match.by = args.by;
  match.setSize = SetSize(args.sets);
  match.tolerancePercent = args.tolerance;
  match.tubes = tubes;
  match.sets = sets;
  return Save(args.pdf, report::MatchReportPdf(match, OptionsOf(args.paper)));
}

}  // namespace kx::batch
