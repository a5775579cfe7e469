// An application mesh handed to the library from flat arrays, as a solver that writes VTK
// unstructured grids keeps it: point coordinates, a connectivity array with one offset per cell,
// and the peer's cell type of every cell. The program wraps the arrays in the library's
// interfaces (geometry, topology, cells, a per-node data set), reusing the library's facet tables
// (Ke*Cell::s_facetNode) and cell kernels (Kx*CellExtract), then takes the skin, an isosurface
// and a few probes, and checks what it prints. It includes nothing but the public header, so it
// can be copied as a start for an application's own adaptor.
//
// The mesh: a hexahedron on [0,1]^3, two wedges filling [1,2]x[0,1]x[0,1], a pyramid on top of the
// hexahedron and a tetrahedron on top of the first wedge. The field is T = x + 2y + 3z.
//
//   gridlux_example_application_mesh
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gridlux/Gridlux.h"

namespace {

// The peer's cell type ids of the kinds this adaptor takes.
enum PeerCellType : unsigned char { kTetra = 10, kHexahedron = 12, kWedge = 13, kPyramid = 14 };

// The application's arrays (VTK layout and node orders).
struct Arrays {
  std::vector<double> points;        // x, y, z per point
  std::vector<std::size_t> offsets;  // cell c uses connectivity[offsets[c] .. offsets[c + 1])
  std::vector<std::size_t> connectivity;
  std::vector<unsigned char> types;
};

Arrays makeArrays() {
  Arrays a;
  a.points = {0,   0,   0,   1,       0,       0,  1, 1, 0, 0, 1, 0,  // 0-3: z = 0, x <= 1
              0,   0,   1,   1,       0,       1,  1, 1, 1, 0, 1, 1,  // 4-7: z = 1, x <= 1
              2,   0,   0,   2,       1,       0,  2, 0, 1, 2, 1, 1,  // 8-11: x = 2
              0.5, 0.5, 1.5, 5.0 / 3, 1.0 / 3, 1.5};                  // 12, 13: the apexes
  // VTK node orders: the wedges' (0,1,2) turn their normals away from (3,4,5).
  const std::vector<std::vector<std::size_t>> cells = {{0, 1, 2, 3, 4, 5, 6, 7},
                                                       {1, 9, 8, 5, 11, 10},
                                                       {1, 2, 9, 5, 6, 11},
                                                       {4, 5, 6, 7, 12},
                                                       {5, 10, 11, 13}};
  a.types = {kHexahedron, kWedge, kWedge, kPyramid, kTetra};
  a.offsets.push_back(0);
  for (const auto& cell : cells) {
    a.connectivity.insert(a.connectivity.end(), cell.begin(), cell.end());
    a.offsets.push_back(a.connectivity.size());
  }
  return a;
}

// The library's linear cell kinds.
enum class Kind { kTetrahedron, kPyramid, kWedge, kHexahedron };

// One cell over its node ids in the library's local order; kept in an array, one per cell, so
// that getCell can hand out stable objects (which every extractor accepts).
class Cell : public KiVolumeCell {
 public:
  Cell(Kind kind, std::vector<std::size_t> nodes) : m_kind(kind), m_nodes(std::move(nodes)) {}

