// Describes a small unstructured hexahedral mesh with a per-node scalar set through the
// library's interfaces, then prints the module's identity and the dumps of the mesh and the set.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "gridlux/Gridlux.h"

namespace {

// A 2 x 1 x 1 block of hexahedra.
class HexCell : public KiVolumeCell {
 public:
  explicit HexCell(std::vector<std::size_t> nodes) : m_nodes(std::move(nodes)) {}
  std::size_t getNumEdges() const override { return 12; }
  std::size_t getNumNodes() const override { return 8; }
  std::size_t getNodeIndex(std::size_t i) const override { return m_nodes[i]; }
  std::size_t getNumFacets() const override { return 6; }
  std::size_t appendNodesIndexOfFacet(std::size_t f, std::vector<std::size_t>& out) const override {
    static const std::size_t facets[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4},
                                             {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};
    for (std::size_t n : facets[f]) out.push_back(m_nodes[n]);
    return 4;
  }
  void getIsosurfTopology(unsigned char, std::vector<std::pair<std::size_t, std::size_t>>&) const override {}

 private:
  std::vector<std::size_t> m_nodes;
};

class Geometry : public KiGeometryI {
 public:
  std::vector<KbVec3d> coords;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  KbVec3d getCoord(std::size_t id) const override { return coords[id]; }
  std::size_t getTimeStamp() const override { return stamp; }
};

class Topology : public KiVolumeTopologyExplicitI {
 public:
  std::vector<HexCell> cells;
  std::size_t endNode = 0;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  std::size_t getNumCells() const override { return cells.size(); }
  const KiVolumeCell* getCell(std::size_t id) const override { return &cells[id]; }
  std::size_t getEndNodeId() const override { return endNode; }
  std::size_t getTimeStamp() const override { return stamp; }
};

class Mesh : public KiVolumeMeshUnstructured {
 public:
  Geometry geometry;
  Topology topology;
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return topology; }
};

class ScalarSet : public KiScalardSetI {
 public:
  std::vector<double> values;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "temperature"; }
  DataBinding getBinding() const override { return PER_NODE; }
  double getMin() const override { return *std::min_element(values.begin(), values.end()); }
  double getMax() const override { return *std::max_element(values.begin(), values.end()); }
  double get(std::size_t i) const override { return values[i]; }
};

}  // namespace

int main() {
  KiGridlux module;
  KiGridlux::init();
  std::cout << module.getProductName() << " " << module.getVersion() << std::endl;

  Mesh mesh;
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= 1; ++j)
      for (int i = 0; i <= 2; ++i) mesh.geometry.coords.emplace_back(i, j, k);
  auto id = [](std::size_t i, std::size_t j, std::size_t k) { return i + 3 * (j + 2 * k); };
  for (std::size_t i = 0; i < 2; ++i)
    mesh.topology.cells.emplace_back(std::vector<std::size_t>{
        id(i, 0, 0), id(i + 1, 0, 0), id(i + 1, 1, 0), id(i, 1, 0), id(i, 0, 1), id(i + 1, 0, 1),
        id(i + 1, 1, 1), id(i, 1, 1)});
  mesh.topology.endNode = mesh.geometry.coords.size();

  ScalarSet temperature;
  for (const KbVec3d& p : mesh.geometry.coords) temperature.values.push_back(p.x + 2 * p.y + 3 * p.z);

  std::cout << mesh << temperature;
  KiGridlux::finish();
  return 0;
}
