// Independent checks of marching tables: reference cells described here, from their geometry,
// and the invariants every case must meet. Shared by the cell tests and the load-time test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gridlux/KbVec3.h"

namespace marching_checks {

using EdgePairs = std::vector<std::pair<std::size_t, std::size_t>>;
using Topology = std::function<void(unsigned char, EdgePairs&)>;
constexpr std::size_t kSep = static_cast<std::size_t>(-1);

struct RefCell {
  const char* name;
  std::vector<KbVec3d> nodes;
  std::vector<std::pair<std::size_t, std::size_t>> edges;
  std::vector<std::vector<std::size_t>> faces;
};

inline const RefCell& hexahedron() {
  static const RefCell c{
      "hexahedron",
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
      {{0, 1},
       {1, 2},
       {2, 3},
       {3, 0},
       {4, 5},
       {5, 6},
       {6, 7},
       {7, 4},
       {0, 4},
       {1, 5},
       {2, 6},
       {3, 7}},
      {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 2, 6, 7}}};
  return c;
}

inline const RefCell& tetrahedron() {
  static const RefCell c{"tetrahedron",
                         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                         {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}},
                         {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}}};
  return c;
}

inline const RefCell& pyramid() {
  static const RefCell c{"pyramid",
                         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}},
                         {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 4}, {2, 4}, {3, 4}},
                         {{0, 1, 2, 3}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}};
  return c;
}

inline const RefCell& wedge() {
  static const RefCell c{"wedge",
                         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
                         {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {0, 3}, {1, 4}, {2, 5}},
                         {{0, 1, 2}, {3, 4, 5}, {0, 2, 5, 3}, {1, 2, 5, 4}, {0, 1, 4, 3}}};
  return c;
}

/// Polygons of one case, split at the separators.
inline std::vector<EdgePairs> splitPolygons(const EdgePairs& pairs) {
  std::vector<EdgePairs> polygons(1);
  for (const auto& p : pairs) {
    if (p.first == kSep && p.second == kSep) {
      polygons.emplace_back();
    } else {
      polygons.back().push_back(p);
    }
  }
  if (polygons.size() == 1 && polygons[0].empty()) polygons.clear();
  return polygons;
}

/// On a quadrilateral face whose flagged nodes lie on a diagonal, the two cut edges at each
/// flagged corner must follow each other in a polygon, as in every cell sharing the face;
/// returns a description of every violation.
inline std::string checkDiagonalFaces(const RefCell& cell, unsigned caseId,
                                      const std::vector<EdgePairs>& polygons) {
  auto flagged = [&](std::size_t n) { return ((caseId >> n) & 1u) != 0; };
  std::set<std::pair<std::pair<std::size_t, std::size_t>, std::pair<std::size_t, std::size_t>>>
      consecutive;
  for (const EdgePairs& poly : polygons) {
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const auto a = std::minmax(poly[i].first, poly[i].second);
      const auto b =
          std::minmax(poly[(i + 1) % poly.size()].first, poly[(i + 1) % poly.size()].second);
      consecutive.insert(std::minmax(a, b));
    }
  }
  std::ostringstream err;
  for (const auto& f : cell.faces) {
    if (f.size() != 4) continue;
    const bool diagonal = flagged(f[0]) == flagged(f[2]) && flagged(f[1]) == flagged(f[3]) &&
                          flagged(f[0]) != flagged(f[1]);
    if (!diagonal) continue;
    for (std::size_t i = 0; i < 4; ++i) {
      if (!flagged(f[i])) continue;
      const auto a = std::minmax(f[(i + 3) % 4], f[i]);
      const auto b = std::minmax(f[i], f[(i + 1) % 4]);
      if (!consecutive.count(std::minmax(a, b)))
        err << " cut edges at flagged corner " << f[i] << " are not joined;";
    }
  }
  return err.str();
}

