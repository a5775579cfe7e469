// Instrumented unstructured volume meshes, a brute-force point locator and settings scopes for
// the octree tests.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ListMesh.h"
#include "MixedTopology.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"
#include "platform/PoPreferences.h"
#include "probe/KxUndefinedId.h"

namespace probetest {

// Sets octree settings for a scope and clears them at its end.
class Settings {
 public:
  Settings(int depth, int cellsPerTile, bool cacheBoxes) {
    set("GRIDLUX_OCTREE_MAX_DEPTH", std::to_string(depth));
    set("GRIDLUX_OCTREE_MAX_CELL_PER_TILE", std::to_string(cellsPerTile));
    set("GRIDLUX_OCTREE_CACHE_CELLBBOX", cacheBoxes ? "1" : "0");
  }
  Settings() = default;
  ~Settings() {
    for (const std::string& name : m_names) PoPreferences::clearForTest(name.c_str());
  }
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  void set(const std::string& name, const std::string& value) {
    PoPreferences::setForTest(name.c_str(), value.c_str());
    m_names.push_back(name);
  }

 private:
  std::vector<std::string> m_names;
};

// Coordinates in a vector; counts the calls that mark a build and records node ids out of range
// instead of reading past the vector. getMin/getMax report the nodes' box unless overridden.
class Geometry : public KiGeometryI {
 public:
  std::vector<KbVec3d> coords;
  bool hasBox = false;
  KbVec3d boxMin, boxMax;
  bool throwOnMin = false;
  mutable std::atomic<int> minCalls{0};
  mutable std::atomic<bool> badIdSeen{false};

  KbVec3d getCoord(std::size_t id) const override {
    if (id >= coords.size()) {
      badIdSeen = true;
      return KbVec3d(0, 0, 0);
    }
    return coords[id];
  }
  std::size_t getTimeStamp() const override { return m_stamp; }
  KbVec3d getMin() const override {
    ++minCalls;
    if (throwOnMin) throw std::runtime_error("getMin failed");
    return hasBox ? boxMin : extreme(true);
  }
  KbVec3d getMax() const override { return hasBox ? boxMax : extreme(false); }
  void touch() { m_stamp = KxTimeStamp::getTimeStamp(); }

 private:
  KbVec3d extreme(bool lowest) const {
    const double inf = std::numeric_limits<double>::infinity();
    KbVec3d m = lowest ? KbVec3d(inf, inf, inf) : KbVec3d(-inf, -inf, -inf);
    for (const KbVec3d& p : coords)
      for (int a = 0; a < 3; ++a) m[a] = lowest ? std::min(m[a], p[a]) : std::max(m[a], p[a]);
    if (coords.empty()) m = KbVec3d(0, 0, 0);
    return m;
  }
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

// A cell without nodes whose inside test claims every point: only its box keeps it out.
class NodelessCell : public app::TetCell {
 public:
  std::size_t getNumNodes() const override { return 0; }
  bool isPointInsideCell(const KiGeometryI&, const KbVec3d&, std::vector<double>&) const override {
    return true;
  }
};

using Topology = app::MixedTopology;

// A mesh over the instrumented geometry.
using Mesh = app::ListMeshOf<Geometry, Topology>;

// The n^3 lattice of the unit cube with interior nodes moved by up to jitter (deterministic), the
// lattice's hexahedron (i, j, k) as six tetrahedra where asTetrahedra(i, j, k).
template <typename AsTetrahedra>
std::unique_ptr<Mesh> makeLatticeMesh(std::size_t n, double jitter,
                                      const AsTetrahedra& asTetrahedra) {
  auto mesh = std::make_unique<Mesh>();
  app::Geometry lattice;
  app::fillLattice(n, lattice);
  mesh->geometry.coords = lattice.coords;
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> shift(-jitter, jitter);
  for (KbVec3d& p : mesh->geometry.coords) {
    for (int a = 0; a < 3; ++a) {
      if (p[a] > 0.0 && p[a] < 1.0) p[a] += shift(random);
    }
  }
  static const std::size_t split[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                          {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
  std::size_t h[8];
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        app::hexNodes(n, i, j, k, h);
        if (!asTetrahedra(i, j, k)) {
          mesh->topology.add<app::HexCell>(std::vector<std::size_t>(h, h + 8));
          continue;
        }
        for (const auto& t : split) {
          mesh->topology.add<app::TetCell>({h[t[0]], h[t[1]], h[t[2]], h[t[3]]});
        }
      }
  mesh->topology.endNode = mesh->geometry.coords.size();
  return mesh;
}

// The lattice as hexahedra or as six tetrahedra per hexahedron.
inline std::unique_ptr<Mesh> makeLatticeMesh(std::size_t n, bool tetrahedra, double jitter) {
  return makeLatticeMesh(
      n, jitter, [tetrahedra](std::size_t, std::size_t, std::size_t) { return tetrahedra; });
}

// A tetrahedron with corner c and edge e along the axes.
inline void addTetrahedron(Mesh& mesh, const KbVec3d& c, double e) {
  const std::size_t first = mesh.geometry.coords.size();
  mesh.geometry.coords.push_back(c);
  mesh.geometry.coords.push_back(c + KbVec3d(e, 0, 0));
  mesh.geometry.coords.push_back(c + KbVec3d(0, e, 0));
  mesh.geometry.coords.push_back(c + KbVec3d(0, 0, e));
  mesh.topology.add<app::TetCell>({first, first + 1, first + 2, first + 3});
  mesh.topology.endNode = mesh.geometry.coords.size();
}

// The box of a cell's nodes, inclusive; a cell without nodes holds no point.
struct NodeBox {
  KbVec3d lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
             std::numeric_limits<double>::infinity()};
  KbVec3d hi = -lo;

  NodeBox(const KiGeometryI& g, const KiCell& cell) {
    for (std::size_t n = 0; n < cell.getNumNodes(); ++n) {
      const KbVec3d c = g.getCoord(cell.getNodeIndex(n));
      for (int a = 0; a < 3; ++a) {
        if (c[a] < lo[a]) lo[a] = c[a];
        if (c[a] > hi[a]) hi[a] = c[a];
      }
    }
  }
  bool holds(const KbVec3d& p) const {
    for (int a = 0; a < 3; ++a) {
      if (!(lo[a] <= p[a] && p[a] <= hi[a])) return false;
    }
    return true;
  }
};

// The lowest live, accepted id whose node box holds p and whose inside test passes. The node
// boxes are read once, at construction: the mesh must not change while the finder is used.
class BruteForceFinder {
 public:
  BruteForceFinder(const KiVolumeMeshUnstructured& mesh, const KiCellFilterI* filter)
      : m_mesh(mesh) {
    const KiVolumeTopologyExplicitI& t = mesh.getTopology();
    for (std::size_t id = 0; id < t.getNumCells(); ++id) {
      if (t.hasDeadCells() && t.isDead(id)) continue;
      if (filter != nullptr && !filter->acceptCell(id)) continue;
      m_ids.push_back(id);
      m_boxes.emplace_back(mesh.getGeometry(), *t.getCell(id));
    }
  }

