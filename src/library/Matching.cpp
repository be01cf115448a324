#include "library/Matching.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>

#include "library/WeightedMatching.h"

namespace kx::library {
namespace {

double RelativePercent(double a, double b) {
  const double larger = std::max(std::fabs(a), std::fabs(b));
  if (larger == 0) return 0;
  return std::fabs(a - b) / larger * 100;
}

// Where two measurements set the same voltages: curve by curve and point by
// point, the set voltages agreeing within half a volt or half a percent (the
// instrument's read-back of a set voltage wanders by a little).
bool SameSetPoint(const MeasuredPoint& a, const MeasuredPoint& b) {
  auto near = [](double x, double y) {
    return std::fabs(x - y) <= 0.5 + 0.005 * std::max(std::fabs(x), std::fabs(y));
  };
  return near(a.va, b.va) && near(a.vs, b.vs) && near(a.vg, b.vg);
}

// Points grouped by curve number (ascending), each curve in measured order:
// made once for each tube, however many others it is compared with.
using Curves = std::vector<std::pair<long, std::vector<MeasuredPoint>>>;
Curves ByCurve(const std::vector<MeasuredPoint>& points) {
  std::map<long, std::vector<MeasuredPoint>> curves;
  for (const MeasuredPoint& p : points) curves[std::lround(p.curve)].push_back(p);
  return {curves.begin(), curves.end()};
}

double CurveDifferenceOf(const Curves& ca, const Curves& cb) {
  double diff2 = 0, a2 = 0, b2 = 0;
  std::size_t common = 0;
  auto ia = ca.begin();
  auto ib = cb.begin();
  while (ia != ca.end() && ib != cb.end()) {
    if (ia->first != ib->first) {
      (ia->first < ib->first ? ++ia : ++ib);
      continue;
    }
    const auto& pa = ia->second;
    const auto& pb = ib->second;
    for (std::size_t k = 0; k < std::min(pa.size(), pb.size()); ++k) {
      if (!SameSetPoint(pa[k], pb[k])) continue;
      const double d = pa[k].ia - pb[k].ia;
      diff2 += d * d;
      a2 += pa[k].ia * pa[k].ia;
      b2 += pb[k].ia * pb[k].ia;
      ++common;
    }
    ++ia;
    ++ib;
  }
  if (common == 0) return kNoDifference;
  const double larger = std::sqrt(std::max(a2, b2) / static_cast<double>(common));
  const double difference = std::sqrt(diff2 / static_cast<double>(common)) / larger * 100;
  if (larger == 0 || !std::isfinite(difference)) return kNoDifference;
  return difference;
}

// Spread of a set of tubes: its widest difference.
double Spread(const DifferenceTable& d, const std::vector<std::size_t>& members) {
  double worst = 0;
  for (std::size_t i = 0; i < members.size(); ++i)
    for (std::size_t j = i + 1; j < members.size(); ++j) worst = std::max(worst, d[members[i]][members[j]]);
  return worst;
}

// Percent as whole micro-percent for the exact matching (weights must be
// whole numbers); differences above the tolerance never become edges.
constexpr double kWeightScale = 1e6;

// The few edges of each tube first tried: its nearest others.
constexpr std::size_t kNearestFirst = 6;

// Pairs of nodes by an exact matching: the most pairs whose cost is within
// the tolerance, and of those the smallest sum of costs.
//
// Each pair is worth a constant larger than any sum of costs can make up, less
// its cost, so that the heaviest matching is the one wanted. It is found on
// each node's nearest few edges, then proven the heaviest over every edge by
// the matching's dual variables (an edge with a negative slack could make a
// heavier one); such edges are added and it is found again, until none is
// left. A dense table is so matched on a small part of its edges.
std::vector<std::pair<std::size_t, std::size_t>> ExactPairs(const DifferenceTable& cost, double tolerance) {
  const std::size_t n = cost.size();
  auto weightOf = [&](std::size_t i, std::size_t j) -> std::int64_t {
    if (!std::isfinite(cost[i][j]) || !(cost[i][j] <= tolerance)) return -1;
    return static_cast<std::int64_t>(std::llround(cost[i][j] * kWeightScale));
  };
  std::int64_t largest = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) largest = std::max(largest, weightOf(i, j));
  const std::int64_t pairWorth = (static_cast<std::int64_t>(n) / 2 + 1) * (largest + 1) + 1;
  std::vector<WeightedEdge> edges;
  std::vector<std::vector<bool>> given(n, std::vector<bool>(n, false));
  auto give = [&](std::size_t i, std::size_t j) {
    if (given[i][j]) return;
    given[i][j] = given[j][i] = true;
    edges.push_back({static_cast<int>(i), static_cast<int>(j), pairWorth - weightOf(i, j)});
  };
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<std::pair<std::int64_t, std::size_t>> near;
    for (std::size_t j = 0; j < n; ++j)
      if (j != i && weightOf(i, j) >= 0) near.emplace_back(weightOf(i, j), j);
    const std::size_t keep = std::min(kNearestFirst, near.size());
    std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(keep), near.end());
    for (std::size_t k = 0; k < keep; ++k) give(i, near[k].second);
  }
  std::vector<int> mate;
  for (;;) {
    MatchingDuals duals;
    mate = MaxWeightMatching(static_cast<int>(n), edges, false, &duals);
    std::vector<std::pair<std::size_t, std::size_t>> uncovered;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const std::int64_t w = weightOf(i, j);
        if (w < 0 || given[i][j]) continue;
        if (duals.slack(static_cast<int>(i), static_cast<int>(j), pairWorth - w) < 0)
          uncovered.emplace_back(i, j);
      }
    }
    if (uncovered.empty()) break;
    for (const auto& [i, j] : uncovered) give(i, j);
  }
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < n; ++i)
    if (mate[i] > static_cast<int>(i)) pairs.emplace_back(i, static_cast<std::size_t>(mate[i]));
  return pairs;
}