/// Checks one case; returns a description of every violation (empty when sound). With faceRule,
/// also the joining of diagonal faces.
inline std::string checkCase(const RefCell& cell, unsigned caseId, const EdgePairs& pairs,
                             bool faceRule = true) {
  std::ostringstream err;
  auto flagged = [&](std::size_t n) { return ((caseId >> n) & 1u) != 0; };
  std::set<std::pair<std::size_t, std::size_t>> expected;
  for (const auto& e : cell.edges) {
    if (flagged(e.first) != flagged(e.second)) expected.insert(std::minmax(e.first, e.second));
  }
  std::multiset<std::pair<std::size_t, std::size_t>> seen;
  const std::vector<EdgePairs> polygons = splitPolygons(pairs);
  for (const EdgePairs& poly : polygons) {
    if (poly.size() < 3) err << " polygon with " << poly.size() << " edges;";
    KbVec3d normal, towardsFlagged;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const auto& a = poly[i];
      const auto& b = poly[(i + 1) % poly.size()];
      if (a.first >= cell.nodes.size() || a.second >= cell.nodes.size()) {
        err << " node out of range;";
        return err.str();
      }
      seen.insert(std::minmax(a.first, a.second));
      bool shareFace = false;
      for (const auto& f : cell.faces) {
        auto in = [&](std::size_t n) { return std::find(f.begin(), f.end(), n) != f.end(); };
        if (in(a.first) && in(a.second) && in(b.first) && in(b.second)) shareFace = true;
      }
      if (!shareFace) err << " edges " << i << " and next share no face;";
      // Newell normal over the edge midpoints.
      const KbVec3d pa = (cell.nodes[a.first] + cell.nodes[a.second]) * 0.5;
      const KbVec3d pb = (cell.nodes[b.first] + cell.nodes[b.second]) * 0.5;
      normal += KbVec3d((pa.y - pb.y) * (pa.z + pb.z), (pa.z - pb.z) * (pa.x + pb.x),
                        (pa.x - pb.x) * (pa.y + pb.y));
      const std::size_t in = flagged(a.first) ? a.first : a.second;
      towardsFlagged += cell.nodes[in] - pa;
    }
    if (!(normal.dot(towardsFlagged) > 1e-12)) err << " normal does not face the flagged nodes;";
  }
  if (faceRule) err << checkDiagonalFaces(cell, caseId, polygons);
  std::set<std::pair<std::size_t, std::size_t>> seenSet(seen.begin(), seen.end());
  if (seenSet.size() != seen.size()) err << " a cut edge appears twice;";
  if (seenSet != expected)
    err << " cut edges differ from the edges with differently flagged nodes;";
  return err.str();
}

/// Every case of a table: the invariants, and the polygon totals by size (index = edge count).
inline void checkTable(const RefCell& cell, const Topology& topology,
                       const std::array<int, 8>& expectedTotals, bool faceRule = true) {
  const unsigned n = 1u << cell.nodes.size();
  std::array<int, 8> totals{};
  for (unsigned id = 0; id < n; ++id) {
    EdgePairs pairs;
    topology(static_cast<unsigned char>(id), pairs);
    const std::string err = checkCase(cell, id, pairs, faceRule);
    EXPECT_TRUE(err.empty()) << cell.name << " case " << id << ":" << err;
    if (id == 0 || id == n - 1) {
      EXPECT_TRUE(pairs.empty()) << cell.name << " case " << id;
    }
    for (const EdgePairs& poly : splitPolygons(pairs)) {
      if (poly.size() < totals.size()) ++totals[poly.size()];
    }
  }
  EXPECT_EQ(totals, expectedTotals) << cell.name << " polygon totals by edge count";
}

// Totals by edge count (index 3 triangles ... 7 heptagons) of the tables the kernels own.
constexpr std::array<int, 8> kHexaTotals{0, 0, 0, 144, 66, 72, 52, 24};
constexpr std::array<int, 8> kTetraTotals{0, 0, 0, 8, 6, 0, 0, 0};
constexpr std::array<int, 8> kPyramidTotals{0, 0, 0, 12, 10, 8, 2, 0};
constexpr std::array<int, 8> kWedgeTotals{0, 0, 0, 32, 24, 12, 6, 0};

// Totals of the tables as the base cases and their rotations and complements alone build them,
// before the cases that join a diagonal face the other way are rebuilt.
constexpr std::array<int, 8> kHexaFamilyTotals{0, 0, 0, 208, 90, 72, 32, 0};
constexpr std::array<int, 8> kTetraFamilyTotals = kTetraTotals;
constexpr std::array<int, 8> kPyramidFamilyTotals{0, 0, 0, 16, 10, 8, 0, 0};
constexpr std::array<int, 8> kWedgeFamilyTotals{0, 0, 0, 44, 24, 12, 0, 0};

}  // namespace marching_checks
