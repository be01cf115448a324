// Tubes made by the simulated instrument, each with its own emission (a
// worn cathode gives a known fraction of a new one's current): measured,
// kept in a library, read back and matched. The tubes made alike come out
// together.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/NumberText.h"
#include "instrument/Measurement.h"
#include "library/Capture.h"
#include "library/LibraryFixture.h"
#include "library/Matching.h"
#include "program/Startup.h"
#include "quicktest/QuickTest.h"
#include "sim/TubeModel.h"
#include "support/SimApp.h"

namespace kx::test {
namespace {

using library::KeepDetails;
using library::MatchBy;
using library::TubeRecord;

// A simulated tube whose currents are `factor` times those of a new one.
void MakeTube(SimTestApp& t, const std::string& type, double factor) {
  sim::TubeParams p = *sim::FindTube(type);
  p.kg1 /= factor;  // Ia = E^ex / kg1: the current scales with 1 / kg1
  t.instrument().setTube(p);
}

void HeaterOn(SimTestApp& t) {
  Form1_Load(t.app);
  cmdMeasStart_Click(t.app);
  ASSERT_EQ(t.app.s.intMeasStat, MeasStat::Ready);
  t.dlg.clear();
}

TubeRecord QuickTestTube(const std::string& label, double factor, int section = 1) {
  SimTestApp t("12AX7");
  MakeTube(t, "12AX7", factor);
  HeaterOn(t);
  cmdQT_Click(t.app);
  t.app.qtt.txtVg = "-2";
  QTT_CheckFields(t.app, 41);
  QTT_cmdTest_Click(t.app);
  EXPECT_TRUE(t.dlg.shown.empty()) << t.dlg.shown.front().text;
  const auto r = library::CaptureQuickTest(t.app, KeepDetails{"12AX7", label, "", section, {}});
  EXPECT_TRUE(r) << r.error();
  return r ? *r : TubeRecord{};
}

TubeRecord CurvesTube(const std::string& label, double factor) {
  SimTestApp t("12AX7");
  MakeTube(t, "12AX7", factor);
  HeaterOn(t);
  t.app.s.intVar1Nintv = 10;
  cmdMeasStart_Click(t.app);  // the run
  EXPECT_EQ(t.app.s.intMeasStat, MeasStat::Ready);
  EXPECT_TRUE(t.dlg.shown.empty()) << t.dlg.shown.front().text;
  const auto r = library::CaptureCurves(t.app, KeepDetails{"12AX7", label, "", 1, {}});
  EXPECT_TRUE(r) << r.error();
  return r ? *r : TubeRecord{};
}

// Keeps the tubes, reads the type back and matches it: the sets by label.
std::vector<std::set<std::string>> KeepAndMatch(std::vector<TubeRecord> tubes, MatchBy by, int size,
                                                double tolerance, std::vector<double>* spreads = nullptr) {
  FreshLibrary fresh(Engine::SQLite);
  auto lib = fresh.open();
  if (!lib) return {};
  for (auto& r : tubes) EXPECT_TRUE(Ok(lib->keep(r)));
  std::vector<TubeRecord> back;
  EXPECT_TRUE(Into(lib->loadType("12ax7"), back));
  const auto candidates = library::MatchCandidates(back, by);
  const auto sets = library::MatchSets(library::Differences(candidates, by), size, tolerance);
  std::vector<std::set<std::string>> out;
  for (const auto& s : sets) {
    std::set<std::string> labels;
    for (std::size_t m : s.members) labels.insert(candidates[m].label);
    out.push_back(labels);
    if (spreads) spreads->push_back(s.spread);
  }
  return out;
}

TEST(SimulatedMatching, QuickTestKeyFiguresAreThoseTheWindowShows) {
  for (int section : {1, 2}) {
    const TubeRecord r = QuickTestTube("T1", 0.9, section);
    ASSERT_TRUE(r.key.iaOp && r.key.gm && r.key.mu && r.key.emission);
    std::map<std::string, std::string> shown;
    for (const auto& q : r.quickTest) shown[q.name] = q.text;
    const std::string n = std::to_string(section);
    // The labels are the figures cut to their decimals.
    EXPECT_NEAR(*r.key.iaOp, *ParseNumber(shown["lblIa" + n]), 0.01 + 1e-9);
    ASSERT_EQ(shown["lblIa" + n + "VgmA"], "mA/V");
    EXPECT_NEAR(*r.key.gm, *ParseNumber(shown["lblIa" + n + "Vg"]), 0.01 + 1e-9);
    EXPECT_NEAR(*r.key.mu, *ParseNumber(shown["lblMu" + n]), 1 + 1e-9);
    EXPECT_NEAR(*r.key.emission, *ParseNumber(shown["lblIa" + n + "Proc"]), 1 + 1e-9);
    EXPECT_EQ(r.points.size(), 5u);
    EXPECT_EQ(r.kind, library::RecordKind::TriodeQuickTest);
    EXPECT_FALSE(r.setup.empty());
  }
}

TEST(SimulatedMatching, PairsByQuickTestAreTheTubesMadeAlike) {
  const std::vector<std::pair<std::string, double>> made = {
      {"A1", 1.00}, {"B1", 0.80}, {"C1", 0.62}, {"A2", 0.985}, {"D1", 0.45}, {"C2", 0.61}, {"B2", 0.79}};
  std::vector<TubeRecord> tubes;
  for (const auto& [label, factor] : made) tubes.push_back(QuickTestTube(label, factor));
  std::vector<double> spreads;
  const auto pairs = KeepAndMatch(tubes, MatchBy::QuickTest, 2, 5, &spreads);
  // D1 has no partner within 5 %.
  ASSERT_EQ(pairs.size(), 3u);
  const std::set<std::set<std::string>> got(pairs.begin(), pairs.end());
  EXPECT_EQ(got, (std::set<std::set<std::string>>{{"A1", "A2"}, {"B1", "B2"}, {"C1", "C2"}}));
  for (double s : spreads) {
    EXPECT_GT(s, 0.5);
    EXPECT_LT(s, 3.5);
  }
}

TEST(SimulatedMatching, QuadsByCurvesAreTheTubesMadeAlike) {
  const std::vector<std::pair<std::string, double>> made = {
      {"A1", 1.00},  {"B1", 0.80},  {"C1", 0.60}, {"A2", 0.99}, {"B2", 0.81},  {"C2", 0.61}, {"A3", 0.98},
      {"B3", 0.795}, {"C3", 0.595}, {"A4", 1.01}, {"B4", 0.79}, {"C4", 0.605}, {"X", 0.30}};
  std::vector<TubeRecord> tubes;
  for (const auto& [label, factor] : made) tubes.push_back(CurvesTube(label, factor));
  ASSERT_GT(tubes.front().points.size(), 10u);
  const auto quads = KeepAndMatch(tubes, MatchBy::Curves, 4, 6);
  const std::set<std::set<std::string>> got(quads.begin(), quads.end());
  EXPECT_EQ(got, (std::set<std::set<std::string>>{
                     {"A1", "A2", "A3", "A4"}, {"B1", "B2", "B3", "B4"}, {"C1", "C2", "C3", "C4"}}));
  // Pairs by curves too: the twelve made alike pair up within their kind,
  // X with none. A tighter tolerance leaves the wider pairs out.
  const struct {
    double tolerance;
    bool allPaired;
  } cases[] = {{1.5, true}, {0.75, false}};
  for (const auto& c : cases) {
    std::vector<double> spreads;
    const auto pairs = KeepAndMatch(tubes, MatchBy::Curves, 2, c.tolerance, &spreads);
    ASSERT_FALSE(pairs.empty()) << c.tolerance;
    if (c.allPaired) {
      EXPECT_EQ(pairs.size(), 6u) << c.tolerance;
    } else {
      EXPECT_LT(pairs.size(), 6u) << c.tolerance;
    }
    for (const auto& p : pairs)
      EXPECT_EQ(p.begin()->front(), p.rbegin()->front()) << *p.begin() << *p.rbegin();
    for (double s : spreads) EXPECT_LE(s, c.tolerance);
  }
}

}  // namespace
}  // namespace kx::test
