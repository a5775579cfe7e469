// Node ids outside a topology's range: every extractor throws std::out_of_range naming the cell
// and the id before its result, its stamps or its callback change; the previous result stays
// readable, nothing out of range reaches the application, and the repaired mesh extracts again.
// An extractor that reads cells joins the table of extractors below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ListMesh.h"
#include "RecordingCallback.h"
#include "framework/KxNodeIdRange.h"
#include "gridlux/Gridlux.h"

namespace test_kx_node_id_range {

namespace {

using Ids = std::vector<std::size_t>;
using Edges = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(KxNodeIdRange, ContainsAndDescribes) {
  const KxNodeIdRange range(10, 14);
  const std::size_t big = std::numeric_limits<std::size_t>::max();
  for (std::size_t id : {std::size_t{0}, std::size_t{9}, std::size_t{14}, big}) {
    EXPECT_FALSE(range.contains(id)) << id;
  }
  for (std::size_t id : {10, 13}) EXPECT_TRUE(range.contains(id)) << id;
  EXPECT_FALSE(KxNodeIdRange(5, 2).contains(5));  // end before begin: empty

  const Ids ids = {10, 11, 9, 20};
  EXPECT_EQ(range.findOutside(ids.data(), 2), 2u);
  EXPECT_EQ(range.findOutside(ids.data(), ids.size()), 2u);
  try {
    range.check(7, ids.data(), ids.size());
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "cell 7 names node id 9, outside the topology's node ids [10, 14)");
  }
}

// One cell kind: its reference nodes, facets (local numbers, inward), either its marching table
// or its sub-tetrahedra, and optionally the sub-triangles of each facet.
struct Kind {
  const char* name;
  std::vector<KbVec3d> nodes;
  std::vector<Ids> facets;
  void (*marching)(unsigned char, Edges&);
  std::vector<Ids> subTetrahedra;
  std::vector<Ids> subTriangles;
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"tetrahedron",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}},
       KxTetrahedronCellExtract::getIsosurfTopology,
       {},
       {}},
      {"pyramid",
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}},
       {{0, 1, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}},
       KxPyramidCellExtract::getIsosurfTopology,
       {},
       {}},
      {"wedge",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
       {{0, 1, 2}, {3, 5, 4}, {0, 3, 4, 1}, {1, 4, 5, 2}, {2, 5, 3, 0}},
       KxWedgeCellExtract::getIsosurfTopology,
       {},
       {}},
      {"hexahedron",
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
       {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}},
       KxHexahedronCellExtract::getIsosurfTopology,
       {},
       {}},
      // A node inside, on no facet; facets split into sub-triangles, whose skin cells read every
      // node of their cell.
      {"hexahedron with a centre node",
       {{0, 0, 0},
        {1, 0, 0},
        {1, 1, 0},
        {0, 1, 0},
        {0, 0, 1},
        {1, 0, 1},
        {1, 1, 1},
        {0, 1, 1},
        {0.5, 0.5, 0.5}},
       {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}},
       KxHexahedronCellExtract::getIsosurfTopology,
       {},
       {{0, 1, 2, 0, 2, 3},
        {4, 7, 6, 4, 6, 5},
        {0, 3, 7, 0, 7, 4},
        {1, 5, 6, 1, 6, 2},
        {0, 4, 5, 0, 5, 1},
        {3, 2, 6, 3, 6, 7}}},
      // Six-node facets (the face table's long keys) and cuts by sub-tetrahedra.
      {"quadratic tetrahedron",
       {{0, 0, 0},
        {1, 0, 0},
        {0, 1, 0},
        {0, 0, 1},
        {0.5, 0, 0},
        {0.5, 0.5, 0},
        {0, 0.5, 0},
        {0, 0, 0.5},
        {0.5, 0, 0.5},
        {0, 0.5, 0.5}},
       {{0, 1, 2, 4, 5, 6}, {0, 3, 1, 7, 8, 4}, {0, 2, 3, 6, 9, 7}, {1, 3, 2, 8, 9, 5}},
       nullptr,
       {{0, 4, 6, 7},
        {4, 1, 5, 8},
        {6, 5, 2, 9},
        {7, 8, 9, 3},
        {4, 9, 5, 6},
        {4, 9, 6, 7},
        {4, 9, 7, 8},
        {4, 9, 8, 5}},
       {}},
  };
  return all;
}

