// Basic tessellator: dense renumbering in order of first use, sub-cells, coordinates at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "TessellationFixtures.h"
#include "gridlux/KeWGeometryI.h"
#include "gridlux/KeWLineTopologyExplicitI.h"
#include "gridlux/KeXTessellationGeometryI.h"
#include "gridlux/KeXTessellationTopologyI.h"
#include "results/KxTessellatorBasic.h"

namespace test_kx_tessellator_basic {

using namespace tess_test;

namespace {

// Records what a tessellator writes into a line topology.
class LineWriter : public KeWLineTopologyExplicitI {
 public:
  // Reading back is stubbed out; the tests look at the public cells and counters instead.
  const KiLineCell* getCell(std::size_t) const override { return nullptr; }
  std::size_t getEndNodeId() const override { return 0; }
  std::size_t getNumCells() const override { return cells.size(); }
  std::size_t getTimeStamp() const override { return 0; }
  void clear() override {
    cells.clear();
    ++clears;
  }
  void finish() override { ++finishes; }
  // The ids are copied, so the caller may reuse its buffer after the call.
  void addCell(std::size_t n, const std::size_t* ids) override { cells.emplace_back(ids, ids + n); }
  std::vector<std::vector<std::size_t>> cells;
  int clears = 0;
  int finishes = 0;
};

std::vector<std::size_t> cellIds(const KeXTessellationTopologyI& t, std::size_t k) {
  std::vector<std::size_t> ids;
  const KiCell* c = t.getCell(k);
  for (std::size_t i = 0; i < c->getNumNodes(); ++i) ids.push_back(c->getNodeIndex(i));
  return ids;
}

// Input and output for one tessellator, with setInput already done. The tessellator is declared
// last and so is destroyed before the meshes it was given.
struct Rig {
  Geometry input{std::vector<Vec>(12)};
  SurfaceTopology inputTopology;
  KeXTessellationTopologyI topology;
  KeXTessellationGeometryI geometry;
  std::unique_ptr<KiTessellator> tessellator{KiTessellator::getNewTessellatorBasic()};

  Rig() {
    // Each node gets a distinct position that tells its id: node 7 is at (7, 14, 0). A coordinate
    // written to the wrong place therefore shows up.
    for (std::size_t i = 0; i < input.coords.size(); ++i) input.coords[i] = Vec(i, 2.0 * i, 0);
    // The input topology stays empty, as the tests pass their cells to the tessellator directly.
    tessellator->setInput(inputTopology, input);
  }
};

}  // namespace

TEST(KxTessellatorBasic, RenumbersInOrderOfFirstUseAndWritesCoordinatesAtTheEnd) {
  Rig r;
  r.tessellator->beginSurfaceTessellation(r.topology, r.geometry);
  SurfaceCell first({7, 3, 9});
  SurfaceCell second({3, 9, 11});  // shares the edge 3-9 with the first
  // The cell is passed both as the cell and as its own parent; the return value is the number of
  // output cells written.
  EXPECT_EQ(r.tessellator->tessellateSurfaceCell(&first, &first), 1u);
  EXPECT_EQ(r.geometry.getSize(), 0u);  // no coordinate before the end
  EXPECT_EQ(r.tessellator->tessellateSurfaceCell(&second, &second), 1u);
  r.tessellator->endSurfaceTessellation();

  ASSERT_EQ(r.topology.getNumCells(), 2u);
  EXPECT_EQ(cellIds(r.topology, 0), (std::vector<std::size_t>{0, 1, 2}));
  // The first cell mapped 7, 3, 9 to 0, 1, 2. The second finds 3 and 9 again as 1 and 2, and only
  // 11 gets a new id, 3.
  EXPECT_EQ(cellIds(r.topology, 1), (std::vector<std::size_t>{1, 2, 3}));
  ASSERT_EQ(r.geometry.getSize(), 4u);
  const std::size_t sources[] = {7, 3, 9, 11};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.geometry.getSourceNodeIndex(i), sources[i]);
    EXPECT_EQ(r.geometry.getCoord(i), r.input.getCoord(sources[i]));
  }
  EXPECT_EQ(r.geometry.getNumParametricCoords(), 0u);
  EXPECT_EQ(r.tessellator->getTimeStamp(), 0u);
}

