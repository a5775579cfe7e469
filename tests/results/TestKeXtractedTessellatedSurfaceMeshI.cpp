// Tessellated surface mesh: provenance lists, shrinking, geometry updates, carried data sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "TessellationFixtures.h"
#include "gridlux/KeWGeometryI.h"
#include "gridlux/KeWSurfaceTopologyExplicitI.h"
#include "gridlux/KeXtractedTessellatedSurfaceMeshI.h"
#include "results/KeSurfaceTopologyBeforeTessellationI.h"
#include "results/KxTessellatorBasic.h"

namespace test_ke_xtracted_tessellated_surface_mesh_i {

using namespace tess_test;

namespace {

// Splits every triangle into three around its centroid. Nodes are appended as they are
// created, each with its parametric coordinate in the parent, as a refining tessellator does.
class CentroidTessellator : public KxTessellatorBase {
 public:
  // Appends four nodes and three triangles for a cell, reading its first three nodes. Shared input
  // nodes are copied again for each cell, so cell k of a full run owns output nodes 4k to 4k+2 as
  // corners and 4k+3 as centroid. Several tests below index nodes by that layout.
  std::size_t tessellateSurfaceCell(const KiSurfaceCell* cell, const KiCell*) override {
    // Parametric positions of the corners in the parent triangle. A point (u, v) weighs the
    // corners by 1-u-v, u and v, so the centroid's (1/3, 1/3) gives each corner a third.
    static const Vec corners[3] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)};
    std::size_t ids[4];
    Vec centroid(0, 0, 0);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t input = cell->getNodeIndex(i);
      const Vec p = m_inputGeometry->getCoord(input);
      centroid += p / 3.0;
      ids[i] = append(p, corners[i], input);
    }
    // SIZE_MAX marks a node with no input node behind it. Its position and values must then come
    // from the parent cell through the parametric coordinate.
    ids[3] = append(centroid, Vec(1.0 / 3, 1.0 / 3, 0), SIZE_MAX);
    for (std::size_t i = 0; i < 3; ++i) {
      // The wrap by modulo yields corners (0,1), (1,2) and (2,0), each closed by the centroid, so
      // the sub-triangles keep the parent's orientation.
      const std::size_t tri[3] = {ids[i], ids[(i + 1) % 3], ids[3]};
      m_outputSurfaceTopology->addCell(3, tri);
    }
    return 3;
  }
  std::size_t tessellateLineCell(const KiLineCell*, const KiCell*) override { return 0; }

 private:
  // Adds one entry to each of the three per-node lists, which keeps them aligned by node id.
  std::size_t append(const Vec& p, const Vec& parametric, std::size_t source) {
    // Taken before the coordinate is added, because the size at that moment is the index the new
    // node will get.
    const std::size_t id = m_outputGeometry->getSize();
    m_outputGeometry->addCoord(p);
    m_outputGeometry->addParametricCoord(parametric);
    m_outputGeometry->addSourceNodeIndex(source);
    return id;
  }
};

// Two triangles sharing the edge 1-2 and a third one apart.
SurfaceMesh threeTriangles() {
  SurfaceMesh m;
  // Seven nodes, each used by some cell. The third triangle lies at z = 1, so the z term of the
  // test field counts there.
  m.m_geometry = Geometry({Vec(0, 0, 0), Vec(3, 0, 0), Vec(0, 3, 0), Vec(3, 3, 0), Vec(5, 0, 1),
                           Vec(6, 0, 1), Vec(5, 1, 1)});
  m.m_topology.m_cells = {SurfaceCell({0, 1, 2}), SurfaceCell({1, 3, 2}), SurfaceCell({4, 5, 6})};
  return m;
}

// One triangle over (0,0,0), (3,0,0), (0,3,0).
SurfaceMesh oneTriangle() {
  SurfaceMesh m;
  // The sides of length 3 put the centroid at (1,1,0), which keeps the expected shrink positions
  // round.
  m.m_geometry = Geometry({Vec(0, 0, 0), Vec(3, 0, 0), Vec(0, 3, 0)});
  m.m_topology.m_cells = {SurfaceCell({0, 1, 2})};
  return m;
}

