/*
 * Finds the heaviest set of edges in which no two share a vertex, by growing alternating trees
 * from all unmatched vertices at once. Matcher::run works in stages: a stage labels blossoms along
 * tight edges (slack 0), shrinks odd cycles, shifts the duals when no tight edge is left to
 * follow, and ends by flipping one augmenting path. The steps share arrays indexed by vertex or
 * blossom number and rely on no edge between two top blossoms having negative slack. MatchingDuals
 * takes the final duals and nesting, so it is filled after the run.
 */
#include "library/WeightedMatching.h"

#include <algorithm>
#include <functional>

namespace kx::library {

// Vertices are 0..n-1, blossoms n..2n-1. An edge k has the endpoints 2k
// (its vertex a) and 2k+1 (its vertex b); endpoint p ^ 1 is the other end.
// Labels: 0 free, 1 outer (S), 2 inner (T); bit 4 marks a blossom while its
// path is being traced. Weights are doubled so that every slack and dual
// stays a whole number.
class Matcher {
 public:
  // Edges from a vertex to itself or to a number outside 0..n-1 are dropped, so an index into
  // edges_ need not match the caller's list. All vertices start with the dual maxWeight, which
  // leaves no slack negative: for weights 5 and 3 it is 10, and the slacks are 10 + 10 - 20 = 0
  // and 10 + 10 - 12 = 8. As slack takes four times a caller's weight, weights must stay well
  // below 2^61.
  Matcher(int n, const std::vector<WeightedEdge>& edges, bool maxCardinality)
      : n_(n), maxCardinality_(maxCardinality) {
    std::int64_t maxWeight = 0;
    for (const auto& e : edges) {
      if (e.a == e.b || e.a < 0 || e.b < 0 || e.a >= n || e.b >= n) continue;
      edges_.push_back({e.a, e.b, e.weight * 2});
      maxWeight = std::max(maxWeight, e.weight * 2);
    }
    const int m = static_cast<int>(edges_.size());
    endpoint_.resize(2 * static_cast<std::size_t>(m));
    neighbend_.assign(static_cast<std::size_t>(n), {});
    for (int k = 0; k < m; ++k) {
      endpoint_[2 * static_cast<std::size_t>(k)] = edges_[k].a;
      endpoint_[2 * static_cast<std::size_t>(k) + 1] = edges_[k].b;
      neighbend_[edges_[k].a].push_back(2 * k + 1);
      neighbend_[edges_[k].b].push_back(2 * k);
    }
    mate_.assign(n, -1);
    label_.assign(2 * static_cast<std::size_t>(n), 0);
    labelend_.assign(2 * static_cast<std::size_t>(n), -1);
    inblossom_.resize(n);
    for (int v = 0; v < n; ++v) inblossom_[v] = v;
    blossomparent_.assign(2 * static_cast<std::size_t>(n), -1);
    blossomchilds_.assign(2 * static_cast<std::size_t>(n), {});
    blossombase_.assign(2 * static_cast<std::size_t>(n), -1);
    for (int v = 0; v < n; ++v) blossombase_[v] = v;
    blossomendps_.assign(2 * static_cast<std::size_t>(n), {});
    bestedge_.assign(2 * static_cast<std::size_t>(n), -1);
    blossombestedges_.assign(2 * static_cast<std::size_t>(n), {});
    hasBestEdges_.assign(2 * static_cast<std::size_t>(n), false);
    // Blossoms join three or more children, so fewer than n exist at once and the list cannot run
    // dry.
    for (int b = 2 * n - 1; b >= n; --b) unusedblossoms_.push_back(b);
    dualvar_.assign(2 * static_cast<std::size_t>(n), 0);
    for (int v = 0; v < n; ++v) dualvar_[v] = maxWeight;
    allowedge_.assign(m, false);
  }