namespace {

// Records the order of the coordinate writes.
class RecordingGeometry : public KeWGeometryI {
 public:
  Vec getCoord(std::size_t i) const override { return coords.at(i); }
  std::size_t getSize() const override { return coords.size(); }
  std::size_t getTimeStamp() const override { return 0; }
  void addCoord(const Vec& p) override { coords.push_back(p); }
  void resizeCoords(std::size_t n) override { coords.resize(n); }
  // at() throws for an index past the end, so the tessellator has to size the coordinates before
  // it sets them.
  void setCoord(std::size_t i, const Vec& p) override {
    coords.at(i) = p;
    writes.push_back(i);
  }
  // The three parametric writers share one counter, because the basic tessellator is expected to
  // call none of them.
  void addParametricCoord(const Vec&) override { ++parametric; }
  void resizeParametricCoords(std::size_t) override { ++parametric; }
  void setParametricCoord(std::size_t, const Vec&) override { ++parametric; }
  void addSourceNodeIndex(std::size_t id) override { sources.push_back(id); }
  std::vector<Vec> coords;
  std::vector<std::size_t> writes;
  std::vector<std::size_t> sources;
  int parametric = 0;
};

}  // namespace

TEST(KxTessellatorBasic, CoordinatesAreWrittenInInputIdOrder) {
  Rig r;
  RecordingGeometry geometry;
  r.tessellator->beginSurfaceTessellation(r.topology, geometry);
  SurfaceCell first({7, 3, 9});
  r.tessellator->tessellateSurfaceCell(&first, &first);
  EXPECT_TRUE(geometry.writes.empty());
  r.tessellator->endSurfaceTessellation();
  // Input ids 3, 7, 9 go to output ids 1, 0, 2.
  EXPECT_EQ(geometry.writes, (std::vector<std::size_t>{1, 0, 2}));
  // Source ids are listed by output id, in order of first use, unlike the coordinate writes above,
  // which go by ascending input id.
  EXPECT_EQ(geometry.sources, (std::vector<std::size_t>{7, 3, 9}));
  EXPECT_EQ(geometry.coords[1], r.input.getCoord(3));
  EXPECT_EQ(geometry.parametric, 0);
}