// An input mesh, a tessellator reading it and an empty result over its topology.
template <typename Tessellator>
struct Tessellation {
  // The mesh is built over the topology of the member, since the parameter has been moved from by
  // then. The tessellator likewise gets the member's topology and geometry.
  explicit Tessellation(SurfaceMesh inputMesh)
      : input(std::move(inputMesh)), mesh(input.getTopology()) {
    tessellator.setInput(input.getTopology(), input.getGeometry());
  }
  // Copying is barred because the mesh keeps the address of its source topology: a copy's mesh
  // would still refer to the input of the original. Tests therefore bind the members through
  // auto&.
  Tessellation(const Tessellation&) = delete;
  Tessellation& operator=(const Tessellation&) = delete;

  // Must stay declared before the mesh: members are initialised in declaration order and destroyed
  // in reverse, so the topology exists for the mesh's whole life.
  SurfaceMesh input;
  Tessellator tessellator;
  KeXtractedTessellatedSurfaceMeshI mesh;
};

// Returns copies, so a list taken before a later shrink keeps the earlier positions.
std::vector<Vec> coords(const KeXtractedTessellatedSurfaceMeshI& mesh) {
  std::vector<Vec> out;
  for (std::size_t i = 0; i < mesh.getGeometrySize(); ++i)
    out.push_back(mesh.getGeometry().getCoord(i));
  return out;
}

// Compares by the length of the difference, and prints both points on failure.
void expectNear(const Vec& a, const Vec& b) { EXPECT_NEAR((a - b).length(), 0.0, 1e-12) << a << b; }

// Interpolation over a flat triangle reproduces a linear function, so this gives the exact
// expected value at created nodes as well as copied ones. The differing coefficients reveal
// swapped axes.
double linear(const Vec& p) { return 2 * p.x - p.y + 0.5 * p.z + 1; }

}  // namespace

TEST(KeXtractedTessellatedSurfaceMeshI, NewMeshIsEmpty) {
  SurfaceMesh input = threeTriangles();
  KeXtractedTessellatedSurfaceMeshI mesh(input.getTopology());
  EXPECT_EQ(mesh.getGeometrySize(), 0u);
  EXPECT_EQ(mesh.getTopology().getNumCells(), 0u);
  EXPECT_FALSE(mesh.isShrunk());
  // A factor of 1 stands for full size, so it is also the value of a mesh that was not shrunk.
  EXPECT_EQ(mesh.getShrinkFactor(), 1.0);
}

