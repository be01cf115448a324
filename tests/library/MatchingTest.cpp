// Matching tubes: the exact weighted matching against every matching of small
// graphs, pairs and quads on tables of differences, and the differences
// themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>

#include "library/Matching.h"
#include "library/WeightedMatching.h"

namespace kx::library {
namespace {

struct Best {
  int count = 0;
  std::int64_t weight = 0;
};

// Every matching of the graph, by trying each vertex unmatched or with each
// neighbour not yet matched: the most edges and their greatest weight, and
// the greatest weight of any matching.
void Exhaustive(int n, const std::vector<std::vector<std::int64_t>>& w,
                const std::vector<std::vector<bool>>& has, Best& maxCard, std::int64_t& maxWeight) {
  std::vector<bool> used(n, false);
  std::function<void(int, int, std::int64_t)> go = [&](int v, int count, std::int64_t weight) {
    while (v < n && used[v]) ++v;
    if (v == n) {
      if (count > maxCard.count || (count == maxCard.count && weight > maxCard.weight))
        maxCard = {count, weight};
      maxWeight = std::max(maxWeight, weight);
      return;
    }
    used[v] = true;
    go(v + 1, count, weight);
    for (int u = v + 1; u < n; ++u) {
      if (used[u] || !has[v][u]) continue;
      used[u] = true;
      go(v + 1, count + 1, weight + w[v][u]);
      used[u] = false;
    }
    used[v] = false;
  };
  go(0, 0, 0);
}

TEST(WeightedMatching, FindsTheBestMatchingOfEverySmallGraphTried) {
  std::mt19937 rng(20261224);
  for (int trial = 0; trial < 1500; ++trial) {
    const int n = 1 + static_cast<int>(rng() % 11);
    const double density = static_cast<double>(rng() % 4 + 1) / 4.0;
    std::vector<std::vector<std::int64_t>> w(n, std::vector<std::int64_t>(n, 0));
    std::vector<std::vector<bool>> has(n, std::vector<bool>(n, false));
    std::vector<WeightedEdge> edges;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        if (std::uniform_real_distribution<>(0, 1)(rng) > density) continue;
        // Few distinct weights make ties, and ties make blossoms.
        const std::int64_t weight = 1 + static_cast<std::int64_t>(rng() % (trial % 2 ? 5 : 1000));
        w[i][j] = w[j][i] = weight;
        has[i][j] = has[j][i] = true;
        edges.push_back({i, j, weight});
      }
    }
    Best best;
    std::int64_t bestWeight = 0;
    Exhaustive(n, w, has, best, bestWeight);
    for (bool maxCard : {true, false}) {
      const std::vector<int> mate = MaxWeightMatching(n, edges, maxCard);
      ASSERT_EQ(static_cast<int>(mate.size()), n);
      int count = 0;
      std::int64_t weight = 0;
      for (int v = 0; v < n; ++v) {
        if (mate[v] < 0) continue;
        ASSERT_EQ(mate[mate[v]], v) << "trial " << trial;
        ASSERT_TRUE(has[v][mate[v]]) << "trial " << trial;
        if (mate[v] > v) {
          ++count;
          weight += w[v][mate[v]];
        }
      }
      if (maxCard) {
        EXPECT_EQ(count, best.count) << "trial " << trial;
        EXPECT_EQ(weight, best.weight) << "trial " << trial;
      } else {
        EXPECT_EQ(weight, bestWeight) << "trial " << trial;
      }
    }
  }
}

// A table of differences from values on a line, in %.
DifferenceTable Line(const std::vector<double>& v) {
  DifferenceTable d(v.size(), std::vector<double>(v.size(), 0));
  for (std::size_t i = 0; i < v.size(); ++i)
    for (std::size_t j = 0; j < v.size(); ++j) d[i][j] = std::fabs(v[i] - v[j]);
  return d;
}

std::vector<std::vector<std::size_t>> Members(const std::vector<MatchedSet>& sets) {
  std::vector<std::vector<std::size_t>> out;
  for (const auto& s : sets) out.push_back(s.members);
  return out;
}

TEST(MatchPairs, PrefersMorePairsToTheClosestFirstPair) {
  // Closest first would pair 2 and 3 (1 %) and leave 0 and 5 too far apart;
  // two pairs of 2 % each are better.
  const auto sets = MatchSets(Line({0, 2, 3, 5}), 2, 2.5);
  EXPECT_EQ(Members(sets), (std::vector<std::vector<std::size_t>>{{0, 1}, {2, 3}}));
  EXPECT_EQ(sets[0].spread, 2);
}

