#include "library/Library.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "library/Location.h"

namespace kx::library {
namespace {

// The pause a test put in place; none in a program.
KeepPause*& InstalledPause() {
  static KeepPause* pause = nullptr;
  return pause;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A figure that is absent or not finite is stored as NULL.
QVariant Nullable(const std::optional<double>& v) {
  if (!v || !std::isfinite(*v)) return QVariant(QMetaType::fromType<double>());
  return QVariant(*v);
}
std::optional<double> OptionalDouble(const QVariant& v) {
  if (v.isNull()) return std::nullopt;
  return v.toDouble();
}

// The schema, one step per version. A step, once released, is never changed:
// libraries written by earlier programs are brought up to date by the steps
// after their version. %ID% and %BIGINT% stand for the engine's own types.
struct Migration {
  int version;
  std::vector<const char*> statements;
};

const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> steps = {
      {1,
       {"CREATE TABLE tube_records (id %ID%, tube TEXT NOT NULL, label TEXT NOT NULL, "
        "section INTEGER NOT NULL, taken_at TEXT NOT NULL, kind TEXT NOT NULL, notes TEXT NOT NULL, "
        "setup TEXT NOT NULL, point_count INTEGER NOT NULL, ia_op DOUBLE PRECISION, gm DOUBLE PRECISION, "
        "mu DOUBLE PRECISION, emission DOUBLE PRECISION)",
        "CREATE TABLE tube_points (record_id %BIGINT% NOT NULL REFERENCES tube_records (id) ON DELETE "
        "CASCADE, "
        "seq INTEGER NOT NULL, curve DOUBLE PRECISION NOT NULL, ia DOUBLE PRECISION NOT NULL, "
        "is_current DOUBLE PRECISION NOT NULL, vf DOUBLE PRECISION NOT NULL, vg DOUBLE PRECISION NOT NULL, "
        "vs DOUBLE PRECISION NOT NULL, va DOUBLE PRECISION NOT NULL, PRIMARY KEY (record_id, seq))",
        "CREATE INDEX tube_records_by_tube ON tube_records (tube, label)"}},
      // Quick-test texts and fitted models.
      {2,
       {"CREATE TABLE tube_quicktest (record_id %BIGINT% NOT NULL REFERENCES tube_records (id) "
        "ON DELETE CASCADE, seq INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL, "
        "PRIMARY KEY (record_id, seq))",
        "ALTER TABLE tube_records ADD COLUMN model_name TEXT",
        "ALTER TABLE tube_records ADD COLUMN model_parameters TEXT",
        "ALTER TABLE tube_records ADD COLUMN model_error DOUBLE PRECISION"}},
      // Where the data came from, and the journal's recent records.
      {3,
       {"ALTER TABLE tube_records ADD COLUMN source TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE tube_records ADD COLUMN recent INTEGER NOT NULL DEFAULT 0",
        "CREATE INDEX tube_records_by_recent ON tube_records (recent, id)"}},
  };
  return steps;
}

// Rows of points written by one statement: fewer round trips to a server,
// well inside every engine's limit of bound values.
constexpr int kPointsPerInsert = 64;
constexpr int kPointColumns = 9;

// Serialises schema changes of programs that open one PostgreSQL library at
// once (a transaction-scoped advisory lock; any fixed number will do).
constexpr qlonglong kSchemaLockKey = 0x4b78'4c69'6272;

// A wait for a lock is made of short waits, so that a signal is heard between
// them: SQLite's busy time-out and PostgreSQL's lock_timeout of one try.
constexpr int kLockTryMilliseconds = 100;
// A keep that takes longer than this, locks apart, has met a server that
// does not answer.
constexpr const char* kKeepStatementTimeout = "60s";
// libpq waits for ever for a host that does not answer; a URL or
// PGCONNECT_TIMEOUT may name another time.
constexpr const char* kConnectTimeoutSeconds = "10";

std::function<bool()>& AbortCheck() {
  static std::function<bool()> check;
  return check;
}
bool Aborted() { return AbortCheck() && AbortCheck()(); }

// The engine's message on one line: Qt's PostgreSQL driver hands on libpq's
// lines (a position, a caret, a hint) and an SQLSTATE in parentheses, empty
// for a failure of the connection itself.
std::string Clean(const QSqlError& e) {
  QString text = e.databaseText().trimmed();
  if (text.isEmpty()) text = e.driverText().trimmed();
  if (text.endsWith(')')) {
    const auto open = text.lastIndexOf('(');
    if (open >= 0 && text.size() - open <= 7) text = text.left(open).trimmed();
  }
  QStringList parts;
  for (QString line : text.split('\n')) {
    line = line.trimmed();
    if (line.startsWith("LINE ") || line.startsWith('^')) continue;
    for (const char* prefix : {"ERROR:", "FATAL:"})
      if (line.startsWith(QLatin1String(prefix))) line = line.mid(int(std::strlen(prefix))).trimmed();
    if (!line.isEmpty()) parts << line;
  }
  return S(parts.join("; "));
}

// An SQLite file named as a file: URI, for the options only a URI carries.
QString FileUri(const std::string& path, const char* query) {
  QString uri = "file:";
  for (unsigned char c : path) {
    const char ch = static_cast<char>(c == '\\' ? '/' : c);
    if (std::isalnum(c) || std::strchr("-._~/", ch) != nullptr) {
      uri += QChar(ch);
    } else {
      uri += QString("%%1").arg(static_cast<int>(c), 2, 16, QChar('0'));
    }
  }
  return uri + "?" + query;
}

}  // namespace

struct Library::Engine {
  QString connection;
  bool postgres = false;
  Access access = Access::Read;
  Location where;
  int version = 0;
  std::string notice;

  QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }
  ~Engine() {
    {
      QSqlDatabase d = db();
      if (d.isOpen()) d.close();
    }
    QSqlDatabase::removeDatabase(connection);
  }

  // What the last failure was: another program holding a lock (SQLite's
  // SQLITE_BUSY or SQLITE_LOCKED, PostgreSQL's lock time-out), which waiting
  // cures; a file that may not be written (SQLITE_READONLY).
  mutable bool busy = false;
  mutable bool readOnly = false;

  bool failed(const QSqlError& e, std::string& error) const {
    error = Clean(e);
    const QString code = e.nativeErrorCode();
    // SQLite's extended codes carry the primary one in their low byte.
    const int primary = postgres ? 0 : code.toInt() & 0xff;
    busy = postgres ? code == "55P03" : (primary == 5 || primary == 6);
    readOnly = primary == 8;
    return false;
  }
  bool exec(QSqlQuery& q, std::string& error) const { return q.exec() || failed(q.lastError(), error); }
  bool exec(const QString& sql, std::string& error) const {
    QSqlQuery q(db());
    return q.exec(sql) || failed(q.lastError(), error);
  }
  // A statement whose failure is not the one to report (a rollback after a
  // failure, a probe).
  bool quietly(const QString& sql) const {
    QSqlQuery q(db());
    return q.exec(sql);
  }
  bool prepare(QSqlQuery& q, const QString& sql, std::string& error) const {
    return q.prepare(sql) || failed(q.lastError(), error);
  }
  QString ddl(const char* statement) const {
    QString s = QString::fromLatin1(statement);
    s.replace("%ID%", postgres ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                               : "INTEGER PRIMARY KEY AUTOINCREMENT");
    s.replace("%BIGINT%", postgres ? "BIGINT" : "INTEGER");
    return s;
  }
  // Whether the server is gone from under the connection (restarted, or the
  // session ended by an administrator).
  bool lost() const { return postgres && (!db().isOpen() || !quietly("SELECT 1")); }
};

namespace {

// What a transaction is for.
enum class Purpose {
  Write,     // a keep or a delete
  Snapshot,  // several reads that must see one state of the library
};

// One transaction; rolled back unless committed. SQLite takes its write lock
// at the start, so that two writers queue instead of one failing on the
// upgrade from a read lock. A PostgreSQL write gives up a lock wait after a
// short try (the caller tries again), and a statement after a minute.
class Transaction {
 public:
  explicit Transaction(const Library::Engine& e) : e_(e) {}
  ~Transaction() {
    if (open_) e_.quietly("ROLLBACK");
  }
  bool begin(std::string& error, Purpose purpose = Purpose::Write) {
    if (!e_.postgres) {
      open_ = e_.exec(purpose == Purpose::Write ? "BEGIN IMMEDIATE" : "BEGIN", error);
      return open_;
    }
    if (purpose == Purpose::Snapshot) {
      open_ = e_.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", error);
      return open_;
    }
    open_ = e_.exec("BEGIN", error);
    return open_ && e_.exec(QString("SET LOCAL lock_timeout = '%1ms'").arg(kLockTryMilliseconds), error) &&
           e_.exec(QString("SET LOCAL statement_timeout = '%1'").arg(kKeepStatementTimeout), error);
  }
  bool commit(std::string& error) {
    const bool ok = e_.exec("COMMIT", error);
    if (ok) open_ = false;
    return ok;
  }

