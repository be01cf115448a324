#include "library/MatchedTubes.h"

namespace kx::library {

MatchedTubes MatchKept(const std::vector<TubeRecord>& records, MatchBy by, int size,
                       double tolerancePercent) {
  std::vector<TubeRecord> kept;
  kept.reserve(records.size());
  for (const TubeRecord& r : records)
    if (!r.recent) kept.push_back(r);
  MatchedTubes m;
  m.tubes = MatchCandidates(kept, by);
  m.sets = MatchSets(Differences(m.tubes, by), size, tolerancePercent);
  return m;
}

std::string SimulatedMark(const MatchedTubes& m, const MatchedSet& set) {
  for (std::size_t i : set.members)
    if (IsSimulatedSource(m.tubes[i].source)) return "simulated";
  return "";
}

}  // namespace kx::library