TEST(MatchPairs, LeavesOutPairsOverTheToleranceAndRanksBySpread) {
  struct Case {
    std::vector<double> values;
    double tolerance;
    std::vector<std::vector<std::size_t>> pairs;
  };
  const Case cases[] = {
      {{10, 30, 10.5, 31.5, 50}, 5, {{0, 2}, {1, 3}}},
      {{10, 30, 10.5, 31.5, 50}, 1, {{0, 2}}},
      {{10, 30, 10.5, 31.5, 50}, 0.1, {}},
      {{1}, 10, {}},
      {{}, 10, {}},
      {{7, 7.5, 7}, 0, {{0, 2}}},
  };
  for (const Case& c : cases) {
    const auto sets = MatchSets(Line(c.values), 2, c.tolerance);
    EXPECT_EQ(Members(sets), c.pairs) << "tolerance " << c.tolerance;
    for (std::size_t k = 1; k < sets.size(); ++k) EXPECT_LE(sets[k - 1].spread, sets[k].spread);
  }
}

TEST(MatchPairs, TubesThatCannotBeComparedAreLeftOut) {
  DifferenceTable d = Line({10, 10.2, 10.4});
  d[0][1] = d[1][0] = kNoDifference;
  d[0][2] = d[2][0] = kNoDifference;
  EXPECT_EQ(Members(MatchSets(d, 2, 1e9)), (std::vector<std::vector<std::size_t>>{{1, 2}}));
}

TEST(MatchPairs, AreTheBestOfEveryPairingOfSmallRandomTables) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 300; ++trial) {
    const std::size_t n = 2 + rng() % 9;
    DifferenceTable d(n, std::vector<double>(n, 0));
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        d[i][j] = d[j][i] = std::uniform_real_distribution<>(0, 10)(rng);
    const double tolerance = 4;
    // Every pairing: the most pairs within the tolerance, the smallest sum.
    int bestCount = 0;
    double bestSum = 0;
    std::vector<bool> used(n, false);
    std::function<void(std::size_t, int, double)> go = [&](std::size_t v, int count, double sum) {
      while (v < n && used[v]) ++v;
      if (v == n) {
        if (count > bestCount || (count == bestCount && sum < bestSum)) {
          bestCount = count;
          bestSum = sum;
        }
        return;
      }
      used[v] = true;
      go(v + 1, count, sum);
      for (std::size_t u = v + 1; u < n; ++u) {
        if (used[u] || d[v][u] > tolerance) continue;
        used[u] = true;
        go(v + 1, count + 1, sum + d[v][u]);
        used[u] = false;
      }
      used[v] = false;
    };
    go(0, 0, 0);
    const auto sets = MatchSets(d, 2, tolerance);
    double sum = 0;
    for (const auto& s : sets) sum += s.spread;
    EXPECT_EQ(static_cast<int>(sets.size()), bestCount) << "trial " << trial;
    EXPECT_NEAR(sum, bestSum, 1e-5) << "trial " << trial;
  }
}

TEST(MatchQuads, FindsTheClustersAndKeepsEveryTubeInOneQuadAtMost) {
  // Three clusters of four, shuffled, and two strays.
  const std::vector<double> v = {50, 10, 30.4, 10.3, 70, 30, 10.6, 50.5, 30.2, 10.9, 50.8, 30.9, 50.2, 95};
  const auto sets = MatchSets(Line(v), 4, 2);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].members, (std::vector<std::size_t>{0, 7, 10, 12}));
  EXPECT_NEAR(sets[0].spread, 0.8, 1e-9);
  const std::set<std::vector<std::size_t>> others = {sets[1].members, sets[2].members};
  EXPECT_EQ(others, (std::set<std::vector<std::size_t>>{{1, 3, 6, 9}, {2, 5, 8, 11}}));
  EXPECT_NEAR(sets[1].spread, 0.9, 1e-9);
  EXPECT_NEAR(sets[2].spread, 0.9, 1e-9);
}