TEST(KxTessellatorBasic, SubTrianglesAndWholePolygons) {
  Rig r;
  r.tessellator->beginSurfaceTessellation(r.topology, r.geometry);
  // The sub-triangle indices are positions within the cell, not node ids: (0, 2, 3) means nodes 4,
  // 6, 7. The pentagon below names none and is written as one cell.
  SurfaceCell quad({4, 5, 6, 7}, {0, 1, 2, 0, 2, 3});
  SurfaceCell penta({7, 6, 8, 9, 10});
  EXPECT_EQ(r.tessellator->tessellateSurfaceCell(&quad, &quad), 2u);
  EXPECT_EQ(r.tessellator->tessellateSurfaceCell(&penta, &penta), 1u);
  r.tessellator->endSurfaceTessellation();
  ASSERT_EQ(r.topology.getNumCells(), 3u);
  EXPECT_EQ(cellIds(r.topology, 0), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(cellIds(r.topology, 1), (std::vector<std::size_t>{0, 2, 3}));
  // Nodes 7 and 6 already have output ids 3 and 2 from the quadrangle; 8, 9 and 10 are new and
  // take 4, 5 and 6.
  EXPECT_EQ(cellIds(r.topology, 2), (std::vector<std::size_t>{3, 2, 4, 5, 6}));
}

TEST(KxTessellatorBasic, LargeSubTriangulationsFit) {
  // A fan of 20 triangles needs more than the customary 24 indices.
  std::vector<std::size_t> ids(22), fan;
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = i;
  // t runs from 1 to 20, giving triangles (0, t, t + 1) and 60 indices in all.
  for (std::size_t t = 1; t + 1 < ids.size(); ++t) fan.insert(fan.end(), {0, t, t + 1});
  Rig r;
  // The rig starts with 12 input nodes, but the fan uses ids up to 21, whose coordinates are read
  // at the end call.
  r.input.coords.resize(22);
  r.tessellator->beginSurfaceTessellation(r.topology, r.geometry);
  SurfaceCell cell(ids, fan);
  EXPECT_EQ(r.tessellator->tessellateSurfaceCell(&cell, &cell), 20u);
  r.tessellator->endSurfaceTessellation();
  EXPECT_EQ(r.topology.getNumCells(), 20u);
  EXPECT_EQ(r.geometry.getSize(), 22u);
}

TEST(KxTessellatorBasic, EmptyRunAndRestart) {
  Rig r;
  // A leftover coordinate from earlier use: a run without cells must still end with an empty
  // geometry.
  r.geometry.addCoord(Vec(1, 1, 1));
  r.tessellator->beginSurfaceTessellation(r.topology, r.geometry);
  r.tessellator->endSurfaceTessellation();
  EXPECT_EQ(r.geometry.getSize(), 0u);
  EXPECT_EQ(r.topology.getNumCells(), 0u);

  // A new begin forgets the previous map: numbering restarts at 0.
  SurfaceCell cell({5, 6, 7});
  r.geometry.clear();
  r.tessellator->beginSurfaceTessellation(r.topology, r.geometry);
  r.tessellator->tessellateSurfaceCell(&cell, &cell);
  r.tessellator->endSurfaceTessellation();
  r.geometry.clear();
  r.tessellator->beginSurfaceTessellation(r.topology, r.geometry);
  SurfaceCell other({6, 2, 1});
  r.tessellator->tessellateSurfaceCell(&other, &other);
  r.tessellator->endSurfaceTessellation();
  EXPECT_EQ(cellIds(r.topology, 0), (std::vector<std::size_t>{0, 1, 2}));
  // In the run before, node 6 came second and had output id 1. Here it comes first, so id 0 shows
  // that the old map is gone.
  EXPECT_EQ(r.geometry.getSourceNodeIndex(0), 6u);
}

TEST(KxTessellatorBasic, LineCells) {
  Rig r;
  LineWriter lines;
  r.tessellator->beginLineTessellation(lines, r.geometry);
  EXPECT_EQ(lines.clears, 1);
  // The index pairs (0, 2) and (2, 1) give segments 4-6 and 6-8, so node 6 is met before node 8
  // and gets output id 1. The plain cell then reuses it and adds node 2 as id 3.
  LineCell quadraticEdge({4, 8, 6}, {0, 2, 2, 1});
  LineCell plain({6, 2});
  EXPECT_EQ(r.tessellator->tessellateLineCell(&quadraticEdge, &quadraticEdge), 2u);
  EXPECT_EQ(r.tessellator->tessellateLineCell(&plain, &plain), 1u);
  r.tessellator->endLineTessellation();
  EXPECT_EQ(lines.finishes, 1);
  EXPECT_EQ(lines.cells, (std::vector<std::vector<std::size_t>>{{0, 1}, {1, 2}, {1, 3}}));
  EXPECT_EQ(r.geometry.getSize(), 4u);
  EXPECT_EQ(r.geometry.getCoord(2), r.input.getCoord(8));
}

TEST(KxTessellatorBasic, MisuseIsReported) {
  // Built directly instead of through Rig, whose constructor would already call setInput.
  KxTessellatorBasic t;
  SurfaceCell cell({0, 1, 2});
  EXPECT_THROW(t.tessellateSurfaceCell(&cell, &cell), std::logic_error);
  KeXTessellationTopologyI topology;
  KeXTessellationGeometryI geometry;
  t.beginSurfaceTessellation(topology, geometry);
  // This call succeeds without an input because it only maps node ids; the coordinates are first
  // needed at the end call, which is where the error appears.
  t.tessellateSurfaceCell(&cell, &cell);
  EXPECT_THROW(t.endSurfaceTessellation(), std::logic_error);  // no setInput
}

TEST(KxTessellatorBasic, FactoryCountsInstances) {
  const std::size_t created = KxTessellatorBasic::getCreationCount();
  const std::size_t destroyed = KxTessellatorBasic::getDestructionCount();
  // The factory hands ownership to the caller, so one delete must match one creation.
  delete KiTessellator::getNewTessellatorBasic();
  EXPECT_EQ(KxTessellatorBasic::getCreationCount(), created + 1);
  EXPECT_EQ(KxTessellatorBasic::getDestructionCount(), destroyed + 1);
}

}  // namespace test_kx_tessellator_basic
