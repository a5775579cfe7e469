// Application-side quadratic volume cells of every kernel kind (10-node tetrahedron, 15- and
// 18-node wedges, 20-, 21- and 27-node hexahedra) answering through their kernels, with the
// kinds' reference cells and random valid curved cells of each.
#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace app {

enum class ReferenceShape { Tetrahedron, Wedge, Hexahedron };

/// A quadratic kind: kernel K, N nodes, F facets, its reference cell; Nodes gives the reference
/// positions of its nodes (the 15-node wedge's are the 18-node wedge's first 15).
template <class K, std::size_t N, std::size_t F, ReferenceShape S, class Nodes = K>
struct QuadraticKind {
  using Kernel = K;
  static constexpr std::size_t numNodes = N;
  static constexpr std::size_t numFacets = F;
  static constexpr ReferenceShape shape = S;
  static KbVec3d node(std::size_t i) { return Nodes::getIsoParametricCoord(i); }
};

using Tet10Kind = QuadraticKind<KxTetrahedron10CellExtract, 10, 4, ReferenceShape::Tetrahedron>;
using Wedge15Kind =
    QuadraticKind<KxWedge15CellExtract, 15, 5, ReferenceShape::Wedge, KxWedge18CellExtract>;
using Wedge18Kind = QuadraticKind<KxWedge18CellExtract, 18, 5, ReferenceShape::Wedge>;
using Hex20Kind = QuadraticKind<KxHexahedron20CellExtract, 20, 6, ReferenceShape::Hexahedron>;
using Hex21Kind = QuadraticKind<KxHexahedron21CellExtract, 21, 6, ReferenceShape::Hexahedron>;
using Hex27Kind = QuadraticKind<KxHexahedron27CellExtract, 27, 6, ReferenceShape::Hexahedron>;

/// A cell of Kind over node ids of the topology: weights and inside test through its kernel.
template <class Kind>
class CurvedCell : public Cell {
 public:
  std::size_t getNumEdges() const override {
    return Kind::shape == ReferenceShape::Tetrahedron
               ? 6
               : (Kind::shape == ReferenceShape::Wedge ? 9 : 12);
  }
  std::size_t getNumNodes() const override { return Kind::numNodes; }
  std::size_t getNumFacets() const override { return Kind::numFacets; }
  // Never asked: no isosurface here.
  void getIsosurfTopology(unsigned char,
                          std::vector<std::pair<std::size_t, std::size_t>>&) const override {}
  void getWeight(const KbVec3d& iso, std::vector<double>& w) const override {
    w.resize(Kind::numNodes);
    Kind::Kernel::getWeight(iso, w);
  }
  KbVec3d getIsoParametricCoord(std::size_t i) const override { return Kind::node(i); }
  bool isPointInsideCell(const KiGeometryI& g, const KbVec3d& p,
                         std::vector<double>& w) const override {
    return Kind::Kernel::isPointInsideCell(g, this, p, w);
  }
};

/// The point of the cell of nodes x at reference coordinate ref, through the kernel's weights.
template <class Kind>
KbVec3d mapPoint(const std::vector<KbVec3d>& x, const KbVec3d& ref) {
  std::vector<double> w(Kind::numNodes);
  Kind::Kernel::getWeight(ref, w);
  KbVec3d p(0, 0, 0);
  for (std::size_t i = 0; i < Kind::numNodes; ++i) p += x[i] * w[i];
  return p;
}

/// Whether (u, v, w) lies in the reference cell of shape.
inline bool inReference(ReferenceShape shape, const KbVec3d& c) {
  const bool unit = c.x >= 0 && c.y >= 0 && c.z >= 0 && c.x <= 1 && c.y <= 1 && c.z <= 1;
  if (shape == ReferenceShape::Tetrahedron) return unit && c.x + c.y + c.z <= 1;
  if (shape == ReferenceShape::Wedge) return unit && c.x + c.y <= 1;
  return unit;
}

/// The points (i, j, k) / n of the lattice that lie in the reference cell of shape.
inline std::vector<KbVec3d> referenceLattice(ReferenceShape shape, int n) {
  std::vector<KbVec3d> out;
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const KbVec3d c(double(i) / n, double(j) / n, double(k) / n);
        if (inReference(shape, c)) out.push_back(c);
      }
  return out;
}

/// count random points of the reference cell of shape, then its lattice of step 1/steps
/// (corners, edges and faces included).
inline std::vector<KbVec3d> referencePoints(ReferenceShape shape, std::size_t count,
                                            std::mt19937& rng, int steps = 8) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<KbVec3d> out;
  while (out.size() < count) {
    const KbVec3d c(unit(rng), unit(rng), unit(rng));
    if (inReference(shape, c)) out.push_back(c);
  }
  const std::vector<KbVec3d> lattice = referenceLattice(shape, steps);
  out.insert(out.end(), lattice.begin(), lattice.end());
  return out;
}

/// Whether the Jacobian of the cell of nodes x is positive on the lattice of step 1/8 over its
/// reference cell.
template <class Kind>
bool isValidCell(const std::vector<KbVec3d>& x) {
  constexpr std::size_t n = Kind::numNodes;
  std::vector<double> d(3 * n);
  for (const KbVec3d& c : referenceLattice(Kind::shape, 8)) {
    Kind::Kernel::getDerivs(c, d);
    KbVec3d col[3];
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t i = 0; i < n; ++i) col[a] += x[i] * d[a * n + i];
    if (!(col[0].dot(col[1].cross(col[2])) > 0.0)) return false;
  }
  return true;
}

/// A random valid curved cell of Kind near `at`: its reference nodes rotated at random and
/// scaled by size (each axis by 0.8 to 1.2 of it), then every node but the corners moved by up to
/// a fifth of size in a random direction; drawn again until valid.
template <class Kind>
std::vector<KbVec3d> randomCurvedCell(std::mt19937& rng, const KbVec3d& at, double size) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const auto inBall = [&] {
    KbVec3d v;
    do v = KbVec3d(unit(rng), unit(rng), unit(rng));
    while (v.sqrLength() > 1.0);
    return v;
  };
  const std::size_t corners = Kind::shape == ReferenceShape::Tetrahedron
                                  ? 4
                                  : (Kind::shape == ReferenceShape::Wedge ? 6 : 8);
  for (;;) {
    // A rotation from a random unit quaternion (w, q).
    double w = unit(rng);
    KbVec3d q = inBall();
    const double norm = std::sqrt(w * w + q.sqrLength());
    w /= norm;
    q = q / norm;
    const KbVec3d scale(size * (1.0 + 0.2 * unit(rng)), size * (1.0 + 0.2 * unit(rng)),
                        size * (1.0 + 0.2 * unit(rng)));
    std::vector<KbVec3d> x;
    for (std::size_t i = 0; i < Kind::numNodes; ++i) {
      KbVec3d r = Kind::node(i);
      for (int a = 0; a < 3; ++a) r[a] *= scale[a];
      const KbVec3d t = q.cross(r) * 2.0;
      KbVec3d p = at + r + t * w + q.cross(t);
      if (i >= corners) p += inBall() * (0.2 * size);
      x.push_back(p);
    }
    if (isValidCell<Kind>(x)) return x;
  }
}

}  // namespace app