TEST(KeXtractedTessellatedSurfaceMeshI, BasicTessellationRecordsSourceCells) {
  Tessellation<KxTessellatorBasic> setup(threeTriangles());
  auto& [input, basic, mesh] = setup;
  // One flag per input cell, true to keep it. The first two cells share the edge 1-2, so together
  // they need four nodes.
  Filter firstTwo({true, true, false});
  mesh.tessellate(basic, input.getTopology(), &firstTwo);
  EXPECT_EQ(mesh.getCellSourceCells(), (std::vector<std::size_t>{0, 1}));
  // The basic tessellator creates no nodes here, so no node needs a parent cell and the list stays
  // empty.
  EXPECT_TRUE(mesh.getNodeSourceCells().empty());
  EXPECT_EQ(mesh.getGeometrySize(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    // Output ids need not equal input ids, so the expected coordinate is looked up through the
    // recorded source node.
    const std::size_t s = mesh.getTessellationGeometry().getSourceNodeIndex(i);
    EXPECT_EQ(mesh.getGeometry().getCoord(i), input.getGeometry().getCoord(s));
  }

  Filter notFirst({false, true, true});
  mesh.tessellate(basic, input.getTopology(), &notFirst);
  // Source cells are numbered by their place in the input topology, not among the kept cells: {1,
  // 2}, not {0, 1}. The earlier {0, 1} is gone, so a new run replaces the former result.
  EXPECT_EQ(mesh.getCellSourceCells(), (std::vector<std::size_t>{1, 2}));
  // A null filter keeps every cell, which brings in all seven input nodes.
  mesh.tessellate(basic, input.getTopology(), nullptr);
  EXPECT_EQ(mesh.getCellSourceCells(), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(mesh.getGeometrySize(), 7u);
}

TEST(KeXtractedTessellatedSurfaceMeshI, MissingInputCellThrowsUnlessFilteredOut) {
  // The second cell of the topology is missing.
  struct Holed : SurfaceTopology {
    // The cell count is unaffected, so a run over the whole topology reaches index 1 and meets the
    // null.
    const KiSurfaceCell* getCell(std::size_t i) const override {
      return i == 1 ? nullptr : SurfaceTopology::getCell(i);
    }
  } topology;
  SurfaceMesh input = threeTriangles();
  topology.m_cells = input.m_topology.m_cells;
  KxTessellatorBasic basic;
  basic.setInput(topology, input.getGeometry());
  KeXtractedTessellatedSurfaceMeshI mesh(topology);
  // A null cell that the filter keeps is an error, reported as logic_error rather than skipped.
  EXPECT_THROW(mesh.tessellate(basic, topology, nullptr), std::logic_error);
  Filter notSecond({true, false, true});
  // The filter decides before the cell is needed, so the hole does no harm here. It also shows
  // that the mesh can be tessellated again after the failed run.
  mesh.tessellate(basic, topology, &notSecond);
  EXPECT_EQ(mesh.getCellSourceCells(), (std::vector<std::size_t>{0, 2}));
}

TEST(KeXtractedTessellatedSurfaceMeshI, ShrinkGoldens) {
  Tessellation<KxTessellatorBasic> setup(oneTriangle());
  auto& [input, basic, mesh] = setup;
  mesh.tessellate(basic, input.getTopology(), nullptr);

  // Each node moves to p * f + c * (1 - f), with c the centroid (1,1,0). With f = 0.5, (3,0,0)
  // becomes (1.5 + 0.5, 0 + 0.5, 0) = (2, 0.5, 0).
  mesh.buildShrunkMesh(input.getGeometry(), 0.5);
  EXPECT_TRUE(mesh.isShrunk());
  std::vector<Vec> c = coords(mesh);
  ASSERT_EQ(c.size(), 3u);
  expectNear(c[0], Vec(0.5, 0.5, 0));
  expectNear(c[1], Vec(2, 0.5, 0));
  expectNear(c[2], Vec(0.5, 2, 0));

  const std::size_t topologyStamp = mesh.getTopology().getTimeStamp();
  const std::size_t geometryStamp = mesh.getGeometry().getTimeStamp();
  const KiCell* cell = mesh.getTopology().getCell(0);
  // The factor applies to the input positions, not to the already shrunk ones: (3,0,0) * 0.25 +
  // (1,1,0) * 0.75 = (1.5, 0.75, 0). Compounding with the former 0.5 would give (1.25, 0.875, 0).
  mesh.shrink(input.getGeometry(), 0.25);
  // Shrinking again moves nodes without touching connectivity, so the topology stamp must hold
  // while the geometry stamp advances.
  EXPECT_EQ(mesh.getTopology().getTimeStamp(), topologyStamp);
  EXPECT_GT(mesh.getGeometry().getTimeStamp(), geometryStamp);
  EXPECT_EQ(mesh.getTopology().getCell(0), cell);  // moved in place, same cells
  expectNear(coords(mesh)[1], Vec(1.5, 0.75, 0));

  // Full size puts the nodes back on the input positions, yet the mesh still counts as shrunk.
  // That state cannot be deduced from the factor.
  mesh.shrink(input.getGeometry(), 1.0);
  EXPECT_TRUE(mesh.isShrunk());
  EXPECT_EQ(mesh.getShrinkFactor(), 1.0);
  c = coords(mesh);
  expectNear(c[0], Vec(0, 0, 0));
  expectNear(c[1], Vec(3, 0, 0));
  expectNear(c[2], Vec(0, 3, 0));
}

TEST(KeXtractedTessellatedSurfaceMeshI, ShrinkFromFactorZeroRecovers) {
  Tessellation<KxTessellatorBasic> setup(oneTriangle());
  auto& [input, basic, mesh] = setup;
  mesh.tessellate(basic, input.getTopology(), nullptr);
  // Called on a mesh not yet shrunk, so shrink also has to do the first build. Factor 0 collapses
  // the three nodes onto the centroid.
  mesh.shrink(input.getGeometry(), 0.0);
  for (const Vec& p : coords(mesh)) expectNear(p, Vec(1, 1, 0));
  // The collapsed nodes hold no trace of the triangle's shape, so this result can only be reached
  // from the input geometry. Scaling the current positions would leave all nodes at (1,1,0).
  mesh.shrink(input.getGeometry(), 0.5);
  expectNear(coords(mesh)[1], Vec(2, 0.5, 0));
  EXPECT_EQ(mesh.getShrinkFactor(), 0.5);
}

TEST(KeXtractedTessellatedSurfaceMeshI, ShrunkCellsOwnTheirNodes) {
  Tessellation<KxTessellatorBasic> setup(threeTriangles());
  auto& [input, basic, mesh] = setup;
  Filter firstTwo({true, true, false});
  mesh.tessellate(basic, input.getTopology(), &firstTwo);
  mesh.buildShrunkMesh(input.getGeometry(), 0.8);
  // Two triangles with three nodes each give 6, against the 4 they had while sharing an edge.
  EXPECT_EQ(mesh.getGeometrySize(), 6u);
  const KiTopologyExplicitI& t = mesh.getTopology();
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      // All nine pairs are compared: a single shared node would be pulled towards two centroids at
      // once.
      EXPECT_NE(t.getCell(0)->getNodeIndex(i), t.getCell(1)->getNodeIndex(j));
    }
  }
  // Rebuilding the nodes leaves the cells in order, so their provenance is unchanged.
  EXPECT_EQ(mesh.getCellSourceCells(), (std::vector<std::size_t>{0, 1}));
  // The end id is one past the largest node id, so it must follow the new node count.
  EXPECT_EQ(t.getEndNodeId(), 6u);
}