// Quads made of the exact pairs: pairs no wider than `pairTolerance`, paired
// exactly again, a quad's spread being the cost of joining its two pairs.
std::vector<std::vector<std::size_t>> QuadsOfPairs(const DifferenceTable& d, double tolerance,
                                                   double pairTolerance) {
  const auto pairs = ExactPairs(d, pairTolerance);
  DifferenceTable between(pairs.size(), std::vector<double>(pairs.size(), kNoDifference));
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    for (std::size_t q = p + 1; q < pairs.size(); ++q) {
      between[p][q] = between[q][p] =
          Spread(d, {pairs[p].first, pairs[p].second, pairs[q].first, pairs[q].second});
    }
  }
  std::vector<std::vector<std::size_t>> quads;
  for (const auto& [p, q] : ExactPairs(between, tolerance))
    quads.push_back({pairs[p].first, pairs[p].second, pairs[q].first, pairs[q].second});
  return quads;
}

double SumOfSpreads(const DifferenceTable& d, const std::vector<std::vector<std::size_t>>& sets) {
  double sum = 0;
  for (const auto& s : sets) sum += Spread(d, s);
  return sum;
}

// The improvement steps of the quads heuristic, each of which either makes
// one more quad or lowers the sum of spreads without losing a quad.
class QuadImprover {
 public:
  QuadImprover(const DifferenceTable& d, double tolerance, std::vector<std::vector<std::size_t>> quads)
      : d_(d), tolerance_(tolerance), quads_(std::move(quads)) {
    std::vector<bool> used(d.size(), false);
    for (const auto& q : quads_)
      for (std::size_t t : q) used[t] = true;
    for (std::size_t t = 0; t < d.size(); ++t)
      if (!used[t]) spare_.push_back(t);
  }

  std::vector<std::vector<std::size_t>> run() {
    // Every accepted step adds a quad or lowers the sum of spreads, so this
    // ends; the bound only keeps a pathological case short.
    for (int round = 0; round < 100; ++round) {
      bool better = quadsFromSpares();
      for (std::size_t a = 0; a < quads_.size(); ++a) better = splitWithSpares(a) || better;
      for (std::size_t a = 0; a < quads_.size(); ++a)
        for (std::size_t b = a + 1; b < quads_.size(); ++b) better = resplit(a, b) || better;
      for (std::size_t a = 0; a < quads_.size(); ++a) better = swapWithSpare(a) || better;
      if (!better) break;
    }
    return quads_;
  }