  // A stage without an augmentation ends the run. The others add one edge each, at most n / 2 in
  // all, so the break comes before the stage limit.
  std::vector<int> run() {
    for (int stage = 0; stage < n_; ++stage) {
      // Labels, best edges and tight marks hold for one stage; mates, duals and blossoms carry
      // over.
      std::fill(label_.begin(), label_.end(), 0);
      std::fill(bestedge_.begin(), bestedge_.end(), -1);
      for (int b = n_; b < 2 * n_; ++b) {
        blossombestedges_[b].clear();
        hasBestEdges_[b] = false;
      }
      std::fill(allowedge_.begin(), allowedge_.end(), false);
      queue_.clear();
      for (int v = 0; v < n_; ++v)
        if (mate_[v] == -1 && label_[inblossom_[v]] == 0) assignLabel(v, 1, -1);
      bool augmented = false;
      for (;;) {
        while (!queue_.empty() && !augmented) {
          const int v = queue_.back();
          queue_.pop_back();
          for (int p : neighbend_[v]) {
            const int k = p / 2;
            const int w = endpoint_[p];
            if (inblossom_[v] == inblossom_[w]) continue;
            std::int64_t kslack = 0;
            // A tight edge stays usable for the stage: an outer end loses what an inner end gains,
            // so duals 8 and 4 become 6 and 6 at a delta of 2.
            if (!allowedge_[k]) {
              kslack = slack(k);
              if (kslack <= 0) allowedge_[k] = true;
            }
            if (allowedge_[k]) {
              if (label_[inblossom_[w]] == 0) {
                assignLabel(w, 2, p ^ 1);
              } else if (label_[inblossom_[w]] == 1) {
                const int base = scanBlossom(v, w);
                if (base >= 0) {
                  addBlossom(base, k);
                } else {
                  // Flipping the path makes the labels out of date, so scanning must stop at once.
                  augmentMatching(k);
                  augmented = true;
                  break;
                }
              } else if (label_[w] == 0) {
                // w sits in an inner blossom and is reached for the first time. The label notes
                // the edge, for expandBlossom to relabel w's child with.
                label_[w] = 2;
                labelend_[w] = p ^ 1;
              }
            } else if (label_[inblossom_[w]] == 1) {
              const int b = inblossom_[v];
              if (bestedge_[b] == -1 || kslack < slack(bestedge_[b])) bestedge_[b] = k;
            } else if (label_[w] == 0) {
              if (bestedge_[w] == -1 || kslack < slack(bestedge_[w])) bestedge_[w] = k;
            }
          }
        }
        if (augmented) break;

        // No augmenting path on tight edges: change the duals.
        int deltatype = -1;
        std::int64_t delta = 0;
        int deltaedge = -1, deltablossom = -1;
        // The smallest of up to four limits is the delta. Comparisons are strict, so a tie keeps
        // the earlier type, and a tie with type 1 ends the run. With maxCardinality type 1 is left
        // out, and vertex duals may fall below zero.
        if (!maxCardinality_) {
          deltatype = 1;
          delta = *std::min_element(dualvar_.begin(), dualvar_.begin() + n_);
        }
        for (int v = 0; v < n_; ++v) {
          if (label_[inblossom_[v]] == 0 && bestedge_[v] != -1) {
            const std::int64_t d = slack(bestedge_[v]);
            if (deltatype == -1 || d < delta) {
              delta = d;
              deltatype = 2;
              deltaedge = bestedge_[v];
            }
          }
        }
        for (int b = 0; b < 2 * n_; ++b) {
          if (blossomparent_[b] == -1 && label_[b] == 1 && bestedge_[b] != -1) {
            // Both ends are outer and fall together, so a slack of 8 is used up at a delta of 4.
            const std::int64_t d = slack(bestedge_[b]) / 2;
            if (deltatype == -1 || d < delta) {
              delta = d;
              deltatype = 3;
              deltaedge = bestedge_[b];
            }
          }
        }
        for (int b = n_; b < 2 * n_; ++b) {
          if (blossombase_[b] >= 0 && blossomparent_[b] == -1 && label_[b] == 2 &&
              (deltatype == -1 || dualvar_[b] < delta)) {
            delta = dualvar_[b];
            deltatype = 4;
            deltablossom = b;
          }
        }
        if (deltatype == -1) {
          // Only with maxCardinality: no further improvement is possible.
          deltatype = 1;
          delta = std::max<std::int64_t>(0, *std::min_element(dualvar_.begin(), dualvar_.begin() + n_));
        }
        for (int v = 0; v < n_; ++v) {
          if (label_[inblossom_[v]] == 1) {
            dualvar_[v] -= delta;
          } else if (label_[inblossom_[v]] == 2) {
            dualvar_[v] += delta;
          }
        }
        // Outer blossoms gain what their vertices lose: an inside edge loses 2 * delta at its ends
        // and gets it back from the blossom's dual, which counts twice.
        for (int b = n_; b < 2 * n_; ++b) {
          if (blossombase_[b] >= 0 && blossomparent_[b] == -1) {
            if (label_[b] == 1) {
              dualvar_[b] += delta;
            } else if (label_[b] == 2) {
              dualvar_[b] -= delta;
            }
          }
        }
        if (deltatype == 1) break;
        if (deltatype == 2) {
          allowedge_[deltaedge] = true;
          int i = edges_[deltaedge].a, j = edges_[deltaedge].b;
          if (label_[inblossom_[i]] == 0) std::swap(i, j);
          queue_.push_back(i);
        } else if (deltatype == 3) {
          allowedge_[deltaedge] = true;
          queue_.push_back(edges_[deltaedge].a);
        } else {
          expandBlossom(deltablossom, false);
        }
      }
      if (!augmented) break;
      for (int b = n_; b < 2 * n_; ++b) {
        if (blossomparent_[b] == -1 && blossombase_[b] >= 0 && label_[b] == 1 && dualvar_[b] == 0)
          expandBlossom(b, true);
      }
    }
    std::vector<int> partner(n_, -1);
    for (int v = 0; v < n_; ++v)
      if (mate_[v] >= 0) partner[v] = endpoint_[mate_[v]];
    return partner;
  }

