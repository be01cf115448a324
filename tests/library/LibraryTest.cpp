// The tube library on both engines: a real SQLite file and a real PostgreSQL
// server. Records come back exactly as kept; filters, deletes, the schema's
// migrations; programs keeping at once; a keep killed half-way.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "library/KeeperValues.h"
#include "library/LibraryFixture.h"

namespace kx::test {
namespace {

using library::Filter;
using library::Library;
using library::RecordKind;
using library::RecordSummary;
using library::TubeRecord;

class LibraryTest : public testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { ASSERT_FALSE(fresh.where().empty()) << fresh.why(); }
  FreshLibrary fresh{GetParam()};
};

TubeRecord Record(const std::string& tube, const std::string& label, RecordKind kind = RecordKind::Curves) {
  TubeRecord r;
  r.tube = tube;
  r.label = label;
  r.kind = kind;
  r.takenAt = "2026-12-24T12:00:00Z";
  r.setup = "250000\n0\n";
  r.points = {{1, 0.5, 0.25, 6.3, -1, 0, 100}, {1, 0.75, 0.5, 6.3, -1, 0, 150}};
  return r;
}

std::vector<std::string> Labels(const std::vector<RecordSummary>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.label);
  return out;
}

TEST_P(LibraryTest, RecordComesBackExactlyAsKept) {
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->schemaVersion(), library::kSchemaVersion);
  EXPECT_EQ(lib->isPostgres(), GetParam() == Engine::PostgreSQL);
  TubeRecord r;
  r.tube = "12AX7";
  // Quotes, a semicolon and SQL in a label are only text.
  r.label = "T'07\"; DROP TABLE tube_records; --";
  r.section = 2;
  r.takenAt = "2026-12-24T12:34:56Z";
  r.kind = RecordKind::TriodeQuickTest;
  r.notes =
      "line one\nline two, 10 \xC2\xB5"
      "A, 47 k\xCE\xA9, 100 %_";
  r.setup = std::string(5000, 'x') + "\r\n-1\n";
  // Values whose shortest decimal form is long: a rounded copy shows.
  const double awkward[] = {0.1 + 0.2, 1.0 / 3.0,         -0.121, 123.456789012345678, 1e-12,
                            2.5e-7,    999.9999999999999, -1e300, 6.02214076e23};
  for (std::size_t i = 0; i + 6 < std::size(awkward); ++i) {
    r.points.push_back({static_cast<double>(i + 1), awkward[i], awkward[i + 1], awkward[i + 2],
                        awkward[i + 3], awkward[i + 4], awkward[i + 5] + awkward[i + 6]});
  }
  r.quickTest = {{"lblIa1", "1.23"}, {"lblIa1Vg", "> 200"}, {"lblMu1", "N.A."}};
  r.key.iaOp = 1.0 / 7.0;
  r.key.gm = 1.6000000000000001;
  r.key.mu = 100.0 / 3.0;
  r.key.emission = 97.5;
  r.model = library::FittedModel{"Koren triode", "mu 100.5\nex 1.4\n", 0.123456789};
  r.source = "simulated 12AX7";
  ASSERT_TRUE(Ok(lib->keep(r)));
  EXPECT_GT(r.id, 0);
  const auto back = lib->load(r.id);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, r);

  // The same through a second opening: nothing lived only in the first.
  auto again = fresh.open();
  ASSERT_TRUE(again);
  const auto reread = again->load(r.id);
  ASSERT_TRUE(reread) << reread.error();
  EXPECT_EQ(*reread, r);
  std::vector<RecordSummary> list;
  ASSERT_TRUE(Into(again->list({}), list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], library::SummaryOf(r));
  EXPECT_EQ(list[0].pointCount, 3);
}

