// Tracing marching-case polygons face by face under one rule for diagonal faces.
#include "cells/KxMarchingFaceRule.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <utility>

#include "cells/KxMarchingCase.h"
#include "cells/KxTabOfMarchingCase.h"
#include "gridlux/KbVec3.h"

namespace {

// Reference cell of a case class: node positions (for orientation) and faces as node cycles.
struct Shape {
  // Indexed by local node number, so the order must match the edge tables of the case classes.
  std::vector<KbVec3d> nodes;
  // Neighbours in a cycle, the last and first included, must be joined by a cell edge, because
  // ruleLinks looks up the edge between them. The sense of the cycle does not matter.
  std::vector<std::vector<int>> faces;
};

// Picks the cell by its node count, which differs among the four types. The shapes are
// function-local statics, so the returned pointer stays valid; other counts give null, which
// callers must handle.
const Shape* shapeOf(int numNodes) {
  static const Shape hexa{
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
      {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}};
  static const Shape tetra{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                           {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}}};
  static const Shape pyramid{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}},
                             {{0, 1, 2, 3}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}};
  static const Shape wedge{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
                           {{0, 1, 2}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}}};
  switch (numNodes) {
    case 8:
      return &hexa;
    case 4:
      return &tetra;
    case 5:
      return &pyramid;
    case 6:
      return &wedge;
    default:
      return nullptr;
  }
}

using Link = std::pair<std::int32_t, std::int32_t>;

// Gives a link one form whichever end comes first, so that followsRule can compare sets of links.
Link ordered(std::int32_t a, std::int32_t b) { return a < b ? Link(a, b) : Link(b, a); }

// The case's local edge joining nodes a and b; -1 when there is none.
std::int32_t edgeOf(const KxMarchingCase& c, int a, int b) {
  // Ends at the -1 that the case classes return past their last edge.
  for (std::int32_t e = 0; c.getEdgeFirstNode(e) >= 0; ++e) {
    const int p = c.getEdgeFirstNode(e);
    const int q = c.getEdgeSecondNode(e);
    if ((p == a && q == b) || (p == b && q == a)) return e;
  }
  return -1;
}

// The pairs of cut edges the rule joins: on a face cut twice the two cut edges; on a
// quadrilateral cut four times (flagged nodes on a diagonal) the two cut edges at each flagged
// corner.
std::vector<Link> ruleLinks(const KxMarchingCase& c, const Shape& shape) {
  const unsigned id = c.getCaseId();
  auto flagged = [id](int n) { return ((id >> n) & 1u) != 0; };
  std::vector<Link> links;
  for (const std::vector<int>& f : shape.faces) {
    const std::size_t m = f.size();
    auto next = [&](std::size_t i) { return f[(i + 1) % m]; };
    auto prev = [&](std::size_t i) { return f[(i + m - 1) % m]; };
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < m; ++i) {
      // Entry i stands for the edge from corner i to the next one. Flags change an even number of
      // times round a cycle, so a triangle has 0 or 2 cuts and a quadrilateral 0, 2 or 4.
      if (flagged(f[i]) != flagged(next(i))) cuts.push_back(i);
    }
    if (cuts.size() == 2) {
      links.push_back(
          ordered(edgeOf(c, f[cuts[0]], next(cuts[0])), edgeOf(c, f[cuts[1]], next(cuts[1]))));
    } else if (cuts.size() == 4) {
      // On hexahedron face 0, 1, 2, 3 with nodes 0 and 2 flagged, corner 0 links edges 0 and 3 and
      // corner 2 links edges 1 and 2. The choice depends on this face's flags alone, so cells that
      // share the face and its flags link it alike.
      for (std::size_t i = 0; i < m; ++i) {
        if (flagged(f[i]))
          links.push_back(ordered(edgeOf(c, prev(i), f[i]), edgeOf(c, f[i], next(i))));
      }
    }
  }
  return links;
}

// Right-hand-rule normal of a polygon over its edge midpoints, against the direction from the
// polygon to the flagged end of each of its edges.
double facingOfFlagged(const KxMarchingCase& c, const Shape& shape,
                       const std::vector<std::int32_t>& polygon) {
  const unsigned id = c.getCaseId();
  KbVec3d normal(0, 0, 0);
  KbVec3d towards(0, 0, 0);
  auto mid = [&](std::int32_t e) {
    return (shape.nodes[c.getEdgeFirstNode(e)] + shape.nodes[c.getEdgeSecondNode(e)]) * 0.5;
  };
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const KbVec3d a = mid(polygon[i]);
    const KbVec3d b = mid(polygon[(i + 1) % polygon.size()]);
    // Newell's sum gives a usable normal even when the midpoints are not in one plane. Its length
    // does not matter, as traceStrips looks at the sign of the final product.
    normal +=
        KbVec3d((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    const int first = c.getEdgeFirstNode(polygon[i]);
    // Relies on the edge being cut: if the first node is not flagged, the second one is.
    const int in = ((id >> first) & 1u) != 0 ? first : c.getEdgeSecondNode(polygon[i]);
    towards += shape.nodes[in] - a;
  }
  return normal.dot(towards);
}

}  // namespace