  void duals(MatchingDuals& out) const {
    out.dual_ = dualvar_;
    out.parent_ = blossomparent_;
  }

 private:
  struct Edge {
    int a, b;
    std::int64_t w;
  };

  // Holds for edges between different top blossoms: the dual of a blossom around both ends is not
  // added.
  std::int64_t slack(int k) const { return dualvar_[edges_[k].a] + dualvar_[edges_[k].b] - 2 * edges_[k].w; }

  void leaves(int b, const std::function<void(int)>& f) const {
    if (b < n_) {
      f(b);
      return;
    }
    for (int t : blossomchilds_[b]) leaves(t, f);
  }

  // p is the endpoint outside the blossom that the label came through, or -1 at a root. An inner
  // label is passed on at once to the base's mate as an outer one, and only outer vertices are
  // queued.
  void assignLabel(int w, int t, int p) {
    const int b = inblossom_[w];
    label_[w] = label_[b] = t;
    labelend_[w] = labelend_[b] = p;
    bestedge_[w] = bestedge_[b] = -1;
    if (t == 1) {
      leaves(b, [&](int v) { queue_.push_back(v); });
    } else if (t == 2) {
      // The base has a mate, as unmatched vertices were all made outer when the stage began.
      const int base = blossombase_[b];
      assignLabel(endpoint_[mate_[base]], 1, mate_[base] ^ 1);
    }
  }

  // Traces back from v and w to find a new blossom's base, or -1 when the
  // two paths reach different free vertices (an augmenting path).
  int scanBlossom(int v, int w) {
    std::vector<int> path;
    int base = -1;
    while (v != -1 || w != -1) {
      int b = inblossom_[v];
      if (label_[b] & 4) {
        base = blossombase_[b];
        break;
      }
      path.push_back(b);
      label_[b] = 5;
      if (labelend_[b] == -1) {
        v = -1;
      } else {
        v = endpoint_[labelend_[b]];
        b = inblossom_[v];
        v = endpoint_[labelend_[b]];
      }
      if (w != -1) std::swap(v, w);
    }
    for (int b : path) label_[b] = 1;
    return base;
  }

