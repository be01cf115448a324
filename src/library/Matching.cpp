#include "library/Matching.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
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

// Points grouped by curve number, each curve in measured order.
std::map<long, std::vector<const MeasuredPoint*>> ByCurve(const std::vector<MeasuredPoint>& points) {
  std::map<long, std::vector<const MeasuredPoint*>> curves;
  for (const MeasuredPoint& p : points) curves[std::lround(p.curve)].push_back(&p);
  return curves;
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

// Pairs of nodes by an exact matching: the most pairs whose cost is within
// the tolerance, and of those the smallest sum of costs.
std::vector<std::pair<std::size_t, std::size_t>> ExactPairs(const DifferenceTable& cost, double tolerance) {
  const std::size_t n = cost.size();
  std::vector<WeightedEdge> edges;
  std::int64_t largest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!std::isfinite(cost[i][j]) || !(cost[i][j] <= tolerance)) continue;
      const auto w = static_cast<std::int64_t>(std::llround(cost[i][j] * kWeightScale));
      edges.push_back({static_cast<int>(i), static_cast<int>(j), w});
      largest = std::max(largest, w);
    }
  }
  // Most pairs first (maxCardinality), then the greatest weight: the
  // smallest sum of costs.
  for (auto& e : edges) e.weight = largest + 1 - e.weight;
  const std::vector<int> mate = MaxWeightMatching(static_cast<int>(n), edges, true);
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

}  // namespace

double QuickTestDifference(const KeyFigures& a, const KeyFigures& b) {
  if (!a.iaOp || !b.iaOp || !a.gm || !b.gm) return kNoDifference;
  if (std::max(std::fabs(*a.iaOp), std::fabs(*b.iaOp)) == 0) return kNoDifference;
  return std::max(RelativePercent(*a.iaOp, *b.iaOp), RelativePercent(*a.gm, *b.gm));
}

double CurveDifference(const std::vector<MeasuredPoint>& a, const std::vector<MeasuredPoint>& b) {
  const auto ca = ByCurve(a), cb = ByCurve(b);
  double diff2 = 0, a2 = 0, b2 = 0;
  std::size_t common = 0;
  for (const auto& [curve, pa] : ca) {
    const auto it = cb.find(curve);
    if (it == cb.end()) continue;
    const auto& pb = it->second;
    for (std::size_t k = 0; k < std::min(pa.size(), pb.size()); ++k) {
      if (!SameSetPoint(*pa[k], *pb[k])) continue;
      const double d = pa[k]->ia - pb[k]->ia;
      diff2 += d * d;
      a2 += pa[k]->ia * pa[k]->ia;
      b2 += pb[k]->ia * pb[k]->ia;
      ++common;
    }
  }
  if (common == 0) return kNoDifference;
  const double larger = std::sqrt(std::max(a2, b2) / static_cast<double>(common));
  if (larger == 0) return kNoDifference;
  return std::sqrt(diff2 / static_cast<double>(common)) / larger * 100;
}

std::vector<MatchedSet> MatchSets(const DifferenceTable& d, int size, double tolerance) {
  std::vector<std::vector<std::size_t>> sets;
  if (size == 2) {
    for (const auto& [i, j] : ExactPairs(d, tolerance)) sets.push_back({i, j});
  } else if (size == 4) {
    sets = HeuristicQuads(d, tolerance);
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
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      d[i][j] = d[j][i] = by == MatchBy::QuickTest ? QuickTestDifference(tubes[i].key, tubes[j].key)
                                                   : CurveDifference(tubes[i].points, tubes[j].points);
    }
  }
  return d;
}

}  // namespace kx::library
