// Who may do what with a library, and what a library does when the world
// around it misbehaves: reading writes nothing (a read-only file, a
// read-only database, a login that may only SELECT), keeping checks its
// right when the library is opened, a keep waits for another program's lock
// only while it is let, a keep after the server dropped the connection goes
// through, an unanswering host does not hang the program.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "library/LibraryFixture.h"
#include "library/Matching.h"

namespace kx::test {
namespace {

using library::Access;
using library::Library;
using library::RecordKind;
using library::RecordSummary;
using library::TubeRecord;

// Runs each TEST_P below once for every engine in the Engines list. googletest builds a new
// fixture for each test, so every test gets its own `fresh` and what one keeps is not seen by the
// next. The plain TESTs further down concern one engine and build their own FreshLibrary.
class AccessTest : public testing::TestWithParam<Engine> {
 protected:
  // An empty where() means there is no place for a library, and why() tells the reason. A fatal
  // failure in SetUp keeps the test body from running.
  void SetUp() override { ASSERT_FALSE(fresh.where().empty()) << fresh.why(); }
  FreshLibrary fresh{GetParam()};
};

// A record with one point and one quick-test figure. ia and gm also go into the key, so two
// records with close ia and gm can be matched. The id is left alone: keeping the record fills it
// in.
TubeRecord QuickTest(const std::string& label, double ia, double gm) {
  TubeRecord r;
  r.tube = "12AX7";
  r.label = label;
  r.kind = RecordKind::TriodeQuickTest;
  r.takenAt = "2026-12-24T12:00:00Z";
  r.setup = "setup";
  r.points = {{1, ia, 0, 6.3, -2, 0, 250}};
  r.quickTest = {{"lblIa1", std::to_string(ia)}};
  r.key.iaOp = ia;
  r.key.gm = gm;
  return r;
}

// A library with four quick tests: two pairs within 10 %.
void FillLibrary(FreshLibrary& fresh) {
  // A failed ASSERT returns from this helper only, not from the calling test. The library is
  // closed again on return, so callers open it afresh.
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  // A and B differ by about 2 % in ia and 1 % in gm, C and D by about 2.5 % and 2 %. B and C are
  // almost a factor of two apart, so at 10 % no pair crosses the two groups.
  std::vector<TubeRecord> records = {QuickTest("A", 1.0, 1.6), QuickTest("B", 1.02, 1.62),
                                     QuickTest("C", 2.0, 3.0), QuickTest("D", 2.05, 3.05)};
  ASSERT_TRUE(Ok(lib->keepAll(records)));
}

// Goes through all that reading offers: list, load one record, load a type, match. It counts on
// the four records of FillLibrary and works with any access, so the tests share it for read-only
// files, databases and logins.
void ExpectReadable(Library& lib) {
  std::vector<RecordSummary> list;
  ASSERT_TRUE(Into(lib.list({}), list));
  ASSERT_EQ(list.size(), 4u);
  const auto r = lib.load(list[0].id);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->points.size(), 1u);
  std::vector<TubeRecord> records;
  // The records were kept as "12AX7": a type is found whatever the case of its letters.
  ASSERT_TRUE(Into(lib.loadType("12ax7"), records));
  const auto tubes = library::MatchCandidates(records, library::MatchBy::QuickTest);
  // Sets of 2 within 10 %: A with B and C with D.
  EXPECT_EQ(library::MatchSets(library::Differences(tubes, library::MatchBy::QuickTest), 2, 10).size(), 2u);
}

TEST_P(AccessTest, ReadingAMissingLibraryCreatesNothing) {
  // `fresh` gives a place but no library yet: no file for SQLite, a database without tables for
  // PostgreSQL.
  const auto lib = Library::open(fresh.where(), Access::Read);
  ASSERT_FALSE(lib);
  EXPECT_NE(lib.error().find(GetParam() == Engine::SQLite ? "no library at" : "holds no tube library"),
            std::string::npos)
      << lib.error();
  if (GetParam() == Engine::SQLite) {
    EXPECT_FALSE(std::filesystem::exists(fresh.where()));
  } else {
    RawConnection raw(fresh.where());
    // scalar gives the value as text, hence "0" in quotes.
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0");
  }
}

// The login and the file would allow writing here: it is Access::Read alone that has keep and
// remove refused.
TEST_P(AccessTest, ALibraryOpenedForReadingIsNotWritten) {
  FillLibrary(fresh);
  auto lib = Library::open(fresh.where(), Access::Read);
  ASSERT_TRUE(lib) << lib.error();
  EXPECT_EQ((*lib)->access(), Access::Read);
  ExpectReadable(**lib);
  TubeRecord r = QuickTest("E", 1, 1);
  std::string error;
  EXPECT_TRUE(Refused((*lib)->keep(r), error));
  EXPECT_NE(error.find("reading only"), std::string::npos) << error;
  EXPECT_TRUE(Refused((*lib)->remove(1), error));
}

TEST_P(AccessTest, ALibraryOfAnOlderSchemaIsReadOnlyAfterAKeepingProgramBroughtItUpToDate) {
  FillLibrary(fresh);
  {
    // The block closes this connection before the library is opened, so the changed version is
    // committed and no lock of it is left.
    RawConnection raw(fresh.where());
    // Only the version number is set back; the tables stay as they are. That is enough for the
    // library to count as an older one.
    raw.exec("UPDATE library_schema SET version = 1");
  }
  const auto read = Library::open(fresh.where(), Access::Read);
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().find("older than this program's"), std::string::npos) << read.error();
  RawConnection raw(fresh.where());
  // Still 1: opening for reading refused the old schema and did not bring it up to date.
  EXPECT_EQ(raw.scalar("SELECT version FROM library_schema"), "1");
}