  // Children run from the base child up v's side, across k and down w's side. endps[i] is the end,
  // in child i, of the edge to child i + 1, and the last leads back to child 0. With v and w both
  // two steps from bb there are 5 children and 2 * k is endps[2].
  void addBlossom(int base, int k) {
    int v = edges_[k].a, w = edges_[k].b;
    const int bb = inblossom_[base];
    int bv = inblossom_[v], bw = inblossom_[w];
    const int b = unusedblossoms_.back();
    unusedblossoms_.pop_back();
    blossombase_[b] = base;
    blossomparent_[b] = -1;
    blossomparent_[bb] = b;
    std::vector<int>& path = blossomchilds_[b];
    std::vector<int>& endps = blossomendps_[b];
    path.clear();
    endps.clear();
    while (bv != bb) {
      blossomparent_[bv] = b;
      path.push_back(bv);
      endps.push_back(labelend_[bv]);
      v = endpoint_[labelend_[bv]];
      bv = inblossom_[v];
    }
    path.push_back(bb);
    std::reverse(path.begin(), path.end());
    std::reverse(endps.begin(), endps.end());
    endps.push_back(2 * k);
    while (bw != bb) {
      blossomparent_[bw] = b;
      path.push_back(bw);
      endps.push_back(labelend_[bw] ^ 1);
      w = endpoint_[labelend_[bw]];
      bw = inblossom_[w];
    }
    label_[b] = 1;
    labelend_[b] = labelend_[bb];
    dualvar_[b] = 0;
    leaves(b, [&](int x) {
      // Reads the old label before inblossom_ changes: vertices that were inner become outer and
      // still need scanning.
      if (label_[inblossom_[x]] == 2) queue_.push_back(x);
      inblossom_[x] = b;
    });
    std::vector<int> bestedgeto(2 * static_cast<std::size_t>(n_), -1);
    for (int child : path) {
      std::vector<int> candidates;
      if (!hasBestEdges_[child]) {
        leaves(child, [&](int x) {
          for (int p : neighbend_[x]) candidates.push_back(p / 2);
        });
      } else {
        candidates = blossombestedges_[child];
      }
      for (int e : candidates) {
        int i = edges_[e].a, j = edges_[e].b;
        if (inblossom_[j] == b) std::swap(i, j);
        const int bj = inblossom_[j];
        if (bj != b && label_[bj] == 1 && (bestedgeto[bj] == -1 || slack(e) < slack(bestedgeto[bj])))
          bestedgeto[bj] = e;
      }
      blossombestedges_[child].clear();
      hasBestEdges_[child] = false;
      bestedge_[child] = -1;
    }
    blossombestedges_[b].clear();
    for (int e : bestedgeto)
      if (e != -1) blossombestedges_[b].push_back(e);
    hasBestEdges_[b] = true;
    bestedge_[b] = -1;
    for (int e : blossombestedges_[b])
      if (bestedge_[b] == -1 || slack(e) < slack(bestedge_[b])) bestedge_[b] = e;
  }

  // Index arithmetic on a blossom's cyclic child list.
  int childAt(int b, int j) const {
    const int len = static_cast<int>(blossomchilds_[b].size());
    // Takes negative j too: with 5 children, j = -2 gives (-2 + 5) % 5 = 3.
    return blossomchilds_[b][((j % len) + len) % len];
  }
  int endpAt(int b, int j) const {
    const int len = static_cast<int>(blossomendps_[b].size());
    return blossomendps_[b][((j % len) + len) % len];
  }