TEST(MatchQuads, OnRandomTablesKeepTheRulesAndFindNearlyAllQuads) {
  std::mt19937 rng(11);
  constexpr int kTrials = 400;
  int short_ = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const std::size_t n = 4 + rng() % 40;
    std::vector<double> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(std::uniform_real_distribution<>(0, 30)(rng));
    const DifferenceTable d = Line(v);
    const auto sets = MatchSets(d, 4, 3);
    std::set<std::size_t> seen;
    for (std::size_t k = 0; k < sets.size(); ++k) {
      const auto& s = sets[k];
      ASSERT_EQ(s.members.size(), 4u);
      double widest = 0;
      for (std::size_t a : s.members) {
        EXPECT_TRUE(seen.insert(a).second) << "tube " << a << " is in two quads, trial " << trial;
        for (std::size_t b : s.members) widest = std::max(widest, d[a][b]);
      }
      EXPECT_EQ(s.spread, widest);
      EXPECT_LE(s.spread, 3);
      if (k > 0) {
        EXPECT_LE(sets[k - 1].spread, s.spread);
      }
    }
    // On a line the most quads are found by sweeping the sorted values and
    // taking each run of four within the tolerance. The heuristic, which
    // knows nothing of lines, is never more than one quad short of that,
    // and seldom short at all.
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    std::size_t greedy = 0;
    for (std::size_t i = 0; i + 3 < sorted.size();) {
      if (sorted[i + 3] - sorted[i] <= 3) {
        ++greedy;
        i += 4;
      } else {
        ++i;
      }
    }
    EXPECT_GE(sets.size() + 1, greedy) << "trial " << trial;
    if (sets.size() < greedy) ++short_;
  }
  EXPECT_LE(short_, kTrials / 50);
}

// Random tables of four kinds: values on a line, points in a plane (the
// quick tests' Ia and gm), clusters, and differences with no geometry at all.
DifferenceTable RandomTable(std::mt19937& rng, std::size_t n, int kind) {
  std::uniform_real_distribution<> u(0, 10);
  DifferenceTable d(n, std::vector<double>(n, 0));
  std::vector<std::pair<double, double>> at;
  for (std::size_t i = 0; i < n; ++i) {
    const double cluster = kind == 2 ? 4.0 * static_cast<double>(rng() % 3) : 0;
    at.emplace_back(cluster + u(rng) / (kind == 2 ? 4 : 1), kind == 0 ? 0 : u(rng) / (kind == 2 ? 4 : 1));
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      d[i][j] = d[j][i] =
          kind == 3 ? u(rng)
                    : std::max(std::fabs(at[i].first - at[j].first), std::fabs(at[i].second - at[j].second));
  return d;
}

TEST(MatchPairs, OnLargerTablesEqualTheMatchingOverEveryEdge) {
  // The matching proven on a few edges a tube against the matching of the
  // whole table at once.
  std::mt19937 rng(29);
  for (int trial = 0; trial < 40; ++trial) {
    const std::size_t n = 20 + rng() % 100;
    const DifferenceTable d = RandomTable(rng, n, trial % 4);
    const double tolerance = 1 + trial % 3;
    std::vector<WeightedEdge> edges;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        if (d[i][j] <= tolerance)
          edges.push_back({static_cast<int>(i), static_cast<int>(j),
                           100'000'000 - static_cast<std::int64_t>(std::llround(d[i][j] * 1e6))});
    const std::vector<int> mate = MaxWeightMatching(static_cast<int>(n), edges, true);
    int count = 0;
    double sum = 0;
    for (std::size_t v = 0; v < n; ++v)
      if (mate[v] > static_cast<int>(v)) {
        ++count;
        sum += d[v][static_cast<std::size_t>(mate[v])];
      }
    const auto sets = MatchSets(d, 2, tolerance);
    double got = 0;
    for (const auto& s : sets) got += s.spread;
    EXPECT_EQ(static_cast<int>(sets.size()), count) << "trial " << trial;
    EXPECT_NEAR(got, sum, 1e-4) << "trial " << trial;
  }
}

// Every grouping of the tubes into quads and tubes left over: the most quads
// within the tolerance, and of those the smallest sum of spreads.
std::pair<int, double> BestQuads(const DifferenceTable& d, double tolerance) {
  const std::size_t n = d.size();
  std::pair<int, double> best = {0, 0};
  std::vector<bool> used(n, false);
  // Tube a, unless a quad before took it, is left out or the lowest member of
  // a quad of tubes after it.
  std::function<void(std::size_t, int, double)> go = [&](std::size_t a, int count, double sum) {
    while (a < n && used[a]) ++a;
    if (a == n) {
      if (count > best.first || (count == best.first && sum < best.second - 1e-9)) best = {count, sum};
      return;
    }
    go(a + 1, count, sum);
    for (std::size_t b = a + 1; b < n; ++b) {
      if (used[b]) continue;
      for (std::size_t c = b + 1; c < n; ++c) {
        if (used[c]) continue;
        for (std::size_t e = c + 1; e < n; ++e) {
          if (used[e]) continue;
          const double spread = std::max({d[a][b], d[a][c], d[a][e], d[b][c], d[b][e], d[c][e]});
          if (spread > tolerance) continue;
          used[b] = used[c] = used[e] = true;
          go(a + 1, count + 1, sum + spread);
          used[b] = used[c] = used[e] = false;
        }
      }
    }
  };
  go(0, 0, 0);
  return best;
}

TEST(MatchQuads, OnEverySmallTableAreTheBestGroupingOfAll) {
  std::mt19937 rng(12);
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t n = 4 + rng() % 9;  // up to 12
    const DifferenceTable d = RandomTable(rng, n, trial % 4);
    const double tolerance = trial % 4 == 3 ? 6 : 3;
    const auto sets = MatchSets(d, 4, tolerance);
    double sum = 0;
    std::set<std::size_t> seen;
    for (const auto& s : sets) {
      sum += s.spread;
      EXPECT_LE(s.spread, tolerance);
      for (std::size_t m : s.members) EXPECT_TRUE(seen.insert(m).second) << "trial " << trial;
    }
    const auto [count, bestSum] = BestQuads(d, tolerance);
    EXPECT_EQ(static_cast<int>(sets.size()), count) << "trial " << trial;
    EXPECT_NEAR(sum, bestSum, 1e-9) << "trial " << trial;
  }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Differences, QuickTestsCompareIaAndGmInPercentOfTheLarger) {
  struct Case {
    KeyFigures a, b;
    double difference;
  };
  const Case cases[] = {
      {{1.0, 1.6, 100, 100}, {1.0, 1.6, 90, 80}, 0},  // mu and emission do not count
      {{1.0, 1.6, {}, {}}, {0.9, 1.6, {}, {}}, 10},   // Ia 10 % lower
      {{1.0, 2.0, {}, {}}, {0.99, 1.5, {}, {}}, 25},  // gm decides
      {{{}, 1.6, {}, {}}, {1.0, 1.6, {}, {}}, kNoDifference},
      {{1.0, {}, {}, {}}, {1.0, 1.6, {}, {}}, kNoDifference},
      {{0.0, 1.0, {}, {}}, {0.0, 1.0, {}, {}}, kNoDifference},  // a dead pair is no match
      // Figures that are not numbers are left out as absent ones are.
      {{kInf, 1.6, {}, {}}, {kInf, 1.6, {}, {}}, kNoDifference},
      {{1.0, kInf, {}, {}}, {1.0, 1.6, {}, {}}, kNoDifference},
      {{1.0, -kInf, {}, {}}, {1.0, -kInf, {}, {}}, kNoDifference},
      {{kNaN, 1.6, {}, {}}, {1.0, 1.6, {}, {}}, kNoDifference},
  };
  for (const Case& c : cases) {
    if (c.difference == kNoDifference) {
      EXPECT_EQ(QuickTestDifference(c.a, c.b), kNoDifference);
    } else {
      EXPECT_NEAR(QuickTestDifference(c.a, c.b), c.difference, 1e-12);
    }
    EXPECT_EQ(QuickTestDifference(c.a, c.b), QuickTestDifference(c.b, c.a));
  }
}

