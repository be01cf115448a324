#pragma once
// The journal: every run that measured points (finished, aborted or ended by
// a fault) and every quick test is kept by itself in the library in use, as
// a recent record without a label, with what Keep would keep. The newest
// recent records (200 unless set otherwise) stay; older ones go, oldest
// first; kept records are never touched. A measurement the journal holds
// needs no question before it is replaced. When the library cannot be
// written, the status line says so once and the program goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/App.h"
#include "library/Library.h"

namespace kx {

class Journal final : public MeasurementJournal {
 public:
  // `source` names where the data of a measurement came from (the
  // instrument's port, "simulated 12AX7"), asked at each keep.
  Journal(std::string where, std::function<std::string(const App&)> source);
  ~Journal() override;

  // The library in use; a change closes the one open.
  const std::string& where() const { return where_; }
  void setWhere(const std::string& where);
  int limit() const { return limit_; }
  void setLimit(int limit) { limit_ = limit < 0 ? 0 : limit; }
  // The tube type recent records are given (the last one kept, the
  // simulated tube); may be empty.
  void setTube(std::string tube) { tube_ = std::move(tube); }
  const std::string& tube() const { return tube_; }
  // Where the data of the current measurement came from.
  std::string sourceOf(const App& app) const { return source_ ? source_(app) : std::string(); }

  // The open library, opened on first use; the reason when it cannot be
  // opened.
  Result<library::Library*> library();

  void measured(App& app, Measured what) override;
  // The id of the last record the journal kept, 0 before the first.
  std::int64_t lastKept() const { return lastKept_; }

 private:
  std::string where_;
  std::function<std::string(const App&)> source_;
  std::unique_ptr<library::Library> lib_;
  std::string tube_;
  int limit_ = library::kDefaultJournalLimit;
  std::int64_t lastKept_ = 0;
  bool told_ = false;  // the status line has said that keeping fails
};

}  // namespace kx