  void expandBlossom(int b, bool endstage) {
    for (int s : std::vector<int>(blossomchilds_[b])) {
      blossomparent_[s] = -1;
      if (s < n_) {
        inblossom_[s] = s;
      } else if (endstage && dualvar_[s] == 0) {
        expandBlossom(s, endstage);
      } else {
        leaves(s, [&](int v) { inblossom_[v] = s; });
      }
    }
    if (!endstage && label_[b] == 2) {
      const int entrychild = inblossom_[endpoint_[labelend_[b] ^ 1]];
      const auto& childs = blossomchilds_[b];
      int j = static_cast<int>(std::find(childs.begin(), childs.end(), entrychild) - childs.begin());
      int jstep, endptrick;
      // The way to the base must have an even number of steps. With 5 children, entry 3 becomes j
      // = -2 and goes forward 3, 4, 0, while entry 2 goes backward 2, 1, 0; backward, endptrick
      // selects the edge before j and its other end.
      if (j & 1) {
        j -= static_cast<int>(childs.size());
        jstep = 1;
        endptrick = 0;
      } else {
        jstep = -1;
        endptrick = 1;
      }
      int p = labelend_[b];
      while (j != 0) {
        label_[endpoint_[p ^ 1]] = 0;
        label_[endpoint_[endpAt(b, j - endptrick) ^ endptrick ^ 1]] = 0;
        assignLabel(endpoint_[p ^ 1], 2, p);
        allowedge_[endpAt(b, j - endptrick) / 2] = true;
        j += jstep;
        p = endpAt(b, j - endptrick) ^ endptrick;
        allowedge_[p / 2] = true;
        j += jstep;
      }
      // The base child's mate outside b is outer already, so the label is set by hand; assignLabel
      // would queue that mate again.
      int bv = childAt(b, j);
      label_[endpoint_[p ^ 1]] = label_[bv] = 2;
      labelend_[endpoint_[p ^ 1]] = labelend_[bv] = p;
      bestedge_[bv] = -1;
      j += jstep;
      while (childAt(b, j) != entrychild) {
        bv = childAt(b, j);
        if (label_[bv] == 1) {
          j += jstep;
          continue;
        }
        // A child off the path turns inner only if one of its leaves was reached from outside b;
        // otherwise it is left as it is.
        int found = -1;
        leaves(bv, [&](int v) {
          if (found == -1 && label_[v] != 0) found = v;
        });
        if (found != -1) {
          label_[found] = 0;
          label_[endpoint_[mate_[blossombase_[bv]]]] = 0;
          assignLabel(found, 2, labelend_[found]);
        }
        j += jstep;
      }
    }
    // Label -1 keeps the retired number out of the dual change, which looks for label 1 without
    // checking the base.
    label_[b] = labelend_[b] = -1;
    blossomchilds_[b].clear();
    blossomendps_[b].clear();
    blossombase_[b] = -1;
    blossombestedges_[b].clear();
    hasBestEdges_[b] = false;
    bestedge_[b] = -1;
    unusedblossoms_.push_back(b);
  }

  // Makes v the base of b by rematching the children from v's child to the old base. With v in
  // child 3 of 5, children 4 and 0 are paired, 1 and 2 stay paired, and 3 is free for a mate
  // outside.
  void augmentBlossom(int b, int v) {
    int t = v;
    while (blossomparent_[t] != b) t = blossomparent_[t];
    if (t >= n_) augmentBlossom(t, v);
    const auto& childs = blossomchilds_[b];
    const int i = static_cast<int>(std::find(childs.begin(), childs.end(), t) - childs.begin());
    int j = i;
    int jstep, endptrick;
    if (i & 1) {
      j -= static_cast<int>(childs.size());
      jstep = 1;
      endptrick = 0;
    } else {
      jstep = -1;
      endptrick = 1;
    }
    while (j != 0) {
      j += jstep;
      t = childAt(b, j);
      const int p = endpAt(b, j - endptrick) ^ endptrick;
      if (t >= n_) augmentBlossom(t, endpoint_[p]);
      j += jstep;
      t = childAt(b, j);
      if (t >= n_) augmentBlossom(t, endpoint_[p ^ 1]);
      mate_[endpoint_[p]] = p ^ 1;
      mate_[endpoint_[p ^ 1]] = p;
    }
    // Child 0 must hold the base, since the parity tests count from it; both lists turn together
    // to stay aligned.
    std::rotate(blossomchilds_[b].begin(), blossomchilds_[b].begin() + i, blossomchilds_[b].end());
    std::rotate(blossomendps_[b].begin(), blossomendps_[b].begin() + i, blossomendps_[b].end());
    blossombase_[b] = blossombase_[blossomchilds_[b][0]];
  }