TEST_P(LibraryTest, FiguresThatAreNotNumbersAreKeptAsAbsent) {
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  TubeRecord r = Record("EL34", "P1");
  r.key.iaOp = std::numeric_limits<double>::quiet_NaN();
  r.key.gm = std::numeric_limits<double>::infinity();
  r.key.mu = 12.5;
  ASSERT_TRUE(Ok(lib->keep(r)));
  const auto back = lib->load(r.id);
  ASSERT_TRUE(back) << back.error();
  EXPECT_FALSE(back->key.iaOp);
  EXPECT_FALSE(back->key.gm);
  EXPECT_EQ(back->key.mu, 12.5);
  EXPECT_FALSE(back->key.emission);
  EXPECT_FALSE(back->model);
}

TEST_P(LibraryTest, KeepRefusesARecordWithoutTypeLabelOrSection) {
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  struct Case {
    std::string tube, label;
    int section;
    const char* why;
  };
  const Case cases[] = {{"", "T1", 1, "tube type"},
                        {"  ", "T1", 1, "tube type"},
                        {"12AX7", "", 1, "label"},
                        {"12AX7", "T1", 0, "section"},
                        {"12AX7", "T1", 3, "section"}};
  for (const Case& c : cases) {
    TubeRecord r = Record(c.tube, c.label);
    r.section = c.section;
    std::string error;
    EXPECT_TRUE(Refused(lib->keep(r), error)) << c.tube << "/" << c.label << "/" << c.section;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  std::vector<RecordSummary> list;
  ASSERT_TRUE(Into(lib->list({}), list));
  EXPECT_TRUE(list.empty());
}

TEST_P(LibraryTest, ListingFiltersByTypeTextAndKind) {
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  std::vector<TubeRecord> records = {
      Record("12AX7", "T01"),   Record("12ax7", "T02", RecordKind::TriodeQuickTest),
      Record("EL34", "P100%"),  Record("EL34", "P1_0", RecordKind::PentodeQuickTest),
      Record("12AU7", "spare"), Record("6V6", "Ä1"),
      Record("6V6", "N1")};
  records[4].notes = "Bought with T01";
  records[6].notes = "Leaks 2 µA";
  for (auto& r : records) ASSERT_TRUE(Ok(lib->keep(r)));
  struct Case {
    Filter filter;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {{}, {"T01", "T02", "P100%", "P1_0", "spare", "Ä1", "N1"}},
      {{"12AX7", "", std::nullopt}, {"T01", "T02"}},
      {{"el34", "", std::nullopt}, {"P100%", "P1_0"}},
      {{"6L6", "", std::nullopt}, {}},
      {{"", "t01", std::nullopt}, {"T01", "spare"}},  // the label, or the notes
      {{"", "SPARE", std::nullopt}, {"spare"}},       // letters A to Z in either case
      {{"", "leaks", std::nullopt}, {"N1"}},
      {{"", "Ä1", std::nullopt}, {"Ä1"}},  // other letters at least as typed
      {{"", "µA", std::nullopt}, {"N1"}},
      {{"", "%", std::nullopt}, {"P100%"}},  // % and _ are no wildcards
      {{"", "_", std::nullopt}, {"P1_0"}},
      {{"", "' OR 1=1 --", std::nullopt}, {}},
      {{"", "", RecordKind::Curves}, {"T01", "P100%", "spare", "Ä1", "N1"}},
      {{"12AX7", "", RecordKind::TriodeQuickTest}, {"T02"}},
  };
  for (const Case& c : cases) {
    std::vector<RecordSummary> list;
    ASSERT_TRUE(Into(lib->list(c.filter), list));
    EXPECT_EQ(Labels(list), c.labels) << "tube \"" << c.filter.tube << "\" text \"" << c.filter.text << "\"";
  }
  std::vector<TubeRecord> el34;
  ASSERT_TRUE(Into(lib->loadType("El34"), el34));
  ASSERT_EQ(el34.size(), 2u);
  EXPECT_EQ(el34[0], records[2]);
  EXPECT_EQ(el34[1], records[3]);
}

TEST_P(LibraryTest, RemoveDeletesTheWholeRecordAndOnlyIt) {
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  TubeRecord a = Record("12AX7", "A"), b = Record("12AX7", "B");
  a.quickTest = {{"lblMu1", "99"}};
  std::string error;
  ASSERT_TRUE(Ok(lib->keep(a)));
  ASSERT_TRUE(Ok(lib->keep(b)));
  ASSERT_TRUE(Ok(lib->remove(a.id)));
  EXPECT_TRUE(Refused(lib->load(a.id), error));
  EXPECT_NE(error.find("no record"), std::string::npos) << error;
  const auto kept = lib->load(b.id);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(*kept, b);
  EXPECT_TRUE(Refused(lib->remove(a.id), error));
  EXPECT_NE(error.find("no record " + std::to_string(a.id)), std::string::npos) << error;
  RawConnection raw(fresh.where());
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM tube_points WHERE record_id = " + std::to_string(a.id)), "0");
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM tube_quicktest"), "0");
}

// Counts the keeps it pauses, and looks at the library while each one holds
// its rows uncommitted.
class LookingPause final : public library::KeepPause {
 public:
  explicit LookingPause(std::function<void()> look = {}) : look_(std::move(look)) {}
  void atPause() override {
    ++calls;
    if (look_) look_();
  }
  int calls = 0;

 private:
  std::function<void()> look_;
};

TEST_P(LibraryTest, AnInstalledPauseStopsEveryKeepOfItsScopeBeforeTheCommit) {
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  auto other = fresh.open();  // another connection, as another program
  ASSERT_TRUE(other);
  std::vector<std::string> seenInside;
  LookingPause outer, inner([&] {
    std::vector<RecordSummary> list;
    ASSERT_TRUE(Into(other->list({}), list));
    seenInside = Labels(list);
  });
  TubeRecord first = Record("12AX7", "first"), second = Record("12AX7", "second"),
             third = Record("12AX7", "third"), last = Record("12AX7", "last");
  {
    library::ScopedKeepPause pauseOuter(outer);
    ASSERT_TRUE(Ok(lib->keep(first)));
    EXPECT_EQ(outer.calls, 1);
    {
      library::ScopedKeepPause pauseInner(inner);
      ASSERT_TRUE(Ok(lib->keep(second)));
    }
    EXPECT_EQ(inner.calls, 1);
    EXPECT_EQ(outer.calls, 1) << "only the innermost pause is asked";
    // The record in the keep is not there for anyone else until it commits.
    EXPECT_EQ(seenInside, std::vector<std::string>{"first"});
    // The outer pause is back once the inner one's scope ends.
    ASSERT_TRUE(Ok(lib->keep(third)));
    EXPECT_EQ(outer.calls, 2);
  }
  // None is left in place: a keep goes through untouched.
  ASSERT_TRUE(Ok(lib->keep(last)));
  EXPECT_EQ(outer.calls, 2);
  EXPECT_EQ(inner.calls, 1);
  std::vector<RecordSummary> list;
  ASSERT_TRUE(Into(other->list({}), list));
  EXPECT_EQ(Labels(list), (std::vector<std::string>{"first", "second", "third", "last"}));
}

TEST_P(LibraryTest, ManyRecordsAreKeptAllOrNone) {
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  std::vector<TubeRecord> batch = {Record("EL34", "P1"), Record("EL34", "P2"), Record("EL34", "")};
  std::string error;
  EXPECT_TRUE(Refused(lib->keepAll(batch), error));
  EXPECT_NE(error.find("record 3 of 3"), std::string::npos) << error;
  std::vector<RecordSummary> list;
  ASSERT_TRUE(Into(lib->list({}), list));
  EXPECT_TRUE(list.empty());
  batch[2].label = "P3";
  ASSERT_TRUE(Ok(lib->keepAll(batch)));
  ASSERT_TRUE(Into(lib->list({}), list));
  ASSERT_EQ(list.size(), 3u);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    EXPECT_EQ(list[i].id, batch[i].id);
    const auto back = lib->load(batch[i].id);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, batch[i]);
  }
}