 private:
  const Library::Engine& e_;
  bool open_ = false;
};

// The connection's settings, after every (re)connection.
bool SetUpSession(Library::Engine& e, std::string& error) {
  if (!e.postgres) {
    // Pages read through a memory map: a listing walks every record's page,
    // and a read() for each cost more than the rest of the listing.
    return e.exec("PRAGMA foreign_keys=ON", error) && e.exec("PRAGMA mmap_size=1073741824", error);
  }
  // The server's notices (a table that is there already, ...) are no news.
  if (!e.exec("SET client_min_messages TO warning", error)) return false;
  e.notice.clear();
  for (const auto& [key, value] : e.where.server.options) {
    if (key != "sslmode" || (value != "require" && value != "verify-ca" && value != "verify-full")) continue;
    // libpq does not use SSL on a Unix socket, and says nothing.
    QSqlQuery q(e.db());
    if (q.exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()") && q.next() &&
        !q.value(0).toBool())
      e.notice =
          "SSL is not used: the connection goes through the server's Unix socket, where sslmode=" + value +
          " has no effect (name the server's host to have it encrypted)";
  }
  return true;
}

bool Connect(Library::Engine& e, std::string& error) {
  const Location& loc = e.where;
  QSqlDatabase db = QSqlDatabase::addDatabase(loc.postgres ? "QPSQL" : "QSQLITE", e.connection);
  if (!db.isValid()) {
    error = std::string("the Qt SQL driver ") + (loc.postgres ? "QPSQL" : "QSQLITE") + " is not installed";
    return false;
  }
  if (loc.postgres) {
    const PostgresTarget& t = loc.server;
    if (!t.host.empty()) db.setHostName(Q(t.host));
    if (t.port > 0) db.setPort(t.port);
    if (!t.user.empty()) db.setUserName(Q(t.user));
    if (!t.password.empty()) db.setPassword(Q(t.password));
    if (!t.database.empty()) db.setDatabaseName(Q(t.database));
    QStringList options;
    bool timeout = std::getenv("PGCONNECT_TIMEOUT") != nullptr, name = false;
    for (const auto& [key, value] : t.options) {
      options << Q(key + "=" + value);
      timeout = timeout || key == "connect_timeout";
      name = name || key == "application_name";
    }
    if (!timeout) options << QString("connect_timeout=%1").arg(kConnectTimeoutSeconds);
    if (!name && std::getenv("PGAPPNAME") == nullptr) options << "application_name=kathrix";
    db.setConnectOptions(options.join(';'));
  } else {
    db.setDatabaseName(Q(loc.file));
    // Another program's keep holds the write lock for milliseconds: waited
    // for in short tries (a signal is heard between them).
    QString options = QString("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockTryMilliseconds);
    if (e.access == Access::Read) options += ";QSQLITE_OPEN_READONLY";
    db.setConnectOptions(options);
  }
  if (!db.open()) {
    e.failed(db.lastError(), error);
    return false;
  }
  return SetUpSession(e, error);
}

// A new connection in place of one whose server went away.
bool Reconnect(Library::Engine& e, std::string& error) {
  QSqlDatabase db = e.db();
  db.close();
  if (!db.open()) return e.failed(db.lastError(), error);
  return SetUpSession(e, error);
}

// Runs `body` (inside a transaction for `purpose`, or by itself), again while
// another program's lock makes it wait, up to kLockWaitSeconds and until the
// abort check says the program is to end; and once more on a new connection
// when the server went away under the old one. A failed commit is not tried
// again: the record may have been kept.
bool Run(Library::Engine& e, std::optional<Purpose> purpose, const std::function<bool(std::string&)>& body,
         std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLockWaitSeconds);
  bool reconnected = false;
  for (;;) {
    bool committing = false;
    // What a failure was is only known of this try's statements: a record
    // that is not there is no lock to wait for.
    e.busy = e.readOnly = false;
    {
      Transaction t(e);
      if (!purpose || t.begin(error, *purpose)) {
        if (body(error)) {
          committing = true;
          if (!purpose || t.commit(error)) return true;
        }
      }
    }
    if (committing) {
      if (e.lost())
        error =
            "the connection to the server broke at the commit, so the record may or may not be kept (see "
            "the library's list): " +
            error;
      return false;
    }
    if (e.busy) {
      if (Aborted()) {
        error = "it was given up while it waited for another program's lock on the library";
        return false;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        error = "another program has held a lock on the library for " + std::to_string(kLockWaitSeconds) +
                " s (" + error + ")";
        return false;
      }
      continue;
    }
    if (!reconnected && e.lost()) {
      reconnected = true;
      std::string why;
      if (Reconnect(e, why)) continue;
      error += "; a new connection failed too: " + why;
    }
    return false;
  }
}

// The schema version of an open library; 0 when it has no schema table
// (an empty file, a new database).
bool ReadVersion(const Library::Engine& e, int& version, std::string& error) {
  version = 0;
  QSqlQuery q(e.db());
  if (q.exec("SELECT version FROM library_schema")) {
    if (q.next()) version = q.value(0).toInt();
    return true;
  }
  // No such table: SQLite says so in words, PostgreSQL by its code.
  const QSqlError err = q.lastError();
  if (e.postgres ? err.nativeErrorCode() == "42P01" : err.databaseText().contains("no such table"))
    return true;
  return e.failed(err, error);
}

std::string NewerSchema(int version) {
  return "it was written by a newer program (schema version " + std::to_string(version) +
         "; this program knows versions up to " + std::to_string(kSchemaVersion) + ")";
}

bool Migrate(Library::Engine& e, std::string& error) {
  Transaction t(e);
  if (!t.begin(error)) return false;
  if (e.postgres && !e.exec(QString("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLockKey), error))
    return false;
  if (!e.exec("CREATE TABLE IF NOT EXISTS library_schema (version INTEGER NOT NULL)", error)) return false;
  int version = 0;
  {
    QSqlQuery q(e.db());
    if (!q.exec("SELECT version FROM library_schema")) return e.failed(q.lastError(), error);
    if (q.next()) {
      version = q.value(0).toInt();
    } else if (!e.exec("INSERT INTO library_schema (version) VALUES (0)", error)) {
      return false;
    }
  }
  if (version > kSchemaVersion) {
    error = NewerSchema(version);
    return false;
  }
  for (const Migration& m : Migrations()) {
    if (m.version <= version) continue;
    for (const char* statement : m.statements) {
      if (!e.exec(e.ddl(statement), error)) {
        error = "the schema could not be brought to version " + std::to_string(m.version) + ": " + error;
        return false;
      }
    }
    version = m.version;
  }
  QSqlQuery q(e.db());
  if (!e.prepare(q, "UPDATE library_schema SET version = ?", error)) return false;
  q.addBindValue(version);
  if (!e.exec(q, error) || !t.commit(error)) return false;
  e.version = version;
  return true;
}

// Opening for reading: the schema must be this program's; nothing is
// written, nothing is waited for.
bool PrepareForReading(Library::Engine& e, std::string& error) {
  if (!ReadVersion(e, e.version, error)) return false;
  if (e.version == 0) {
    error = "it holds no tube library";
    return false;
  }
  if (e.version > kSchemaVersion) {
    error = NewerSchema(e.version);
    return false;
  }
  if (e.version < kSchemaVersion) {
    error = "its schema is version " + std::to_string(e.version) + ", older than this program's " +
            std::to_string(kSchemaVersion) +
            "; the first program that opens it for keeping brings it up to date";
    return false;
  }
  return true;
}

std::string ReadOnlyFile() {
  return "the file or its folder is read-only for this program: it can be listed, exported and matched, not "
         "kept in";
}

// Whether this login may keep: the database is not read-only, and the
// record's tables take new rows.
bool CheckRightToKeep(Library::Engine& e, std::string& error) {
  if (!e.postgres) {
    // A write that is rolled back: the one sure test of a file, whatever
    // the permissions say (a file system mounted read-only). While another
    // program holds the write lock it cannot be made, and the file is
    // taken as writable: the keep itself waits for the lock, and tells.
    Transaction t(e);
    if (!t.begin(error) || !e.exec("UPDATE library_schema SET version = version", error)) {
      if (e.busy) {
        e.busy = false;
        return true;
      }
      if (e.readOnly) error = ReadOnlyFile();
      return false;
    }
    return true;
  }
  QSqlQuery q(e.db());
  if (!q.exec(
          "SELECT current_setting('transaction_read_only'), has_table_privilege('tube_records', 'INSERT'), "
          "has_table_privilege('tube_points', 'INSERT'), has_table_privilege('tube_quicktest', 'INSERT')") ||
      !q.next())
    return e.failed(q.lastError(), error);
  if (q.value(0).toString() == "on") {
    error =
        "the database is read-only (a standby server, or default_transaction_read_only): it can be listed, "
        "exported and matched, not kept in";
    return false;
  }
  if (!q.value(1).toBool() || !q.value(2).toBool() || !q.value(3).toBool()) {
    error =
        "this login may not keep in it (it lacks INSERT on tube_records, tube_points or tube_quicktest): it "
        "can be listed, exported and matched";
    return false;
  }
  return true;
}

// Opening for keeping: WAL (readers never wait for a writer, and a writer
// not for readers), the schema created or brought up to date when it is not
// this program's, and the right to keep.
bool PrepareForKeeping(Library::Engine& e, std::string& error) {
  if (!e.postgres && !e.exec("PRAGMA journal_mode=WAL", error)) {
    if (e.readOnly) error = ReadOnlyFile();
    return false;
  }
  if (!ReadVersion(e, e.version, error)) {
    if (e.readOnly) error = ReadOnlyFile();
    return false;
  }
  if (e.version > kSchemaVersion) {
    error = NewerSchema(e.version);
    return false;
  }
  if (e.version < kSchemaVersion && !Migrate(e, error)) {
    if (e.readOnly) error = ReadOnlyFile();
    return false;
  }
  return CheckRightToKeep(e, error);
}

// An SQLite file in WAL mode is read through its shared-memory file, which a
// reader in a read-only folder can neither find nor make. With no
// write-ahead log left beside it the file holds every record, and is read as
// a file nobody changes.
bool ReopenImmutable(Library::Engine& e, std::string& error) {
  std::error_code ec;
  const auto wal = std::filesystem::u8path(e.where.file + "-wal");
  if (std::filesystem::exists(wal, ec) && std::filesystem::file_size(wal, ec) > 0) return false;
  QSqlDatabase db = e.db();
  db.close();
  db.setDatabaseName(FileUri(e.where.file, "mode=ro&immutable=1"));
  db.setConnectOptions(
      QString("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI").arg(kLockTryMilliseconds));
  if (!db.open()) return e.failed(db.lastError(), error);
  return SetUpSession(e, error);
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A LIKE pattern that finds `text` anywhere, its own % and _ taken literally.
// Left as typed: the engine's own LIKE ignores case (SQLite's for A to Z only).
QString ContainsPattern(const std::string& text) {
  QString p = "%";
  for (QChar c : Q(text)) {
    if (c == '%' || c == '_' || c == '\\') p += '\\';
    p += c;
  }
  return p + "%";
}

}  // namespace

Library::Library(std::unique_ptr<Engine> engine, std::string name)
    : engine_(std::move(engine)), name_(std::move(name)) {}
Library::~Library() = default;

bool Library::isPostgres() const { return engine_->postgres; }
Access Library::access() const { return engine_->access; }
const std::string& Library::notice() const { return engine_->notice; }
int Library::schemaVersion() const { return engine_->version; }

ScopedKeepPause::ScopedKeepPause(KeepPause& pause) : previous_(InstalledPause()) {
  InstalledPause() = &pause;
}
ScopedKeepPause::~ScopedKeepPause() { InstalledPause() = previous_; }

void Library::setAbortCheck(std::function<bool()> aborted) { AbortCheck() = std::move(aborted); }

Result<std::unique_ptr<Library>> Library::open(const std::string& where, Access access) {
  const std::string name = MaskedLocation(where);
  auto fail = [&](const std::string& why) {
    return Fail("The library \"" + name + "\" could not be opened: " + why);
  };
  const auto loc = ParseLocation(where);
  if (!loc) return fail(loc.error());
  std::string why;
  if (!loc->postgres && access == Access::Read) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(loc->file), ec))
      return fail(std::filesystem::exists(std::filesystem::u8path(loc->file), ec)
                      ? "it is not a file"
                      : "there is no library at that path (only keeping creates one)");
  }
  static std::atomic<int> counter{0};
  auto engine = std::make_unique<Engine>();
  engine->connection = QString("kathrix-library-%1").arg(++counter);
  engine->postgres = loc->postgres;
  engine->access = access;
  engine->where = *loc;
  if (!Connect(*engine, why)) return fail(why);
  if (access == Access::Read) {
    if (!PrepareForReading(*engine, why)) {
      std::string again;
      if (!engine->readOnly || !ReopenImmutable(*engine, again) || !PrepareForReading(*engine, why))
        return fail(why);
    }
    return std::unique_ptr<Library>(new Library(std::move(engine), name));
  }
  // A new SQLite file is set up by whichever program comes first; the
  // others find it busy for a moment, and some of those steps (the change of
  // the journal) do not wait by themselves.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLockWaitSeconds);
  for (;;) {
    if (PrepareForKeeping(*engine, why)) break;
    if (!engine->busy || Aborted() || std::chrono::steady_clock::now() > deadline) return fail(why);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::unique_ptr<Library>(new Library(std::move(engine), name));
}

namespace {

// A record as it may be kept: type and label trimmed and given (a recent
// record may lack them), a section of 1 or 2, a time.
bool CheckRecord(TubeRecord& r, std::string& error) {
  r.tube = Trimmed(r.tube);
  r.label = Trimmed(r.label);
  if (!r.recent && (r.tube.empty() || r.label.empty())) {
    error = "a kept measurement needs a tube type and a label";
    return false;
  }
  if (r.section < 1 || r.section > 2) {
    error = "the section is " + std::to_string(r.section) + ", not 1 or 2";
    return false;
  }
  if (r.takenAt.empty()) r.takenAt = UtcNow();
  return true;
}

// A library opened for reading is never written.
bool CheckKeeping(const Library::Engine& e, std::string& error) {
  if (e.access == Access::Keep) return true;
  error = "the library was opened for reading only";
  return false;
}

// Writes the record's rows inside the caller's transaction; its new id in `id`.
bool InsertRecord(const Library::Engine& e, const TubeRecord& r, std::int64_t& id, std::string& error) {
  {
    QSqlQuery q(e.db());
    QString sql =
        "INSERT INTO tube_records (tube, label, section, taken_at, kind, notes, setup, point_count, ia_op, "
        "gm, mu, emission, model_name, model_parameters, model_error, source, recent) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    if (e.postgres) sql += " RETURNING id";
    if (!e.prepare(q, sql, error)) return false;
    q.addBindValue(Q(r.tube));
    q.addBindValue(Q(r.label));
    q.addBindValue(r.section);
    q.addBindValue(Q(r.takenAt));
    q.addBindValue(QString::fromLatin1(KindName(r.kind)));
    q.addBindValue(Q(r.notes));
    q.addBindValue(Q(r.setup));
    q.addBindValue(static_cast<int>(r.points.size()));
    q.addBindValue(Nullable(r.key.iaOp));
    q.addBindValue(Nullable(r.key.gm));
    q.addBindValue(Nullable(r.key.mu));
    q.addBindValue(Nullable(r.key.emission));
    const QVariant noText(QMetaType::fromType<QString>());
    q.addBindValue(r.model ? QVariant(Q(r.model->name)) : noText);
    q.addBindValue(r.model ? QVariant(Q(r.model->parameters)) : noText);
    q.addBindValue(Nullable(r.model ? std::optional<double>(r.model->errorPercent) : std::nullopt));
    q.addBindValue(Q(r.source));
    q.addBindValue(r.recent ? 1 : 0);
    if (!e.exec(q, error)) return false;
    if (e.postgres) {
      if (!q.next()) {
        error = "the server gave no id for the new record";
        return false;
      }
      id = q.value(0).toLongLong();
    } else {
      id = q.lastInsertId().toLongLong();
    }
  }
  // The points, many rows a statement; the statement for a full chunk is
  // prepared once.
  auto insertSql = [](int rows) {
    QString sql = "INSERT INTO tube_points (record_id, seq, curve, ia, is_current, vf, vg, vs, va) VALUES ";
    for (int i = 0; i < rows; ++i)
      sql += i == 0 ? "(?, ?, ?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    return sql;
  };
  const int n = static_cast<int>(r.points.size());
  QSqlQuery full(e.db());
  if (n >= kPointsPerInsert && !e.prepare(full, insertSql(kPointsPerInsert), error)) return false;
  for (int start = 0; start < n; start += kPointsPerInsert) {
    const int rows = std::min(kPointsPerInsert, n - start);
    QSqlQuery part(e.db());
    QSqlQuery& q = rows == kPointsPerInsert ? full : part;
    if (rows != kPointsPerInsert && !e.prepare(q, insertSql(rows), error)) return false;
    for (int i = 0; i < rows; ++i) {
      const MeasuredPoint& p = r.points[static_cast<std::size_t>(start + i)];
      const int at = i * kPointColumns;
      q.bindValue(at, QVariant::fromValue<qlonglong>(id));
      q.bindValue(at + 1, start + i);
      q.bindValue(at + 2, p.curve);
      q.bindValue(at + 3, p.ia);
      q.bindValue(at + 4, p.is);
      q.bindValue(at + 5, p.vf);
      q.bindValue(at + 6, p.vg);
      q.bindValue(at + 7, p.vs);
      q.bindValue(at + 8, p.va);
    }
    if (!e.exec(q, error)) return false;
  }
  if (!r.quickTest.empty()) {
    QSqlQuery q(e.db());
    if (!e.prepare(q, "INSERT INTO tube_quicktest (record_id, seq, name, value) VALUES (?, ?, ?, ?)", error))
      return false;
    for (std::size_t i = 0; i < r.quickTest.size(); ++i) {
      q.bindValue(0, QVariant::fromValue<qlonglong>(id));
      q.bindValue(1, static_cast<int>(i));
      q.bindValue(2, Q(r.quickTest[i].name));
      q.bindValue(3, Q(r.quickTest[i].text));
      if (!e.exec(q, error)) return false;
    }
  }
  return true;
}

}  // namespace

Status Library::keep(TubeRecord& r) {
  std::string error;
  if (!CheckRecord(r, error) || !CheckKeeping(*engine_, error)) return Fail(error);
  std::int64_t id = 0;
  const bool kept = Run(
      *engine_, Purpose::Write,
      [&](std::string& why) {
        if (!InsertRecord(*engine_, r, id, why)) return false;
        if (KeepPause* pause = InstalledPause()) pause->atPause();
        return true;
      },
      error);
  if (!kept) return Fail(error);
  r.id = id;
  return Status::Ok();
}

Status Library::keepAll(std::vector<TubeRecord>& records) {
  std::string error;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!CheckRecord(records[i], error))
      return Fail("record " + std::to_string(i + 1) + " of " + std::to_string(records.size()) + ": " + error);
  }
  if (!CheckKeeping(*engine_, error)) return Fail(error);
  std::vector<std::int64_t> ids(records.size());
  const bool kept = Run(
      *engine_, Purpose::Write,
      [&](std::string& why) {
        for (std::size_t i = 0; i < records.size(); ++i)
          if (!InsertRecord(*engine_, records[i], ids[i], why)) return false;
        return true;
      },
      error);
  if (!kept) return Fail(error);
  for (std::size_t i = 0; i < records.size(); ++i) records[i].id = ids[i];
  return Status::Ok();
}