TEST(KeXtractedTessellatedSurfaceMeshI, UpdateGeometryFollowsInputNodesAndParents) {
  Tessellation<CentroidTessellator> setup(threeTriangles());
  auto& [input, centroid, mesh] = setup;
  mesh.tessellate(centroid, input.getTopology(), nullptr);
  // Three cells with three copied corners and one centroid each.
  ASSERT_EQ(mesh.getGeometrySize(), 12u);
  // Filled this time, since created nodes need their parent cell to be placed again after the
  // input moves.
  EXPECT_EQ(mesh.getNodeSourceCells().size(), 12u);
  EXPECT_EQ(mesh.getCellSourceCells(), (std::vector<std::size_t>{0, 0, 0, 1, 1, 1, 2, 2, 2}));

  const std::size_t topologyStamp = mesh.getTopology().getTimeStamp();
  const std::size_t geometryStamp = mesh.getGeometry().getTimeStamp();
  // Output node 1 is cell 0's copy of input node 1. The centroid, output node 3, becomes ((0,0,0)
  // + (6,0,3) + (0,3,0)) / 3 = (2,1,1).
  input.m_geometry.move(1, Vec(6, 0, 3));
  mesh.updateGeometry(input.getGeometry());
  EXPECT_GT(mesh.getGeometry().getTimeStamp(), geometryStamp);
  EXPECT_EQ(mesh.getTopology().getTimeStamp(), topologyStamp);
  expectNear(mesh.getGeometry().getCoord(1), Vec(6, 0, 3));
  // The created centroid of cell 0 follows its parent's shape.
  expectNear(mesh.getGeometry().getCoord(3), Vec(2, 1, 1));

  // A shrunk mesh stays shrunk by its factor after an update.
  mesh.buildShrunkMesh(input.getGeometry(), 0.5);
  input.m_geometry.move(0, Vec(0, 0, 3));
  mesh.updateGeometry(input.getGeometry());
  // The centroid of the input cell, (2,1,2), not that of the sub-triangle. Sub-triangles shrink
  // towards their parent's centre, so the pieces of one input cell stay together: node 0 lands at
  // (1, 0.5, 2.5).
  const Vec centre0 = (Vec(0, 0, 3) + Vec(6, 0, 3) + Vec(0, 3, 0)) / 3.0;
  expectNear(mesh.getGeometry().getCoord(0), Vec(0, 0, 3) * 0.5 + centre0 * 0.5);
  // Back at full size, node 0 meets its moved input node, and node 2 meets the parent's centroid,
  // which shows that the created node was recomputed from the new input too.
  mesh.shrink(input.getGeometry(), 1.0);
  expectNear(mesh.getGeometry().getCoord(0), Vec(0, 0, 3));
  expectNear(mesh.getGeometry().getCoord(2), centre0);  // the centroid copy
}

