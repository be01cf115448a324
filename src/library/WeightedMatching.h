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

// For every vertex 0..vertices-1 its partner, or -1. With maxCardinality the
// matching has the most edges possible, and of those the greatest weight;
// otherwise simply the greatest weight.
std::vector<int> MaxWeightMatching(int vertices, const std::vector<WeightedEdge>& edges, bool maxCardinality);

}  // namespace kx::library