namespace {

constexpr const char* kSummaryColumns =
    "id, tube, label, section, taken_at, kind, notes, point_count, ia_op, gm, mu, emission, model_error, "
    "source, recent";

RecordSummary ReadSummary(const QSqlQuery& q) {
  RecordSummary s;
  s.id = q.value(0).toLongLong();
  s.tube = S(q.value(1).toString());
  s.label = S(q.value(2).toString());
  s.section = q.value(3).toInt();
  s.takenAt = S(q.value(4).toString());
  s.kind = KindFromName(S(q.value(5).toString())).value_or(RecordKind::Curves);
  s.notes = S(q.value(6).toString());
  s.pointCount = q.value(7).toInt();
  s.key.iaOp = OptionalDouble(q.value(8));
  s.key.gm = OptionalDouble(q.value(9));
  s.key.mu = OptionalDouble(q.value(10));
  s.key.emission = OptionalDouble(q.value(11));
  s.modelError = OptionalDouble(q.value(12));
  s.source = S(q.value(13).toString());
  s.recent = q.value(14).toInt() != 0;
  return s;
}

bool ListOnce(const Library::Engine& e, const Filter& filter, std::vector<RecordSummary>& out,
              std::string& error) {
  out.clear();
  // The beginning of the notes only: a note of a hundred megabytes would
  // otherwise be copied for every listing.
  const QString columns = QString(kSummaryColumns)
                              .replace(QLatin1String(" notes,"),
                                       QString(" substr(notes, 1, %1) AS notes,").arg(kListedNoteLength));
  QString sql = QString("SELECT %1 FROM tube_records WHERE 1 = 1").arg(columns);
  const std::string tube = Trimmed(filter.tube);
  const std::string text = Trimmed(filter.text);
  if (!tube.empty()) sql += " AND upper(tube) = upper(?)";
  if (!text.empty()) {
    // SQLite's lower() and LIKE fold A to Z only, so lowering both sides lost
    // every other letter typed exactly; PostgreSQL's ILIKE folds them all.
    const QString like = e.postgres ? "ILIKE" : "LIKE";
    sql += QString(" AND (label %1 ? ESCAPE '\\' OR notes %1 ? ESCAPE '\\')").arg(like);
  }
  if (filter.kind) sql += " AND kind = ?";
  if (filter.recent) sql += *filter.recent ? " AND recent = 1" : " AND recent = 0";
  sql += " ORDER BY id";
  QSqlQuery q(e.db());
  q.setForwardOnly(true);
  if (!e.prepare(q, sql, error)) return false;
  if (!tube.empty()) q.addBindValue(Q(tube));
  if (!text.empty()) {
    q.addBindValue(ContainsPattern(text));
    q.addBindValue(ContainsPattern(text));
  }
  if (filter.kind) q.addBindValue(QString::fromLatin1(KindName(*filter.kind)));
  if (!e.exec(q, error)) return false;
  while (q.next()) out.push_back(ReadSummary(q));
  return true;
}

// A record's head from a row of the summary's columns followed by setup,
// model_name and model_parameters.
TubeRecord RecordHead(const QSqlQuery& q) {
  static const int more = static_cast<int>(QString(kSummaryColumns).count(',')) + 1;
  const RecordSummary s = ReadSummary(q);
  TubeRecord r;
  r.id = s.id;
  r.tube = s.tube;
  r.label = s.label;
  r.section = s.section;
  r.takenAt = s.takenAt;
  r.kind = s.kind;
  r.notes = s.notes;
  r.key = s.key;
  r.source = s.source;
  r.recent = s.recent;
  r.setup = S(q.value(more).toString());
  if (!q.value(more + 1).isNull())
    r.model = FittedModel{S(q.value(more + 1).toString()), S(q.value(more + 2).toString()),
                          s.modelError.value_or(0)};
  return r;
}

std::optional<TubeRecord> LoadOnce(const Library::Engine& e, std::int64_t id, std::string& error) {
  TubeRecord r;
  {
    QSqlQuery q(e.db());
    q.setForwardOnly(true);
    if (!e.prepare(q,
                   QString("SELECT %1, setup, model_name, model_parameters FROM tube_records WHERE id = ?")
                       .arg(kSummaryColumns),
                   error))
      return std::nullopt;
    q.addBindValue(QVariant::fromValue<qlonglong>(id));
    if (!e.exec(q, error)) return std::nullopt;
    if (!q.next()) {
      error = "there is no record " + std::to_string(id);
      return std::nullopt;
    }
    r = RecordHead(q);
  }
  {
    QSqlQuery q(e.db());
    q.setForwardOnly(true);
    if (!e.prepare(
            q,
            "SELECT curve, ia, is_current, vf, vg, vs, va FROM tube_points WHERE record_id = ? ORDER BY seq",
            error))
      return std::nullopt;
    q.addBindValue(QVariant::fromValue<qlonglong>(id));
    if (!e.exec(q, error)) return std::nullopt;
    while (q.next()) {
      r.points.push_back({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                          q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble(),
                          q.value(6).toDouble()});
    }
  }
  {
    QSqlQuery q(e.db());
    q.setForwardOnly(true);
    if (!e.prepare(q, "SELECT name, value FROM tube_quicktest WHERE record_id = ? ORDER BY seq", error))
      return std::nullopt;
    q.addBindValue(QVariant::fromValue<qlonglong>(id));
    if (!e.exec(q, error)) return std::nullopt;
    while (q.next()) r.quickTest.push_back({S(q.value(0).toString()), S(q.value(1).toString())});
  }
  return r;
}

bool RemoveOnce(const Library::Engine& e, std::int64_t id, std::string& error) {
  // The points and quick-test results go with the record: the schema
  // cascades (foreign keys are switched on for every SQLite connection).
  QSqlQuery q(e.db());
  if (!e.prepare(q, "DELETE FROM tube_records WHERE id = ?", error)) return false;
  q.addBindValue(QVariant::fromValue<qlonglong>(id));
  if (!e.exec(q, error)) return false;
  if (q.numRowsAffected() == 0) {
    error = "there is no record " + std::to_string(id);
    return false;
  }
  return true;
}

// The records of one type with their points and quick-test texts, inside the
// caller's read transaction: one query for each table, whatever the number of
// records.
bool LoadTypeOnce(const Library::Engine& e, const std::string& tube, std::vector<TubeRecord>& out,
                  std::string& error) {
  out.clear();
  {
    QSqlQuery q(e.db());
    q.setForwardOnly(true);
    if (!e.prepare(
            q,
            QString("SELECT %1, setup, model_name, model_parameters FROM tube_records WHERE upper(tube) "
                    "= upper(?) ORDER BY id")
                .arg(kSummaryColumns),
            error))
      return false;
    q.addBindValue(Q(Trimmed(tube)));
    if (!e.exec(q, error)) return false;
    while (q.next()) {
      out.push_back(RecordHead(q));
    }
  }
  // Ids ascend in `out`: a row finds its record by bisection.
  auto recordOf = [&](qlonglong id) -> TubeRecord* {
    const auto it = std::lower_bound(out.begin(), out.end(), id,
                                     [](const TubeRecord& r, qlonglong v) { return r.id < v; });
    return it != out.end() && it->id == id ? &*it : nullptr;
  };
  {
    QSqlQuery q(e.db());
    q.setForwardOnly(true);
    if (!e.prepare(
            q,
            "SELECT p.record_id, p.curve, p.ia, p.is_current, p.vf, p.vg, p.vs, p.va FROM tube_points p "
            "JOIN tube_records r ON r.id = p.record_id WHERE upper(r.tube) = upper(?) ORDER BY "
            "p.record_id, p.seq",
            error))
      return false;
    q.addBindValue(Q(Trimmed(tube)));
    if (!e.exec(q, error)) return false;
    TubeRecord* r = nullptr;
    while (q.next()) {
      const qlonglong id = q.value(0).toLongLong();
      if (!r || r->id != id) r = recordOf(id);
      if (!r) continue;
      r->points.push_back({q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                           q.value(4).toDouble(), q.value(5).toDouble(), q.value(6).toDouble(),
                           q.value(7).toDouble()});
    }
  }
  {
    QSqlQuery q(e.db());
    q.setForwardOnly(true);
    if (!e.prepare(q,
                   "SELECT t.record_id, t.name, t.value FROM tube_quicktest t JOIN tube_records r ON r.id = "
                   "t.record_id WHERE upper(r.tube) = upper(?) ORDER BY t.record_id, t.seq",
                   error))
      return false;
    q.addBindValue(Q(Trimmed(tube)));
    if (!e.exec(q, error)) return false;
    while (q.next())
      if (TubeRecord* r = recordOf(q.value(0).toLongLong()))
        r->quickTest.push_back({S(q.value(1).toString()), S(q.value(2).toString())});
  }
  return true;
}

}  // namespace