TEST(AccessPostgres, ALoginThatMayOnlySelectListsLoadsAndMatchesAndIsToldItCannotKeep) {
  FreshLibrary fresh(Engine::PostgreSQL);
  ASSERT_FALSE(fresh.where().empty()) << fresh.why();
  FillLibrary(fresh);
  // Roles belong to the whole server, not to one database, so the name takes the part of the
  // database's name after its last underscore: a database "x_42" gives "kathrix_reader_42".
  const std::string role = "kathrix_reader_" + fresh.database().substr(fresh.database().rfind('_') + 1);
  std::string why;
  ASSERT_TRUE(AdminExec("CREATE ROLE " + role + " LOGIN", why)) << why;
  {
    RawConnection raw(fresh.where());
    // Every role has the rights of PUBLIC. Where PUBLIC may create tables in this schema, the new
    // login could too, and would not be one that may only SELECT.
    raw.exec("REVOKE CREATE ON SCHEMA public FROM PUBLIC");
    raw.exec("GRANT USAGE ON SCHEMA public TO " + role);
    // ALL TABLES covers the tables that exist at this moment, so the library must have been filled
    // before the grant.
    raw.exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role);
  }
  const std::string url = AsUser(fresh.where(), role);
  {
    auto lib = Library::open(url, Access::Read);
    ASSERT_TRUE(lib) << lib.error();
    ExpectReadable(**lib);
    // The same login and library as just read: the missing right is told by open itself, before
    // any keep is tried.
    const auto keeping = Library::open(url, Access::Keep);
    ASSERT_FALSE(keeping);
    EXPECT_NE(keeping.error().find("may not keep"), std::string::npos) << keeping.error();
  }
  {
    RawConnection raw(fresh.where());
    raw.exec("GRANT INSERT ON ALL TABLES IN SCHEMA public TO " + role);
  }
  {
    // INSERT is all that keeping into an up-to-date library needs.
    auto lib = Library::open(url, Access::Keep);
    ASSERT_TRUE(lib) << lib.error();
    TubeRecord r = QuickTest("E", 1, 1);
    EXPECT_TRUE(Ok((*lib)->keep(r)));
  }
  {
    RawConnection raw(fresh.where());
    // PostgreSQL does not drop a role while rights are still granted to it, so they are revoked
    // first, in the database that holds them.
    raw.exec("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role);
    raw.exec("REVOKE ALL ON SCHEMA public FROM " + role);
  }
  EXPECT_TRUE(AdminExec("DROP ROLE " + role, why)) << why;
}