// The first schema as the first program wrote it, with one record.
void WriteVersionOneLibrary(Engine engine, RawConnection& raw) {
  const bool pg = engine == Engine::PostgreSQL;
  raw.exec("CREATE TABLE library_schema (version INTEGER NOT NULL)");
  raw.exec("INSERT INTO library_schema (version) VALUES (1)");
  raw.exec(
      std::string("CREATE TABLE tube_records (id ") +
      (pg ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT") +
      ", tube TEXT NOT NULL, label TEXT NOT NULL, section INTEGER NOT NULL, taken_at TEXT NOT NULL, "
      "kind TEXT NOT NULL, notes TEXT NOT NULL, setup TEXT NOT NULL, point_count INTEGER NOT NULL, "
      "ia_op DOUBLE PRECISION, gm DOUBLE PRECISION, mu DOUBLE PRECISION, emission DOUBLE PRECISION)");
  raw.exec(
      std::string("CREATE TABLE tube_points (record_id ") + (pg ? "BIGINT" : "INTEGER") +
      " NOT NULL REFERENCES tube_records (id) ON DELETE CASCADE, seq INTEGER NOT NULL, curve DOUBLE "
      "PRECISION NOT NULL, ia DOUBLE PRECISION NOT NULL, is_current DOUBLE PRECISION NOT NULL, vf DOUBLE "
      "PRECISION NOT NULL, vg DOUBLE PRECISION NOT NULL, vs DOUBLE PRECISION NOT NULL, va DOUBLE PRECISION "
      "NOT NULL, PRIMARY KEY (record_id, seq))");
  raw.exec("CREATE INDEX tube_records_by_tube ON tube_records (tube, label)");
  raw.exec(
      "INSERT INTO tube_records (tube, label, section, taken_at, kind, notes, setup, point_count, ia_op, "
      "gm, mu, emission) VALUES ('6SN7', 'old-1', 1, '2025-01-02T03:04:05Z', 'triode test', 'from before', "
      "'setup', 1, 8.5, 2.5, 20, 101)");
  raw.exec(
      "INSERT INTO tube_points (record_id, seq, curve, ia, is_current, vf, vg, vs, va) VALUES "
      "(1, 0, 1, 8.5, 8.25, 6.3, -8, 250, 250)");
}

TEST_P(LibraryTest, OpeningAVersionOneLibraryBringsItUpToDateKeepingItsRecords) {
  {
    RawConnection raw(fresh.where());
    WriteVersionOneLibrary(GetParam(), raw);
  }
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->schemaVersion(), library::kSchemaVersion);
  const auto old = lib->load(1);
  ASSERT_TRUE(old) << old.error();
  EXPECT_EQ(old->label, "old-1");
  EXPECT_EQ(old->kind, RecordKind::TriodeQuickTest);
  EXPECT_EQ(old->key.emission, 101);
  ASSERT_EQ(old->points.size(), 1u);
  EXPECT_EQ(old->points[0], (library::MeasuredPoint{1, 8.5, 8.25, 6.3, -8, 250, 250}));
  EXPECT_TRUE(old->quickTest.empty());
  EXPECT_FALSE(old->model);
  EXPECT_EQ(old->source, "");
  EXPECT_FALSE(old->recent);
  // What version 2 added works, and the new record follows the old one.
  TubeRecord r = Record("6SN7", "new-1");
  r.quickTest = {{"lblMu1", "20"}};
  r.model = library::FittedModel{"Koren triode", "mu 20", 1.5};
  ASSERT_TRUE(Ok(lib->keep(r)));
  EXPECT_GT(r.id, 1);
  const auto back = lib->load(r.id);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, r);
  RawConnection raw(fresh.where());
  EXPECT_EQ(raw.scalar("SELECT version FROM library_schema"), std::to_string(library::kSchemaVersion));
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM library_schema"), "1");
}

