// Control points of the quadratic volume cells.
#include "cells/KxQuadraticControlPoints.h"

#include <algorithm>

#include "gridlux/KxHexahedron20CellExtract.h"
#include "gridlux/KxHexahedron21CellExtract.h"
#include "gridlux/KxHexahedron27CellExtract.h"
#include "gridlux/KxTetrahedron10CellExtract.h"
#include "gridlux/KxWedge18CellExtract.h"

namespace {

using Point = KbVec3<double>;

// The quadratic segment through a, its middle m and b is a (1 - t)^2 + c 2t(1 - t) + b t^2 with
// this c, its middle control point.
Point middleControl(const Point& a, const Point& m, const Point& b) {
  return m * 2.0 - (a + b) * 0.5;
}

// 0, 1 or 2 for a reference coordinate 0, 1/2 or 1.
int halves(double t) { return static_cast<int>(2.0 * t + 0.5); }

// Where the kernels place their nodes: per hexahedron node its point i + 3 j + 9 k of the lattice
// of 3 x 3 x 3 points (u, v, w) = (i, j, k) / 2; per wedge node its point t + 6 l of 6 triangle
// points (t: corners 0, 1, 2, then the middles of the edges 0-1, 1-2, 2-0) on 3 layers (w = l / 2);
// per middle node of the 10-node tetrahedron its edge's corners.
struct Layout {
  int hexahedron20[20], hexahedron21[21], hexahedron27[27];
  int wedge[18];
  int tetrahedronEdge[6][2];

  template <typename Kernel>
  static void onLattice(int* out, int count) {
    for (int n = 0; n < count; ++n) {
      const Point c = Kernel::getIsoParametricCoord(static_cast<std::size_t>(n));
      out[n] = halves(c.x) + 3 * halves(c.y) + 9 * halves(c.z);
    }
  }

