// The marching tables of the regular plane cut: per edge the cells that hold it before a cell,
// per case its vertices, edges and polygons.
#include "isovalue/KxPlaneCutRegularTables.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>
#include <vector>

#include "gridlux/KxHexahedronCellExtract.h"

namespace kx_plane_cut {

namespace {

// Offsets (di, dj, dk) of the hexahedron's local nodes.
constexpr int kCornerIjk[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

int edgeOf(std::size_t a, std::size_t b) {
  for (int e = 0; e < 12; ++e) {
    if ((kEdgeNodes[e][0] == a && kEdgeNodes[e][1] == b) ||
        (kEdgeNodes[e][0] == b && kEdgeNodes[e][1] == a)) {
      return e;
    }
  }
  return -1;
}

// The edge's axis and lower node, the cells before a cell that hold it, and the cell bounds
// (as CutTables::ownedEdges indexes them) at which a cell numbers it.
void buildEdge(CutTables& t, int e) {
  EdgeInfo& info = t.edges[e];
  const int* lo = kCornerIjk[kEdgeNodes[e][0]];
  const int* hi = kCornerIjk[kEdgeNodes[e][1]];
  for (int a = 0; a < 3; ++a) {
    info.lower[a] = lo[a];
    if (lo[a] != hi[a]) info.axis = a;
  }
  // The cells holding the edge sit at lower - s, s in {0, 1} across the edge; those before
  // this cell come first in (k, j, i) order.
  const int p = (info.axis + 1) % 3;
  const int q = (info.axis + 2) % 3;
  std::array<int, 3> cells[4];
  int n = 0;
  for (int sq = 0; sq < 2; ++sq) {
    for (int sp = 0; sp < 2; ++sp) {
      std::array<int, 3>& c = cells[n++];
      c[info.axis] = 0;
      c[p] = info.lower[p] - sp;
      c[q] = info.lower[q] - sq;
    }
  }
  std::sort(cells, cells + 4, [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
    return std::make_tuple(a[2], a[1], a[0]) < std::make_tuple(b[2], b[1], b[0]);
  });
  for (const std::array<int, 3>& c : cells) {
    if (c[0] == 0 && c[1] == 0 && c[2] == 0) break;
    std::copy(c.begin(), c.end(), info.before[info.numBefore++]);
  }
  // A cell numbers the edge when none of the cells before it exists.
  for (unsigned bounds = 0; bounds < 64; ++bounds) {
    bool owned = true;
    for (int b = 0; b < info.numBefore; ++b) {
      bool exists = true;
      for (int a = 0; a < 3; ++a) {
        const int d = info.before[b][a];
        exists = exists && !(d < 0 && ((bounds >> (2 * a)) & 1u) != 0) &&
                 !(d > 0 && ((bounds >> (2 * a + 1)) & 1u) != 0);
      }
      owned = owned && !exists;
    }
    if (owned) t.ownedEdges[bounds] |= 1u << e;
  }
}

// Case id from the hexahedron's table (pairs: scratch); false when the table cuts something else
// than edges whose ends differ, or gives more polygons or vertices than a case holds.
bool buildCase(CutTables& t, unsigned id, std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
  CaseInfo& info = t.cases[id];
  bool valid = true;
  pairs.clear();
  KxHexahedronCellExtract::getIsosurfTopology(static_cast<unsigned char>(id), pairs);
  pairs.emplace_back(kSeparator, kSeparator);
  std::size_t begin = 0;
  for (const auto& pair : pairs) {
    if (pair.first == kSeparator && pair.second == kSeparator) {
      const std::size_t size = info.numVertices - begin;
      if (size >= 3 && info.numPolygons < kMaxPolygons) {
        info.polygonBegin[info.numPolygons] = begin;
        info.polygonSize[info.numPolygons++] = size;
        info.numPolygonVertices += size;
      } else if (size >= 3) {
        valid = false;
      }
      begin = info.numVertices;
      continue;
    }
    const int e = edgeOf(pair.first, pair.second);
    if (e < 0 || info.numVertices == kMaxVertices ||
        ((id >> kEdgeNodes[e][0]) & 1u) == ((id >> kEdgeNodes[e][1]) & 1u)) {
      valid = false;
      break;
    }
    bool first = true;
    for (std::size_t v = 0; v < info.numVertices; ++v) first = first && info.edge[v] != e;
    info.firstInCell[info.numVertices] = first;
    info.edge[info.numVertices++] = e;
    if (first) {
      info.firstEdges[info.numEdges++] = e;
      info.edgeMask |= 1u << e;
    }
  }
  return valid && info.numPolygons != 0;
}

}  // namespace

CutTables buildTables() {
  CutTables t;
  for (int e = 0; e < 12; ++e) buildEdge(t, e);
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (unsigned id = 1; id < 255; ++id) {
    if (!buildCase(t, id, pairs)) t.valid = false;
  }
  return t;
}

}  // namespace kx_plane_cut
