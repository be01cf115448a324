// The journal on both engines: every run and quick test of the program on
// the simulated instrument is kept by itself as a recent record with every
// point; beyond the limit the oldest recent records go and kept ones stay;
// a library that cannot be written is said once and the program goes on.
#include <gtest/gtest.h>

#include "library/Journal.h"
#include "library/LibraryFixture.h"
#include "quicktest/QuickTest.h"
#include "support/SimFamily.h"

namespace kx::test {
namespace {

class JournalTest : public testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { ASSERT_FALSE(fresh.where().empty()) << fresh.why(); }
  FreshLibrary fresh{GetParam()};
};

// One run of anode curves, from the heater off as a start leaves it.
void MeasureFromCold(SimTestApp& t, const FamilyCase& c) {
  if (t.app.s.intMeasStat == MeasStat::Ready) cmdMeasStop_Click(t.app);
  Measure(t, c);
}

std::vector<library::RecordSummary> Listed(FreshLibrary& fresh, std::optional<bool> recent) {
  auto lib = fresh.open();
  std::vector<library::RecordSummary> out;
  if (lib) {
    EXPECT_TRUE(Into(lib->list({"", "", std::nullopt, recent}), out));
  }
  return out;
}

TEST_P(JournalTest, EveryRunIsKeptAsARecentRecordAndOnlyTheNewestStay) {
  {
    auto lib = fresh.open();
    ASSERT_TRUE(lib);
    library::TubeRecord kept;
    kept.tube = "12AU7";
    kept.label = "K1";
    kept.points = {{1, 1, 0, 6.3, -2, 0, 100}};
    ASSERT_TRUE(Ok(lib->keep(kept)));
  }
  SimTestApp t{"12AU7"};
  Journal journal(fresh.where(), [](const App&) { return std::string("simulated 12AU7"); });
  journal.setLimit(3);
  journal.setTube("12AU7");
  t.app.journal = &journal;
  std::vector<int> pointCounts;
  for (int run = 0; run < 5; ++run) {
    MeasureFromCold(t, {"12AU7", 100.0 + 50 * run, {-2, -4}, 100});
    int points = 0;
    for (const auto& c : WalkRegion(t.app.s.dblMeasMX, kMeasRegion)) points += c.points();
    pointCounts.push_back(points);
    EXPECT_FALSE(t.app.s.blnMeasUnsaved) << "the journal holds run " << run;
    EXPECT_EQ(t.app.s.lblJournalStatus, "Measurement kept in the journal as record " +
                                            std::to_string(run + 2) + " (" + std::to_string(points) +
                                            " points)");
  }
  const auto recent = Listed(fresh, true);
  ASSERT_EQ(recent.size(), 3u) << "the newest three";
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(recent[i].id, static_cast<std::int64_t>(i + 4));
    EXPECT_EQ(recent[i].pointCount, pointCounts[i + 2]);
    EXPECT_EQ(recent[i].source, "simulated 12AU7");
    EXPECT_EQ(recent[i].tube, "12AU7");
    EXPECT_EQ(recent[i].label, "");
    EXPECT_EQ(recent[i].kind, library::RecordKind::Curves);
  }
  const auto kept = Listed(fresh, false);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].label, "K1");

  // A quick test goes the same way, with its key figures.
  cmdQT_Click(t.app);
  ASSERT_EQ(QTT_cmdTest_Click(t.app), Outcome::Completed);
  const auto after = Listed(fresh, true);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after.back().kind, library::RecordKind::TriodeQuickTest);
  EXPECT_EQ(after.back().pointCount, 5);
  EXPECT_TRUE(after.back().key.gm);
  EXPECT_EQ(journal.lastKept(), after.back().id);
}