TEST_P(LibraryTest, OpeningAVersionTwoLibraryKeepsItsRecordsAsKeptOnesOfNoKnownSource) {
  {
    RawConnection raw(fresh.where());
    WriteVersionOneLibrary(GetParam(), raw);
    // Version 2 as it was released.
    raw.exec(std::string("CREATE TABLE tube_quicktest (record_id ") +
             (GetParam() == Engine::PostgreSQL ? "BIGINT" : "INTEGER") +
             " NOT NULL REFERENCES tube_records (id) ON DELETE CASCADE, seq INTEGER NOT NULL, name TEXT NOT "
             "NULL, value TEXT NOT NULL, PRIMARY KEY (record_id, seq))");
    raw.exec("ALTER TABLE tube_records ADD COLUMN model_name TEXT");
    raw.exec("ALTER TABLE tube_records ADD COLUMN model_parameters TEXT");
    raw.exec("ALTER TABLE tube_records ADD COLUMN model_error DOUBLE PRECISION");
    raw.exec(
        "UPDATE tube_records SET model_name = 'Koren triode', model_parameters = 'mu 20', model_error = 2");
    raw.exec("INSERT INTO tube_quicktest (record_id, seq, name, value) VALUES (1, 0, 'lblMu1', '20')");
    raw.exec("UPDATE library_schema SET version = 2");
  }
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->schemaVersion(), 3);
  const auto old = lib->load(1);
  ASSERT_TRUE(old) << old.error();
  EXPECT_EQ(old->label, "old-1");
  EXPECT_EQ(old->quickTest, (std::vector<library::QuickTestResult>{{"lblMu1", "20"}}));
  ASSERT_TRUE(old->model);
  EXPECT_EQ(old->model->parameters, "mu 20");
  EXPECT_EQ(old->source, "");
  EXPECT_FALSE(old->recent);
  std::vector<RecordSummary> kept;
  ASSERT_TRUE(Into(lib->list({"", "", std::nullopt, false}), kept));
  EXPECT_EQ(Labels(kept), std::vector<std::string>{"old-1"});
}