Result<std::vector<RecordSummary>> Library::list(const Filter& filter) {
  std::vector<RecordSummary> out;
  std::string error;
  if (!Run(
          *engine_, std::nullopt, [&](std::string& why) { return ListOnce(*engine_, filter, out, why); },
          error))
    return Fail(error);
  return out;
}

Result<TubeRecord> Library::load(std::int64_t id) {
  std::optional<TubeRecord> r;
  std::string error;
  // A record read in one transaction: never half of one deleted meanwhile.
  Run(
      *engine_, Purpose::Snapshot,
      [&](std::string& why) {
        r = LoadOnce(*engine_, id, why);
        return r.has_value();
      },
      error);
  if (!r) return Fail(error);
  return std::move(*r);
}

Status Library::remove(std::int64_t id) {
  std::string error;
  if (!CheckKeeping(*engine_, error)) return Fail(error);
  if (!Run(
          *engine_, Purpose::Write, [&](std::string& why) { return RemoveOnce(*engine_, id, why); }, error))
    return Fail(error);
  return Status::Ok();
}

Status Library::label(std::int64_t id, const std::string& tube, const std::string& label) {
  const std::string t = Trimmed(tube), l = Trimmed(label);
  if (t.empty() || l.empty()) return Fail("a kept measurement needs a tube type and a label");
  std::string error;
  if (!CheckKeeping(*engine_, error)) return Fail(error);
  const Engine& e = *engine_;
  const bool labelled = Run(
      *engine_, Purpose::Write,
      [&](std::string& why) {
        QSqlQuery q(e.db());
        if (!e.prepare(q, "UPDATE tube_records SET tube = ?, label = ?, recent = 0 WHERE id = ?", why))
          return false;
        q.addBindValue(Q(t));
        q.addBindValue(Q(l));
        q.addBindValue(QVariant::fromValue<qlonglong>(id));
        if (!e.exec(q, why)) return false;
        if (q.numRowsAffected() == 0) {
          why = "there is no record " + std::to_string(id);
          return false;
        }
        return true;
      },
      error);
  if (!labelled) return Fail(error);
  return Status::Ok();
}

