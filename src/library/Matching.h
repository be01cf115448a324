#pragma once
// Matched pairs and quads of tubes of one type.
//
// Two tubes differ by a percentage: by their quick tests, the larger of the
// differences of Ia at the operating point and of gm, each in % of the larger
// of the two values; by their curves, the RMS difference of Ia over the set
// points both measured, in % of the larger of the two RMS currents. The
// spread of a set is the largest difference between two of its members.
//
// Every tube is in at most one set, and no set spreads wider than the
// tolerance. The best sets are the most sets possible, and of those the ones
// with the smallest sum of spreads. Pairs are always the best: a
// minimum-weight matching. Quads are the best among tubes that fall into
// groups of up to 16 (tubes within the tolerance of each other, by way of
// others); a larger group uses a heuristic: the exact pairs are themselves
// paired exactly (two pairs make a quad, its spread the edge weight), then
// exchanges of members between two quads, and with tubes left over, are made
// while they lower the sum of spreads.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "library/Record.h"

namespace kx::library {

enum class MatchBy { QuickTest, Curves };

inline constexpr double kNoDifference = std::numeric_limits<double>::infinity();

// The differences of two tubes in %; kNoDifference when they cannot be
// compared (a figure missing, no common set point, no current at all).
double QuickTestDifference(const KeyFigures& a, const KeyFigures& b);
double CurveDifference(const std::vector<MeasuredPoint>& a, const std::vector<MeasuredPoint>& b);

// differences[i][j]: tube i against tube j (symmetric).
using DifferenceTable = std::vector<std::vector<double>>;

struct MatchedSet {
  std::vector<std::size_t> members;  // indexes of the tubes, ascending
  double spread = 0;                 // %
};

// Sets of `size` (2 or 4) tubes, ranked by spread (smallest first).
std::vector<MatchedSet> MatchSets(const DifferenceTable& differences, int size, double tolerancePercent);

// The tubes to match from a type's records: for each label, its latest
// record of the kind the comparison needs (a quick test, or curves).
std::vector<TubeRecord> MatchCandidates(const std::vector<TubeRecord>& records, MatchBy by);
DifferenceTable Differences(const std::vector<TubeRecord>& tubes, MatchBy by);

}  // namespace kx::library