TEST_P(JournalTest, ALibraryThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn) {
  SimTestApp t{"12AU7"};
  const std::string nowhere = GetParam() == Engine::SQLite
                                  ? fresh.where() + ".d/no/such/folder/x.sqlite"
                                  : "postgresql://kx@/no_such_db?host=/nonexistent-socket-dir";
  Journal journal(nowhere, nullptr);
  t.app.journal = &journal;
  MeasureFromCold(t, {"12AU7", 200, {-2}, 100});
  EXPECT_EQ(t.app.s.lblJournalStatus.rfind("The journal could not keep the measurement: ", 0), 0u)
      << t.app.s.lblJournalStatus;
  EXPECT_TRUE(t.app.s.blnMeasUnsaved) << "nothing holds the run";
  EXPECT_TRUE(t.dlg.shown.empty()) << "no message box in the way";
  std::string why;
  EXPECT_TRUE(Refused(journal.library(), why));
  EXPECT_NE(why.find("could not be opened"), std::string::npos) << why;
  // The reason the keeping gave, not that of the reading tried after it.
  EXPECT_EQ(why.find("only keeping creates one"), std::string::npos) << why;
  t.app.s.lblJournalStatus.clear();
  MeasureFromCold(t, {"12AU7", 200, {-2}, 100});
  EXPECT_EQ(t.app.s.lblJournalStatus, "") << "said once";
  EXPECT_EQ(WalkRegion(t.app.s.dblMeasMX, kMeasRegion).size(), 1u);

  // Pointed at a library that works, it keeps again.
  journal.setWhere(fresh.where());
  MeasureFromCold(t, {"12AU7", 200, {-2}, 100});
  EXPECT_EQ(t.app.s.lblJournalStatus.rfind("Measurement kept in the journal as record 1 ", 0), 0u)
      << t.app.s.lblJournalStatus;
}

// A login that may only read the shop's library: the windows still list it
// (opened for reading), and a run's journal keep says once why it could not.
TEST(JournalPostgres, ALibraryThisLoginMayOnlyReadIsOpenedForReading) {
  FreshLibrary fresh(Engine::PostgreSQL);
  ASSERT_FALSE(fresh.where().empty()) << fresh.why();
  {
    auto lib = fresh.open();
    ASSERT_TRUE(lib);
    library::TubeRecord r;
    r.tube = "12AU7";
    r.label = "K1";
    r.takenAt = "2026-12-24T12:00:00Z";
    r.setup = "setup";
    r.points = {{1, 1.0, 0, 6.3, -2, 0, 250}};
    ASSERT_TRUE(Ok(lib->keep(r)));
  }
  const std::string role = "kathrix_journal_" + fresh.database().substr(fresh.database().rfind('_') + 1);
  std::string why;
  ASSERT_TRUE(AdminExec("CREATE ROLE " + role + " LOGIN", why)) << why;
  {
    RawConnection raw(fresh.where());
    raw.exec("REVOKE CREATE ON SCHEMA public FROM PUBLIC");
    raw.exec("GRANT USAGE ON SCHEMA public TO " + role);
    raw.exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role);
  }
  {
    Journal journal(AsUser(fresh.where(), role), nullptr);
    const Result<library::Library*> opened = journal.library();
    ASSERT_TRUE(opened) << opened.error();
    library::Library* lib = *opened;
    ASSERT_NE(lib, nullptr);
    std::vector<library::RecordSummary> listed;
    EXPECT_TRUE(Into(lib->list({}), listed));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].label, "K1");

    SimTestApp t{"12AU7"};
    t.app.journal = &journal;
    MeasureFromCold(t, {"12AU7", 200, {-2}, 100});
    EXPECT_EQ(t.app.s.lblJournalStatus.rfind("The journal could not keep the measurement: ", 0), 0u)
        << t.app.s.lblJournalStatus;
    EXPECT_TRUE(t.dlg.shown.empty()) << "no message box in the way";
  }
  {
    RawConnection raw(fresh.where());
    raw.exec("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role);
    raw.exec("REVOKE ALL ON SCHEMA public FROM " + role);
  }
  EXPECT_TRUE(AdminExec("DROP ROLE " + role, why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Engines, JournalTest, testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         EngineName);

}  // namespace
}  // namespace kx::test