 private:
  // The best division of eight tubes into two quads within the tolerance;
  // false when there is none below `limit` (the sum of the two spreads).
  bool bestSplit(const std::array<std::size_t, 8>& all, double limit, std::vector<std::size_t>& qa,
                 std::vector<std::size_t>& qb) const {
    double best = limit;
    bool found = false;
    // all[0] stays in the first quad: 35 divisions.
    for (unsigned mask = 0; mask < 128; ++mask) {
      if (std::popcount(mask) != 3) continue;
      std::vector<std::size_t> a = {all[0]}, b;
      for (unsigned k = 1; k < 8; ++k) (mask >> (k - 1) & 1 ? a : b).push_back(all[k]);
      const double sa = Spread(d_, a), sb = Spread(d_, b);
      if (sa <= tolerance_ && sb <= tolerance_ && sa + sb < best - 1e-9) {
        best = sa + sb;
        qa = a;
        qb = b;
        found = true;
      }
    }
    return found;
  }

  bool resplit(std::size_t a, std::size_t b) {
    std::array<std::size_t, 8> all{};
    std::copy(quads_[a].begin(), quads_[a].end(), all.begin());
    std::copy(quads_[b].begin(), quads_[b].end(), all.begin() + 4);
    return bestSplit(all, Spread(d_, quads_[a]) + Spread(d_, quads_[b]), quads_[a], quads_[b]);
  }

  // A quad and the four tubes left over nearest to it may hold two quads.
  bool splitWithSpares(std::size_t a) {
    if (spare_.size() < 4) return false;
    std::vector<std::pair<double, std::size_t>> near;
    for (std::size_t s = 0; s < spare_.size(); ++s) near.emplace_back(d_[quads_[a][0]][spare_[s]], s);
    std::partial_sort(near.begin(), near.begin() + 4, near.end());
    std::array<std::size_t, 8> all{};
    std::copy(quads_[a].begin(), quads_[a].end(), all.begin());
    for (int k = 0; k < 4; ++k) all[4 + k] = spare_[near[k].second];
    std::vector<std::size_t> qa, qb;
    if (!bestSplit(all, 2 * tolerance_ + 1, qa, qb)) return false;
    std::vector<std::size_t> taken;
    taken.reserve(4);
    for (int k = 0; k < 4; ++k) taken.push_back(near[k].second);
    std::sort(taken.rbegin(), taken.rend());
    for (std::size_t s : taken) spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(s));
    quads_[a] = qa;
    quads_.push_back(qb);
    return true;
  }

  // New quads among the tubes left over: each tube with its three nearest,
  // the tube with the fewest others within the tolerance first (an outlying
  // tube has the fewest chances), then the tightest.
  bool quadsFromSpares() {
    bool made = false;
    while (spare_.size() >= 4) {
      std::pair<std::size_t, double> best = {d_.size() + 1, kNoDifference};
      std::vector<std::size_t> bestTaken;
      for (std::size_t s = 0; s < spare_.size(); ++s) {
        std::vector<std::pair<double, std::size_t>> near;
        std::size_t within = 0;
        for (std::size_t t = 0; t < spare_.size(); ++t) {
          if (t == s) continue;
          near.emplace_back(d_[spare_[s]][spare_[t]], t);
          if (near.back().first <= tolerance_) ++within;
        }
        std::partial_sort(near.begin(), near.begin() + 3, near.end());
        const std::vector<std::size_t> taken = {s, near[0].second, near[1].second, near[2].second};
        const double spread =
            Spread(d_, {spare_[taken[0]], spare_[taken[1]], spare_[taken[2]], spare_[taken[3]]});
        if (spread <= tolerance_ && std::make_pair(within, spread) < best) {
          best = {within, spread};
          bestTaken = taken;
        }
      }
      if (bestTaken.empty()) break;
      std::vector<std::size_t> q;
      q.reserve(bestTaken.size());
      for (std::size_t t : bestTaken) q.push_back(spare_[t]);
      std::sort(bestTaken.rbegin(), bestTaken.rend());
      for (std::size_t t : bestTaken) spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(t));
      quads_.push_back(q);
      made = true;
    }
    return made;
  }

  // A tube left over that narrows a quad takes the place of one member.
  bool swapWithSpare(std::size_t a) {
    bool better = false;
    for (std::size_t& spare : spare_) {
      for (std::size_t m = 0; m < 4; ++m) {
        std::vector<std::size_t> q = quads_[a];
        const double now = Spread(d_, q);
        std::swap(q[m], spare);
        if (Spread(d_, q) < now - 1e-9) {
          quads_[a] = q;
          better = true;
        } else {
          std::swap(q[m], spare);
        }
      }
    }
    return better;
  }

  const DifferenceTable& d_;
  double tolerance_;
  std::vector<std::vector<std::size_t>> quads_;
  std::vector<std::size_t> spare_;
};

