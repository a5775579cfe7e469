// The unstructured cell extractor given bad input: a factor that is not finite, node ids outside
// the range, empty and degenerate meshes, lists and filters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "CellExtractTestSupport.h"
#include "CellExtractUnstructuredTestSupport.h"
#include "InterfaceStubs.h"
#include "SkinTestMeshes.h"
#include "UnitCubeMesh.h"

namespace test_kx_cell_extract_unstructured_input {

using namespace celltest::unstructured;  // what the cell tests share

namespace {

// A valid extraction at 0.5 is the baseline. Each non-finite factor must then be refused by the
// filter form and the list form alike, with no callback, the same result and the stored factor
// still 0.5.
TEST(KxCellExtractUnstructured, BadFactorChangesNothing) {
  const auto mesh = app::makeHexMesh(2);
  Extractor e = make(*mesh);
  Recorder recorder;
  e->setExtractorCallback(&recorder);
  const KiSurfaceMeshUnstructured& r = e->extractCells(0.5);
  const celltest::Snapshot before = snapshot(r);
  // Drains the calls of the first extraction, so the emptiness check below speaks for the refused
  // requests only.
  recorder.take();
  const double inf = std::numeric_limits<double>::infinity();
  for (double f : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
    EXPECT_THROW(e->extractCells(f), std::invalid_argument);
    EXPECT_THROW(e->extractCells(Ids{1}, f), std::invalid_argument);
  }
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_TRUE(same(snapshot(r), before));
  EXPECT_EQ(engine(*e).getStoredFactor(), 0.5);
  // Repeating the accepted request must find nothing to do. A refused call that had marked
  // anything as changed would show up here as a rebuild.
  e->extractCells(0.5);
  EXPECT_TRUE(recorder.take().empty());
  // The recorder is declared after the extractor and so is destroyed first; detaching it keeps the
  // extractor from holding a dangling pointer.
  e->setExtractorCallback(nullptr);
}

// A cell naming a node id outside the topology's range: an exception naming cell and id, before
// the result, the collected cells or a stamp change; a repaired mesh is then extracted.
TEST(KxCellExtractUnstructured, NodeIdOutsideTheRangeThrowsBeforeAnyChange) {
  const auto lattice = app::makeHexMesh(2);
  std::vector<stubs::VolumeCell> good;
  // Copies the node ids of the eight cells into stub cells that the test can corrupt and later
  // restore.
  for (std::size_t id = 0; id < 8; ++id) {
    Ids nodes;
    for (std::size_t i = 0; i < 8; ++i)
      nodes.push_back(lattice->topology.getCell(id)->getNodeIndex(i));
    good.emplace_back(nodes, app::hexFacets(), 12);
  }
  struct Case {
    const char* name;
    std::size_t cell, local, badId, beginNode;
  };
  // Node 0 belongs to cell 0 only: a range starting at 1 makes it the bad one.
  const Case cases[] = {{"at the end", 5, 3, 27, 0},
                        {"far past the end", 5, 6, 1000, 0},
                        {"below the begin", 0, 0, 0, 1}};
  for (const Case& c : cases) {
    for (bool byList : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byList ? " by list" : " by filter"));
      stubs::VolumeTopology topology(good, 0, 27);
      const stubs::VolumeMesh mesh(lattice->geometry, topology);
      Extractor e = make(mesh);
      Recorder recorder;
      e->setExtractorCallback(&recorder);
      // The baseline is a list request that avoids the faulty cells 5 and 0. A failing request
      // that switched to filter mode or stored its own list would therefore be noticed at the end.
      const KiSurfaceMeshUnstructured& r = e->extractCells(Ids{1, 2}, 0.5);
      const celltest::Snapshot before = snapshot(r);
      const KxCellExtractUnstructured& x = engine(*e);
      const std::size_t cellsStamp = x.getCellTopology().getTimeStamp();
      const std::size_t topologyStamp = x.getChanges().recordedStamp(KxInput::Topology);
      recorder.take();

      // The mesh reads this same topology object, so the edit reaches the extractor. The new stamp
      // is what announces it as a topology change.
      topology.cells[c.cell].nodes[c.local] = c.badId;
      topology.beginNode = c.beginNode;
      topology.stamp = KxTimeStamp::getTimeStamp();
      try {
        if (byList) {
          e->extractCells(Ids{c.cell, 4}, 0.5);
        } else {
          e->extractCells(0.5);
        }
        FAIL() << "no exception";
      } catch (const std::out_of_range& error) {
        const std::string message = error.what();
        // The closing comma ends the number, so an expected id 27 cannot match a message about
        // 270.
        const std::string named =
            "cell " + std::to_string(c.cell) + " names node id " + std::to_string(c.badId) + ",";
        EXPECT_NE(message.find(named), std::string::npos) << message;
      }
      EXPECT_TRUE(recorder.take().empty());
      EXPECT_TRUE(same(snapshot(r), before));
      EXPECT_EQ(x.getCellTopology().getTimeStamp(), cellsStamp);
      // The recorded stamp has to stay the old one; otherwise the next request could take the
      // faulty topology as already processed.
      EXPECT_EQ(x.getChanges().recordedStamp(KxInput::Topology), topologyStamp);
      EXPECT_TRUE(x.isListMode());
      EXPECT_EQ(x.getStoredList(), (Ids{1, 2}));

      topology.cells = good;
      topology.beginNode = 0;
      topology.stamp = KxTimeStamp::getTimeStamp();
      EXPECT_TRUE(same(snapshot(e->extractCells(0.5)),
                       celltest::expectedVolumeCells(mesh, {0, 1, 2, 3, 4, 5, 6, 7}, 0.5)));
      e->setExtractorCallback(nullptr);
    }
  }
  // The surface form checks its cells the same way.
  QuadMesh quads(2);
  // A 2 by 2 quad mesh has nine nodes, ids 0 to 8, so 9 is just past the end.
  quads.topology.cells[3].nodes[2] = 9;
  try {
    make(quads)->extractCells(Ids{0, 3}, 0.5);
    FAIL() << "no exception";
  } catch (const std::out_of_range& error) {
    EXPECT_NE(std::string(error.what()).find("cell 3 names node id 9,"), std::string::npos);
  }
}

