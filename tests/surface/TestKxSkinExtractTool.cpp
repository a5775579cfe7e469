// Face passes of the skin, serial and parallel, against a counting oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "SkinTestMeshes.h"
#include "UnitCubeMesh.h"
#include "framework/KxDeadCellFilter.h"
#include "surface/KeSkinTopologyBeforeTessellationI.h"
#include "surface/KxSkinExtractTool.h"
#include "surface/KxSkinExtractToolTBB.h"

namespace test_kx_skin_extract_tool {

namespace {

using app::Ids;
using app::ListCell;
using app::ListTopology;

// The face pass reads no coordinate.
const app::Geometry& noGeometry() {
  static const app::Geometry geometry;
  return geometry;
}

// Keys of the faces left by a pass, read back from their owner cells, in order.
std::vector<Ids> faceKeys(const KxSkinFaces* faces, const KiVolumeTopologyExplicitI& topo) {
  std::vector<Ids> keys;
  if (faces == nullptr) return keys;
  Ids scratch;
  faces->forEach([&](const KxSkinFace& f) {
    scratch.clear();
    topo.getCell(f.getOwnerCell())->appendNodesIndexOfFacet(f.facetIndex, scratch);
    keys.push_back(skintest::faceKey(scratch));
  });
  return keys;
}

std::multiset<Ids> asSet(const std::vector<Ids>& keys) { return {keys.begin(), keys.end()}; }

// Owner cell and facet of the faces left by a pass, in order.
std::vector<std::pair<std::size_t, std::size_t>> entries(const KxSkinFaces* faces) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (faces == nullptr) return out;
  faces->forEach([&](const KxSkinFace& f) { out.emplace_back(f.getOwnerCell(), f.facetIndex); });
  return out;
}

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

// Two pentagonal prisms stacked on a shared pentagon, which the second lists the other way round.
ListTopology twoPrisms() {
  ListTopology t;
  t.cells.emplace_back(Ids{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, app::pentaPrismFacets());
  t.cells.emplace_back(Ids{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, app::pentaPrismFacets());
  t.finish();
  return t;
}

// Facets of a 10-node tetrahedron: corners 0-3; mid-edge nodes 4 (0-1), 5 (1-2), 6 (0-2),
// 7 (0-3), 8 (1-3), 9 (2-3). Each facet lists corner, mid-edge, corner, ...
std::vector<Ids> tet10Facets() {
  return {{0, 4, 1, 5, 2, 6}, {0, 7, 3, 8, 1, 4}, {0, 6, 2, 9, 3, 7}, {1, 8, 3, 9, 2, 5}};
}

// Two 10-node tetrahedra on the face of corners 0, 1, 2: the second takes them as 0, 2, 1, so
// its facet 0 lists the shared six nodes in the opposite orientation (0, 6, 2, 5, 1, 4).
ListTopology twoQuadraticTetrahedra() {
  ListTopology t;
  t.cells.emplace_back(Ids{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, tet10Facets());
  t.cells.emplace_back(Ids{0, 2, 1, 10, 6, 5, 4, 11, 12, 13}, tet10Facets());
  t.finish();
  return t;
}

// The cells of an application mesh as list cells, node ids shifted by offset.
void appendCells(ListTopology& t, const KiVolumeTopologyExplicitI& from, std::size_t offset) {
  for (std::size_t c = 0; c < from.getNumCells(); ++c) {
    const KiVolumeCell* cell = from.getCell(c);
    Ids nodes;
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i)
      nodes.push_back(cell->getNodeIndex(i) + offset);
    std::vector<Ids> facets(cell->getNumFacets());
    for (std::size_t f = 0; f < facets.size(); ++f)
      cell->appendLocalNodesIndexOfFacet(f, facets[f]);
    t.cells.emplace_back(std::move(nodes), std::move(facets));
  }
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

// Random small meshes of every cell kind, with shared and repeated node ids, some cells refused.
class RandomMesh {
 public:
  explicit RandomMesh(unsigned seed) : m_rng(seed) {}

  ListTopology make() {
    ListTopology t;
    const std::size_t numCells = pick(0, 12);
    const std::size_t numNodes = pick(1, 16);  // few nodes: cells share faces often
    for (std::size_t c = 0; c < numCells; ++c) {
      std::vector<Ids> facets;
      switch (pick(0, 4)) {
        case 0:
          facets = app::hexFacets();
          break;
        case 1:
          facets = app::tetFacets();
          break;
        case 2:
          facets = app::pyramidFacets();
          break;
        case 3:
          facets = app::wedgeFacets();
          break;
        default:
          facets = app::pentaPrismFacets();
          break;
      }
      std::size_t numLocal = 0;
      for (const Ids& f : facets)
        for (std::size_t l : f) numLocal = std::max(numLocal, l + 1);
      Ids nodes(numLocal);
      for (std::size_t& id : nodes) id = pick(0, numNodes - 1);  // repeats allowed
      // Often copy a facet of an earlier cell, in the opposite orientation, to share it.
      if (!t.cells.empty() && pick(0, 2) != 0) {
        const ListCell& other = t.cells[pick(0, t.cells.size() - 1)];
        Ids theirs;
        other.appendNodesIndexOfFacet(pick(0, other.getNumFacets() - 1), theirs);
        const Ids& mine = facets[pick(0, facets.size() - 1)];
        if (mine.size() == theirs.size())
          for (std::size_t i = 0; i < mine.size(); ++i)
            nodes[mine[i]] = theirs[theirs.size() - 1 - i];
      }
      t.cells.emplace_back(std::move(nodes), std::move(facets));
    }
    t.finish();
    return t;
  }

  std::size_t pick(std::size_t lo, std::size_t hi) {
    return std::uniform_int_distribution<std::size_t>(lo, hi)(m_rng);
  }

 private:
  std::mt19937 m_rng;
};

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
  struct Mesh : KiVolumeMeshUnstructured {
    const ListTopology* t;
    const KiGeometryI& getGeometry() const override { return noGeometry(); }
    const KiVolumeTopologyExplicitI& getTopology() const override { return *t; }
  } mesh;
  mesh.t = &topo;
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

// A list topology with node ids spread by a stride above a first id, and without cell objects
// for every missingEvery-th cell (0: none).
class SpreadTopology : public ListTopology {
 public:
  std::size_t beginId = 0;
  std::size_t missingEvery = 0;

  SpreadTopology(const ListTopology& from, std::size_t begin, std::size_t stride,
                 std::size_t missing)
      : beginId(begin), missingEvery(missing) {
    for (const ListCell& cell : from.cells) {
      Ids nodes;
      for (std::size_t id : cell.nodes()) nodes.push_back(begin + id * stride);
      std::vector<Ids> facets(cell.getNumFacets());
      for (std::size_t f = 0; f < facets.size(); ++f)
        cell.appendLocalNodesIndexOfFacet(f, facets[f]);
      cells.emplace_back(std::move(nodes), std::move(facets));
    }
    dead = from.dead;
    finish();
    endNodeId = std::max(endNodeId, begin);
  }
  std::size_t getBeginNodeId() const override { return beginId; }
  const KiVolumeCell* getCell(std::size_t id) const override {
    if (missingEvery != 0 && id % missingEvery == missingEvery - 1) return nullptr;
    return ListTopology::getCell(id);
  }
};

// Owner and facet of the faces of a chained table filled with every accepted facet in cell order,
// read in its iteration order, and the largest number of accepted cells sharing a face.
std::pair<std::vector<std::pair<std::size_t, std::size_t>>, std::size_t> filledTableOrder(
    const KiVolumeTopologyExplicitI& topo, const KiCellFilterI* filter) {
  KxHashTableForSkin table;
  table.resetForCells(topo.getNumCells());
  std::map<Ids, std::size_t> uses;
  std::size_t most = 0;
  Ids scratch;
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    if (filter != nullptr && !filter->acceptCell(c)) continue;
    const KiVolumeCell* cell = topo.getCell(c);
    if (cell == nullptr) continue;
    for (std::size_t f = 0; f < cell->getNumFacets(); ++f) {
      scratch.clear();
      cell->appendNodesIndexOfFacet(f, scratch);
      table.addOrErase(KxSkinFace(c, f, scratch.data(), scratch.size()));
      most = std::max(most, ++uses[skintest::faceKey(scratch)]);
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> order;
  for (const KxSkinFace& face : table) order.emplace_back(face.getOwnerCell(), face.facetIndex);
  return {order, most};
}

// The pass gives the faces, owners, facets and order of a chained table filled facet by facet
// (faces met once, twice and three times or more; faces of up to and of more than four nodes;
// ids from a first id, dense or spread far apart; filtered, dead and missing cells). The parallel
// pass gives the same when no face has more than two cells.
TEST(KxSkinExtractTool, PassGivesTheOrderOfATableFilledFacetByFacet) {
  RandomMesh gen(777);
  std::vector<ListTopology> bases;
  for (int i = 0; i < 60; ++i) bases.push_back(gen.make());
  // Larger meshes: hexahedra and tetrahedra with some cells listed two or three times.
  for (int k = 0; k < 2; ++k) {
    ListTopology t;
    appendCells(t, k == 0 ? app::makeHexMesh(6)->getTopology() : app::makeTetMesh(5)->getTopology(),
                0);
    const std::size_t n = t.cells.size();
    for (std::size_t c = 0; c < n; c += 7) t.cells.push_back(t.cells[c]);
    for (std::size_t c = 0; c < n; c += 11) t.cells.push_back(t.cells[c]);
    std::shuffle(t.cells.begin(), t.cells.end(), std::mt19937(k));
    bases.push_back(std::move(t));
  }
  struct Spread {
    std::size_t begin, stride, missingEvery;
  };
  const Spread spreads[] = {{0, 1, 0}, {9, 1, 5}, {123456, 1000, 0}, {5, 1 << 20, 3}};
  const app::CellFilter userFilter([](std::size_t id) { return id % 5 != 2; });
  bool metThrice = false;
  bool largeFaces = false;
  for (std::size_t m = 0; m < bases.size(); ++m) {
    ListTopology base = bases[m];
    base.dead.assign(base.cells.size(), false);
    for (std::size_t c = 3; c < base.cells.size(); c += 4) base.dead[c] = true;
    for (const Spread& spread : spreads) {
      const SpreadTopology topo(base, spread.begin, spread.stride, spread.missingEvery);
      const KxCellFilterIFromDeadCellFilter deadAndUser(&userFilter, topo);
      const KxCellFilterIFromDeadCell deadOnly(topo);
      for (const KiCellFilterI* f : {static_cast<const KiCellFilterI*>(nullptr),
                                     static_cast<const KiCellFilterI*>(&userFilter),
                                     static_cast<const KiCellFilterI*>(&deadOnly),
                                     static_cast<const KiCellFilterI*>(&deadAndUser)}) {
        SCOPED_TRACE(testing::Message() << "mesh " << m << " begin " << spread.begin << " stride "
                                        << spread.stride << " filter " << (f != nullptr));
        const auto expected = filledTableOrder(topo, f);
        metThrice = metThrice || expected.second >= 3;
        KxSkinExtractTool serial(topo, noGeometry());
        const auto faces = serial.buildFaceTable(f);
        ASSERT_EQ(entries(faces.get()), expected.first);
        faces->forEach([&](const KxSkinFace& face) {
          largeFaces = largeFaces || !face.getRemainingIds().empty();
        });
        if (expected.second <= 2) {
          KxSkinExtractToolTBB parallel(topo, noGeometry());
          ASSERT_EQ(entries(parallel.buildFaceTable(f).get()), expected.first);
        }
      }
    }
  }
  EXPECT_TRUE(metThrice);
  EXPECT_TRUE(largeFaces);
}

// Node ids past 32 bits take the pass's wide records: the faces, owners, facets and order are
// those of a chained table filled facet by facet, serial and parallel.
TEST(KxSkinExtractTool, NodeIdsPast32BitsGiveTheOrderOfAFilledTable) {
  RandomMesh gen(4242);
  std::vector<ListTopology> bases;
  for (int i = 0; i < 20; ++i) bases.push_back(gen.make());
  ListTopology tet;
  appendCells(tet, app::makeTetMesh(4)->getTopology(), 0);
  for (std::size_t c = 0; c < tet.cells.size(); c += 9) tet.cells.push_back(tet.cells[c]);
  bases.push_back(std::move(tet));
  const std::size_t begin = static_cast<std::size_t>((std::uint64_t{1} << 32) + 7);
  if (begin < 7) GTEST_SKIP() << "size_t has 32 bits";
  for (std::size_t m = 0; m < bases.size(); ++m) {
    SCOPED_TRACE(m);
    const SpreadTopology topo(bases[m], begin, 3, 0);
    const auto expected = filledTableOrder(topo, nullptr);
    KxSkinExtractTool serial(topo, noGeometry());
    ASSERT_EQ(entries(serial.buildFaceTable(nullptr).get()), expected.first);
    if (expected.second <= 2) {
      KxSkinExtractToolTBB parallel(topo, noGeometry());
      ASSERT_EQ(entries(parallel.buildFaceTable(nullptr).get()), expected.first);
    }
  }
}

// Faces whose keys all hash alike take one bucket of the chained table: forty triangles and
// twenty quadrilaterals in two buckets, some of them met twice, among faces of other buckets. The
// pass gives the faces, owners, facets and order of a table filled facet by facet, serial and
// parallel.
TEST(KxSkinExtractTool, ManyFacesOfOneBucketKeepTheOrderOfAFilledTable) {
  std::vector<Ids> triangles;
  std::vector<Ids> quadrilaterals;
  for (std::size_t a = 0; a < 200; ++a) {
    for (std::size_t b = a + 1; b < 200; ++b) {
      for (std::size_t c = b + 1; c < 200; ++c) {
        // The hash of a sorted key: 3 id0 + 7 id1 + 11 id2 + 17 id3.
        if (triangles.size() < 50 && 3 * a + 7 * b + 11 * c == 1500) triangles.push_back({c, a, b});
        const std::size_t d = 2000 - 3 * a - 7 * b - 11 * c;
        if (quadrilaterals.size() < 20 && 3 * a + 7 * b + 11 * c < 2000 && d % 17 == 0 &&
            d / 17 > c && d / 17 < 200) {
          quadrilaterals.push_back({b, c, d / 17, a});
        }
      }
    }
  }
  ASSERT_EQ(triangles.size(), 50u);
  ASSERT_EQ(quadrilaterals.size(), 20u);
  Ids nodes;
  for (std::size_t i = 0; i < 200; ++i) nodes.push_back(i);
  ListTopology topo;
  // Cell 1 meets triangles 30 to 39 again (in reverse), which leave; cell 3 lists faces of other
  // buckets between the quadrilaterals' cell and its own.
  topo.cells.emplace_back(nodes, std::vector<Ids>(triangles.begin(), triangles.begin() + 40));
  std::vector<Ids> second(triangles.begin() + 30, triangles.end());
  for (std::size_t i = 0; i < 10; ++i) std::reverse(second[i].begin(), second[i].end());
  topo.cells.emplace_back(nodes, second);
  topo.cells.emplace_back(nodes, quadrilaterals);
  std::vector<Ids> others;
  for (std::size_t i = 0; i < 30; ++i) others.push_back({i, i + 1, i + 2});
  topo.cells.emplace_back(nodes, others);
  topo.finish();
  const auto expected = filledTableOrder(topo, nullptr);
  EXPECT_EQ(expected.first.size(), 30u + 10u + 20u + 30u);
  KxSkinExtractTool serial(topo, noGeometry());
  EXPECT_EQ(entries(serial.buildFaceTable(nullptr).get()), expected.first);
  KxSkinExtractToolTBB parallel(topo, noGeometry());
  EXPECT_EQ(entries(parallel.buildFaceTable(nullptr).get()), expected.first);
}

// Facets of every size from none to six ids, each met by one, two or three cells in lists of
// different order, with ids from 0, from 9 and past 32 bits: the faces, owners, facets and order
// of a chained table filled facet by facet, serial and (faces of at most two cells) parallel.
TEST(KxSkinExtractTool, FacetsOfAnySizeMetOnceTwiceOrThrice) {
  const std::size_t wide = static_cast<std::size_t>((std::uint64_t{1} << 32) + 7);
  for (std::size_t size = 0; size <= 6; ++size) {
    for (std::size_t times = 1; times <= 3; ++times) {
      // Cell c lists the shared ids 20..20+size rotated by c, then a facet of its own and, for
      // faces of up to four ids, a second shared facet of one id less.
      ListTopology base;
      for (std::size_t c = 0; c < times; ++c) {
        Ids nodes;
        for (std::size_t i = 0; i < size; ++i) nodes.push_back(20 + (i + c) % size);
        const std::size_t own = nodes.size();
        nodes.push_back(40 + c);
        nodes.push_back(50 + c);
        Ids shared(size);
        for (std::size_t i = 0; i < size; ++i) shared[i] = i;
        std::vector<Ids> facets{shared, Ids{own, own + 1, 0 < size ? 0 : own}};
        if (size >= 2 && size <= 4) facets.push_back(Ids(shared.begin() + 1, shared.end()));
        base.cells.emplace_back(std::move(nodes), std::move(facets));
      }
      base.finish();
      for (std::size_t begin : {std::size_t{0}, std::size_t{9}, wide}) {
        if (begin == wide && begin < 7) continue;  // 32-bit size_t
        SCOPED_TRACE(testing::Message()
                     << "size " << size << " times " << times << " begin " << begin);
        const SpreadTopology topo(base, begin, 1, 0);
        const auto expected = filledTableOrder(topo, nullptr);
        KxSkinExtractTool serial(topo, noGeometry());
        const auto faces = serial.buildFaceTable(nullptr);
        ASSERT_EQ(entries(faces.get()), expected.first);
        EXPECT_EQ(asSet(faceKeys(faces.get(), topo)), skintest::oddFaces(topo, nullptr));
        if (expected.second <= 2) {
          KxSkinExtractToolTBB parallel(topo, noGeometry());
          EXPECT_EQ(entries(parallel.buildFaceTable(nullptr).get()), expected.first);
        }
      }
    }
  }
}

// An id outside the node range, below its first id or past its end, anywhere in a facet of one
// to six ids, met after faces of the same cell: the pass throws for the lowest bad cell and the
// first bad id of its facet's list, serial and parallel.
TEST(KxSkinExtractTool, BadIdAnywhereInAFacetThrowsForTheFirstBadCell) {
  for (std::size_t size = 1; size <= 6; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (const bool below : {true, false}) {
        // Node ids [10, 30); cell 1 names a bad id at place `at` of its facet 2, then another
        // one; cell 2 names one in its facet 0.
        ListTopology topo;
        const std::size_t bad = below ? 3 : 30;
        for (std::size_t c = 0; c < 3; ++c) {
          Ids nodes;
          for (std::size_t i = 0; i < size; ++i) nodes.push_back(10 + (i + c) % 20);
          std::vector<Ids> facets;
          for (std::size_t f = 0; f < 4; ++f) {
            Ids facet;
            for (std::size_t i = 0; i < size; ++i) facet.push_back((i + f) % size);
            facets.push_back(facet);
          }
          // The node list names the other bad id first: the owner cells' check, were the
          // facet's faces kept, would name that one.
          if (c == 1) {
            facets[2][at] = nodes.size() + 1;
            if (at + 1 < size) facets[2][at + 1] = nodes.size();
          }
          if (c == 2) facets[0][0] = nodes.size() + 1;
          nodes.push_back(below ? 31 : 2);
          nodes.push_back(bad);
          topo.cells.emplace_back(std::move(nodes), std::move(facets));
        }
        topo.beginNodeId = 10;
        topo.endNodeId = 30;
        topo.touch();
        SCOPED_TRACE(testing::Message() << "size " << size << " at " << at << " below " << below);
        const std::string expected = "cell 1 names node id " + std::to_string(bad) + ",";
        KxSkinExtractTool serial(topo, noGeometry());
        KxSkinExtractToolTBB parallel(topo, noGeometry());
        for (KxSkinExtractTool* tool : {&serial, static_cast<KxSkinExtractTool*>(&parallel)}) {
          try {
            tool->buildFaceOrder(nullptr);
            ADD_FAILURE() << "expected std::out_of_range";
          } catch (const std::out_of_range& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
          }
        }
      }
    }
  }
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
  struct Mesh : KiVolumeMeshUnstructured {
    const KiVolumeTopologyExplicitI* t;
    const KiGeometryI& getGeometry() const override { return noGeometry(); }
    const KiVolumeTopologyExplicitI& getTopology() const override { return *t; }
  } mesh;
  mesh.t = &topo;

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

}  // namespace test_kx_skin_extract_tool
