#pragma once
// The tube library from the command line: keeping a batch run
// (--library DB --tube TYPE --label LABEL [--section N]), `kathrix library
// list|export` and `kathrix match pairs|quads`.

#include <memory>
#include <optional>

#include "app/App.h"
#include "batch/BatchRun.h"
#include "batch/CommandLine.h"
#include "library/Library.h"

namespace kx::batch {

// The library a run keeps into, opened before anything is measured (or the
// one a reading verb reads); empty after its message on standard error.
std::unique_ptr<library::Library> OpenLibraryOf(const Args& args,
                                                library::Access access = library::Access::Keep);
// Keeps the finished run (the measured curves, or the quick test) and tells
// its record id on standard error; false after the reason.
// A fitted model (measure --model) is kept with the curves.
bool KeepRun(App& app, library::Library& lib, const Args& args, bool quickTest,
             const std::optional<library::FittedModel>& model = std::nullopt);

// kathrix library ... and kathrix match ...; the process's exit status.
int RunLibraryMode(Mode mode, const Args& args, Host& host);

}  // namespace kx::batch
