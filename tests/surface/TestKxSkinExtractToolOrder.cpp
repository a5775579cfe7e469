// The order of the faces a skin pass leaves: that of a chained table filled facet by facet, for
// faces met once, twice or more, of any size, of one bucket and with ids past 32 bits; and the
// first bad node id the pass names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "SkinTestMeshes.h"
#include "SkinToolTestSupport.h"
#include "UnitCubeMesh.h"
#include "framework/KxDeadCellFilter.h"
#include "surface/KxSkinExtractTool.h"
#include "surface/KxSkinExtractToolTBB.h"

namespace test_kx_skin_extract_tool_order {

using namespace skintooltest;  // the face readers and meshes shared by the skin tool tests

namespace {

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

}  // namespace

}  // namespace test_kx_skin_extract_tool_order
