#pragma once
// The tube library from the command line: keeping a batch run
// (--tube TYPE --label LABEL [--section N] [--library DB]), `kathrix library
// list|export` and `kathrix match pairs|quads`. Each uses the library in
// use: --library DB, else $KATHRIX_LIBRARY, else the data folder's
// library.sqlite, as the windows do. Only keeping creates a library; the
// reading verbs refuse one that is not there.

#include <memory>
#include <optional>
#include <string>

#include "app/App.h"
#include "batch/BatchRun.h"
#include "batch/CommandLine.h"
#include "library/Library.h"

namespace kx::batch {

// The library a run keeps into, opened before anything is measured (or the
// one a reading verb reads); empty after its message on standard error.
std::unique_ptr<library::Library> OpenLibraryOf(const LibraryOption& args,
                                                library::Access access = library::Access::Keep);
// Where a batch run's data come from: the device, or "simulated 12AX7".
std::string SourceOf(const InstrumentRunArgs& args);
// Keeps the finished run (the measured curves, or the quick test) and tells
// its record id on standard error; false after the reason.
// A fitted model (measure --model) is kept with the curves.
bool KeepRun(App& app, library::Library& lib, const InstrumentRunArgs& args, bool quickTest,
             const std::optional<library::FittedModel>& model = std::nullopt);
// The same for a quick test, giving back the record kept.
std::optional<library::TubeRecord> KeepRunRecord(App& app, library::Library& lib,
                                                 const InstrumentRunArgs& args);

// kathrix library ...; the process's exit status.
int RunLibraryMode(const LibraryArgs& args, Host& host);
// kathrix match ...; the process's exit status.
int RunMatchMode(const MatchArgs& args, Host& host);

}  // namespace kx::batch
