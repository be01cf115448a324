#include "batch/LibraryCommands.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/NumberText.h"
#include "app/PrintableText.h"
#include "batch/BatchAdapters.h"
#include "batch/OutputChecks.h"
#include "batch/ReportCommand.h"
#include "batch/Signals.h"
#include "library/Keeping.h"
#include "library/Matching.h"

namespace kx::batch {
namespace {

std::string Figure(const std::optional<double>& v) { return v ? ShortForm(*v) : "-"; }

int List(library::Library& lib, const Args& args) {
  std::vector<library::RecordSummary> records;
  std::string error;
  library::Filter filter;
  filter.tube = args.tube;
  if (!lib.list(filter, records, error)) {
    Report(lib.name() + ": " + error);
    return kExitUsage;
  }
  // A label or type holds what was typed, a line break or an escape
  // sequence included: on the terminal and to a script it is shown escaped.
  for (const auto& r : records) {
    std::printf("%lld\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%d\n", static_cast<long long>(r.id),
                Printable(r.tube).c_str(), Printable(r.label).c_str(), Printable(r.takenAt).c_str(),
                library::KindName(r.kind), Figure(r.key.iaOp).c_str(), Figure(r.key.gm).c_str(),
                Figure(r.key.mu).c_str(), Figure(r.key.emission).c_str(), Figure(r.modelError).c_str(),
                r.section);
  }
  std::fflush(stdout);
  return kExitOk;
}

int Export(library::Library& lib, const Args& args, Host& host) {
  std::string error;
  const auto record = lib.load(args.recordId, error);
  if (!record) {
    Report(lib.name() + ": " + error);
    return kExitUsage;
  }
  // The data files are written as the windows write them, from a program
  // that is never connected; its messages go to standard error.
  BatchDialogs dialogs;
  BatchPump pump;
  WatchedPort port(host.makePort(args.port));
  auto app = std::make_unique<App>(dialogs, pump, host.clock(), host.canvas(), port);
  bool ok = true;
  if (!args.csv.empty()) ok = library::ExportRecord(*app, *record, args.csv, MeasuredFormat::Csv) && ok;
  if (!args.matrix.empty())
    ok = library::ExportRecord(*app, *record, args.matrix, MeasuredFormat::MeasMatrix) && ok;
  return ok ? kExitOk : kExitUsage;
}

int Match(library::Library& lib, const Args& args) {
  std::vector<library::TubeRecord> records;
  std::string error;
  if (!lib.loadType(args.tube, records, error)) {
    Report(lib.name() + ": " + error);
    return kExitUsage;
  }
  const auto by = args.byCurves ? library::MatchBy::Curves : library::MatchBy::QuickTest;
  const auto tubes = library::MatchCandidates(records, by);
  const auto sets =
      library::MatchSets(library::Differences(tubes, by), args.action == "pairs" ? 2 : 4, args.tolerance);
  for (const auto& s : sets) {
    for (std::size_t m : s.members) std::printf("%s\t", Printable(tubes[m].label).c_str());
    std::printf("%s\n", ShortForm(Decimals(s.spread, 2)).c_str());
  }
  std::fflush(stdout);
  if (!args.pdf.empty() && !WriteMatchReport(args, tubes, sets)) return kExitUsage;
  return kExitOk;
}

}  // namespace

std::unique_ptr<library::Library> OpenLibraryOf(const Args& args, library::Access access) {
  // A keep waiting for another program's lock ends when the run is told to.
  library::Library::setAbortCheck(&Interrupted);
  auto lib = library::Library::open(args.library, access);
  if (!lib) {
    Report(lib.error());
    return nullptr;
  }
  if (!(*lib)->notice().empty()) Report((*lib)->name() + ": " + (*lib)->notice());
  return std::move(*lib);
}

bool KeepRun(App& app, library::Library& lib, const Args& args, bool quickTest,
             const std::optional<library::FittedModel>& model) {
  const library::KeepDetails details{args.tube, args.label, "", args.section, model};
  std::string error;
  const auto record = library::KeepMeasurement(app, lib, details, quickTest, error);
  if (!record) {
    Report("the run was not kept in " + lib.name() + ": " + error);
    return false;
  }
  Report("kept as record " + std::to_string(record->id) + " in " + lib.name());
  return true;
}

int RunLibraryMode(Mode mode, const Args& args, Host& host) {
  if (!CheckOutputs(args, host.canWriteSvg()) || !CheckPdfOutput(args)) return kExitUsage;
  host.start();  // the library's drivers need the application object
  auto lib = OpenLibraryOf(args, library::Access::Read);
  if (!lib) return kExitUsage;
  if (mode == Mode::match) return Match(*lib, args);
  if (args.action == "export") return Export(*lib, args, host);
  return List(*lib, args);
}

}  // namespace kx::batch