// Rebuilds the polygons from the flags alone, ignoring those the case holds. For hexahedron id 1
// the links are 0-3, 0-8 and 3-8, traced as 0, 3, 8; that normal points away from node 0, so the
// result is 0, 8, 3.
std::vector<std::int32_t> KxMarchingFaceRule::traceStrips(const KxMarchingCase& c) {
  const Shape* shape = shapeOf(c.getNumNodes());
  if (!shape) return {};
  std::int32_t numEdges = 0;
  while (c.getEdgeFirstNode(numEdges) >= 0) ++numEdges;

  // Every cut edge lies on two faces, so it has exactly two neighbours and the links form
  // disjoint cycles.
  std::vector<std::vector<std::int32_t>> neighbours(static_cast<std::size_t>(numEdges));
  // Links are stored in both directions, so a cycle can be followed from whichever edge is met
  // first.
  for (const Link& l : ruleLinks(c, *shape)) {
    neighbours[static_cast<std::size_t>(l.first)].push_back(l.second);
    neighbours[static_cast<std::size_t>(l.second)].push_back(l.first);
  }
  std::vector<bool> visited(static_cast<std::size_t>(numEdges), false);
  std::vector<std::int32_t> faces;
  for (std::int32_t start = 0; start < numEdges; ++start) {
    // Skips edges already placed in a polygon and edges that are not cut, which have no
    // neighbours.
    if (visited[static_cast<std::size_t>(start)] ||
        neighbours[static_cast<std::size_t>(start)].size() != 2)
      continue;
    std::vector<std::int32_t> polygon;
    std::int32_t previous = -1;
    std::int32_t current = start;
    while (!visited[static_cast<std::size_t>(current)]) {
      visited[static_cast<std::size_t>(current)] = true;
      polygon.push_back(current);
      const std::vector<std::int32_t>& n = neighbours[static_cast<std::size_t>(current)];
      // Goes on to the neighbour it did not come from. At the start previous is -1, matching no
      // edge, so n[0] is taken; the walk ends on returning to the start edge.
      const std::int32_t step = n[0] != previous ? n[0] : n[1];
      previous = current;
      current = step;
    }
    // The first edge stays in front and the rest is reversed, which flips the orientation so that
    // the normal points to the flagged side.
    if (facingOfFlagged(c, *shape, polygon) < 0) std::reverse(polygon.begin() + 1, polygon.end());
    if (!faces.empty()) faces.push_back(-1);
    faces.insert(faces.end(), polygon.begin(), polygon.end());
  }
  // setEdgeStripSet takes strips, so the traced boundary order has to be converted.
  return facesToStrips(faces);
}

bool KxMarchingFaceRule::followsRule(const KxMarchingCase& c) {
  const Shape* shape = shapeOf(c.getNumNodes());
  // A cell type without a shape counts as following the rule, so apply leaves it alone.
  if (!shape) return true;
  const std::vector<Link> rule = ruleLinks(c, *shape);
  // Comparing sets ignores the order and the orientation of the polygons; just the links between
  // cut edges count.
  const std::set<Link> expected(rule.begin(), rule.end());
  std::set<Link> seen;
  const std::vector<std::int32_t>& f = c.getEdgeFaceSet();
  KxMarchingCase::forEachPolygon(f, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      seen.insert(ordered(f[i], f[i + 1 < end ? i + 1 : begin]));
  });
  return seen == expected;
}

// Retraces the cases whose links break the rule and returns how many were replaced. Cases that
// already follow it keep their own strips.
int KxMarchingFaceRule::apply(KxTabOfMarchingCase& table) {
  int changed = 0;
  // The counter is wider than the case id: an unsigned char would wrap from 255 to 0 and never
  // reach 256 slots.
  for (std::size_t id = 0; id < table.getNumSlots(); ++id) {
    KxMarchingCase* c = table.getMCcase(static_cast<unsigned char>(id));
    // Slots without a case are null and must be skipped before followsRule dereferences them.
    if (c && !followsRule(*c)) {
      c->setEdgeStripSet(traceStrips(*c));
      ++changed;
    }
  }
  return changed;
}

std::vector<std::int32_t> KxMarchingFaceRule::facesToStrips(
    const std::vector<std::int32_t>& faces) {
  // Filling with -1 puts the separators in place beforehand; the loop then writes just the polygon
  // entries.
  std::vector<std::int32_t> strips(faces.size(), -1);
  KxMarchingCase::forEachPolygon(faces, [&](std::size_t begin, std::size_t end) {
    const std::vector<std::size_t> order = KxMarchingCase::boundaryOrder(end - begin);
    // Inverse of stripsToFaces: the same order is used to write instead of to read. Faces a b c d
    // e go to positions 0, 1, 3, 4, 2, giving the strip a b e c d.
    for (std::size_t j = 0; j < order.size(); ++j) strips[begin + order[j]] = faces[begin + j];
  });
  return strips;
}