  std::size_t find(const KbVec3d& p) const {
    std::vector<double> weights(27);
    for (std::size_t k = 0; k < m_ids.size(); ++k) {
      if (!m_boxes[k].holds(p)) continue;
      const KiCell* cell = m_mesh.getTopology().getCell(m_ids[k]);
      if (cell->isPointInsideCell(m_mesh.getGeometry(), p, weights)) return m_ids[k];
    }
    return UNDEFINED_ID;
  }

 private:
  const KiVolumeMeshUnstructured& m_mesh;
  std::vector<std::size_t> m_ids;
  std::vector<NodeBox> m_boxes;
};

// One point's brute-force answer. It reads every cell's box: for many points over cells that do not
// change, ask one BruteForceFinder.
inline std::size_t bruteForceFind(const KiVolumeMeshUnstructured& mesh, const KbVec3d& p,
                                  const KiCellFilterI* filter) {
  return BruteForceFinder(mesh, filter).find(p);
}

// Random points over the box [lo, hi], then every node, every edge midpoint and every face centre
// of the cells: points on shared faces, edges and nodes.
inline std::vector<KbVec3d> probePoints(const Mesh& mesh, std::size_t numRandom, double lo,
                                        double hi) {
  std::vector<KbVec3d> points;
  std::mt19937 random(777);
  std::uniform_real_distribution<double> u(lo, hi);
  for (std::size_t i = 0; i < numRandom; ++i) points.emplace_back(u(random), u(random), u(random));
  const Topology& t = mesh.topology;
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    const KiVolumeCell* cell = t.getCell(c);
    const std::size_t nn = cell->getNumNodes();
    if (nn == 0) continue;
    KbVec3d centre(0, 0, 0);
    for (std::size_t a = 0; a < nn; ++a) {
      const KbVec3d pa = mesh.geometry.coords[cell->getNodeIndex(a)];
      points.push_back(pa);
      centre += pa;
      for (std::size_t b = a + 1; b < nn; ++b) {
        points.push_back((pa + mesh.geometry.coords[cell->getNodeIndex(b)]) * 0.5);
      }
    }
    std::vector<std::size_t> facet;
    for (std::size_t f = 0; f < cell->getNumFacets(); ++f) {
      facet.clear();
      cell->appendNodesIndexOfFacet(f, facet);
      KbVec3d fc(0, 0, 0);
      for (std::size_t id : facet) fc += mesh.geometry.coords[id];
      points.push_back(fc * (1.0 / static_cast<double>(facet.size())));
    }
    points.push_back(centre * (1.0 / static_cast<double>(nn)));
  }
  return points;
}

}  // namespace probetest
