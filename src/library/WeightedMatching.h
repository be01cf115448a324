#pragma once
// Maximum-weight matching in a general graph: Edmonds' blossom algorithm with
// dual variables (Galil's O(n^3) formulation). Used to pair tubes exactly.

#include <cstdint>
#include <vector>

namespace kx::library {

struct WeightedEdge {
  int a = 0, b = 0;
  std::int64_t weight = 0;  // whole numbers keep the dual variables exact
};

// The dual variables the matching ends with: with them any edge, also one
// that was not given, can be tested against the matching's optimum.
class MatchingDuals {
 public:
  // The edge's slack: below zero, an edge of this weight between a and b
  // could make a heavier matching (a plain maximum-weight matching only).
  std::int64_t slack(int a, int b, std::int64_t weight) const;

 private:
  friend class Matcher;
  std::vector<std::int64_t> dual_;  // vertices, then blossoms
  std::vector<int> parent_;         // the blossom around each, or -1
};

// For every vertex 0..vertices-1 its partner, or -1. With maxCardinality the
// matching has the most edges possible, and of those the greatest weight;
// otherwise simply the greatest weight. `duals`, when given, receives the
// final dual variables.
std::vector<int> MaxWeightMatching(int vertices, const std::vector<WeightedEdge>& edges, bool maxCardinality,
                                   MatchingDuals* duals = nullptr);

}  // namespace kx::library
