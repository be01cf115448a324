#include "library/Journal.h"

#include <utility>

#include "library/Capture.h"

namespace kx {

Journal::Journal(std::string where, std::function<std::string(const App&)> source)
    : where_(std::move(where)), source_(std::move(source)) {}
Journal::~Journal() = default;

void Journal::setWhere(const std::string& where) {
  if (where == where_) return;
  where_ = where;
  lib_.reset();
  told_ = false;
}

Result<library::Library*> Journal::library() {
  if (lib_) return lib_.get();
  auto keeping = library::Library::open(where_, library::Access::Keep);
  if (keeping) {
    lib_ = std::move(*keeping);
    return lib_.get();
  }
  // A library this user may only read (a read-only file, a SELECT-only
  // login) is still listed, opened and matched; a keep into it says why not.
  auto reading = library::Library::open(where_, library::Access::Read);
  if (!reading) return Fail(keeping.error());
  lib_ = std::move(*reading);
  return lib_.get();
}

void Journal::measured(App& app, Measured what) {
  const bool quickTest = what == Measured::QuickTest;
  library::KeepDetails details;
  details.tube = tube_;
  details.section = 1;
  details.source = sourceOf(app);
  details.recent = true;
  auto record = quickTest ? library::CaptureQuickTest(app, details) : library::CaptureCurves(app, details);
  // Nothing to keep (a quick test cut short) is no failure of the library.
  if (!record) return;
  const Result<library::Library*> opened = library();
  library::Library* lib = opened ? *opened : nullptr;
  // The first step that failed: the opening, the keep, or the trim.
  bool failed = !lib;
  std::string error = opened.error();
  if (lib) {
    if (const Status kept = lib->keep(*record); !kept) {
      failed = true;
      error = kept.error();
    } else if (const Result<int> trimmed = lib->trimRecent(limit_); !trimmed) {
      failed = true;
      error = trimmed.error();
    }
  }
  if (failed) {
    if (lib && record->id != 0) {
      // Kept, but the old ones did not go: the measurement is safe.
      told_ = false;
    } else {
      // A library that could not be opened is tried again at the next keep.
      if (!lib) lib_.reset();
      if (!told_)
        app.s.lblJournalStatus = "The journal could not keep the " +
                                 std::string(quickTest ? "quick test" : "measurement") + ": " + error;
      told_ = true;
      return;
    }
  }
  told_ = false;
  lastKept_ = record->id;
  if (!quickTest) MarkMeasurementKept(app.s);
  app.s.lblJournalStatus = std::string(quickTest ? "Quick test" : "Measurement") +
                           " kept in the journal as record " + std::to_string(record->id) + " (" +
                           std::to_string(record->points.size()) + " points)";
}

}  // namespace kx