class KindCell : public KiVolumeCell {
 public:
  const Kind* kind = nullptr;
  const std::size_t* ids = nullptr;

  std::size_t getNumEdges() const override { return 0; }
  std::size_t getNumNodes() const override { return kind->nodes.size(); }
  std::size_t getNodeIndex(std::size_t i) const override { return ids[i]; }
  std::size_t getNumFacets() const override { return kind->facets.size(); }
  std::size_t appendLocalNodesIndexOfFacet(std::size_t f, Ids& out) const override {
    out.insert(out.end(), kind->facets[f].begin(), kind->facets[f].end());
    return kind->facets[f].size();
  }
  std::size_t appendNodesIndexOfFacet(std::size_t f, Ids& out) const override {
    for (std::size_t local : kind->facets[f]) out.push_back(ids[local]);
    return kind->facets[f].size();
  }
  std::size_t getSubTriangleNodesIndex(std::size_t f, Ids& out) const override {
    if (kind->subTriangles.empty()) return 0;
    out = kind->subTriangles[f];
    return out.size() / 3;
  }
  std::size_t getSubTetrahedronNodesIndex(Ids& out) const override {
    out.clear();
    for (const Ids& t : kind->subTetrahedra) out.insert(out.end(), t.begin(), t.end());
    return kind->subTetrahedra.size();
  }
  void getIsosurfTopology(unsigned char caseId, Edges& edges) const override {
    if (kind->marching != nullptr) kind->marching(caseId, edges);
  }
};

// Application objects that note any read of a node id outside the topology's range instead of
// reading out of their arrays.
struct Mesh : KiVolumeMeshUnstructured {
  static constexpr std::size_t kBegin = 100;

  struct Geometry : KiGeometryI {
    std::vector<KbVec3d> coords;
    mutable bool badRead = false;
    KbVec3d getCoord(std::size_t id) const override {
      if (id - kBegin >= coords.size()) {
        badRead = true;
        return KbVec3d();
      }
      return coords[id - kBegin];
    }
    std::size_t getTimeStamp() const override { return 1; }
  } geometry;

  struct Topology : app::ListTopologyOf<KindCell> {
    Ids ids;
    Topology() { beginNodeId = endNodeId = kBegin; }
  } topology;

  // The field x + y / 8 + z / 64 at every node, per node.
  struct Field : KiScalardSetI {
    const Geometry* geometry = nullptr;
    mutable bool badRead = false;
    std::string getName() const override { return "f"; }
    DataBinding getBinding() const override { return KiDataSet::PER_NODE; }
    double getMin() const override { return 0.0; }
    double getMax() const override { return 2.0 * static_cast<double>(geometry->coords.size()); }
    std::size_t getTimeStamp() const override { return 1; }
    double get(std::size_t id) const override {
      if (id - kBegin >= geometry->coords.size()) {
        badRead = true;
        return 0.0;
      }
      const KbVec3d& p = geometry->coords[id - kBegin];
      return p.x + p.y / 8 + p.z / 64;
    }
  } field;

  // numCells cells of one kind side by side along x, each on nodes of its own.
  Mesh(const Kind& kind, std::size_t numCells) {
    const std::size_t n = kind.nodes.size();
    for (std::size_t c = 0; c < numCells; ++c) {
      for (std::size_t i = 0; i < n; ++i) {
        geometry.coords.push_back(kind.nodes[i] + KbVec3d(2.0 * static_cast<double>(c), 0, 0));
        topology.ids.push_back(kBegin + c * n + i);
      }
    }
    topology.cells.resize(numCells);
    for (std::size_t c = 0; c < numCells; ++c) {
      topology.cells[c].kind = &kind;
      topology.cells[c].ids = &topology.ids[c * n];
    }
    topology.endNodeId = kBegin + geometry.coords.size();
    field.geometry = &geometry;
  }

  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return topology; }
  void touch() { topology.stamp = KxTimeStamp::getTimeStamp(); }
};

