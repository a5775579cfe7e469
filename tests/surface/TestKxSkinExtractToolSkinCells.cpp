// The skin cells the skin tool builds from the faces of a pass: when a pass runs, the owner cells
// and facets they follow, and faces whose cell is gone or throws while read.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "SkinToolTestSupport.h"
#include "UnitCubeMesh.h"
#include "surface/KeSkinTopologyBeforeTessellationI.h"
#include "surface/KxSkinExtractTool.h"
#include "surface/KxSkinExtractToolTBB.h"

namespace test_kx_skin_extract_tool_skin_cells {

using namespace skintooltest;  // the face readers and meshes shared by the skin tool tests

namespace {

TEST(KxSkinExtractTool, ExtractRunsThePassOnlyWhenTopologyOrFilterChanged) {
  auto mesh = app::makeHexMesh(2);
  app::CellFilter filter([](std::size_t id) { return id != 7; });
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    std::unique_ptr<KxSkinExtractTool> tool;
    if (parallel) {
      tool = std::make_unique<KxSkinExtractToolTBB>(mesh->topology, mesh->geometry);
    } else {
      tool = std::make_unique<KxSkinExtractTool>(mesh->topology, mesh->geometry);
    }
    KeSkinTopologyBeforeTessellationI skin(*mesh);
    std::size_t stamp = skin.getTimeStamp();
    EXPECT_TRUE(tool->extract(skin, nullptr));
    EXPECT_GT(skin.getTimeStamp(), stamp);
    EXPECT_EQ(skin.getNumCells(), 24u);
    EXPECT_EQ(skin.getEndNodeId(), 0u);
    stamp = skin.getTimeStamp();
    EXPECT_FALSE(tool->extract(skin, nullptr));
    mesh->geometry.touch();
    EXPECT_FALSE(tool->extract(skin, nullptr));
    EXPECT_EQ(skin.getTimeStamp(), stamp);
    EXPECT_TRUE(tool->extract(skin, &filter));
    EXPECT_EQ(skin.getNumCells(), 24u);  // a corner cell: 3 faces out, 3 in
    EXPECT_FALSE(tool->extract(skin, &filter));
    filter.touch();
    EXPECT_TRUE(tool->extract(skin, &filter));
    mesh->topology.setDead({});
    EXPECT_TRUE(tool->extract(skin, &filter));
  }
}

TEST(KxSkinExtractTool, SkinCellsFollowTheTable) {
  const ListTopology topo = twoPrisms();
  const TopologyOnlyMesh mesh(topo);
  KxSkinExtractTool tool(topo, noGeometry());
  const auto faces = tool.buildFaceTable(nullptr);
  KeSkinTopologyBeforeTessellationI skin(mesh);
  skin.addFaces(*faces);
  ASSERT_EQ(skin.getNumCells(), faces->size());
  std::size_t c = 0;
  for (const KxSkinFace& f : *faces->getTable()) {
    const KeXSkinCellBeforeTessellation* cell = skin.getCell(c++);
    EXPECT_EQ(cell->getParentCellIndex(), f.getOwnerCell());
    EXPECT_EQ(cell->getFacet(), f.facetIndex);
    EXPECT_EQ(cell->getParentCell(), topo.getCell(f.getOwnerCell()));
    Ids ids;
    topo.getCell(f.getOwnerCell())->appendNodesIndexOfFacet(f.facetIndex, ids);
    EXPECT_EQ(cell->getNodeIds(), ids);
  }
  const std::size_t stamp = skin.getTimeStamp();
  skin.clear();
  EXPECT_EQ(skin.getNumCells(), 0u);
  EXPECT_GT(skin.getTimeStamp(), stamp);
}

// A list topology whose cells can be taken away or made to throw when a skin cell reads them.
class FaultyTopology : public KiVolumeTopologyExplicitI {
 public:
  // Answers as its list cell until armed, then throws at the first facet triangulation asked.
  class ThrowingCell : public ListCell {
   public:
    explicit ThrowingCell(const ListCell& cell) : ListCell(cell) {}
    std::size_t getSubTriangleNodesIndex(std::size_t f, Ids& out) const override {
      if (armed) throw std::runtime_error("cell read failed");
      return ListCell::getSubTriangleNodesIndex(f, out);
    }
    bool armed = false;
  };

  ListTopology list;
  std::set<std::size_t> lost;
  std::unique_ptr<ThrowingCell> throwing;
  std::size_t throwingId = 0;