TEST_P(LibraryTest, TheJournalKeepsUnlabelledRecentRecordsApartAndDropsTheOldestOnly) {
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  std::string error;
  TubeRecord kept = Record("12AX7", "K1");
  ASSERT_TRUE(Ok(lib->keep(kept)));
  std::vector<std::int64_t> recentIds;
  for (int i = 0; i < 5; ++i) {
    TubeRecord r = Record(i == 0 ? "12AX7" : "", "");
    r.recent = true;
    r.source = i % 2 ? "/dev/ttyUSB0" : "simulated 12AX7";
    r.notes = "run " + std::to_string(i);
    ASSERT_TRUE(Ok(lib->keep(r)));
    recentIds.push_back(r.id);
    const auto back = lib->load(r.id);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, r);
  }
  // A kept record still needs its type and label.
  TubeRecord unlabelled = Record("12AX7", "");
  EXPECT_TRUE(Refused(lib->keep(unlabelled), error));

  auto ids = [&](std::optional<bool> recent) {
    std::vector<RecordSummary> list;
    EXPECT_TRUE(Into(lib->list({"", "", std::nullopt, recent}), list));
    std::vector<std::int64_t> out;
    for (const auto& s : list) out.push_back(s.id);
    return out;
  };
  EXPECT_EQ(ids(true), recentIds);
  EXPECT_EQ(ids(false), std::vector<std::int64_t>{kept.id});
  EXPECT_EQ(ids(std::nullopt).size(), 6u);

  // Labelling makes a recent record a kept one, which the trimming spares.
  ASSERT_TRUE(Ok(lib->label(recentIds[0], " 12AX7 ", " T01 ")));
  const auto labelled = lib->load(recentIds[0]);
  ASSERT_TRUE(labelled) << labelled.error();
  EXPECT_EQ(labelled->label, "T01");
  EXPECT_EQ(labelled->tube, "12AX7");
  EXPECT_FALSE(labelled->recent);
  EXPECT_EQ(labelled->source, "simulated 12AX7");
  EXPECT_EQ(labelled->points.size(), 2u);
  EXPECT_TRUE(Refused(lib->label(recentIds[1], "12AX7", "  "), error));
  EXPECT_NE(error.find("label"), std::string::npos) << error;
  EXPECT_TRUE(Refused(lib->label(99999, "12AX7", "T9"), error));
  EXPECT_NE(error.find("no record 99999"), std::string::npos) << error;

  int removed = -1;
  ASSERT_TRUE(Into(lib->trimRecent(2), removed));
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(ids(true), (std::vector<std::int64_t>{recentIds[3], recentIds[4]}));
  EXPECT_EQ(ids(false), (std::vector<std::int64_t>{kept.id, recentIds[0]}));
  ASSERT_TRUE(Into(lib->trimRecent(2), removed));
  EXPECT_EQ(removed, 0);
  ASSERT_TRUE(Into(lib->trimRecent(0), removed));
  EXPECT_EQ(removed, 2);
  EXPECT_TRUE(ids(true).empty());
  EXPECT_EQ(ids(false).size(), 2u);
  RawConnection raw(fresh.where());
  // The points went with their records.
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM tube_points"), "4");
}

