#pragma once
// The matched sets of one type's kept records as the command line and the
// Library window show them: the tubes compared, the sets, and what each set
// says of its tubes (their figures, and whether any is simulated).

#include <string>
#include <vector>

#include "library/Matching.h"
#include "library/Record.h"

namespace kx::library {

struct MatchedTubes {
  std::vector<TubeRecord> tubes;  // the candidates compared
  std::vector<MatchedSet> sets;   // indexes into tubes, closest first
};

// The sets of `size` tubes within `tolerancePercent` among the kept records
// of `records` (the journal's recent ones have no label to match by).
MatchedTubes MatchKept(const std::vector<TubeRecord>& records, MatchBy by, int size, double tolerancePercent);

// "simulated" when a member's data came from the simulator, else empty.
std::string SimulatedMark(const MatchedTubes& m, const MatchedSet& set);

}  // namespace kx::library