  std::size_t getNumCells() const override { return list.getNumCells(); }
  const KiVolumeCell* getCell(std::size_t id) const override {
    if (lost.count(id) != 0) return nullptr;
    if (throwing && id == throwingId) return throwing.get();
    return list.getCell(id);
  }
  std::size_t getEndNodeId() const override { return list.getEndNodeId(); }
  std::size_t getTimeStamp() const override { return list.getTimeStamp(); }
};

// Owner, facet and node ids of every skin cell, in order.
std::vector<std::tuple<std::size_t, std::size_t, Ids>> skinCells(
    const KeSkinTopologyBeforeTessellationI& skin) {
  std::vector<std::tuple<std::size_t, std::size_t, Ids>> out;
  for (std::size_t c = 0; c < skin.getNumCells(); ++c) {
    const KeXSkinCellBeforeTessellation* cell = skin.getCell(c);
    Ids ids;
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) ids.push_back(cell->getNodeIndex(i));
    out.emplace_back(cell->getParentCellIndex(), cell->getFacet(), ids);
  }
  return out;
}

// The skin cells of both passes follow their faces in order, also with faces whose cell the
// topology no longer has (left out) and with a cell throwing while read (no cell left, and the
// next build works).
TEST(KxSkinExtractTool, SkinCellsOfBothPassesFollowTheFaces) {
  FaultyTopology topo;
  appendCells(topo.list, app::makeHexMesh(12)->topology, 0);
  auto tet = app::makeTetMesh(9);
  appendCells(topo.list, tet->topology, 20000);
  for (std::size_t c = 0; c < topo.list.cells.size(); c += 7) {
    ListCell& cell = topo.list.cells[c];
    std::vector<Ids> fans;
    for (std::size_t f = 0; f < cell.getNumFacets(); ++f) {
      Ids local;
      cell.appendLocalNodesIndexOfFacet(f, local);
      fans.emplace_back();
      for (std::size_t i = 1; i + 1 < local.size(); ++i)
        fans.back().insert(fans.back().end(), {local[0], local[i], local[i + 1]});
    }
    cell.setSubTriangles(std::move(fans));
  }
  topo.list.finish();
  const TopologyOnlyMesh mesh(topo);

  std::vector<std::tuple<std::size_t, std::size_t, Ids>> results[2];
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    std::unique_ptr<KxSkinExtractTool> tool;
    if (parallel) {
      tool = std::make_unique<KxSkinExtractToolTBB>(topo, noGeometry());
    } else {
      tool = std::make_unique<KxSkinExtractTool>(topo, noGeometry());
    }
    const auto faces = tool->buildFaceTable(nullptr);
    const auto owners = entries(faces.get());
    ASSERT_GT(owners.size(), 1000u);
    KeSkinTopologyBeforeTessellationI skin(mesh);
    skin.addFaces(*faces);
    results[parallel] = skinCells(skin);
    ASSERT_EQ(results[parallel].size(), owners.size());
    for (std::size_t c = 0; c < owners.size(); ++c) {
      const auto& cell = results[parallel][c];
      ASSERT_EQ(std::make_pair(std::get<0>(cell), std::get<1>(cell)), owners[c]);
      Ids ids;
      if (owners[c].first % 7 == 0) {
        ids = topo.list.cells[owners[c].first].nodes();
      } else {
        topo.list.cells[owners[c].first].appendNodesIndexOfFacet(owners[c].second, ids);
      }
      ASSERT_EQ(std::get<2>(cell), ids);
    }

    topo.lost = {owners.front().first, owners[owners.size() / 2].first, owners.back().first};
    skin.addFaces(*faces);
    auto kept = results[parallel];
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const auto& c) { return topo.lost.count(std::get<0>(c)) != 0; }),
               kept.end());
    EXPECT_LT(kept.size(), owners.size());
    EXPECT_EQ(skinCells(skin), kept);
    topo.lost.clear();

    topo.throwingId = owners[owners.size() / 3].first;
    topo.throwing =
        std::make_unique<FaultyTopology::ThrowingCell>(topo.list.cells[topo.throwingId]);
    topo.throwing->armed = true;
    EXPECT_THROW(skin.addFaces(*faces), std::runtime_error);
    EXPECT_EQ(skin.getNumCells(), 0u);
    topo.throwing.reset();
    skin.addFaces(*faces);
    EXPECT_EQ(skinCells(skin), results[parallel]);
  }
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace

}  // namespace test_kx_skin_extract_tool_skin_cells
