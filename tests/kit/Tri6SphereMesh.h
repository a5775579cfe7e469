// Application-side surface mesh of 6-node triangles: the unit sphere as an octahedron refined and
// projected onto it, every node (corner or mid-edge) on the sphere. Shared by the example
// program, the benchmarks and the tests.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace app {

/// 6-node triangle: corners 0, 1, 2 at (0,0), (1,0), (0,1); mid-edge nodes 3 (0-1), 4 (1-2),
/// 5 (2-0). Its four sub-triangles keep the corner orientation.
class Tri6Cell : public KiSurfaceCell {
 public:
  explicit Tri6Cell(std::vector<std::size_t> ids) : m_ids(std::move(ids)) {}
  std::size_t getNumEdges() const override { return 3; }
  std::size_t getNumNodes() const override { return 6; }
  std::size_t getNodeIndex(std::size_t i) const override { return m_ids[i]; }
  std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& out) const override {
    out = {0, 3, 5, 3, 1, 4, 5, 4, 2, 3, 4, 5};
    return 4;
  }
  void getWeight(const KbVec3d& p, std::vector<double>& w) const override {
    const double u = p.x, v = p.y, l = 1 - u - v;
    w[0] = l * (2 * l - 1);
    w[1] = u * (2 * u - 1);
    w[2] = v * (2 * v - 1);
    w[3] = 4 * l * u;
    w[4] = 4 * u * v;
    w[5] = 4 * v * l;
  }
  KbVec3d getIsoParametricCoord(std::size_t i) const override { return iso(i); }
  static KbVec3d iso(std::size_t i) {
    static const KbVec3d c[6] = {KbVec3d(0, 0, 0),   KbVec3d(1, 0, 0),     KbVec3d(0, 1, 0),
                                 KbVec3d(0.5, 0, 0), KbVec3d(0.5, 0.5, 0), KbVec3d(0, 0.5, 0)};
    return c[i];
  }
  std::vector<std::size_t> m_ids;
};

/// Cells of a surface mesh held by value.
template <typename CellT>
class SurfaceTopology : public KiSurfaceTopologyExplicitI {
 public:
  std::vector<CellT> cells;
  std::size_t endNodeId = 0;

  std::size_t getNumCells() const override { return cells.size(); }
  const KiSurfaceCell* getCell(std::size_t id) const override { return &cells[id]; }
  std::size_t getEndNodeId() const override { return endNodeId; }
  std::size_t getTimeStamp() const override { return m_stamp; }
  void touch() { m_stamp = KxTimeStamp::getTimeStamp(); }

 private:
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

class Tri6SurfaceMesh : public KiSurfaceMeshUnstructured {
 public:
  Geometry geometry;
  SurfaceTopology<Tri6Cell> topology;
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiSurfaceTopologyExplicitI& getTopology() const override { return topology; }
};

/// The octahedron's 8 faces, each split into 4^levels triangles, as 6-node triangles whose nodes
/// all lie on the unit sphere; outward orientation.
inline std::unique_ptr<Tri6SurfaceMesh> makeTri6Sphere(std::size_t levels) {
  auto mesh = std::make_unique<Tri6SurfaceMesh>();
  std::vector<KbVec3d>& p = mesh->geometry.coords;
  p = {KbVec3d(1, 0, 0),  KbVec3d(-1, 0, 0), KbVec3d(0, 1, 0),
       KbVec3d(0, -1, 0), KbVec3d(0, 0, 1),  KbVec3d(0, 0, -1)};
  std::vector<std::array<std::size_t, 3>> triangles = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                                       {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> mids;
  auto mid = [&](std::size_t a, std::size_t b) {
    const auto key = std::make_pair(std::min(a, b), std::max(a, b));
    const auto found = mids.find(key);
    if (found != mids.end()) return found->second;
    KbVec3d m = (p[a] + p[b]) * 0.5;
    m.normalize();
    p.push_back(m);
    mids.emplace(key, p.size() - 1);
    return p.size() - 1;
  };
  for (std::size_t level = 0; level < levels; ++level) {
    std::vector<std::array<std::size_t, 3>> finer;
    for (const auto& t : triangles) {
      const std::size_t ab = mid(t[0], t[1]), bc = mid(t[1], t[2]), ca = mid(t[2], t[0]);
      finer.push_back({t[0], ab, ca});
      finer.push_back({ab, t[1], bc});
      finer.push_back({ca, bc, t[2]});
      finer.push_back({ab, bc, ca});
    }
    triangles = std::move(finer);
    mids.clear();
  }
  for (const auto& t : triangles) {
    mesh->topology.cells.emplace_back(std::vector<std::size_t>{t[0], t[1], t[2], mid(t[0], t[1]),
                                                               mid(t[1], t[2]), mid(t[2], t[0])});
  }
  mesh->topology.endNodeId = p.size();
  mesh->geometry.touch();
  mesh->topology.touch();
  return mesh;
}

}  // namespace app