// Input that gives an empty or degenerate result, never a crash.
TEST(KxCellExtractUnstructured, EmptyAndDegenerateInput) {
  // Empty mesh, empty list, a filter refusing all: an empty result, rebuilt on the first call.
  app::HexMesh empty;
  auto mesh = app::makeHexMesh(2);
  const app::CellFilter none([](std::size_t) { return false; });
  struct Request {
    const char* name;
    const KiVolumeMeshUnstructured* mesh;
    bool byList;
    Ids list;
    const KiCellFilterI* filter;
  };
  // Cell ids past the end of a list are skipped without an exception, unlike node ids outside the
  // range: the mesh has cells 0 to 7, so 8 and 100 select nothing.
  const Request requests[] = {{"empty mesh by filter", &empty, false, {}, nullptr},
                              {"empty mesh by list", &empty, true, {0, 1}, nullptr},
                              {"empty list", mesh.get(), true, {}, nullptr},
                              {"ids past the end", mesh.get(), true, {8, 100}, nullptr},
                              {"filter refusing all", mesh.get(), false, {}, &none},
                              {"list and filter refusing all", mesh.get(), true, {1, 2}, &none}};
  for (const Request& q : requests) {
    SCOPED_TRACE(q.name);
    Extractor e = make(*q.mesh);
    Recorder recorder;
    e->setExtractorCallback(&recorder);
    const KiSurfaceMeshUnstructured& r =
        q.byList ? e->extractCells(q.list, 0.5, q.filter) : e->extractCells(0.5, q.filter);
    EXPECT_EQ(recorder.take(), callPair(true, true, false));
    EXPECT_EQ(numCells(r), 0u);
    // Only the factor changes, from 0.5 to 0.7. The expected calls differ from those of the first
    // request, so an empty result still counts as built and is not collected again.
    if (q.byList) {
      e->extractCells(q.list, 0.7, q.filter);
    } else {
      e->extractCells(0.7, q.filter);
    }
    EXPECT_EQ(recorder.take(), callPair(true, false, false));
    EXPECT_EQ(numCells(r), 0u);
    e->setExtractorCallback(nullptr);
  }

  // A null cell contributes nothing; NaN coordinates give NaN nodes; a flat cell gives
  // degenerate polygons.
  stubs::VolumeTopology topology({}, 0, 9);
  topology.cells.emplace_back(Ids{0, 1, 2, 3, 4, 5, 6, 7}, app::hexFacets(), 12);
  // Naming the bottom four nodes twice puts the top face onto the bottom one, giving a cell
  // without height.
  topology.cells.emplace_back(Ids{0, 1, 2, 3, 0, 1, 2, 3}, app::hexFacets(), 12);
  topology.cells.emplace_back(Ids{8, 1, 2, 3, 4, 5, 6, 7}, app::hexFacets(), 12);
  struct Holes : stubs::VolumeTopology {
    using stubs::VolumeTopology::VolumeTopology;
    const stubs::VolumeCell* getCell(std::size_t id) const override {
      return id == 1 ? nullptr : stubs::VolumeTopology::getCell(id);
    }
  } holes(topology.cells, 0, 9);
  app::Geometry g;
  g.coords = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},           {0, 0, 1},
              {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {std::nan(""), 0, 0}};
  const stubs::VolumeMesh bad(g, topology);
  const stubs::VolumeMesh withHole(g, holes);
  // The temporary extractor lives until the end of this statement, so the snapshot has to be taken
  // within it.
  const celltest::Snapshot s = snapshot(make(bad)->extractCells(0.5));
  // Three cells with six facets each give 18 polygons in cell order: 0 to 5, 6 to 11 for the flat
  // cell, and 12 to 17 for the cell with the NaN node.
  ASSERT_EQ(s.polygons.size(), 18u);
  Extractor flat = make(bad);
  const KiSurfaceMeshUnstructured& collapsed = flat->extractCells(Ids{1}, 0.5);
  // The flat cell's bottom and top still span a square; a side facet is the one that collapses to
  // zero area.
  EXPECT_EQ(
      KxPolygonCellExtract::getArea(collapsed.getGeometry(), collapsed.getTopology().getCell(2)),
      0.0);
  for (std::size_t k = 12; k < 18; ++k) {
    // Node 8 is one corner of the cell, yet facets without it turn NaN too, because shrinking
    // places each point relative to the whole cell. Only x is tested since node 8 has finite y and
    // z.
    for (const KbVec3d& p : s.polygons[k].points) EXPECT_TRUE(std::isnan(p.x));
  }
  const celltest::Snapshot h = snapshot(make(withHole)->extractCells(0.5));
  ASSERT_EQ(h.polygons.size(), 12u);
  // Polygon 6 is the first one after cell 0. It reports source cell 2, so ids are not renumbered
  // to close the gap left by the null cell.
  EXPECT_EQ(h.polygons[6].sourceCell, 2u);
  EXPECT_EQ(numCells(make(withHole)->extractCells(Ids{1}, 0.5)), 0u);
}

}  // namespace

}  // namespace test_kx_cell_extract_unstructured_input
