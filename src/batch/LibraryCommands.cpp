/*
 * Opens the tube library for the batch modes and moves records between it and the command line.
 * The reading modes check their output files first, then start the host, then open the library,
 * and hand it to List, Export or Match, which print tab-separated rows or write files. Batch runs
 * take the other direction: they open the library through OpenLibraryOf and store a finished run
 * through Keep, which both public keep functions share. Failures are told on standard error and
 * come back as an exit status, a null pointer, false or an empty optional.
 */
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
#include "instrument/PortNames.h"
#include "library/Choice.h"
#include "library/Keeping.h"
#include "library/Location.h"
#include "library/MatchedTubes.h"
#include "sim/TubeModel.h"

namespace kx::batch {
namespace {

// A missing figure prints as "-", so it cannot be taken for a measured 0.
std::string Figure(const std::optional<double>& v) { return v ? ShortForm(*v) : "-"; }
std::string Text(const std::string& s) { return s.empty() ? "-" : s; }

int List(library::Library& lib, const LibraryArgs& args) {
  library::Filter filter;
  filter.tube = args.tube;
  filter.recent = args.recent;
  const auto records = lib.list(filter);
  if (!records) {
    Report(lib.name() + ": " + records.error());
    return kExitUsage;
  }
  // A label or type holds what was typed, a line break or an escape
  // sequence included: on the terminal and to a script it is shown escaped.
  for (const auto& r : *records) {
    // Twelve tab-separated columns, from the record id to the source. The text goes through
    // Printable before the "-" for empty is put in, so a tab or line break in a label does not
    // have to be told apart from a column or row end.
    std::printf("%lld\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%d\t%s\n", static_cast<long long>(r.id),
                Text(Printable(r.tube)).c_str(), Text(Printable(r.label)).c_str(),
                Printable(r.takenAt).c_str(), library::KindName(r.kind), Figure(r.key.iaOp).c_str(),
                Figure(r.key.gm).c_str(), Figure(r.key.mu).c_str(), Figure(r.key.emission).c_str(),
                Figure(r.modelError).c_str(), r.section, Text(Printable(r.source)).c_str());
  }
  std::fflush(stdout);
  return kExitOk;
}

int Export(library::Library& lib, const LibraryArgs& args, Host& host) {
  const auto record = lib.load(args.recordId);
  if (!record) {
    Report(lib.name() + ": " + record.error());
    return kExitUsage;
  }
  // The data files are written as the windows write them, from a program
  // that is never connected; its messages go to standard error.
  BatchDialogs dialogs;
  // The dialogs, pump and port are declared before the App built on them, so they are destroyed
  // after it; keep this order.
  BatchPump pump;
  WatchedPort port(host.makePort(PortChoice{}));
  auto app = std::make_unique<App>(dialogs, pump, host.clock(), host.canvas(), port);
  bool ok = true;
  // The export call stands to the left of "&& ok", so it runs whatever happened before. If the CSV
  // file fails, the matrix file is still tried, and the status is kExitUsage even when that one
  // succeeds.
  if (!args.csv.empty()) ok = library::ExportRecord(*app, *record, args.csv, MeasuredFormat::Csv) && ok;
  if (!args.matrix.empty())
    ok = library::ExportRecord(*app, *record, args.matrix, MeasuredFormat::MeasMatrix) && ok;
  return ok ? kExitOk : kExitUsage;
}

// Three decimals for the match table, where figures are compared by eye; the listing uses Figure,
// which does not round to a fixed number of decimals first.
std::string Rounded(const std::optional<double>& v) { return v ? ShortForm(Decimals(*v, 3)) : "-"; }

int Match(library::Library& lib, const MatchArgs& args) {
  const auto records = lib.loadType(args.tube);
  if (!records) {
    Report(lib.name() + ": " + records.error());
    return kExitUsage;
  }
  const auto by = args.by;
  // The set size, not the option, decides the wording below: 2 reads "pair", another size "quad".
  const int size = SetSize(args.sets);
  const library::MatchedTubes m = library::MatchKept(*records, by, size, args.tolerance);
  // No set is a status of its own, apart from a library that cannot be read. It returns before the
  // PDF is written, so a report asked for with --pdf is made only when there is a set to show.
  if (m.sets.empty()) {
    Report("no " + std::string(size == 2 ? "pair" : "quad") + " of " + args.tube + " within " +
           ShortForm(args.tolerance) + " % among " + std::to_string(m.tubes.size()) + " tubes");
    return kExitNoSet;
  }
  std::printf("set\tlabel\tIa (mA)\tgm (mA/V)\tmu\temission (%%)\tsource\n");
  for (std::size_t k = 0; k < m.sets.size(); ++k) {
    const auto& set = m.sets[k];
    // Members are indexes into m.tubes, the list MatchKept returns, and must not be used on the
    // records loaded above.
    for (std::size_t i : set.members) {
      const library::TubeRecord& t = m.tubes[i];
      std::printf("%zu\t%s\t%s\t%s\t%s\t%s\t%s\n", k + 1, Printable(t.label).c_str(),
                  Rounded(t.key.iaOp).c_str(), Rounded(t.key.gm).c_str(), Rounded(t.key.mu).c_str(),
                  Rounded(t.key.emission).c_str(), Text(Printable(t.source)).c_str());
    }
    // The mark adds a fourth column to the spread row, and its tab, only when there is one to
    // show.
    const std::string mark = library::SimulatedMark(m, set);
    std::printf("%zu\tspread\t%s%s\n", k + 1, ShortForm(Decimals(set.spread, 2)).c_str(),
                mark.empty() ? "" : ("\t" + mark).c_str());
  }
  std::fflush(stdout);
  // The table is already out and flushed when the report is tried, so a failed PDF changes the
  // status but loses no result.
  if (!args.pdf.empty() && !WriteMatchReport(args, m.tubes, m.sets)) return kExitUsage;
  return kExitOk;
}

}  // namespace

std::unique_ptr<library::Library> OpenLibraryOf(const LibraryOption& args, library::Access access) {
  // A keep waiting for another program's lock ends when the run is told to.
  library::Library::setAbortCheck(&Interrupted);
  // The intended use goes into the choice of the location as well as into the opening: Read access
  // maps to Reading, other access to Keeping.
  const library::LibraryUse use =
      access == library::Access::Read ? library::LibraryUse::Reading : library::LibraryUse::Keeping;
  auto lib = library::Library::open(library::ChosenLibrary(args.library, use), access);
  if (!lib) {
    Report(lib.error());
    return nullptr;
  }
  if (!(*lib)->notice().empty()) Report((*lib)->name() + ": " + (*lib)->notice());
  return std::move(*lib);
}

// For a simulated run the name comes from the model TubeOrDefault gives back, not from the text
// typed, and its "known" answer is not used here. Otherwise the port number is turned into a
// device, with the --port overrides taken into account.
std::string SourceOf(const InstrumentRunArgs& args) {
  const PortChoice& p = args.port;
  if (p.simulate) {
    bool known = false;
    return "simulated " + sim::TubeOrDefault(p.simTube, known).name;
  }
  return DeviceForPort(p.portNumber, p.portOverrides);
}

namespace {

// Shared by KeepRun and KeepRunRecord, which differ in what they return and in whether a model can
// be passed. The source is worked out here from the port options, so callers need not supply it.
std::optional<library::TubeRecord> Keep(App& app, library::Library& lib, const InstrumentRunArgs& args,
                                        bool quickTest, const std::optional<library::FittedModel>& model) {
  const library::KeepDetails details{args.tube, args.label, "", args.section, model, SourceOf(args)};
  auto record = library::KeepMeasurement(app, lib, details, quickTest);
  if (!record) {
    Report("the run was not kept in " + lib.name() + ": " + record.error());
    return std::nullopt;
  }
  Report("kept as record " + std::to_string(record->id) + " in " + lib.name());
  return std::move(*record);
}

}  // namespace

bool KeepRun(App& app, library::Library& lib, const InstrumentRunArgs& args, bool quickTest,
             const std::optional<library::FittedModel>& model) {
  return Keep(app, lib, args, quickTest, model).has_value();
}

// Fixed to a quick test without a model; the whole record comes back because grading matches the
// kept tubes afterwards.
std::optional<library::TubeRecord> KeepRunRecord(App& app, library::Library& lib,
                                                 const InstrumentRunArgs& args) {
  return Keep(app, lib, args, true, std::nullopt);
}

namespace {

// Reading never makes a library: a mistyped name is told, not listed empty.
std::unique_ptr<library::Library> OpenForReading(const LibraryOption& args) {
  // Chosen for Reading, just as OpenLibraryOf does for Read access, so the place checked here is
  // the place opened below.
  const std::string where = library::ChosenLibrary(args.library, library::LibraryUse::Reading);
  if (!library::LibraryExists(where)) {
    Report("no library at " + library::MaskedLocation(where));
    return nullptr;
  }
  return OpenLibraryOf(args, library::Access::Read);
}

}  // namespace

int RunLibraryMode(const LibraryArgs& args, Host& host) {
  // Output files are checked before the host starts and the library is opened, so a bad path ends
  // the run early.
  if (!CheckOutputs(OutputsOf(args), host.canWriteSvg())) return kExitUsage;
  host.start();  // the library's drivers need the application object
  auto lib = OpenForReading(args);
  if (!lib) return kExitUsage;
  if (args.action == LibraryAction::exportRecord) return Export(*lib, args, host);
  return List(*lib, args);
}

int RunMatchMode(const MatchArgs& args, Host& host) {
  if (!CheckPdfOutput(args.pdf, args.library)) return kExitUsage;
  host.start();  // the library's drivers need the application object
  auto lib = OpenForReading(args);
  if (!lib) return kExitUsage;
  return Match(*lib, args);
}

}  // namespace kx::batch