  std::size_t getNumEdges() const override {
    static const std::size_t edges[] = {6, 8, 9, 12};
    return edges[static_cast<int>(m_kind)];
  }
  std::size_t getNumNodes() const override { return m_nodes.size(); }
  std::size_t getNodeIndex(std::size_t i) const override { return m_nodes.at(i); }
  std::size_t getNumFacets() const override {
    static const std::size_t facets[] = {4, 5, 5, 6};
    return facets[static_cast<int>(m_kind)];
  }
  std::size_t appendNodesIndexOfFacet(std::size_t facet,
                                      std::vector<std::size_t>& out) const override {
    const std::size_t before = out.size();
    appendLocalNodesIndexOfFacet(facet, out);
    for (std::size_t n = before; n < out.size(); ++n) out[n] = m_nodes[out[n]];
    return out.size() - before;
  }
  // The library's facet tables: right-hand normals into the cell; a triangle of a pyramid or a
  // wedge holds all bits set in its fourth place.
  std::size_t appendLocalNodesIndexOfFacet(std::size_t facet,
                                           std::vector<std::size_t>& out) const override {
    if (facet >= getNumFacets()) throw std::out_of_range("Cell: no such facet");
    const std::size_t* row = nullptr;
    std::size_t width = 4;
    switch (m_kind) {
      case Kind::kTetrahedron:
        row = KeTetrahedronCell::s_facetNode[facet];
        width = 3;
        break;
      case Kind::kPyramid:
        row = KePyramidCell::s_facetNode[facet];
        break;
      case Kind::kWedge:
        row = KeWedgeCell::s_facetNode[facet];
        break;
      case Kind::kHexahedron:
        row = KeHexahedronCell::s_facetNode[facet];
        break;
    }
    std::size_t count = 0;
    for (; count < width && row[count] != static_cast<std::size_t>(-1); ++count) {
      out.push_back(row[count]);
    }
    return count;
  }
  void getIsosurfTopology(unsigned char caseId,
                          std::vector<std::pair<std::size_t, std::size_t>>& edges) const override {
    switch (m_kind) {
      case Kind::kTetrahedron:
        return KxTetrahedronCellExtract::getIsosurfTopology(caseId, edges);
      case Kind::kPyramid:
        return KxPyramidCellExtract::getIsosurfTopology(caseId, edges);
      case Kind::kWedge:
        return KxWedgeCellExtract::getIsosurfTopology(caseId, edges);
      case Kind::kHexahedron:
        return KxHexahedronCellExtract::getIsosurfTopology(caseId, edges);
    }
  }
  // Probes need the inside test; the kernels are reentrant, so probes may run on several threads.
  bool isPointInsideCell(const KiGeometryI& geometry, const KbVec3d& point,
                         std::vector<double>& weights) const override {
    switch (m_kind) {
      case Kind::kTetrahedron:
        return KxTetrahedronCellExtract::isPointInsideCell(geometry, this, point, weights);
      case Kind::kPyramid:
        return KxPyramidCellExtract::isPointInsideCell(geometry, this, point, weights);
      case Kind::kWedge:
        return KxWedgeCellExtract::isPointInsideCell(geometry, this, point, weights);
      case Kind::kHexahedron:
        return KxHexahedronCellExtract::isPointInsideCell(geometry, this, point, weights);
    }
    return false;
  }

 private:
  Kind m_kind;
  std::vector<std::size_t> m_nodes;
};

// A peer cell in the library's node order: library node i is peer node order[i]. Only the wedge
// differs among the linear kinds (docs/cell-kinds.md has every kind).
Cell toLibraryCell(unsigned char type, const std::size_t* peerNodes) {
  static const std::map<unsigned char, std::pair<Kind, std::vector<std::size_t>>> kinds = {
      {kTetra, {Kind::kTetrahedron, {0, 1, 2, 3}}},
      {kPyramid, {Kind::kPyramid, {0, 1, 2, 3, 4}}},
      {kWedge, {Kind::kWedge, {0, 2, 1, 3, 5, 4}}},
      {kHexahedron, {Kind::kHexahedron, {0, 1, 2, 3, 4, 5, 6, 7}}}};
  const auto& kind = kinds.at(type);
  std::vector<std::size_t> nodes;
  for (std::size_t peer : kind.second) nodes.push_back(peerNodes[peer]);
  return Cell(kind.first, std::move(nodes));
}

class Geometry : public KiGeometryI {
 public:
  explicit Geometry(const std::vector<double>& xyz) : m_xyz(xyz) {
    for (std::size_t id = 0; id < getNumNodes(); ++id) {
      const KbVec3d p = getCoord(id);
      m_min = KbVec3d(std::fmin(m_min.x, p.x), std::fmin(m_min.y, p.y), std::fmin(m_min.z, p.z));
      m_max = KbVec3d(std::fmax(m_max.x, p.x), std::fmax(m_max.y, p.y), std::fmax(m_max.z, p.z));
    }
  }
  std::size_t getNumNodes() const { return m_xyz.size() / 3; }
  KbVec3d getCoord(std::size_t id) const override {
    return KbVec3d(m_xyz[3 * id], m_xyz[3 * id + 1], m_xyz[3 * id + 2]);
  }
  // The box, which the probes' cell octree needs.
  KbVec3d getMin() const override { return m_min; }
  KbVec3d getMax() const override { return m_max; }
  // A new stamp is due whenever a coordinate changes; these never do.
  std::size_t getTimeStamp() const override { return m_stamp; }