TEST_P(LibraryTest, ALibraryOfANewerProgramIsRefusedAndLeftAlone) {
  {
    auto lib = fresh.open();
    ASSERT_TRUE(lib);
    TubeRecord r = Record("12AX7", "T1");
    ASSERT_TRUE(Ok(lib->keep(r)));
  }
  {
    RawConnection raw(fresh.where());
    raw.exec("UPDATE library_schema SET version = 99");
  }
  std::string error;
  EXPECT_TRUE(Refused(Library::open(fresh.where(), library::Access::Keep), error));
  EXPECT_NE(error.find("newer program (schema version 99"), std::string::npos) << error;
  RawConnection raw(fresh.where());
  EXPECT_EQ(raw.scalar("SELECT version FROM library_schema"), "99");
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM tube_records"), "1");
}

// Starts library_keeper; its output is read as it comes.
std::unique_ptr<QProcess> StartKeeper(const std::string& where, const std::string& label, int count,
                                      int points, bool pause = false) {
  auto p = std::make_unique<QProcess>();
  p->setProgram(KeeperProgram());
  QStringList args = {QString::fromStdString(where), QString::fromStdString(label), QString::number(count),
                      QString::number(points)};
  if (pause) args << "--pause-in-keep";
  p->setArguments(args);
  p->start();
  EXPECT_TRUE(p->waitForStarted(10000))
      << KeeperProgram().toStdString() << ": " << p->errorString().toStdString();
  return p;
}

// A record kept by library_keeper is whole: every point in its place with its
// own values.
void ExpectKeeperRecord(Library& lib, const RecordSummary& s, int points) {
  const auto r = lib.load(s.id);
  ASSERT_TRUE(r) << r.error();
  const int index = std::stoi(s.label.substr(s.label.rfind('-') + 1));
  TubeRecord expected = KeeperRecord(s.label.substr(0, s.label.rfind('-')), index, points);
  expected.id = r->id;
  expected.takenAt = r->takenAt;
  EXPECT_EQ(*r, expected) << s.label;
}

TEST_P(LibraryTest, ProgramsKeepingAtOnceLoseNothing) {
  // Four programs open a library that does not exist yet (so they also race
  // to create the schema) and keep 25 records each.
  constexpr int kPrograms = 4, kEach = 25, kPoints = 120;
  std::vector<std::unique_ptr<QProcess>> keepers;
  for (int p = 0; p < kPrograms; ++p)
    keepers.push_back(StartKeeper(fresh.where(), "K" + std::to_string(p), kEach, kPoints));
  for (auto& k : keepers) {
    ASSERT_TRUE(k->waitForFinished(120000));
    EXPECT_EQ(k->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(k->exitCode(), 0) << k->readAllStandardError().toStdString();
  }
  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  std::vector<RecordSummary> list;
  ASSERT_TRUE(Into(lib->list({}), list));
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kPrograms * kEach));
  std::set<std::string> labels;
  std::set<std::int64_t> ids;
  for (const auto& s : list) {
    labels.insert(s.label);
    ids.insert(s.id);
    ExpectKeeperRecord(*lib, s, kPoints);
  }
  EXPECT_EQ(labels.size(), list.size());
  EXPECT_EQ(ids.size(), list.size());
  RawConnection raw(fresh.where());
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM library_schema"), "1");
}