// What an application reads of a surface result: cells, coordinates and the carried field.
struct Snapshot {
  std::vector<Ids> cells;
  std::vector<KbVec3d> coords;
  std::vector<double> values;
  bool operator==(const Snapshot& o) const {
    return cells == o.cells && coords == o.coords && values == o.values;
  }
};

Snapshot snapshot(const KiSurfaceMeshUnstructured& mesh, const KiScalardSetI& values) {
  Snapshot s;
  const KiSurfaceTopologyExplicitI& topo = mesh.getTopology();
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    const KiCell* cell = topo.getCell(c);
    Ids ids;
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) ids.push_back(cell->getNodeIndex(i));
    s.cells.push_back(ids);
  }
  for (std::size_t i = topo.getBeginNodeId(); i < topo.getEndNodeId(); ++i) {
    s.coords.push_back(mesh.getGeometry().getCoord(i));
    s.values.push_back(values.get(i));
  }
  return s;
}

// The cells as lists of (coordinates, value) in sorted order: equal for results that differ only
// in the order of their cells and nodes (the parallel skin merges its chunks as they finish).
std::vector<std::vector<std::vector<double>>> content(const Snapshot& s) {
  std::vector<std::vector<std::vector<double>>> cells;
  for (const Ids& ids : s.cells) {
    std::vector<std::vector<double>> cell;
    for (std::size_t id : ids) {
      const KbVec3d& p = s.coords[id];
      cell.push_back({p.x, p.y, p.z, s.values[id]});
    }
    cells.push_back(cell);
  }
  std::sort(cells.begin(), cells.end());
  return cells;
}

// An extractor under test: extraction, the field carried onto its result, and the last result.
struct Extraction {
  std::shared_ptr<KiBaseExtractor> extractor;
  std::function<const KiSurfaceMeshUnstructured&()> extract;
  std::function<const KiScalardSetI&()> carryField;
  std::function<const KiSurfaceMeshUnstructured&()> last;
};

struct ExtractorKind {
  const char* name;
  Extraction (*make)(Mesh& mesh, bool parallel);
};

const ExtractorKind kExtractors[] = {
    {"skin",
     [](Mesh& mesh, bool parallel) {
       std::shared_ptr<KiSkinExtractUnstructured> e(
           KiSkinExtractUnstructured::getNewInstance(mesh, parallel));
       return Extraction{
           e, [e]() -> const KiSurfaceMeshUnstructured& { return e->extractSkin(); },
           [e, &mesh]() -> const KiScalardSetI& { return e->extractScalarSet(mesh.field); },
           [e]() -> const KiSurfaceMeshUnstructured& { return e->getExtract(); }};
     }},
    {"isosurface",
     [](Mesh& mesh, bool parallel) {
       std::shared_ptr<KiIsosurfExtractUnstructured> e(
           KiIsosurfExtractUnstructured::getNewInstance(mesh, parallel));
       return Extraction{
           e,
           [e, &mesh]() -> const KiSurfaceMeshUnstructured& {
             return e->extractIsosurf(0.3, mesh.field);
           },
           [e, &mesh]() -> const KiScalardSetI& { return e->extractScalarSet(mesh.field); },
           [e]() -> const KiSurfaceMeshUnstructured& { return e->getExtract(); }};
     }},
};

// Bad ids written into cells (cell, local node, id); the lowest cell is the one reported.
constexpr std::size_t kLastNode = std::numeric_limits<std::size_t>::max();
struct Fault {
  const char* what;
  std::vector<std::pair<std::size_t, std::size_t>> cells;  // cell id, local node (or kLastNode)
  std::size_t id;                                          // 0: the end id
  std::size_t reportedCell;
};