// The program itself, from the build directory.
struct ProgramRun {
  // Stays -1 unless the program ended by itself, so a program that did not start, hung or crashed
  // never passes for status 0 or 2.
  int status = -1;
  std::string out, err;
};
// Runs the program to its end and gives back its status and what it wrote. Output and errors are
// kept apart, because the tests check that one is empty while the other holds a message.
ProgramRun Kathrix(const QStringList& args, const QString& workDir) {
  const char* dir = std::getenv("KATHRIX_BIN_DIR");
  QProcess p;
  // The directory comes from KATHRIX_BIN_DIR; unset or empty, it is the one the test program
  // itself lies in.
  p.setProgram((dir && *dir ? QString::fromUtf8(dir) : QCoreApplication::applicationDirPath()) + "/kathrix");
  p.setArguments(args);
  p.setWorkingDirectory(workDir);
  // The runs are on the simulator: its heater ramp need not take its ten seconds.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KATHRIX_TEST_SKIP_WAITS", "1");
  p.setProcessEnvironment(env);
  p.start();
  ProgramRun r;
  if (p.waitForStarted(10000) && p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit)
    r.status = p.exitCode();
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

TEST(AccessPostgres, TheProgramListsExportsAndMatchesWithALoginThatMayOnlySelect) {
  FreshLibrary fresh(Engine::PostgreSQL);
  ASSERT_FALSE(fresh.where().empty()) << fresh.why();
  // The working directory of every run, so the relative "a.csv" of the export lands here and goes
  // with the directory at the end of the test.
  QTemporaryDir work;
  const QString setup = QString(KATHRIX_EXAMPLES) + "/quicktest-12AU7.kxs";
  const QString where = QString::fromStdString(fresh.where());
  // Two tubes kept by the program, as a tracer in the shop keeps them.
  for (const char* label : {"A", "B"}) {
    // Each run is a process of its own that opens the library, measures on the simulator and keeps
    // one record. The export below asks for record 1, the first of them.
    const ProgramRun r = Kathrix({"quicktest", "triode", setup, "--port", "sim:12AU7", "--library", where,
                                  "--tube", "12AU7", "--label", label},
                                 work.path());
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const std::string role = "kathrix_viewer_" + fresh.database().substr(fresh.database().rfind('_') + 1);
  std::string why;
  ASSERT_TRUE(AdminExec("CREATE ROLE " + role + " LOGIN", why)) << why;
  {
    RawConnection raw(fresh.where());
    raw.exec("GRANT USAGE ON SCHEMA public TO " + role);
    raw.exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role);
  }
  const QString viewer = QString::fromStdString(AsUser(fresh.where(), role));
  // The four runs must come before the REVOKE below, which takes from the role the rights they are
  // to be tested with. Their results are looked at after the clean-up.
  const ProgramRun list = Kathrix({"library", "list", "--library", viewer}, work.path());
  const ProgramRun exported =
      Kathrix({"library", "export", "1", "--library", viewer, "--csv", "a.csv"}, work.path());
  const ProgramRun pairs =
      Kathrix({"match", "pairs", "--library", viewer, "--tube", "12AU7", "--tolerance", "5"}, work.path());
  const ProgramRun keep = Kathrix({"quicktest", "triode", setup, "--port", "sim:12AU7", "--library", viewer,
                                   "--tube", "12AU7", "--label", "C"},
                                  work.path());
  {
    RawConnection raw(fresh.where());
    raw.exec("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role);
    raw.exec("REVOKE ALL ON SCHEMA public FROM " + role);
  }
  EXPECT_TRUE(AdminExec("DROP ROLE " + role, why)) << why;
  EXPECT_EQ(list.status, 0) << list.err;
  // Two line ends for two kept tubes: a heading or any further line would break the count.
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2) << list.out;
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(QFile::exists(work.filePath("a.csv")));
  EXPECT_EQ(pairs.status, 0) << pairs.err;
  EXPECT_NE(pairs.out.find('A'), std::string::npos) << pairs.out;
  // Keeping is refused when the library is opened, before anything is measured.
  EXPECT_EQ(keep.status, 2) << keep.err;
  EXPECT_NE(keep.err.find("may not keep"), std::string::npos) << keep.err;
  // Nothing on the output: the run ended before it had a figure to print.
  EXPECT_EQ(keep.out, "");
}

TEST(AccessPostgres, AReadOnlyDatabaseIsReadAndRefusedForKeeping) {
  FreshLibrary fresh(Engine::PostgreSQL);
  ASSERT_FALSE(fresh.where().empty()) << fresh.why();
  FillLibrary(fresh);
  std::string why;
  // A setting of the database holds for sessions that begin after it. The library is therefore
  // filled before and opened anew after; a connection already open would still write.
  ASSERT_TRUE(
      AdminExec("ALTER DATABASE " + fresh.database() + " SET default_transaction_read_only = on", why))
      << why;
  auto lib = Library::open(fresh.where(), Access::Read);
  ASSERT_TRUE(lib) << lib.error();
  ExpectReadable(**lib);
  const auto keeping = Library::open(fresh.where(), Access::Keep);
  ASSERT_FALSE(keeping);
  // The login still has its rights here, so the message must name the read-only database and not a
  // missing right.
  EXPECT_NE(keeping.error().find("read-only"), std::string::npos) << keeping.error();
}

// Runs library_keeper as a user for whom the library's file and folder are
// read-only (the tests may run as root, whom no permission stops).
std::pair<int, std::string> RunAsReader(const QStringList& args) {
  // Root passes over permission bits, so as root the keeper is started through setpriv with user
  // and group 65534. Clearing the supplementary groups matters as well: they would otherwise be
  // handed on from root. Any other user starts the keeper directly.
  QProcess p;
  if (geteuid() == 0) {
    p.setProgram("setpriv");
    p.setArguments(QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", KeeperProgram()} + args);
  } else {
    p.setProgram(KeeperProgram());
    p.setArguments(args);
  }
  p.start();
  // EXPECT and not ASSERT, which can only be used in a function that returns void.
  EXPECT_TRUE(p.waitForFinished(60000));
  return {p.exitCode(), (p.readAllStandardOutput() + p.readAllStandardError()).toStdString()};
}

TEST(AccessSQLite, AReadOnlyFileIsListedLoadedAndMatchedAndRefusedForKeeping) {
  FreshLibrary fresh(Engine::SQLite);
  FillLibrary(fresh);
  const std::string file = fresh.where();
  const std::string folder = std::filesystem::path(file).parent_path().string();
  // Closed by the last program, so no write-ahead log is left beside it.
  ASSERT_FALSE(std::filesystem::exists(file + "-wal"));
  QFile f(QString::fromStdString(file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The whole file as it was, to compare byte for byte after both runs.
  const QByteArray before = f.readAll();
  f.close();
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  // The folder is closed to writing too: SQLite puts its journal or write-ahead log beside the
  // file, and here it can make neither.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  const auto [readStatus, read] = RunAsReader({"--read", QString::fromStdString(file), "12AX7"});
  const auto [keepStatus, keep] = RunAsReader({"--keep", QString::fromStdString(file)});
  // Opened again before the first check, so that a failed one does not leave a folder whose
  // contents cannot be removed. The file may stay read-only: deleting it takes rights on the
  // folder only.
  chmod(folder.c_str(), 0700);
  EXPECT_EQ(readStatus, 0) << read;
  // The same figures as in ExpectReadable: four records, one point in the first, two pairs.
  EXPECT_NE(read.find("listed 4\nloaded 1: 1 points\nmatched 2\n"), std::string::npos) << read;
  EXPECT_EQ(keepStatus, 1) << keep;
  EXPECT_NE(keep.find("read-only"), std::string::npos) << keep;
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  for (const auto& beside : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(beside.path().string(), file) << "made beside the file";
}

TEST_P(AccessTest, AListIsNotHeldUpByAWritersLock) {
  FillLibrary(fresh);
  RawConnection writer(fresh.where());
  // IMMEDIATE takes SQLite's write lock at once and not at the first write. In PostgreSQL the
  // INSERT below takes its locks.
  writer.exec(GetParam() == Engine::SQLite ? "BEGIN IMMEDIATE" : "BEGIN");
  writer.exec(
      "INSERT INTO tube_records (tube, label, section, taken_at, kind, notes, setup, point_count) VALUES "
      "('12AX7', 'W', 1, 'now', 'curves', '', '', 0)");
  auto lib = Library::open(fresh.where(), Access::Read);
  ASSERT_TRUE(lib) << lib.error();
  const auto start = std::chrono::steady_clock::now();
  std::vector<RecordSummary> list;
  ASSERT_TRUE(Into((*lib)->list({}), list));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Four and not five: the writer's row is not committed, so the reader neither waits for it nor
  // sees it.
  EXPECT_EQ(list.size(), 4u);
  writer.exec("ROLLBACK");
}

// Another connection that holds the records' table locked: SQLite's write
// lock, or PostgreSQL's lock of the table.
void LockRecords(Engine engine, RawConnection& holder) {
  // Leaves its transaction open, since the lock lasts as long as that does: the caller ends it
  // with COMMIT or ROLLBACK on the same connection.
  if (engine == Engine::SQLite) {
    holder.exec("BEGIN IMMEDIATE");
    // Sets the version to itself: a write that leaves the contents as they were.
    holder.exec("UPDATE library_schema SET version = version");
  } else {
    holder.exec("BEGIN");
    // ACCESS EXCLUSIVE is at odds with every other lock of the table, even that of a plain SELECT.
    // LOCK TABLE works only inside a transaction, hence the BEGIN.
    holder.exec("LOCK TABLE tube_records IN ACCESS EXCLUSIVE MODE");
  }
}

TEST_P(AccessTest, AKeepWaitsForAnotherProgramsLockAndAnAbortEndsTheWaitAtOnce) {
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  RawConnection holder(fresh.where());
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
  // The lock goes after half a second: the keep goes through.
  LockRecords(GetParam(), holder);
  bool released = false;
  // The check is asked while the keep waits, and false means wait on. Here it also lets the lock
  // go, so the keep can only go through if it really asks during the wait. `released` sees to it
  // that COMMIT is sent once.
  Library::setAbortCheck([&] {
    if (!released && elapsed() > std::chrono::milliseconds(500)) {
      holder.exec("COMMIT");
      released = true;
    }
    return false;
  });
  TubeRecord r = QuickTest("A", 1, 1);
  std::string error;
  EXPECT_TRUE(Ok(lib->keep(r)));
  // True only if the check was asked after the half second, which shows that the keep did wait.
  EXPECT_TRUE(released);
  // Now the lock stays, and the program is told to end after 300 ms.
  LockRecords(GetParam(), holder);
  const auto told = std::chrono::steady_clock::now();
  // True from 300 ms after `told` on. The lock is not released this time, so only the abort can
  // end the keep.
  Library::setAbortCheck(
      [&] { return std::chrono::steady_clock::now() - told > std::chrono::milliseconds(300); });
  TubeRecord second = QuickTest("B", 1, 1);
  EXPECT_TRUE(Refused(lib->keep(second), error));
  EXPECT_LT(std::chrono::steady_clock::now() - told, std::chrono::seconds(2));
  EXPECT_NE(error.find("given up"), std::string::npos) << error;
  // Opening for keeping meanwhile does not wait for the lock: a run is not
  // held up before it begins.
  const auto opening = std::chrono::steady_clock::now();
  const auto other = Library::open(fresh.where(), Access::Keep);
  EXPECT_TRUE(other) << other.error();
  EXPECT_LT(std::chrono::steady_clock::now() - opening, std::chrono::seconds(2));
  // The check is static, shared by all libraries, and this lambda refers to the local `told`: it
  // must be taken away before the test returns.
  Library::setAbortCheck(nullptr);
  holder.exec("ROLLBACK");
  // A failure after the wait is its own: a record that is not there is told
  // at once, not waited for.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(Refused(lib->load(999), error));
  EXPECT_NE(error.find("no record 999"), std::string::npos) << error;
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
  std::vector<RecordSummary> list;
  ASSERT_TRUE(Into(lib->list({}), list));
  // Only A is there: the keep that was given up left nothing behind.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].label, "A");
}

TEST_P(AccessTest, AListingCarriesTheBeginningOfAHugeNoteAndLoadAllOfIt) {
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  TubeRecord r = QuickTest("A", 1, 1);
  // A two-byte character followed by twenty million of one byte. The odd start tells a cut by
  // characters from one by bytes: the listed text has one byte more than it has characters.
  r.notes = "\xC2\xB5" + std::string(20'000'000, 'n');
  ASSERT_TRUE(Ok(lib->keep(r)));
  std::vector<RecordSummary> list;
  ASSERT_TRUE(Into(lib->list({}), list));
  ASSERT_EQ(list.size(), 1u);
  // Characters, not bytes: the first is two bytes in UTF-8.
  EXPECT_EQ(list[0].notes, "\xC2\xB5" + std::string(library::kListedNoteLength - 1, 'n'));
  // keep has put the new id into r.
  const auto back = lib->load(r.id);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->notes, r.notes);
}

TEST_P(AccessTest, AllRecordsOfATypeComeInOneReadAsEachWouldAlone) {
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  std::vector<TubeRecord> records;
  // The records differ in all that a read of many could mix up. Every third is an EL34, ten in
  // all; the other twenty are spelt "12AX7" for odd i and "12ax7" for even i, and all twenty must
  // come back.
  for (int i = 0; i < 30; ++i) {
    TubeRecord r = QuickTest("T" + std::to_string(i), 1 + i * 0.01, 2);
    r.tube = i % 3 == 0 ? "EL34" : (i % 2 ? "12AX7" : "12ax7");
    // Record i has i + 1 points, from 1 to 30, so a point given to the wrong record shows in the
    // comparison.
    for (int k = 0; k < i; ++k) r.points.push_back({2, double(i), double(k), 6.3, -1, 0, double(k)});
    r.quickTest.push_back({"lblGm", std::to_string(i)});
    // Of the twenty that are loaded, 4, 8, 16, 20 and 28 carry a model, so records with and
    // without one lie side by side.
    if (i % 4 == 0) r.model = library::FittedModel{"Koren triode", "mu " + std::to_string(i), 0.5};
    records.push_back(r);
  }
  ASSERT_TRUE(Ok(lib->keepAll(records)));
  std::vector<TubeRecord> loaded;
  ASSERT_TRUE(Into(lib->loadType("12AX7"), loaded));
  std::vector<TubeRecord> expected;
  for (const auto& r : records)
    if (r.tube != "EL34") expected.push_back(*lib->load(r.id));
  // Compares whole records and their order: loadType must give them in the order they were kept.
  EXPECT_EQ(loaded, expected);
}

TEST_P(AccessTest, TheLatestRecordOfALabelIsTheOneMatched) {
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  // A was measured again after it had aged: its new figures no longer match B.
  std::vector<TubeRecord> records = {QuickTest("A", 1.0, 1.6), QuickTest("B", 1.0, 1.6),
                                     QuickTest("C", 0.6, 1.0), QuickTest("A", 0.61, 1.0)};
  ASSERT_TRUE(Ok(lib->keepAll(records)));
  std::vector<TubeRecord> loaded;
  ASSERT_TRUE(Into(lib->loadType("12AX7"), loaded));
  const auto tubes = library::MatchCandidates(loaded, library::MatchBy::QuickTest);
  // Four records but three tubes: the two of label A count as one.
  ASSERT_EQ(tubes.size(), 3u);
  // Within 5 % only the later A and C agree, 0.61 against 0.6 and the same gm. With the earlier A
  // the pair would have been A and B.
  const auto sets = library::MatchSets(library::Differences(tubes, library::MatchBy::QuickTest), 2, 5);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(tubes[sets[0].members[0]].label, "A");
  EXPECT_EQ(tubes[sets[0].members[0]].id, records[3].id);
  EXPECT_EQ(tubes[sets[0].members[1]].label, "C");
}

TEST_P(AccessTest, OpeningAgainSaysNothingOnTheSide) {
  // Static because a message handler is a plain function pointer, so the lambda can capture
  // nothing. It outlives one run of the test, hence the clear for the next engine.
  static std::vector<std::string> said;
  said.clear();
  const auto previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& m) { said.push_back(m.toStdString()); });
  {
    // Three libraries open on one place at the same time. The block also closes them while the
    // handler still listens.
    auto first = fresh.open();
    auto second = fresh.open();
    auto reading = Library::open(fresh.where(), Access::Read);
    EXPECT_TRUE(first && second && reading);
  }
  // Put back before the check, as the handler is one for the whole process.
  qInstallMessageHandler(previous);
  EXPECT_TRUE(said.empty()) << said.front();
}

INSTANTIATE_TEST_SUITE_P(Engines, AccessTest, testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         EngineName);

TEST(AccessPostgres, AKeepAfterTheServerDroppedTheConnectionGoesThrough) {
  FreshLibrary fresh(Engine::PostgreSQL);
  ASSERT_FALSE(fresh.where().empty()) << fresh.why();
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  // What a restart of the server does to every open connection.
  std::string why;
  // Ends only the sessions that call themselves 'kathrix' in this database. The library is not
  // told: its next call, the keep below, is the first to meet the dead connection.
  ASSERT_TRUE(AdminExec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                            fresh.database() + "' AND application_name = 'kathrix'",
                        why))
      << why;
  TubeRecord r = QuickTest("A", 1, 1);
  ASSERT_TRUE(Ok(lib->keep(r)));
  std::vector<RecordSummary> list;
  ASSERT_TRUE(Into(lib->list({}), list));
  // One record: the keep was neither lost nor done twice over the new connection.
  EXPECT_EQ(list.size(), 1u);
}

TEST(AccessPostgres, SslAskedForOverTheSocketIsSaidToBeUnused) {
  FreshLibrary fresh(Engine::PostgreSQL);
  ASSERT_FALSE(fresh.where().empty()) << fresh.why();
  auto plain = fresh.open();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->notice(), "");
  // The library opens even so: over a Unix socket PostgreSQL's client library passes over sslmode.
  // The notice is what tells the user that the SSL asked for is not there.
  const auto lib = Library::open(fresh.where() + "&sslmode=require", Access::Keep);
  ASSERT_TRUE(lib) << lib.error();
  EXPECT_NE((*lib)->notice().find("SSL is not used"), std::string::npos) << (*lib)->notice();
}

TEST(AccessPostgres, AHostThatDoesNotAnswerIsGivenUpOnByDefault) {
  // A socket that takes connections and never says a word.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  // No accept is needed: the system completes connections to a listening socket by itself. The
  // client therefore gets through and then waits for an answer that does not come.
  ASSERT_EQ(listen(s, 8), 0);
  socklen_t size = sizeof at;
  // The port was left at 0, so bind chose a free one; this reads back which.
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&at), &size), 0);
  const std::string url = "postgresql://kx@127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/tubes";
  const auto start = std::chrono::steady_clock::now();
  const auto lib = Library::open(url, Access::Read);
  // Taken before the socket is closed, so the time is that of open's own giving up.
  const auto took = std::chrono::steady_clock::now() - start;
  close(s);
  ASSERT_FALSE(lib);
  EXPECT_LT(took, std::chrono::seconds(20));
  // A lower bound too: a server that is merely slow is not given up on within the first five
  // seconds.
  EXPECT_GE(took, std::chrono::seconds(5));
  EXPECT_NE(lib.error().find("timeout"), std::string::npos) << lib.error();
}

}  // namespace
}  // namespace kx::test