std::vector<MeasuredPoint> Family(double scale, int curves = 3, int points = 11, double vaStep = 25) {
  std::vector<MeasuredPoint> out;
  for (int c = 1; c <= curves; ++c)
    for (int p = 0; p < points; ++p) {
      const double va = p * vaStep, vg = -c;
      out.push_back({static_cast<double>(c), scale * va * va / 1000 / c, 0, 6.3, vg, 0, va});
    }
  return out;
}

TEST(Differences, CurvesCompareTheRmsOfIaOverTheCommonSetPoints) {
  EXPECT_NEAR(CurveDifference(Family(1), Family(1)), 0, 1e-12);
  EXPECT_NEAR(CurveDifference(Family(1), Family(0.9)), 10, 1e-9);
  EXPECT_NEAR(CurveDifference(Family(0.9), Family(1)), 10, 1e-9);
  // A shorter run (an aborted sweep) is compared over what both measured.
  EXPECT_NEAR(CurveDifference(Family(1, 3, 11), Family(0.8, 2, 11)), 20, 1e-9);
  // Other set points have nothing in common.
  EXPECT_EQ(CurveDifference(Family(1, 3, 11, 25), Family(1, 3, 11, 30)), kNoDifference);
  EXPECT_EQ(CurveDifference(Family(1), {}), kNoDifference);
  auto overflowing = Family(1);
  overflowing[3].ia = kInf;
  EXPECT_EQ(CurveDifference(Family(1), overflowing), kNoDifference);
  EXPECT_EQ(CurveDifference(overflowing, overflowing), kNoDifference);
  // A small wander of the read-back voltages still meets.
  auto wandered = Family(1);
  for (auto& p : wandered) p.va += 0.3;
  EXPECT_LT(CurveDifference(Family(1), wandered), 5);
}

}  // namespace
}  // namespace kx::library