TEST(KeXtractedTessellatedSurfaceMeshI, CarriesDataSets) {
  Tessellation<CentroidTessellator> setup(threeTriangles());
  auto& [input, centroid, mesh] = setup;
  std::vector<double> nodeValues;
  std::vector<Vec> nodeVectors;
  for (const Vec& p : input.m_geometry.coords) {
    nodeValues.push_back(linear(p));
    // Each component is linear in the position, so the interpolated vectors can be checked
    // exactly, like the scalars.
    nodeVectors.push_back(Vec(p.y, linear(p), -p.x));
  }
  DataSet<double> perNode(nodeValues, KiDataSet::PER_NODE);
  DataSet<Vec> perNodeVectors(nodeVectors, KiDataSet::PER_NODE);
  DataSet<double> perCell({10, 20, 30}, KiDataSet::PER_CELL);
  mesh.tessellate(centroid, input.getTopology(), nullptr);

  KeXtractedScalarSetI<double> values("v", KiDataSet::PER_NODE);
  mesh.interpolateScalarSet(perNode, values);
  ASSERT_EQ(values.getSize(), mesh.getGeometrySize());
  // Covers corners and centroids alike: both must carry the field's value at their own position.
  for (std::size_t i = 0; i < values.getSize(); ++i) {
    EXPECT_NEAR(values.get(i), linear(mesh.getGeometry().getCoord(i)), 1e-12);
  }
  const std::size_t stamp = values.getTimeStamp();
  // Interpolating again with unchanged input still writes the set anew and advances its stamp.
  mesh.interpolateScalarSet(perNode, values);
  EXPECT_GT(values.getTimeStamp(), stamp);

  KeXtractedVec3SetI<Vec> vectors("w", KiDataSet::PER_NODE);
  mesh.interpolateVec3Set(perNodeVectors, vectors);
  for (std::size_t i = 0; i < vectors.getSize(); ++i) {
    const Vec p = mesh.getGeometry().getCoord(i);
    expectNear(vectors.get(i), Vec(p.y, linear(p), -p.x));
  }

  KeXtractedScalarSetI<double> cells("c", KiDataSet::PER_CELL);
  mesh.interpolateScalarSet(perCell, cells);
  EXPECT_EQ(cells.getSize(), 9u);
  // Each input cell yields three triangles, so triangle 4 descends from cell 1 and carries its
  // value 20.
  EXPECT_EQ(cells.get(4), 20.0);

  // With no nodes or cells left, interpolation must cut the sets down to size 0 instead of leaving
  // the former values in them.
  mesh.clear();
  mesh.interpolateScalarSet(perCell, cells);
  EXPECT_EQ(cells.getSize(), 0u);
  mesh.interpolateScalarSet(perNode, values);
  EXPECT_EQ(values.getSize(), 0u);
}