// The heuristic for quads: several starts, each improved, and the result with
// the most quads, then the smallest sum of spreads. The starts: quads of
// exact pairs up to the whole tolerance wide, and of narrower pairs (which
// join more readily); and none at all, quads of each tube with its three
// nearest being made outlying tubes first.
std::vector<std::vector<std::size_t>> HeuristicQuads(const DifferenceTable& d, double tolerance) {
  std::vector<std::vector<std::size_t>> best;
  double bestSum = 0;
  for (double share : {1.0, 0.75, 0.5, 0.25, 0.0}) {
    auto start =
        share > 0 ? QuadsOfPairs(d, tolerance, tolerance * share) : std::vector<std::vector<std::size_t>>{};
    auto quads = QuadImprover(d, tolerance, std::move(start)).run();
    const double sum = SumOfSpreads(d, quads);
    if (best.empty() || quads.size() > best.size() || (quads.size() == best.size() && sum < bestSum)) {
      best = std::move(quads);
      bestSum = sum;
    }
  }
  return best;
}

// Up to this many tubes that may form quads with each other are grouped
// exactly; more are left to the heuristic.
constexpr std::size_t kExactQuadTubes = 16;

// The best grouping into quads of a few tubes: the most quads within the
// tolerance, and of those the smallest sum of spreads. Each set of the tubes
// still free either leaves its first tube out or puts it in one of the quads
// it can be in, and the best of that is remembered for the set.
std::vector<std::vector<std::size_t>> ExactQuads(const DifferenceTable& d, double tolerance) {
  const std::size_t n = d.size();
  struct Quad {
    unsigned mask;
    double spread;
  };
  std::vector<std::vector<Quad>> byFirst(n);
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b)
      for (std::size_t c = b + 1; c < n; ++c)
        for (std::size_t e = c + 1; e < n; ++e) {
          const double spread = Spread(d, {a, b, c, e});
          if (spread <= tolerance) byFirst[a].push_back({1u << a | 1u << b | 1u << c | 1u << e, spread});
        }
  struct Best {
    int quads = -1;  // -1: not yet known
    double sum = 0;
    int choice = -1;  // the quad of the first tube, -1: left out
  };
  std::vector<Best> best(std::size_t{1} << n);
  std::function<const Best&(unsigned)> solve = [&](unsigned free) -> const Best& {
    Best& b = best[free];
    if (b.quads >= 0) return b;
    if (free == 0) {
      b.quads = 0;
      return b;
    }
    const auto first = static_cast<std::size_t>(std::countr_zero(free));
    const Best& without = solve(free & (free - 1));
    Best result{without.quads, without.sum, -1};
    const auto& quads = byFirst[first];
    for (std::size_t q = 0; q < quads.size(); ++q) {
      if ((quads[q].mask & free) != quads[q].mask) continue;
      const Best& rest = solve(free & ~quads[q].mask);
      const int count = rest.quads + 1;
      const double sum = rest.sum + quads[q].spread;
      if (count > result.quads || (count == result.quads && sum < result.sum - 1e-9))
        result = {count, sum, static_cast<int>(q)};
    }
    best[free] = result;
    return best[free];
  };
  std::vector<std::vector<std::size_t>> out;
  for (unsigned free = (1u << n) - 1; free != 0;) {
    const Best& b = solve(free);
    const auto first = static_cast<std::size_t>(std::countr_zero(free));
    if (b.choice < 0) {
      free &= free - 1;
      continue;
    }
    const unsigned mask = byFirst[first][static_cast<std::size_t>(b.choice)].mask;
    std::vector<std::size_t> quad;
    for (std::size_t t = 0; t < n; ++t)
      if (mask >> t & 1u) quad.push_back(t);
    out.push_back(quad);
    free &= ~mask;
  }
  return out;
}