Result<int> Library::trimRecent(int limit) {
  std::string error;
  if (!CheckKeeping(*engine_, error)) return Fail(error);
  const Engine& e = *engine_;
  int removed = 0;
  const bool trimmed = Run(
      *engine_, Purpose::Write,
      [&](std::string& why) {
        // The newest `limit` stay; ids grow with every keep, so "newest" is
        // the largest ids, whatever the clocks of the programs that kept them
        // said.
        QSqlQuery q(e.db());
        if (!e.prepare(q,
                       "DELETE FROM tube_records WHERE recent = 1 AND id NOT IN "
                       "(SELECT id FROM tube_records WHERE recent = 1 ORDER BY id DESC LIMIT ?)",
                       why))
          return false;
        q.addBindValue(std::max(limit, 0));
        if (!e.exec(q, why)) return false;
        removed = q.numRowsAffected();
        return true;
      },
      error);
  if (!trimmed) return Fail(error);
  return removed;
}

Result<std::vector<TubeRecord>> Library::loadType(const std::string& tube) {
  std::vector<TubeRecord> out;
  std::string error;
  if (!Run(
          *engine_, Purpose::Snapshot,
          [&](std::string& why) { return LoadTypeOnce(*engine_, tube, out, why); }, error))
    return Fail(error);
  return out;
}

}  // namespace kx::library