TEST(KeXtractedTessellatedSurfaceMeshI, CloneSurvivesItsSource) {
  SurfaceMesh input = threeTriangles();
  KxTessellatorBasic basic;
  basic.setInput(input.getTopology(), input.getGeometry());
  // Held on the heap so the source can be destroyed while the clone is still in use.
  auto mesh = std::make_unique<KeXtractedTessellatedSurfaceMeshI>(input.getTopology());
  mesh->tessellate(basic, input.getTopology(), nullptr);
  // A carried set lets the test see that data sets are cloned along with geometry and topology.
  mesh->addScalarSet("v", KiDataSet::PER_CELL)->resize(3);
  mesh->buildShrunkMesh(input.getGeometry(), 0.5);
  std::ostringstream before;
  before << static_cast<const KiMesh&>(*mesh);

  std::unique_ptr<KiSurfaceMeshUnstructured> clone(mesh->getNewClone());
  auto* typed = dynamic_cast<KeXtractedTessellatedSurfaceMeshI*>(clone.get());
  ASSERT_NE(typed, nullptr);
  // A clone has the same content, so it keeps the source's stamp instead of counting as a change.
  EXPECT_EQ(clone->getGeometry().getTimeStamp(), mesh->getGeometry().getTimeStamp());
  // Clearing before destroying catches a clone that shares its contents: it would already be empty
  // in the checks below.
  mesh->clear();
  mesh.reset();
  EXPECT_EQ(clone->getTopology().getNumCells(), 3u);
  // Nine nodes, three for each of the three shrunk triangles.
  EXPECT_EQ(typed->getGeometrySize(), 9u);
  EXPECT_TRUE(typed->isShrunk());
  EXPECT_EQ(typed->getNumScalarSets(), 1u);
  // The source topology is referred to, not cloned, so the input must outlive the clone.
  EXPECT_EQ(&typed->getSourceTopology(), &input.getTopology());
  std::ostringstream after;
  after << static_cast<const KiMesh&>(*clone);
  EXPECT_EQ(after.str(), before.str());
}

TEST(KeXtractedTessellatedSurfaceMeshI, ClearKeepsEmptySets) {
  Tessellation<KxTessellatorBasic> setup(threeTriangles());
  auto& [input, basic, mesh] = setup;
  mesh.tessellate(basic, input.getTopology(), nullptr);
  DataSet<double> perCell({10, 20, 30}, KiDataSet::PER_CELL);
  // Fills the set attached to the mesh, so that the clear has values to drop.
  mesh.interpolateScalarSet(perCell, *mesh.addScalarSet("c", KiDataSet::PER_CELL));
  mesh.buildShrunkMesh(input.getGeometry(), 0.5);
  const std::size_t topologyStamp = mesh.getTopology().getTimeStamp();
  mesh.clear();
  EXPECT_FALSE(mesh.isShrunk());
  EXPECT_EQ(mesh.getShrinkFactor(), 1.0);
  EXPECT_EQ(mesh.getTopology().getNumCells(), 0u);
  EXPECT_EQ(mesh.getGeometrySize(), 0u);
  // Clearing changes the topology, so its stamp must advance for those who compare stamps.
  EXPECT_GT(mesh.getTopology().getTimeStamp(), topologyStamp);
  // The mesh's list of sets survives a clear, while their values do not.
  ASSERT_EQ(mesh.getNumScalarSets(), 1u);
  EXPECT_EQ(mesh.addScalarSet("c", KiDataSet::PER_CELL)->getSize(), 0u);
}

namespace {

class SkinTopology : public KeSurfaceTopologyBeforeTessellationI {
 public:
  // Builds the six faces of one hexahedron. All get parent index 5, a value that cannot be
  // mistaken for a face number counted from zero when one face is produced.
  explicit SkinTopology(const KiVolumeCell* hex) {
    for (std::size_t f = 0; f < 6; ++f) m_cells.emplace_back(hex, 5, f);
  }
  const KeXSurfaceCellBeforeTessellation* getCell(std::size_t i) const override {
    // Points into the vector, which is filled in the constructor. An index out of range throws.
    return &m_cells.at(i);
  }
  std::size_t getEndNodeId() const override { return 8; }
  std::size_t getNumCells() const override { return m_cells.size(); }
  std::vector<KeXSkinCellBeforeTessellation> m_cells;
};

}  // namespace

