// Face passes of the skin, serial and parallel, against a counting oracle. The order of the faces
// and the skin cells built from them have files of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "SkinTestMeshes.h"
#include "SkinToolTestSupport.h"
#include "UnitCubeMesh.h"
#include "surface/KxSkinExtractTool.h"
#include "surface/KxSkinExtractToolTBB.h"

namespace test_kx_skin_extract_tool {

using namespace skintooltest;  // the face readers and meshes shared by the skin tool tests

namespace {

// Both passes over a topology: keys of the serial and of the parallel result.
struct BothPasses {
  std::vector<Ids> serial;
  std::vector<Ids> parallel;
};

BothPasses runBoth(const KiVolumeTopologyExplicitI& topo, const KiCellFilterI* filter = nullptr) {
  KxSkinExtractTool serial(topo, noGeometry());
  KxSkinExtractToolTBB parallel(topo, noGeometry());
  return {faceKeys(serial.buildFaceTable(filter).get(), topo),
          faceKeys(parallel.buildFaceTable(filter).get(), topo)};
}

ListTopology twoHexahedra() {
  ListTopology t;
  t.cells.push_back(app::makeHex({0, 1, 2, 3, 4, 5, 6, 7}));
  t.cells.push_back(app::makeHex({1, 8, 9, 2, 5, 10, 11, 6}));
  t.finish();
  return t;
}

// Two 10-node tetrahedra on the face of corners 0, 1, 2: the second takes them as 0, 2, 1, so
// its facet 0 lists the shared six nodes in the opposite orientation (0, 6, 2, 5, 1, 4).
ListTopology twoQuadraticTetrahedra() {
  ListTopology t;
  t.cells.emplace_back(Ids{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, app::tet10Facets());
  t.cells.emplace_back(Ids{0, 2, 1, 10, 6, 5, 4, 11, 12, 13}, app::tet10Facets());
  t.finish();
  return t;
}

// Largest number of accepted cells sharing one face.
std::size_t maxFaceUse(const KiVolumeTopologyExplicitI& topo, const KiCellFilterI* filter) {
  std::map<Ids, std::size_t> count;
  std::size_t most = 0;
  Ids scratch;
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    if (filter && !filter->acceptCell(c)) continue;
    const KiVolumeCell* cell = topo.getCell(c);
    for (std::size_t f = 0; f < cell->getNumFacets(); ++f) {
      scratch.clear();
      cell->appendNodesIndexOfFacet(f, scratch);
      most = std::max(most, ++count[skintest::faceKey(scratch)]);
    }
  }
  return most;
}

TEST(KxSkinExtractTool, SharedFacesLeaveTheSkin) {
  struct Case {
    std::string name;
    std::function<ListTopology()> make;
    std::size_t faces;
    Ids shared;
  };
  const Case cases[] = {
      {"two hexahedra", twoHexahedra, 10, {1, 2, 5, 6}},
      {"two pentagonal prisms", twoPrisms, 12, {5, 6, 7, 8, 9}},
      {"two quadratic tetrahedra", twoQuadraticTetrahedra, 6, {0, 1, 2, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ListTopology topo = c.make();
    const BothPasses r = runBoth(topo);
    EXPECT_EQ(r.serial.size(), c.faces);
    EXPECT_EQ(asSet(r.serial), asSet(r.parallel));
    EXPECT_EQ(asSet(r.serial), skintest::oddFaces(topo, nullptr));
    EXPECT_EQ(std::count(r.serial.begin(), r.serial.end(), skintest::faceKey(c.shared)), 0);
  }
}

TEST(KxSkinExtractTool, AFaceOfThreeCellsStaysOnce) {
  ListTopology t = twoHexahedra();
  // A third hexahedron on the same face: a non-manifold mesh, but applications make them.
  t.cells.push_back(app::makeHex({1, 2, 6, 5, 20, 21, 22, 23}));
  t.finish();
  const BothPasses r = runBoth(t);
  const Ids shared = skintest::faceKey({1, 2, 5, 6});
  EXPECT_EQ(std::count(r.serial.begin(), r.serial.end(), shared), 1);
  EXPECT_EQ(std::count(r.parallel.begin(), r.parallel.end(), shared), 1);
  EXPECT_EQ(r.serial.size(), 3u * 5u + 1u);
  EXPECT_EQ(asSet(r.serial), asSet(r.parallel));
}

TEST(KxSkinExtractTool, FiltersChooseTheCells) {
  const std::unique_ptr<app::HexMesh> mesh = app::makeHexMesh(3);
  const KiVolumeTopologyExplicitI& topo = mesh->getTopology();
  const app::CellFilter none([](std::size_t) { return false; });
  const app::CellFilter oneCell([](std::size_t id) { return id == 13; });
  const app::CellFilter lowerHalf([](std::size_t id) { return id < 9; });  // layer k = 0

  const BothPasses refused = runBoth(topo, &none);
  EXPECT_TRUE(refused.serial.empty());
  EXPECT_TRUE(refused.parallel.empty());
  EXPECT_EQ(runBoth(topo, &oneCell).serial.size(), 6u);
  const BothPasses layer = runBoth(topo, &lowerHalf);
  EXPECT_EQ(layer.serial.size(), 2u * 9u + 4u * 3u);
  EXPECT_EQ(asSet(layer.serial), asSet(layer.parallel));
}

TEST(KxSkinExtractTool, EmptyTopologyGivesNoFace) {
  ListTopology empty;
  KxSkinExtractTool serial(empty, noGeometry());
  KxSkinExtractToolTBB parallel(empty, noGeometry());
  const auto table = serial.buildFaceTable(nullptr);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->size(), 0u);
  EXPECT_EQ(parallel.buildFaceTable(nullptr), nullptr);
}

TEST(KxSkinExtractTool, BlocksOfHexahedraAndTetrahedra) {
  for (std::size_t n : {1, 2, 5, 9}) {
    SCOPED_TRACE(n);
    const auto hex = app::makeHexMesh(n);
    const auto tet = app::makeTetMesh(n);
    KxSkinExtractTool serialHex(hex->getTopology(), noGeometry());
    KxSkinExtractToolTBB parallelHex(hex->getTopology(), noGeometry());
    // Every face has one owner in a block: serial and parallel must agree entry for entry.
    auto s = entries(serialHex.buildFaceTable(nullptr).get());
    auto p = entries(parallelHex.buildFaceTable(nullptr).get());
    EXPECT_EQ(s.size(), 6 * n * n);
    EXPECT_EQ(s, p);

    const BothPasses t = runBoth(tet->getTopology());
    EXPECT_EQ(t.serial.size(), 12 * n * n);
    EXPECT_EQ(t.serial, t.parallel);
  }
}

TEST(KxSkinExtractTool, SerialOrderFollowsTheTableOnEveryRun) {
  const auto mesh = app::makeTetMesh(4);
  KxSkinExtractTool tool(mesh->getTopology(), noGeometry());
  const auto first = tool.buildFaceTable(nullptr);
  const auto second = tool.buildFaceTable(nullptr);
  EXPECT_EQ(entries(first.get()), entries(second.get()));
  // Bucket by bucket.
  std::size_t previous = 0;
  ASSERT_NE(first->getTable(), nullptr);
  for (const KxSkinFace& f : *first->getTable()) {
    const std::size_t bucket = KxFacet::computeHashCode()(f) % first->getTable()->getNumBuckets();
    EXPECT_LE(previous, bucket);
    previous = bucket;
  }
}

TEST(KxSkinExtractTool, RandomMeshesSerialParallelAndOracleAgree) {
  RandomMesh gen(20240611);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const ListTopology topo = gen.make();
    const std::size_t refused = gen.pick(0, 3);
    const app::CellFilter filter([refused](std::size_t id) { return id % 4 != refused; });
    const KiCellFilterI* f = gen.pick(0, 1) ? &filter : nullptr;
    const BothPasses r = runBoth(topo, f);
    const std::multiset<Ids> expected = skintest::oddFaces(topo, f);
    ASSERT_EQ(asSet(r.serial), expected);
    ASSERT_EQ(asSet(r.parallel), expected);
    if (maxFaceUse(topo, f) <= 2) {
      ASSERT_EQ(r.parallel, r.serial);
    }
  }
}

// Blocks of hexahedra and of tetrahedra, and a mixed mesh (both blocks, pyramids, wedges and
// pentagonal prisms sharing facets, cells shuffled), with and without a filter: the parallel pass
// gives the serial pass's faces, owners and facets in the serial order, whatever the number of
// blocks.
TEST(KxSkinExtractTool, ParallelGivesTheSerialFacesInTheSerialOrder) {
  std::mt19937 rng(99);
  std::vector<ListTopology> meshes(3);
  appendCells(meshes[0], app::makeHexMesh(9)->getTopology(), 0);
  appendCells(meshes[1], app::makeTetMesh(9)->getTopology(), 0);
  ListTopology& mixed = meshes[2];
  appendCells(mixed, app::makeHexMesh(5)->getTopology(), 0);
  appendCells(mixed, app::makeTetMesh(5)->getTopology(), 1000);
  const std::vector<Ids> kinds[] = {app::pyramidFacets(), app::wedgeFacets(),
                                    app::pentaPrismFacets()};
  std::size_t next = 2000;
  for (int c = 0; c < 600; ++c) {
    std::vector<Ids> facets = kinds[rng() % 3];
    std::size_t numLocal = 0;
    for (const Ids& f : facets)
      for (std::size_t l : f) numLocal = std::max(numLocal, l + 1);
    Ids nodes(numLocal);
    for (std::size_t& id : nodes) id = next++;
    // Mostly glued to a facet of an earlier cell of any kind, listed the other way round.
    if (rng() % 4 != 0) {
      const ListCell& other = mixed.cells[rng() % mixed.cells.size()];
      Ids theirs;
      other.appendNodesIndexOfFacet(rng() % other.getNumFacets(), theirs);
      const Ids& mine = facets[rng() % facets.size()];
      if (mine.size() == theirs.size())
        for (std::size_t i = 0; i < mine.size(); ++i)
          nodes[mine[i]] = theirs[theirs.size() - 1 - i];
    }
    mixed.cells.emplace_back(std::move(nodes), std::move(facets));
  }
  std::shuffle(mixed.cells.begin(), mixed.cells.end(), rng);
  for (ListTopology& t : meshes) t.finish();

  const app::CellFilter filter([](std::size_t id) { return id % 7 != 3; });
  for (std::size_t m = 0; m < meshes.size(); ++m) {
    for (const KiCellFilterI* f :
         {static_cast<const KiCellFilterI*>(nullptr), static_cast<const KiCellFilterI*>(&filter)}) {
      SCOPED_TRACE(testing::Message() << "mesh " << m << (f ? " filtered" : ""));
      const ListTopology& topo = meshes[m];
      KxSkinExtractTool serial(topo, noGeometry());
      KxSkinExtractToolTBB parallel(topo, noGeometry());
      const auto s = entries(serial.buildFaceTable(f).get());
      ASSERT_EQ(asSet(faceKeys(serial.buildFaceTable(f).get(), topo)), skintest::oddFaces(topo, f));
      if (maxFaceUse(topo, f) <= 2) {
        EXPECT_EQ(entries(parallel.buildFaceTable(f).get()), s);
      } else {
        // Faces of three or more cells may keep another of their cells in parallel.
        EXPECT_EQ(asSet(faceKeys(parallel.buildFaceTable(f).get(), topo)),
                  skintest::oddFaces(topo, f));
      }
    }
  }
}

}  // namespace

}  // namespace test_kx_skin_extract_tool