TEST(KxNodeIdRange, ExtractorsThrowBeforeAnythingChanges) {
  constexpr std::size_t kCells = 40;
  const Fault faults[] = {
      {"at the end id", {{23, 1}}, 0, 23},
      {"below the begin id", {{0, 0}}, Mesh::kBegin - 1, 0},
      {"far out, in two cells", {{31, 2}, {17, 3}}, std::numeric_limits<std::size_t>::max(), 17},
      {"at the last node, in two cells", {{38, kLastNode}, {9, kLastNode}}, 0, 9},
  };
  for (const ExtractorKind& extractorKind : kExtractors) {
    for (const Kind& kind : kinds()) {
      for (bool parallel : {false, true}) {
        for (const Fault& fault : faults) {
          SCOPED_TRACE(std::string(extractorKind.name) + ", " + kind.name +
                       (parallel ? ", parallel, " : ", serial, ") + fault.what);
          Mesh mesh(kind, kCells);
          app::RecordingCallback callback;
          Extraction x = extractorKind.make(mesh, parallel);
          x.extractor->setExtractorCallback(&callback);
          x.extract();
          const KiScalardSetI& carried = x.carryField();
          const Snapshot before = snapshot(x.last(), carried);
          ASSERT_FALSE(before.cells.empty());
          const std::size_t begins = callback.numBegins();

          const std::size_t n = kind.nodes.size();
          const Ids good = mesh.topology.ids;
          const std::size_t badId = fault.id != 0 ? fault.id : mesh.topology.endNodeId;
          for (const auto& at : fault.cells) {
            mesh.topology.ids[at.first * n + std::min(at.second, n - 1)] = badId;
          }
          mesh.touch();
          const std::string expected = "cell " + std::to_string(fault.reportedCell) +
                                       " names node id " + std::to_string(badId) + ",";
          for (int attempt = 0; attempt < 2; ++attempt) {
            try {
              x.extract();
              ADD_FAILURE() << "no exception";
            } catch (const std::out_of_range& e) {
              EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
            }
            // Untouched: no callback, the previous result and its carried set as they were.
            EXPECT_EQ(callback.numBegins(), begins);
            EXPECT_TRUE(snapshot(x.last(), carried) == before);
          }

          mesh.topology.ids = good;
          mesh.touch();
          const KiSurfaceMeshUnstructured& repaired = x.extract();
          EXPECT_EQ(content(snapshot(repaired, x.carryField())), content(before));
          EXPECT_EQ(callback.numBegins(), callback.numEnds());
          EXPECT_FALSE(mesh.geometry.badRead);
          EXPECT_FALSE(mesh.field.badRead);
        }
      }
    }
  }
}

}  // namespace

namespace {

// A cell whose sub-tetrahedra name a local node beyond its nodes contradicts itself, which the
// isosurface sees only while cutting: it throws std::out_of_range, leaves an empty surface with
// balanced callbacks, reads nothing out of range, and extracts again once the cell is mended.
TEST(KxNodeIdRange, IsosurfaceRefusesSubTetrahedraBeyondTheirCell) {
  Kind broken = kinds().back();
  ASSERT_FALSE(broken.subTetrahedra.empty());
  broken.subTetrahedra[5][2] = 10;  // local nodes are 0..9
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    Mesh mesh(kinds().back(), 12);
    app::RecordingCallback callback;
    Extraction x = kExtractors[1].make(mesh, parallel);
    x.extractor->setExtractorCallback(&callback);
    const std::size_t good = x.extract().getTopology().getNumCells();
    ASSERT_GT(good, 0u);
    const std::size_t goodStamp = mesh.topology.stamp;
    for (KindCell& cell : mesh.topology.cells) cell.kind = &broken;
    mesh.touch();
    try {
      x.extract();
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      EXPECT_NE(std::string(e.what()).find("local node 10"), std::string::npos) << e.what();
    }
    EXPECT_EQ(x.last().getTopology().getNumCells(), 0u);
    EXPECT_EQ(callback.numBegins(), callback.numEnds());
    // Mended back to the inputs and stamps of the last good surface, which is gone: the
    // extractor computes it again rather than taking the empty one for it.
    for (KindCell& cell : mesh.topology.cells) cell.kind = &kinds().back();
    mesh.topology.stamp = goodStamp;
    EXPECT_EQ(x.extract().getTopology().getNumCells(), good);
    mesh.touch();
    EXPECT_EQ(x.extract().getTopology().getNumCells(), good);
    EXPECT_FALSE(mesh.geometry.badRead);
    EXPECT_FALSE(mesh.field.badRead);
  }
}

}  // namespace

}  // namespace test_kx_node_id_range