 private:
  const std::vector<double>& m_xyz;
  KbVec3d m_min{HUGE_VAL, HUGE_VAL, HUGE_VAL};
  KbVec3d m_max{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

class Topology : public KiVolumeTopologyExplicitI {
 public:
  Topology(const Arrays& a, std::size_t numNodes) : m_numNodes(numNodes) {
    for (std::size_t c = 0; c + 1 < a.offsets.size(); ++c) {
      m_cells.push_back(toLibraryCell(a.types[c], a.connectivity.data() + a.offsets[c]));
    }
  }
  std::size_t getNumCells() const override { return m_cells.size(); }
  const KiVolumeCell* getCell(std::size_t id) const override { return &m_cells[id]; }
  std::size_t getEndNodeId() const override { return m_numNodes; }
  std::size_t getTimeStamp() const override { return m_stamp; }

 private:
  std::vector<Cell> m_cells;
  std::size_t m_numNodes;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

class Mesh : public KiVolumeMeshUnstructured {
 public:
  explicit Mesh(const Arrays& a) : m_geometry(a.points), m_topology(a, m_geometry.getNumNodes()) {}
  const KiGeometryI& getGeometry() const override { return m_geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return m_topology; }

 private:
  Geometry m_geometry;
  Topology m_topology;
};

// T = x + 2y + 3z at every node.
class NodeField : public KiScalardSetI {
 public:
  explicit NodeField(const Geometry& geometry) {
    for (std::size_t id = 0; id < geometry.getNumNodes(); ++id) {
      const KbVec3d p = geometry.getCoord(id);
      m_values.push_back(field(p));
    }
  }
  static double field(const KbVec3d& p) { return p.x + 2 * p.y + 3 * p.z; }
  double get(std::size_t id) const override { return m_values[id]; }
  double getMin() const override { return *std::min_element(m_values.begin(), m_values.end()); }
  double getMax() const override { return *std::max_element(m_values.begin(), m_values.end()); }
  std::string getName() const override { return "T"; }
  DataBinding getBinding() const override { return PER_NODE; }
  std::size_t getTimeStamp() const override { return m_stamp; }

 private:
  std::vector<double> m_values;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

bool check(bool ok, const char* what) {
  if (!ok) std::printf("error: %s\n", what);
  return ok;
}

// Checks that the skin is closed and consistently turned (every directed edge meets its reverse
// once) and returns the volume it encloses (its faces turn their normals into the mesh).
bool skinVolume(const KiSurfaceMeshUnstructured& skin, double& volume) {
  std::map<std::pair<std::size_t, std::size_t>, int> edges;
  volume = 0.0;
  const KiSurfaceTopologyExplicitI& faces = skin.getTopology();
  for (std::size_t f = 0; f < faces.getNumCells(); ++f) {
    const KiSurfaceCell* face = faces.getCell(f);
    const std::size_t n = face->getNumNodes();
    const KbVec3d p0 = skin.getGeometry().getCoord(face->getNodeIndex(0));
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t a = face->getNodeIndex(i), b = face->getNodeIndex((i + 1) % n);
      ++edges[{a, b}];
      --edges[{b, a}];
      if (i == 0 || i + 1 == n) continue;
      const KbVec3d pa = skin.getGeometry().getCoord(a), pb = skin.getGeometry().getCoord(b);
      volume -= p0.dot(pa.cross(pb)) / 6.0;  // fan triangle (p0, pa, pb), normal inward
    }
  }
  for (const auto& edge : edges) {
    if (edge.second != 0) return false;
  }
  return true;
}

bool showSkin(const Mesh& mesh) {
  std::unique_ptr<KiSkinExtractUnstructured> skinner(
      KiSkinExtractUnstructured::getNewInstance(mesh, /*parallel=*/true));
  const KiSurfaceMeshUnstructured& skin = skinner->extractSkin();
  double volume = 0.0;
  const bool closed = skinVolume(skin, volume);
  std::printf("skin:        %zu faces, %zu nodes, closed %s, encloses %.6f (cells: 2.25)\n",
              skin.getTopology().getNumCells(), skin.getTopology().getEndNodeId(),
              closed ? "yes" : "no", volume);
  return check(skin.getTopology().getNumCells() == 17, "the skin should have 17 faces") &&
         check(closed, "the skin should be closed and consistently turned") &&
         check(std::fabs(volume - 2.25) < 1e-12, "the skin should enclose 2.25");
}

bool showIsosurface(const Mesh& mesh, const NodeField& field, double level) {
  std::unique_ptr<KiIsosurfExtractUnstructured> extractor(
      KiIsosurfExtractUnstructured::getNewInstance(mesh, /*parallel=*/true));
  const KiSurfaceMeshUnstructured& surface = extractor->extractIsosurf(level, field);
  // A linear field is exact on the cut edges: every node lies where T equals the level.
  double deviation = 0.0;
  for (std::size_t id = 0; id < surface.getTopology().getEndNodeId(); ++id) {
    deviation = std::fmax(deviation,
                          std::fabs(NodeField::field(surface.getGeometry().getCoord(id)) - level));
  }
  // The result holds polygons; a fan over each gives triangles.
  std::size_t triangles = 0;
  for (std::size_t c = 0; c < surface.getTopology().getNumCells(); ++c) {
    triangles += surface.getTopology().getCell(c)->getNumNodes() - 2;
  }
  std::printf(
      "isosurface:  T = %g, %zu polygons (%zu triangles as fans), %zu nodes, "
      "largest |T - level| %.1e\n",
      level, surface.getTopology().getNumCells(), triangles, surface.getTopology().getEndNodeId(),
      deviation);
  return check(surface.getTopology().getNumCells() > 0, "the isosurface should not be empty") &&
         check(deviation < 1e-12, "isosurface nodes should lie on the level");
}

bool showProbes(const Mesh& mesh, const NodeField& field) {
  std::unique_ptr<KiPointProbeUnstructured> probe(KiPointProbeUnstructured::getNewInstance(mesh));
  struct Case {
    KbVec3d point;
    std::size_t cell;  // expected cell, all bits set for none
  };
  const std::size_t none = static_cast<std::size_t>(-1);
  const Case cases[] = {{KbVec3d(0.25, 0.5, 0.5), 0}, {KbVec3d(1.8, 0.5, 0.5), 1},
                        {KbVec3d(1.2, 0.7, 0.3), 2},  {KbVec3d(0.5, 0.5, 1.2), 3},
                        {KbVec3d(1.7, 0.3, 1.2), 4},  {KbVec3d(3, 3, 3), none}};
  bool ok = true;
  for (const Case& c : cases) {
    const bool found = probe->probe(c.point);
    const double value = found ? interpolateScalar(*probe, field) : 0.0;
    std::printf("probe:       (%g, %g, %g) -> cell %s, T = %.12g\n", c.point.x, c.point.y,
                c.point.z, found ? std::to_string(probe->getCellId()).c_str() : "none", value);
    ok = check(probe->getCellId() == c.cell, "the probe found another cell") && ok;
    if (found) {
      ok = check(std::fabs(value - NodeField::field(c.point)) < 1e-12,
                 "a linear field should be interpolated exactly") &&
           ok;
    }
  }
  return ok;
}

}  // namespace

int main() {
  // Optional: the first parallel extraction starts the library's threads itself. An explicit
  // init starts them now, and the matching finish stops them before the process ends.
  KiGridlux::init();
  const Arrays arrays = makeArrays();
  bool ok = false;
  {
    const Mesh mesh(arrays);
    const NodeField field(dynamic_cast<const Geometry&>(mesh.getGeometry()));
    ok = showSkin(mesh);
    ok = showIsosurface(mesh, field, 2.5) && ok;
    ok = showProbes(mesh, field) && ok;
  }
  KiGridlux::finish();
  std::printf("application_mesh: %s\n", ok ? "all checks passed" : "FAILED");
  return ok ? 0 : 1;
}