// Tubes that may share a quad: the parts of the graph of differences within
// the tolerance (a quad never spans two).
std::vector<std::vector<std::size_t>> Parts(const DifferenceTable& d, double tolerance) {
  const std::size_t n = d.size();
  std::vector<int> part(n, -1);
  std::vector<std::vector<std::size_t>> parts;
  for (std::size_t s = 0; s < n; ++s) {
    if (part[s] >= 0) continue;
    parts.emplace_back();
    std::vector<std::size_t> stack = {s};
    part[s] = static_cast<int>(parts.size() - 1);
    while (!stack.empty()) {
      const std::size_t t = stack.back();
      stack.pop_back();
      parts.back().push_back(t);
      for (std::size_t u = 0; u < n; ++u) {
        if (part[u] >= 0 || !(d[t][u] <= tolerance)) continue;
        part[u] = part[s];
        stack.push_back(u);
      }
    }
    std::sort(parts.back().begin(), parts.back().end());
  }
  return parts;
}

// Quads part by part: exactly where a part is small, by the heuristic where
// it is not.
std::vector<std::vector<std::size_t>> Quads(const DifferenceTable& d, double tolerance) {
  std::vector<std::vector<std::size_t>> out;
  for (const auto& part : Parts(d, tolerance)) {
    if (part.size() < 4) continue;
    DifferenceTable sub(part.size(), std::vector<double>(part.size(), 0));
    for (std::size_t i = 0; i < part.size(); ++i)
      for (std::size_t j = 0; j < part.size(); ++j) sub[i][j] = d[part[i]][part[j]];
    const auto quads =
        part.size() <= kExactQuadTubes ? ExactQuads(sub, tolerance) : HeuristicQuads(sub, tolerance);
    for (const auto& q : quads) {
      std::vector<std::size_t> members;
      members.reserve(q.size());
      for (std::size_t m : q) members.push_back(part[m]);
      out.push_back(members);
    }
  }
  return out;
}

}  // namespace

double QuickTestDifference(const KeyFigures& a, const KeyFigures& b) {
  // A figure that is not a number (an overflowing reading, a record written
  // by hand) is no figure: it would match everything or nothing.
  for (const auto& v : {a.iaOp, b.iaOp, a.gm, b.gm})
    if (!v || !std::isfinite(*v)) return kNoDifference;
  if (std::max(std::fabs(*a.iaOp), std::fabs(*b.iaOp)) == 0) return kNoDifference;
  return std::max(RelativePercent(*a.iaOp, *b.iaOp), RelativePercent(*a.gm, *b.gm));
}

double CurveDifference(const std::vector<MeasuredPoint>& a, const std::vector<MeasuredPoint>& b) {
  return CurveDifferenceOf(ByCurve(a), ByCurve(b));
}

std::vector<MatchedSet> MatchSets(const DifferenceTable& d, int size, double tolerance) {
  std::vector<std::vector<std::size_t>> sets;
  if (size == 2) {
    for (const auto& [i, j] : ExactPairs(d, tolerance)) sets.push_back({i, j});
  } else if (size == 4) {
    sets = Quads(d, tolerance);
  }
  std::vector<MatchedSet> out;
  for (auto& s : sets) {
    std::sort(s.begin(), s.end());
    out.push_back({s, Spread(d, s)});
  }
  std::stable_sort(out.begin(), out.end(), [](const MatchedSet& x, const MatchedSet& y) {
    return x.spread != y.spread ? x.spread < y.spread : x.members < y.members;
  });
  return out;
}

std::vector<TubeRecord> MatchCandidates(const std::vector<TubeRecord>& records, MatchBy by) {
  std::map<std::string, const TubeRecord*> latest;
  for (const TubeRecord& r : records) {
    const bool fits = by == MatchBy::Curves ? r.kind == RecordKind::Curves && !r.points.empty()
                                            : r.kind != RecordKind::Curves;
    if (!fits) continue;
    const TubeRecord*& slot = latest[r.label];
    if (!slot || r.id > slot->id) slot = &r;
  }
  std::vector<TubeRecord> out;
  out.reserve(latest.size());
  for (const auto& [label, r] : latest) out.push_back(*r);
  return out;
}

DifferenceTable Differences(const std::vector<TubeRecord>& tubes, MatchBy by) {
  const std::size_t n = tubes.size();
  DifferenceTable d(n, std::vector<double>(n, 0));
  std::vector<Curves> curves;
  if (by == MatchBy::Curves)
    for (const TubeRecord& t : tubes) curves.push_back(ByCurve(t.points));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      d[i][j] = d[j][i] = by == MatchBy::QuickTest ? QuickTestDifference(tubes[i].key, tubes[j].key)
                                                   : CurveDifferenceOf(curves[i], curves[j]);
    }
  }
  return d;
}

}  // namespace kx::library