  // Follows labelend_ from each end of k to its root. Each blossom is rematched inside first, so
  // that the vertex which gets the outside mate is its base.
  void augmentMatching(int k) {
    const int ends[2][2] = {{edges_[k].a, 2 * k + 1}, {edges_[k].b, 2 * k}};
    for (const auto& end : ends) {
      int s = end[0], p = end[1];
      for (;;) {
        const int bs = inblossom_[s];
        if (bs >= n_) augmentBlossom(bs, s);
        mate_[s] = p;
        if (labelend_[bs] == -1) break;
        const int t = endpoint_[labelend_[bs]];
        const int bt = inblossom_[t];
        s = endpoint_[labelend_[bt]];
        const int j = endpoint_[labelend_[bt] ^ 1];
        if (bt >= n_) augmentBlossom(bt, j);
        mate_[j] = labelend_[bt];
        p = labelend_[bt] ^ 1;
      }
    }
  }

  int n_;
  bool maxCardinality_;
  std::vector<Edge> edges_;
  std::vector<int> endpoint_;
  std::vector<std::vector<int>> neighbend_;
  // mate_[v] is the endpoint at v's partner, or -1. inblossom_ is the outermost blossom of a
  // vertex, blossomparent_ the next one out, or -1. blossombase_ is the vertex of a blossom not
  // matched inside it, or -1 for a number not in use.
  std::vector<int> mate_, label_, labelend_, inblossom_, blossomparent_, blossombase_, bestedge_;
  std::vector<std::vector<int>> blossomchilds_, blossomendps_, blossombestedges_;
  std::vector<bool> hasBestEdges_;
  std::vector<int> unusedblossoms_;
  std::vector<std::int64_t> dualvar_;
  std::vector<bool> allowedge_;
  std::vector<int> queue_;
};

// The parent chains are compared from the outside in, up to the first difference. With 0 in 5, 5
// in 7 and 1 directly in 7, only dual_[7] is added. a and b must be vertices of the solved graph.
std::int64_t MatchingDuals::slack(int a, int b, std::int64_t weight) const {
  // Weights are doubled inside; each blossom holding both ends adds its dual
  // twice.
  std::int64_t s = dual_[static_cast<std::size_t>(a)] + dual_[static_cast<std::size_t>(b)] - 4 * weight;
  std::vector<int> aUp, bUp;
  for (int x = a; x != -1; x = parent_[static_cast<std::size_t>(x)]) aUp.push_back(x);
  for (int x = b; x != -1; x = parent_[static_cast<std::size_t>(x)]) bUp.push_back(x);
  for (auto i = aUp.rbegin(), j = bUp.rbegin(); i != aUp.rend() && j != bUp.rend() && *i == *j; ++i, ++j)
    s += 2 * dual_[static_cast<std::size_t>(*i)];
  return s;
}

std::vector<int> MaxWeightMatching(int vertices, const std::vector<WeightedEdge>& edges, bool maxCardinality,
                                   MatchingDuals* duals) {
  if (vertices <= 0) return {};
  Matcher m(vertices, edges, maxCardinality);
  std::vector<int> mate = m.run();
  if (duals) m.duals(*duals);
  return mate;
}

}  // namespace kx::library
