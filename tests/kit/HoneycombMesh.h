// Application-side polyhedral volume mesh written on the library's interfaces: a honeycomb of
// hexagonal prisms (12 nodes; two hexagons and six quadrangles each), in layers, optionally
// with every hexagon listed from a different start and the cells in shuffled order. Shared by
// the example program, the benchmarks and the tests.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace app {

/// A hexagonal prism: local nodes 0-5 the bottom hexagon counter-clockwise seen from above, 6-11
/// the top one above them. Facets are listed with inward normals: the bottom hexagon, the top
/// hexagon, then the six sides; each hexagon starts at its own local node `start`.
class PrismCell : public KiVolumeCell {
 public:
  const std::size_t* nodes = nullptr;
  std::size_t bottomStart = 0;
  std::size_t topStart = 0;

  std::size_t getNumEdges() const override { return 18; }
  std::size_t getNumNodes() const override { return 12; }
  std::size_t getNodeIndex(std::size_t i) const override { return nodes[i]; }
  std::size_t getNumFacets() const override { return 8; }
  std::size_t appendLocalNodesIndexOfFacet(std::size_t facet,
                                           std::vector<std::size_t>& out) const override {
    if (facet == 0) {
      for (std::size_t v = 0; v < 6; ++v) out.push_back((bottomStart + v) % 6);
      return 6;
    }
    if (facet == 1) {
      // Clockwise seen from above: the normal points down, into the prism.
      for (std::size_t v = 0; v < 6; ++v) out.push_back(6 + (topStart + 6 - v) % 6);
      return 6;
    }
    const std::size_t a = facet - 2, b = (a + 1) % 6;
    out.insert(out.end(), {a, 6 + a, 6 + b, b});
    return 4;
  }
  std::size_t appendNodesIndexOfFacet(std::size_t facet,
                                      std::vector<std::size_t>& out) const override {
    const std::size_t before = out.size();
    appendLocalNodesIndexOfFacet(facet, out);
    for (std::size_t i = before; i < out.size(); ++i) out[i] = nodes[out[i]];
    return out.size() - before;
  }
  void getIsosurfTopology(unsigned char,
                          std::vector<std::pair<std::size_t, std::size_t>>&) const override {}
};

/// nx x ny prisms per layer, nz layers of height `height`; hexagons of unit circumradius.
class HoneycombMesh : public KiVolumeMeshUnstructured {
 public:
  Geometry geometry;

  /// rotateStarts lists the two hexagons of each cell from starts that vary from cell to cell
  /// (so neighbours list a shared hexagon from different nodes); a non-zero shuffleSeed puts
  /// the cells in a random order.
  HoneycombMesh(std::size_t nx, std::size_t ny, std::size_t nz, double height = 1.0,
                bool rotateStarts = false, unsigned shuffleSeed = 0)
      : m_topology(*this) {
    const double pi = 3.14159265358979323846;
    // Planar vertices, shared between neighbouring hexagons through their rounded position.
    std::map<std::pair<long long, long long>, std::size_t> vertexIds;
    std::vector<std::pair<double, double>> vertices;
    std::vector<std::array<std::size_t, 6>> hexagons;
    for (std::size_t j = 0; j < ny; ++j) {
      for (std::size_t i = 0; i < nx; ++i) {
        const double cx = 1.5 * static_cast<double>(i);
        const double cy =
            std::sqrt(3.0) * (static_cast<double>(j) + 0.5 * static_cast<double>(i % 2));
        std::array<std::size_t, 6> hexagon{};
        for (std::size_t v = 0; v < 6; ++v) {
          const double x = cx + std::cos(pi / 3 * static_cast<double>(v));
          const double y = cy + std::sin(pi / 3 * static_cast<double>(v));
          const auto key = std::make_pair(std::llround(x * 1e6), std::llround(y * 1e6));
          auto it = vertexIds.emplace(key, vertices.size());
          if (it.second) vertices.emplace_back(x, y);
          hexagon[v] = it.first->second;
        }
        hexagons.push_back(hexagon);
      }
    }
    const std::size_t perPlane = vertices.size();
    geometry.coords.reserve(perPlane * (nz + 1));
    for (std::size_t k = 0; k <= nz; ++k)
      for (const auto& v : vertices)
        geometry.coords.emplace_back(v.first, v.second, height * static_cast<double>(k));
    geometry.touch();

    const std::size_t numCells = hexagons.size() * nz;
    std::vector<std::size_t> order(numCells);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (shuffleSeed != 0) std::shuffle(order.begin(), order.end(), std::mt19937(shuffleSeed));
    m_ids.resize(numCells * 12);
    m_cells.resize(numCells);
    for (std::size_t c = 0; c < numCells; ++c) {
      const std::size_t layered = order[c];
      const std::size_t k = layered / hexagons.size();
      const auto& hexagon = hexagons[layered % hexagons.size()];
      for (std::size_t v = 0; v < 6; ++v) {
        m_ids[c * 12 + v] = k * perPlane + hexagon[v];
        m_ids[c * 12 + 6 + v] = (k + 1) * perPlane + hexagon[v];
      }
      m_cells[c].nodes = &m_ids[c * 12];
      if (rotateStarts) {
        m_cells[c].bottomStart = layered % 6;
        m_cells[c].topStart = (layered * 5 + 3) % 6;
      }
    }
    m_endNodeId = geometry.coords.size();
  }
  HoneycombMesh(const HoneycombMesh&) = delete;
  HoneycombMesh& operator=(const HoneycombMesh&) = delete;

  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return m_topology; }

  /// A per-node temperature: warm at the middle of the slab's base, cooler away from it.
  std::unique_ptr<ScalarSet> nodeTemperature() const {
    auto set = std::make_unique<ScalarSet>("temperature", KiDataSet::PER_NODE);
    const KbVec3d hot = hotSpot();
    for (const KbVec3d& p : geometry.coords) set->values.push_back(temperatureAt(p, hot));
    set->touch();
    return set;
  }
  /// The same temperature at each cell's centroid.
  std::unique_ptr<ScalarSet> cellTemperature() const {
    auto set = std::make_unique<ScalarSet>("temperature", KiDataSet::PER_CELL);
    const KbVec3d hot = hotSpot();
    for (const PrismCell& cell : m_cells)
      set->values.push_back(temperatureAt(cell.getCenter(geometry), hot));
    set->touch();
    return set;
  }
  static double temperatureAt(const KbVec3d& p, const KbVec3d& hot) {
    return 20.0 + 80.0 * std::exp(-0.02 * (p - hot).sqrLength());
  }
  KbVec3d hotSpot() const {
    const KbVec3d lo = geometry.getMin(), hi = geometry.getMax();
    return KbVec3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z);
  }

 private:
  class Topology : public KiVolumeTopologyExplicitI {
   public:
    explicit Topology(const HoneycombMesh& mesh) : m_mesh(mesh) {}
    std::size_t getNumCells() const override { return m_mesh.m_cells.size(); }
    const KiVolumeCell* getCell(std::size_t id) const override { return &m_mesh.m_cells[id]; }
    std::size_t getEndNodeId() const override { return m_mesh.m_endNodeId; }
    std::size_t getTimeStamp() const override { return m_stamp; }

   private:
    const HoneycombMesh& m_mesh;
    std::size_t m_stamp = KxTimeStamp::getTimeStamp();
  };

  std::vector<std::size_t> m_ids;
  std::vector<PrismCell> m_cells;
  std::size_t m_endNodeId = 0;
  Topology m_topology;
};

}  // namespace app