  Layout() {
    onLattice<KxHexahedron20CellExtract>(hexahedron20, 20);
    onLattice<KxHexahedron21CellExtract>(hexahedron21, 21);
    onLattice<KxHexahedron27CellExtract>(hexahedron27, 27);
    // Triangle point by (2u, 2v).
    static const int triangle[3][3] = {{0, 5, 2}, {3, 4, -1}, {1, -1, -1}};
    for (int n = 0; n < 18; ++n) {
      const Point c = KxWedge18CellExtract::getIsoParametricCoord(static_cast<std::size_t>(n));
      wedge[n] = triangle[halves(c.x)][halves(c.y)] + 6 * halves(c.z);
    }
    for (int e = 0; e < 6; ++e) {
      const Point m = KxTetrahedron10CellExtract::getIsoParametricCoord(std::size_t(4 + e));
      int* ends = tetrahedronEdge[e];
      for (std::size_t a = 0; a < 4; ++a) {
        for (std::size_t b = a + 1; b < 4; ++b) {
          const Point mean = (KxTetrahedron10CellExtract::getIsoParametricCoord(a) +
                              KxTetrahedron10CellExtract::getIsoParametricCoord(b)) *
                             0.5;
          if (mean == m) ends[0] = static_cast<int>(a), ends[1] = static_cast<int>(b);
        }
      }
    }
  }
};

const Layout& layout() {
  static const Layout s_layout;
  return s_layout;
}

// The serendipity map at the lattice point p, a face centre (two coordinates 1/2) or the cell's
// centre: -1/4 of the corners of the face (the cell) plus 1/2 (1/4) of its mid-edge points.
Point serendipityAt(const Point* lattice, int p) {
  const int pc[3] = {p % 3, p / 3 % 3, p / 9};
  const bool centre = pc[0] == 1 && pc[1] == 1 && pc[2] == 1;
  Point sum(0.0, 0.0, 0.0);
  for (int q = 0; q < 27; ++q) {
    const int qc[3] = {q % 3, q / 3 % 3, q / 9};
    int middles = 0;
    bool onFace = true;
    for (int a = 0; a < 3; ++a) {
      middles += qc[a] == 1;
      onFace = onFace && (pc[a] == 1 || qc[a] == pc[a]);
    }
    if (!onFace || middles > 1) continue;
    sum += lattice[q] * (middles == 0 ? -0.25 : (centre ? 0.25 : 0.5));
  }
  return sum;
}

// The 27 control points of a hexahedron from its nodes (count of them at the lattice points at),
// the face centres and the cell's centre it lacks from the serendipity map.
std::size_t hexahedron(const Point* nodes, const int* at, std::size_t count, Point* c) {
  bool given[27] = {};
  for (std::size_t n = 0; n < count; ++n) {
    c[at[n]] = nodes[n];
    given[at[n]] = true;
  }
  // Each reads corners and mid-edge points only.
  for (int p = 0; p < 27; ++p) {
    if (!given[p]) c[p] = serendipityAt(c, p);
  }
  // The segment conversion along u, v and w in turn: the tensor product of the three.
  for (const int stride : {1, 3, 9}) {
    for (int q = 0; q < 27; ++q) {
      if (q / stride % 3 == 1) c[q] = middleControl(c[q - stride], c[q], c[q + stride]);
    }
  }
  return 27;
}

// The 18 control points of a wedge from its nodes (15 or 18), the face centres a 15-node wedge
// lacks from its serendipity map: -1/4 of the face's corners plus 1/2 of its mid-edge nodes.
std::size_t wedge(const Point* nodes, std::size_t count, Point* c) {
  static const int edge[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  const int* at = layout().wedge;
  for (std::size_t n = 0; n < count; ++n) c[at[n]] = nodes[n];
  if (count == 15) {
    for (int t = 3; t < 6; ++t) {
      const int a = edge[t - 3][0], b = edge[t - 3][1];
      c[t + 6] = (c[a] + c[b] + c[a + 12] + c[b + 12]) * -0.25 +
                 (c[t] + c[t + 12] + c[a + 6] + c[b + 6]) * 0.5;
    }
  }
  // The triangle conversion on each layer, then the segment's along w.
  for (int l = 0; l < 18; l += 6) {
    for (int t = 3; t < 6; ++t) {
      c[t + l] = middleControl(c[edge[t - 3][0] + l], c[t + l], c[edge[t - 3][1] + l]);
    }
  }
  for (int t = 0; t < 6; ++t) c[t + 6] = middleControl(c[t], c[t + 6], c[t + 12]);
  return 18;
}

std::size_t tetrahedron(const Point* nodes, Point* c) {
  const Layout& l = layout();
  std::copy_n(nodes, 4, c);
  for (int e = 0; e < 6; ++e) {
    const int* ends = l.tetrahedronEdge[e];
    c[4 + e] = middleControl(nodes[ends[0]], nodes[4 + e], nodes[ends[1]]);
  }
  return 10;
}

}  // namespace

KxQuadraticVolume kxQuadraticVolumeOf(std::size_t numNodes, std::size_t numFacets) {
  switch (numNodes) {
    case 10:
      return numFacets == 4 ? KxQuadraticVolume::Tetrahedron10 : KxQuadraticVolume::None;
    case 15:
      return numFacets == 5 ? KxQuadraticVolume::Wedge15 : KxQuadraticVolume::None;
    case 18:
      return numFacets == 5 ? KxQuadraticVolume::Wedge18 : KxQuadraticVolume::None;
    case 20:
      return numFacets == 6 ? KxQuadraticVolume::Hexahedron20 : KxQuadraticVolume::None;
    case 21:
      return numFacets == 6 ? KxQuadraticVolume::Hexahedron21 : KxQuadraticVolume::None;
    case 27:
      return numFacets == 6 ? KxQuadraticVolume::Hexahedron27 : KxQuadraticVolume::None;
    default:
      return KxQuadraticVolume::None;
  }
}

KxQuadraticVolume kxQuadraticVolumeOf(const KiCell& cell, std::size_t numNodes) {
  switch (numNodes) {
    case 10:
    case 15:
    case 18:
    case 20:
    case 21:
    case 27:
      break;
    default:
      return KxQuadraticVolume::None;
  }
  const auto* volume = dynamic_cast<const KiVolumeCell*>(&cell);
  return volume == nullptr ? KxQuadraticVolume::None
                           : kxQuadraticVolumeOf(numNodes, volume->getNumFacets());
}

std::size_t kxQuadraticControlPoints(KxQuadraticVolume kind, const KbVec3<double>* nodes,
                                     KbVec3<double>* control) {
  const Layout& l = layout();
  switch (kind) {
    case KxQuadraticVolume::Tetrahedron10:
      return tetrahedron(nodes, control);
    case KxQuadraticVolume::Wedge15:
      return wedge(nodes, 15, control);
    case KxQuadraticVolume::Wedge18:
      return wedge(nodes, 18, control);
    case KxQuadraticVolume::Hexahedron20:
      return hexahedron(nodes, l.hexahedron20, 20, control);
    case KxQuadraticVolume::Hexahedron21:
      return hexahedron(nodes, l.hexahedron21, 21, control);
    case KxQuadraticVolume::Hexahedron27:
      return hexahedron(nodes, l.hexahedron27, 27, control);
    case KxQuadraticVolume::None:
      break;
  }
  return 0;
}
