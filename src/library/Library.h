#pragma once
// The tube library: kept measurements in an SQLite file or a PostgreSQL
// database, through Qt SQL's drivers (one code path and one bound-parameter
// interface for both engines). The schema carries its version; opening a
// library for keeping brings an older schema up to date, and refuses a newer
// one. Opening it for reading changes nothing, so a read-only file, a
// read-only database or a login that may only SELECT can list, export and
// match.
//
// Every keep and every delete is one transaction: a record is there whole or
// not at all, also when the program is killed in the middle, and several
// programs may keep into one library at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Result.h"
#include "library/Record.h"

namespace kx::library {

// The schema version this program writes.
inline constexpr int kSchemaVersion = 3;

// Which records a listing shows. Empty fields do not filter.
struct Filter {
  std::string tube;  // the type, compared without regard to case
  std::string text;  // a piece of the label or the notes, without regard to case
  std::optional<RecordKind> kind;
  // Only the journal's recent records, or only the kept ones; both when unset.
  std::optional<bool> recent = std::nullopt;
};

// What a program does with a library it opens.
enum class Access {
  Read,  // list, load, match: nothing is written, a missing library is refused
  Keep,  // also keep and delete: the library is created or brought up to date,
         // and the right to keep in it is checked at once
};

// How long a keep waits for another program's lock on the library before it
// gives up (a signal ends the wait at once).
inline constexpr int kLockWaitSeconds = 30;
// The characters of a record's notes that a listing carries (load has all).
inline constexpr int kListedNoteLength = 200;
// How many recent records the journal holds unless told otherwise.
inline constexpr int kDefaultJournalLimit = 200;

class Library {
 public:
  // Opens the library named by `where`: a file path or a postgresql:// URL.
  // The reason, with the library's name (its password masked), when it
  // cannot be opened for that access. Needs a QCoreApplication.
  static Result<std::unique_ptr<Library>> open(const std::string& where, Access access);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool isPostgres() const;
  Access access() const;
  // What the user should know about the connection (SSL asked for and not
  // used); empty when nothing.
  const std::string& notice() const;
  // The name for messages: a URL's user part and password masked.
  const std::string& name() const { return name_; }
  int schemaVersion() const;

  // Keeps a record in one transaction and sets its id; the reason when not.
  Status keep(TubeRecord& record);
  // Keeps many records (an import) in one transaction: all or none.
  Status keepAll(std::vector<TubeRecord>& records);
  Result<std::vector<RecordSummary>> list(const Filter& filter);
  // The reason when there is no such record.
  Result<TubeRecord> load(std::int64_t id);
  // The reason when there is no such record or it cannot be deleted.
  Status remove(std::int64_t id);
  // Gives a record its type and label: a recent record becomes a kept one.
  // The reason when there is no such record or either is empty.
  Status label(std::int64_t id, const std::string& tube, const std::string& label);
  // Deletes the recent records beyond the newest `limit`, oldest first; kept
  // records are never touched. The number deleted.
  Result<int> trimRecent(int limit);
  // All records of one type with their points, for matching: one consistent
  // read, in a few queries.
  Result<std::vector<TubeRecord>> loadType(const std::string& tube);

  // Asked while a keep waits for another program's lock: true ends the wait
  // (the program was told to end). Called from the waiting thread only.
  static void setAbortCheck(std::function<bool()> aborted);

  struct Engine;

 private:
  Library(std::unique_ptr<Engine> engine, std::string name);
  std::unique_ptr<Engine> engine_;
  std::string name_;
};

// Called inside a keep, after every row of the record is written and before
// the transaction commits. A test that kills the process there sees what a
// crash in the middle of a keep leaves.
class KeepPause {
 public:
  virtual ~KeepPause() = default;
  virtual void atPause() = 0;
};

// Puts a KeepPause in place for as long as it lives, and the one before it
// back after; none is in place unless a test installs one.
class ScopedKeepPause {
 public:
  explicit ScopedKeepPause(KeepPause& pause);
  ~ScopedKeepPause();
  ScopedKeepPause(const ScopedKeepPause&) = delete;
  ScopedKeepPause& operator=(const ScopedKeepPause&) = delete;

 private:
  KeepPause* previous_;
};

}  // namespace kx::library