TEST_P(LibraryTest, AKeepKilledHalfWayLeavesTheLibraryWhole) {
  constexpr int kPoints = 500;
  std::vector<RecordSummary> before;
  {
    auto lib = fresh.open();
    ASSERT_TRUE(lib);
    for (int i = 0; i < 3; ++i) {
      TubeRecord r = KeeperRecord("before", i, kPoints);
      ASSERT_TRUE(Ok(lib->keep(r)));
    }
    ASSERT_TRUE(Into(lib->list({}), before));
  }
  // The keeper stops inside its first keep with every row written and
  // nothing committed, and is killed there (SIGKILL: no clean-up of any kind).
  auto keeper = StartKeeper(fresh.where(), "killed", 1, kPoints, true);
  std::string out;
  while (out.find("paused") == std::string::npos && keeper->waitForReadyRead(30000))
    out += keeper->readAllStandardOutput().toStdString();
  ASSERT_NE(out.find("paused"), std::string::npos) << out << keeper->readAllStandardError().toStdString();
  keeper->kill();
  ASSERT_TRUE(keeper->waitForFinished(10000));
  EXPECT_EQ(keeper->exitStatus(), QProcess::CrashExit);

  auto lib = fresh.open();
  ASSERT_TRUE(lib);
  std::vector<RecordSummary> after;
  ASSERT_TRUE(Into(lib->list({}), after));
  EXPECT_EQ(after, before);
  for (const auto& s : after) ExpectKeeperRecord(*lib, s, kPoints);
  {
    RawConnection raw(fresh.where());
    EXPECT_EQ(
        raw.scalar("SELECT count(*) FROM tube_points WHERE record_id NOT IN (SELECT id FROM tube_records)"),
        "0");
    if (GetParam() == Engine::SQLite) {
      EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
    }
  }
  // Nothing is left locked: the next keep goes through.
  TubeRecord next = KeeperRecord("after", 0, kPoints);
  ASSERT_TRUE(Ok(lib->keep(next)));
  ASSERT_TRUE(Into(lib->list({}), after));
  EXPECT_EQ(after.size(), before.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, LibraryTest, testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         EngineName);

TEST(LibraryOpen, ReportsWhatCannotBeOpenedWithoutShowingAPassword) {
  QTemporaryDir dir;
  const std::string text = dir.filePath("notes.txt").toStdString();
  {
    std::ofstream f(text);
    f << "this is no database, just some text that is long enough to be looked at\n";
  }
  std::string why;
  const std::string server = ServerUrl(why);
  ASSERT_FALSE(server.empty()) << why;
  const auto loc = library::ParseLocation(server);
  ASSERT_TRUE(loc) << loc.error();
  struct Case {
    std::string where;
    std::string shown;  // the name the message must give
  };
  const Case cases[] = {
      {dir.filePath("no/such/folder/library.sqlite").toStdString(), "no/such/folder/library.sqlite"},
      {text, text},
      {dir.path().toStdString(), dir.path().toStdString()},
      // A server that is not there, and a database that does not exist.
      {"postgresql://kx:s3cret-pw@/kathrix?host=" + dir.path().toStdString(),
       "postgresql://***@/kathrix?host=" + dir.path().toStdString()},
      {"postgresql://" + loc->server.user + ":s3cret-pw@/no_such_database?host=" + loc->server.host,
       "postgresql://***@/no_such_database"},
      {"postgresql://host/db?password=s3cret-pw&frobnicate=1",
       "postgresql://host/db?password=***&frobnicate=1"},
      {"postgresql://kx:s3cret/-pw@/db?host=" + loc->server.host, "postgresql://***@/db"},
      {"postgresql://kx:s3cret?-pw@/db?host=" + loc->server.host, "postgresql://***@/db"},
      {"postgresql:///no_such_database?host=" + loc->server.host + "&password=s3cret-pw", "password=***"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(Refused(Library::open(c.where, library::Access::Keep), error)) << c.where;
    EXPECT_NE(error.find("could not be opened"), std::string::npos) << error;
    EXPECT_NE(error.find(c.shown), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    EXPECT_EQ(error.find("-pw"), std::string::npos) << error;
    // One line, without the driver's empty parentheses.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.find("()"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace kx::test