TEST(KeXtractedTessellatedSurfaceMeshI, TessellatesCellsBeforeTessellation) {
  HexCell linear, quadratic(0, true);
  Geometry corners(std::vector<Vec>(HexCell::kIso, HexCell::kIso + 8));
  SurfaceTopology unused;
  KxTessellatorBasic basic;
  // The cells come from the skin given to tessellate, so the empty topology merely satisfies
  // setInput. The corner coordinates are what the run reads.
  basic.setInput(unused, corners);
  KeXtractedTessellatedSurfaceMeshI mesh(unused);

  SkinTopology skin(&linear);
  mesh.tessellate(basic, skin);
  // Faces of a linear hexahedron stay whole: 6 cells over 8 shared corners, each recording the
  // parent index 5.
  EXPECT_EQ(mesh.getTopology().getNumCells(), 6u);
  EXPECT_EQ(mesh.getGeometrySize(), 8u);
  EXPECT_EQ(mesh.getCellSourceCells(), std::vector<std::size_t>(6, 5));

  SkinTopology curved(&quadratic);
  mesh.tessellate(basic, curved);
  // Each face of the quadratic hexahedron is split into two triangles, so 6 faces give 12 cells.
  // The second run again replaces the first.
  EXPECT_EQ(mesh.getTopology().getNumCells(), 12u);
  EXPECT_EQ(mesh.getTopology().getCell(0)->getNumNodes(), 3u);
}

namespace {

// Writes misleading parametric coordinates for the corners it copies.
class MisplacedCornersTessellator : public CentroidTessellator {
 public:
  std::size_t tessellateSurfaceCell(const KiSurfaceCell* cell, const KiCell* parent) override {
    // Remembered before the base class appends, so that first to first + 2 are the corners. The
    // centroid after them keeps its true coordinate.
    const std::size_t first = m_outputGeometry->getSize();
    const std::size_t n = CentroidTessellator::tessellateSurfaceCell(cell, parent);
    for (std::size_t i = first; i < first + 3; ++i) {
      // The middle of the edge opposite the first corner: interpolating there would mix the values
      // of the other two corners.
      m_outputGeometry->setParametricCoord(i, Vec(0.5, 0.5, 0));
    }
    return n;
  }
};

}  // namespace

TEST(KeXtractedTessellatedSurfaceMeshI, InputNodesKeepTheirInputValues) {
  Tessellation<MisplacedCornersTessellator> setup(threeTriangles());
  auto& [input, tessellator, mesh] = setup;
  std::vector<double> nodeValues;
  for (const Vec& p : input.m_geometry.coords) nodeValues.push_back(linear(p));
  DataSet<double> perNode(nodeValues, KiDataSet::PER_NODE);
  mesh.tessellate(tessellator, input.getTopology(), nullptr);
  KeXtractedScalarSetI<double> values("v", KiDataSet::PER_NODE);
  mesh.interpolateScalarSet(perNode, values);
  for (std::size_t k = 0; k < 3; ++k) {
    // Node 4k is the first corner of cell k. Equality is exact because the value must be taken by
    // source node index. For cell 0 that is 1, while interpolating at the misleading coordinate
    // would give (7 - 2) / 2 = 2.5.
    EXPECT_EQ(values.get(4 * k), nodeValues[input.m_topology.m_cells[k].m_ids[0]]);
  }
}

TEST(KeXtractedTessellatedSurfaceMeshI, DumpIsGeometryTopologyThenDataSets) {
  SurfaceMesh input;
  input.m_geometry = Geometry({Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)});
  // Starting at node 2 shows the renumbering: output ids follow first use, so coordinates are
  // listed in the order 2, 0, 1 and the triangle reads (0,1,2).
  input.m_topology.m_cells = {SurfaceCell({2, 0, 1})};
  KxTessellatorBasic basic;
  basic.setInput(input.getTopology(), input.getGeometry());
  KeXtractedTessellatedSurfaceMeshI mesh(input.getTopology());
  mesh.tessellate(basic, input.getTopology(), nullptr);
  std::ostringstream os;
  os << static_cast<const KiMesh&>(mesh);
  EXPECT_EQ(os.str(),
            "#Geometry I\n# coords size\n3\n(0,1,0)\n(0,0,0)\n(1,0,0)\n# pcoords size\n0\n\n"
            "#Surface topology explicitI \n# num cells\n1\n# cell #0\nTriangle Cell (0,1,2)\n\n"
            "# num scalar sets\n0\n# num vector sets\n0\n");
}

}  // namespace test_ke_xtracted_tessellated_surface_mesh_i
