// Small geometries and cells for the cell-kernel tests.
#pragma once

#include <cstddef>
#include <random>
#include <utility>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

namespace kernel_test {

using Vec = KbVec3<double>;
using Facets = std::vector<std::vector<std::size_t>>;

/// The kit's coordinate vector with node ids from an offset on, so that local and global ids
/// differ.
class TestGeometry : public stubs::GeometryI {
 public:
  explicit TestGeometry(std::vector<Vec> nodes, std::size_t first = 100)
      : stubs::GeometryI(std::move(nodes), first) {}
  std::size_t id(std::size_t local) const { return firstId + local; }
  std::size_t size() const { return coords.size(); }
  const Vec& coord(std::size_t local) const { return coords[local]; }
};

/// Points filled by the test, node id = index, for cells given by explicit ids.
using PointGeometry = stubs::GeometryI;

/// Ids of nodes 0..n-1 of a TestGeometry.
inline std::vector<std::size_t> idsOf(const TestGeometry& g) {
  std::vector<std::size_t> ids;
  for (std::size_t i = 0; i < g.size(); ++i) ids.push_back(g.id(i));
  return ids;
}

/// A volume cell given by node ids and facets of local node indices, which it also answers by
/// local index.
struct TestVolumeCell : stubs::VolumeCell {
  TestVolumeCell(std::vector<std::size_t> ids, Facets local, std::size_t edges = 0)
      : stubs::VolumeCell(std::move(ids), std::move(local), edges) {}
  std::size_t appendLocalNodesIndexOfFacet(std::size_t f,
                                           std::vector<std::size_t>& out) const override {
    out.insert(out.end(), facets.at(f).begin(), facets.at(f).end());
    return facets.at(f).size();
  }
};

/// A surface cell given by node ids.
using TestSurfaceCell = stubs::SurfaceCell;

// Inward facets (right-hand normal into the cell) of the linear volume cells.
inline Facets hexahedronFacets() {
  return {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};
}
inline Facets tetrahedronFacets() { return {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {0, 2, 3}}; }
inline Facets pyramidFacets() { return {{0, 1, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}}; }
inline Facets wedgeFacets() {
  return {{0, 1, 2}, {3, 5, 4}, {0, 3, 4, 1}, {1, 4, 5, 2}, {0, 2, 5, 3}};
}

inline std::vector<Vec> unitCube() {
  return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}
inline std::vector<Vec> unitTetrahedron() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }
inline std::vector<Vec> unitPyramid() {
  return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}};
}
inline std::vector<Vec> unitWedge() {
  return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
}
inline std::vector<Vec> unitSquare() { return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}; }
inline std::vector<Vec> unitTriangle() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}; }

/// The nodes followed by the centroid of each listed group of them (edge middles, face and cell
/// centres of quadratic cells).
inline std::vector<Vec> withCentroids(std::vector<Vec> nodes,
                                      const std::vector<std::vector<std::size_t>>& groups) {
  const std::vector<Vec> corners = nodes;
  for (const auto& group : groups) {
    Vec c(0, 0, 0);
    for (std::size_t i : group) c += corners[i] / static_cast<double>(group.size());
    nodes.push_back(c);
  }
  return nodes;
}

// Reference nodes of the quadratic cells: corners, then edge middles (then face and cell centres).
inline std::vector<Vec> unitQuadrangle8() {
  return withCentroids(unitSquare(), {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
}
inline std::vector<Vec> unitQuadrangle9() {
  return withCentroids(unitSquare(), {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 1, 2, 3}});
}
inline std::vector<Vec> unitTriangle6() {
  return withCentroids(unitTriangle(), {{0, 1}, {1, 2}, {2, 0}});
}
inline std::vector<std::vector<std::size_t>> hexahedronEdges() {
  return {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
          {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
}
inline std::vector<Vec> unitHexahedron20() { return withCentroids(unitCube(), hexahedronEdges()); }
inline std::vector<Vec> unitHexahedron21() {
  auto groups = hexahedronEdges();
  groups.push_back({0, 1, 2, 3, 4, 5, 6, 7});
  return withCentroids(unitCube(), groups);
}
inline std::vector<Vec> unitHexahedron27() {
  auto groups = hexahedronEdges();
  const std::vector<std::vector<std::size_t>> faces = {{0, 1, 2, 3},
                                                       {1, 2, 5, 6},
                                                       {4, 5, 6, 7},
                                                       {0, 3, 4, 7},
                                                       {0, 1, 4, 5},
                                                       {2, 3, 6, 7},
                                                       {0, 1, 2, 3, 4, 5, 6, 7}};
  groups.insert(groups.end(), faces.begin(), faces.end());
  return withCentroids(unitCube(), groups);
}
inline std::vector<Vec> unitWedge15() {
  return withCentroids(unitWedge(),
                       {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {0, 3}, {1, 4}, {2, 5}});
}
inline std::vector<Vec> unitWedge18() {
  std::vector<Vec> nodes = unitWedge15();
  const std::vector<Vec> more =
      withCentroids(unitWedge(), {{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}});
  nodes.insert(nodes.end(), more.begin() + 6, more.end());
  return nodes;
}
inline std::vector<Vec> unitTetrahedron10() {
  return withCentroids(unitTetrahedron(), {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}});
}

/// Moves every node by up to amplitude along each axis.
inline std::vector<Vec> perturbed(std::vector<Vec> nodes, double amplitude, std::mt19937& rng) {
  std::uniform_real_distribution<double> d(-amplitude, amplitude);
  for (Vec& p : nodes) p += Vec(d(rng), d(rng), d(rng));
  return nodes;
}

/// sum w_i x_i over the first nodes.size() weights.
inline Vec interpolate(const std::vector<Vec>& nodes, const std::vector<double>& w) {
  Vec p(0, 0, 0);
  for (std::size_t i = 0; i < nodes.size(); ++i) p += nodes[i] * w[i];
  return p;
}

}  // namespace kernel_test
