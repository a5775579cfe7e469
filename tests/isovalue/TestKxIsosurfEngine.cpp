// Both passes of the isosurface engine on unit-cube meshes: invariants, serial against parallel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IsosurfTestSupport.h"
#include "isovalue/KeIsosurfMeshBeforeTessellationI.h"
#include "isovalue/KxIsosurfExtractTool.h"
#include "isovalue/KxIsosurfExtractToolTBB.h"

namespace test_kx_isosurf_engine {

namespace {

using isotest::Edge;

// The engine's part of a full run (signs at the level as given, both passes, factors and
// coordinates) without the extractor around it.
void runEngine(KxIsosurfExtractTool& tool, const KiVolumeMeshUnstructured& mesh,
               const KiScalardSetI& field, double level, KeIsosurfMeshBeforeTessellationI& out,
               const KiCellFilterI* filter = nullptr) {
  const KiVolumeTopologyExplicitI& topo = mesh.getTopology();
  out.reset(topo.getNumCells());
  std::vector<bool> signs(topo.getEndNodeId() - topo.getBeginNodeId());
  for (std::size_t k = 0; k < signs.size(); ++k)
    signs[k] = field.get(topo.getBeginNodeId() + k) < level;
  tool.extract(out, signs, filter);
  out.getInterpolatedGeometry().computeEdgeFactors(level, field);
  out.getInterpolatedGeometry().computeCoords(mesh.getGeometry());
}

struct MeshCase {
  std::string name;
  std::function<std::unique_ptr<KiVolumeMeshUnstructured>()> make;
  bool quadratic;
};

std::vector<MeshCase> meshCases() {
  return {{"hex 20", [] { return std::unique_ptr<KiVolumeMeshUnstructured>(app::makeHexMesh(20)); },
           false},
          {"tet 20", [] { return std::unique_ptr<KiVolumeMeshUnstructured>(app::makeTetMesh(20)); },
           false},
          {"quadratic tet 6",
           [] { return std::unique_ptr<KiVolumeMeshUnstructured>(isotest::makeQuadTetMesh(6)); },
           true}};
}

const app::Geometry& appGeometry(const KiVolumeMeshUnstructured& mesh) {
  return dynamic_cast<const app::Geometry&>(mesh.getGeometry());
}

// The sphere-like field: serial and parallel results are identical; the surface is closed; its
// nodes are exactly the brute-force cut edges, numbered once each; every polygon names a
// crossing parent and, in a quadratic parent, local nodes of that parent.
TEST(KxIsosurfEngine, SphereInvariantsSerialEqualsParallel) {
  for (const MeshCase& mc : meshCases()) {
    SCOPED_TRACE(mc.name);
    const auto mesh = mc.make();
    const auto field = app::sampleNodes("f", appGeometry(*mesh), app::bumpySphere);
    const KiVolumeTopologyExplicitI& topo = mesh->getTopology();

    KxIsosurfExtractTool serialTool(topo);
    KxIsosurfExtractToolTBB parallelTool(topo);
    KeIsosurfMeshBeforeTessellationI serial;
    KeIsosurfMeshBeforeTessellationI parallel;
    isotest::QuadTetCell::s_wholeCellCuts = 0;
    runEngine(serialTool, *mesh, *field, 0.3, serial);
    runEngine(parallelTool, *mesh, *field, 0.3, parallel);

    ASSERT_GT(serial.getTopology().getNumCells(), 100u);
    EXPECT_TRUE(isotest::snapshot(serial) == isotest::snapshot(parallel));
    for (std::size_t c = 0; c < serial.getTopology().getNumCells(); ++c) {
      ASSERT_EQ(serial.getTopology().getCell(c)->getParentCellIndex(),
                parallel.getTopology().getCell(c)->getParentCellIndex());
    }
    EXPECT_TRUE(isotest::isClosed(serial.getTopology()));

    const std::set<Edge> cut = isotest::cutEdges(topo, *field, 0.3);
    const KeInterpolatedGeometryI& geo = serial.getGeometry();
    ASSERT_EQ(geo.getNumEdges(), cut.size());
    ASSERT_EQ(geo.getSize(), cut.size());
    EXPECT_EQ(serial.getTopology().getEndNodeId(), cut.size());
    std::set<Edge> found;
    for (std::size_t k = 0; k < geo.getNumEdges(); ++k) {
      found.insert(Edge(geo.getEdge(k).id0, geo.getEdge(k).id1));
      EXPECT_EQ(geo.getEdge(k).nodeIndex, k);
    }
    EXPECT_EQ(found, cut);

    std::size_t previousParent = 0;
    for (std::size_t c = 0; c < serial.getTopology().getNumCells(); ++c) {
      const KeXIsosurfaceCellBeforeTessellation* cell = serial.getTopology().getCell(c);
      const std::size_t parent = cell->getParentCellIndex();
      ASSERT_GE(parent, previousParent);  // cells follow the crossing cells in id order
      previousParent = parent;
      ASSERT_EQ(cell->getParentCell(), topo.getCell(parent));
      const KiVolumeCell* parentCell = topo.getCell(parent);
      for (std::size_t i = 0; i < cell->getNumNodes(); ++i) {
        const std::size_t la = cell->getFirstLocalNodes()[i];
        const std::size_t lb = cell->getSecondLocalNodes()[i];
        ASSERT_LT(la, parentCell->getNumNodes());
        ASSERT_LT(lb, parentCell->getNumNodes());
        const auto& edge = geo.getEdge(cell->getNodeIndex(i));
        EXPECT_EQ(parentCell->getNodeIndex(la), edge.id0);
        EXPECT_EQ(parentCell->getNodeIndex(lb), edge.id1);
      }
    }
    if (mc.quadratic) {
      EXPECT_EQ(isotest::QuadTetCell::s_wholeCellCuts, 0u);
    }
  }
}

// A linear field: every node lies on the level, also through the parent's iso-parametric
// coordinates (a quadratic parent's weights at a polygon node reproduce the level).
TEST(KxIsosurfEngine, LinearFieldNodesOnLevel) {
  const auto linear = [](const KbVec3d& p) { return p.x + 2 * p.y + 3 * p.z; };
  const double level = 2.345;
  for (const MeshCase& mc : meshCases()) {
    SCOPED_TRACE(mc.name);
    const auto mesh = mc.make();
    const auto field = app::sampleNodes("f", appGeometry(*mesh), linear);
    KxIsosurfExtractToolTBB tool(mesh->getTopology());
    KeIsosurfMeshBeforeTessellationI result;
    runEngine(tool, *mesh, *field, level, result);
    const KiGeometryI& geo = result.getGeometry();
    ASSERT_GT(result.getTopology().getNumCells(), 0u);
    for (std::size_t k = 0; k < result.getTopology().getEndNodeId(); ++k) {
      ASSERT_NEAR(linear(geo.getCoord(k)), level, 1e-12);
    }
    std::vector<double> w(10);
    for (std::size_t c = 0; c < result.getTopology().getNumCells(); ++c) {
      const KeXIsosurfaceCellBeforeTessellation* cell = result.getTopology().getCell(c);
      const KiCell* parent = cell->getParentCell();
      for (std::size_t i = 0; i < cell->getNumNodes(); ++i) {
        parent->getWeight(cell->getIsoParametricCoord(i), w);
        double v = 0;
        for (std::size_t j = 0; j < parent->getNumNodes(); ++j)
          v += w[j] * field->get(parent->getNodeIndex(j));
        ASSERT_NEAR(v, level, 1e-12);
      }
    }
  }
}

// The marching tables' pentagons and hexagons stay single cells; a cell refused by the filter
// contributes nothing, though its neighbours cut the edges it shares with them.
TEST(KxIsosurfEngine, PolygonsAndFilter) {
  const auto mesh = app::makeHexMesh(20);
  const auto field = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
  KxIsosurfExtractTool tool(mesh->getTopology());
  KeIsosurfMeshBeforeTessellationI result;
  runEngine(tool, *mesh, *field, 0.3, result);
  std::size_t sizes[8] = {};
  for (std::size_t c = 0; c < result.getTopology().getNumCells(); ++c) {
    const std::size_t n = result.getTopology().getCell(c)->getNumNodes();
    ASSERT_GE(n, 3u);
    ASSERT_LE(n, 7u);
    ++sizes[n];
  }
  EXPECT_GT(sizes[3], 0u);
  EXPECT_GT(sizes[4], 0u);
  EXPECT_GT(sizes[5] + sizes[6], 0u);

  app::CellFilter even([](std::size_t id) { return id % 2 == 0; });
  runEngine(tool, *mesh, *field, 0.3, result, &even);
  ASSERT_GT(result.getTopology().getNumCells(), 0u);
  for (std::size_t c = 0; c < result.getTopology().getNumCells(); ++c) {
    EXPECT_EQ(result.getTopology().getCell(c)->getParentCellIndex() % 2, 0u);
  }
  EXPECT_EQ(result.getGeometry().getNumEdges(),
            isotest::cutEdges(mesh->topology, *field, 0.3, &even).size());
}

}  // namespace

}  // namespace test_kx_isosurf_engine
