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

library::Library* Journal::library(std::string& error) {
  if (lib_) return lib_.get();
  auto keeping = library::Library::open(where_, library::Access::Keep);
  if (keeping) {
    lib_ = std::move(*keeping);
    return lib_.get();
  }
  // A library this user may only read (a read-only file, a SELECT-only
  // login) is still listed, opened and matched; a keep into it says why not.
  auto reading = library::Library::open(where_, library::Access::Read);
  if (!reading) {
    error = keeping.error();
    return nullptr;
  }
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
  std::string error;
  auto record = quickTest ? library::CaptureQuickTest(app, details, error)
                          : library::CaptureCurves(app, details, error);
  // Nothing to keep (a quick test cut short) is no failure of the library.
  if (!record) return;
  library::Library* lib = library(error);
  int removed = 0;
  if (!lib || !lib->keep(*record, error) || !lib->trimRecent(limit_, removed, error)) {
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
