/*
 * Checks the octrees over (i, j, k) meshes against a brute-force scan, together with the caches
 * that share them per mesh and the parallel build. IjkMeshes holds one perturbed lattice and shows
 * it through several mesh interfaces, so trees of different kinds can be compared cell for cell.
 * Cells are converted between triplets and the linear index i + ni (j + nj k), which the leaves
 * store and the scan returns. Changes go through reshape or setDead, whose new time stamps tell
 * existing trees that they are stale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ProbeTestMeshes.h"
#include "framework/KxParallel.h"
#include "probe/KxCellOctreeIjk.h"
#include "probe/KxPerMeshCaches.h"

namespace test_kx_cell_octree_ijk {

namespace {

using probetest::Settings;

// Supplies the counts, dead cells and time stamp that the three topology interfaces have in
// common. The fields are public so that a test can set them directly, for instance to counts that
// no longer fit the nodes; such a write leaves the stamp as it was, so a tree built earlier isn't
// told of it.
template <typename Base>
struct Counts : Base {
  std::size_t ni = 0, nj = 0, nk = 0;
  std::set<std::array<std::size_t, 3>> dead;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  std::size_t getNumCellsI() const override { return ni; }
  std::size_t getNumCellsJ() const override { return nj; }
  std::size_t getNumCellsK() const override { return nk; }
  bool hasDeadCells() const override { return !dead.empty(); }
  bool isDead(std::size_t i, std::size_t j, std::size_t k) const override {
    return dead.count({i, j, k}) != 0;
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

using TopologyCounts = Counts<KiTopologyIjk>;

// Node ids refer to the reversed node order, so they are valid only with the geometry of
// IjkMeshes::Hexahedra and not with the twin's.
struct HexaTopology : Counts<KiHexahedronTopologyExplicitIjk> {
  std::vector<std::size_t> ids;  // 8 per cell, cell i + ni (j + nj k)
  std::size_t endNode = 0;
  void getCellNodeIds(std::size_t i, std::size_t j, std::size_t k, std::size_t& n0, std::size_t& n1,
                      std::size_t& n2, std::size_t& n3, std::size_t& n4, std::size_t& n5,
                      std::size_t& n6, std::size_t& n7) const override {
    // The eight ids of a cell lie side by side: in a 3 x 2 x 2 mesh, cell (1, 1, 1) has index 1 +
    // 3 * (1 + 2 * 1) = 10 and its ids start at 80.
    const std::size_t* n = &ids.at(8 * (i + ni * (j + nj * k)));
    n0 = n[0], n1 = n[1], n2 = n[2], n3 = n[3], n4 = n[4], n5 = n[5], n6 = n[6], n7 = n[7];
  }
  std::size_t getEndNodeId() const override { return endNode; }
};

// The twin's cells by (i, j, k).
struct ExplicitIjkTopology : Counts<KiVolumeTopologyExplicitIjk> {
  const probetest::Topology* twin = nullptr;
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return twin->getCell(i + ni * (j + nj * k));
  }
  std::size_t getEndNodeId() const override { return twin->getEndNodeId(); }
};

// Reads the twin's nodes by grid position. An axis with ni cells has ni + 1 nodes, hence the
// strides; nk isn't needed because k varies slowest. Stamp and box come from the twin too, so
// touching the twin's geometry makes curvilinear trees stale and leaves hexahedron trees alone.
struct GridGeometry : KiGeometryIjk {
  probetest::Geometry* nodes = nullptr;  // node i + (ni + 1)(j + (nj + 1) k)
  std::size_t ni = 0, nj = 0;
  KbVec3d getCoord(std::size_t i, std::size_t j, std::size_t k) const override {
    return nodes->getCoord(i + (ni + 1) * (j + (nj + 1) * k));
  }
  std::size_t getTimeStamp() const override { return nodes->getTimeStamp(); }
  KbVec3d getMin() const override { return nodes->getMin(); }
  KbVec3d getMax() const override { return nodes->getMax(); }
};

// One lattice seen three ways: a curvilinear mesh, a hexahedron-ijk mesh (node ids in reverse
// order) and an explicit twin whose cell i + ni (j + nj k) is hexahedron (i, j, k), for the
// brute-force scan.
struct IjkMeshes {
  probetest::Mesh twin;
  TopologyCounts counts;
  GridGeometry grid;
  HexaTopology hexa;
  ExplicitIjkTopology explicitIjk;

  // The three mesh views hold a pointer back to the enclosing object, and the topologies point at
  // its twin. A copied IjkMeshes would still refer to the original, so it is handed around by
  // reference.
  struct Curvilinear : KiVolumeMeshCurvilinear {
    IjkMeshes* m;
    const KiTopologyIjk& getTopology() const override { return m->counts; }
    const KiGeometryIjk& getGeometry() const override { return m->grid; }
  } curvilinear;
  struct Hexahedra : KiVolumeMeshHexahedronIjk {
    IjkMeshes* m;
    // The twin's coordinates from last to first. It is a separate geometry with its own stamp and
    // call counters, which the twin's touch doesn't change.
    probetest::Geometry reversed;
    const KiHexahedronTopologyExplicitIjk& getTopology() const override { return m->hexa; }
    const KiGeometryI& getGeometry() const override { return reversed; }
  } hexahedra;
  struct UnstructuredIjk : KiVolumeMeshUnstructuredIjk {
    IjkMeshes* m;
    const KiVolumeTopologyExplicitIjk& getTopology() const override { return m->explicitIjk; }
    const KiGeometryI& getGeometry() const override { return m->twin.geometry; }
  } unstructuredIjk;

  IjkMeshes(std::size_t ni, std::size_t nj, std::size_t nk, unsigned seed) {
    curvilinear.m = this;
    hexahedra.m = this;
    unstructuredIjk.m = this;
    // The pointers have to be in place before any mesh view is used. They stay valid through later
    // calls of reshape, which assigns to the twin's members rather than replacing the objects.
    explicitIjk.twin = &twin.topology;
    grid.nodes = &twin.geometry;
    reshape(ni, nj, nk, seed);
  }

  // New counts and coordinates, no dead cells, new stamps.
  void reshape(std::size_t ni, std::size_t nj, std::size_t nk, unsigned seed) {
    // The same seed and counts give the same lattice, so a failure can be repeated.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> shift(-0.3, 0.3);
    auto& coords = twin.geometry.coords;
    coords.clear();
    for (std::size_t k = 0; k <= nk; ++k)
      for (std::size_t j = 0; j <= nj; ++j)
        for (std::size_t i = 0; i <= ni; ++i) {
          KbVec3d p(static_cast<double>(i), 0.5 * static_cast<double>(j),
                    2.0 * static_cast<double>(k));
          // A shift is at most 0.3 of the node spacing (1 in x, 0.5 in y, 2 in z), so neighbouring
          // nodes keep at least 0.4 of it between them and don't change order. End nodes don't
          // move along their axis, which keeps the outer faces flat and the box at ni by 0.5 nj by
          // 2 nk.
          if (i > 0 && i < ni) p.x += shift(random);
          if (j > 0 && j < nj) p.y += 0.5 * shift(random);
          if (k > 0 && k < nk) p.z += 2.0 * shift(random);
          coords.push_back(p);
        }
    const std::size_t numNodes = coords.size();
    // A new topology drops the old cells and the old dead cells together.
    twin.topology = probetest::Topology();
    hexa.ids.clear();
    for (std::size_t k = 0; k < nk; ++k)
      for (std::size_t j = 0; j < nj; ++j)
        for (std::size_t i = 0; i < ni; ++i) {
          // s is the number of nodes in one k layer. The node order goes round the face at k and
          // then round the one at k + 1: in a 4 x 3 x 2 mesh s is 20, and cell 0 has nodes 0, 1,
          // 6, 5, 20, 21, 26, 25.
          const std::size_t s = (ni + 1) * (nj + 1), first = i + (ni + 1) * j + s * k;
          const std::vector<std::size_t> n = {
              first,     first + 1,     first + ni + 2,     first + ni + 1,
              first + s, first + s + 1, first + s + ni + 2, first + s + ni + 1};
          twin.topology.add<app::HexCell>(n);
          // Node id becomes numNodes - 1 - id, matching the reversed coordinates below: with 60
          // nodes, id 0 turns into 59, and the last entry of the reversed list is the first node
          // of the twin. Code that confuses node ids with grid positions therefore reads wrong
          // places here.
          for (std::size_t id : n) hexa.ids.push_back(numNodes - 1 - id);
        }
    twin.topology.endNode = numNodes;
    hexahedra.reversed.coords.assign(coords.rbegin(), coords.rend());
    // The topologies and the grid each keep their own counts, and they have to agree because each
    // computes strides from its own.
    counts.ni = hexa.ni = explicitIjk.ni = grid.ni = ni;
    counts.nj = hexa.nj = explicitIjk.nj = grid.nj = nj;
    counts.nk = hexa.nk = explicitIjk.nk = nk;
    hexa.endNode = numNodes;
    counts.dead.clear();
    hexa.dead.clear();
    // Stamps come last, when counts, ids and coordinates are consistent again.
    counts.stamp = hexa.stamp = KxTimeStamp::getTimeStamp();
    twin.geometry.touch();
    hexahedra.reversed.touch();
  }

  // Replaces the dead cells of the curvilinear and hexahedron topologies and of the twin, so the
  // scan skips what the octrees skip. No node moves, so only the two topology stamps are renewed.
  // An earlier set isn't kept.
  void setDead(const std::set<std::array<std::size_t, 3>>& cells) {
    counts.dead = hexa.dead = cells;
    twin.topology.dead.clear();
    for (const auto& c : cells)
      twin.topology.dead.insert(c[0] + counts.ni * (c[1] + counts.nj * c[2]));
    counts.stamp = hexa.stamp = KxTimeStamp::getTimeStamp();
  }

  // Inverse of the linear index, using the current counts. In a 4 x 3 x 2 mesh, id 21 gives 21 % 4
  // = 1, 21 / 4 % 3 = 2 and 21 / 12 = 1. An undefined id needs its own branch, since the divisions
  // would turn it into an ordinary-looking triplet.
  KxTriplet tripletOf(std::size_t id) const {
    if (id == UNDEFINED_ID) return KxTriplet::undefined();
    return KxTriplet(id % counts.ni, (id / counts.ni) % counts.nj, id / (counts.ni * counts.nj));
  }
};

// The index weights differ, so mixed-up indices change the answer: (1, 0, 0) gives 1 and is
// refused, while (0, 1, 0) gives 2 and is accepted. The stamp is constant because the rule never
// changes.
struct FilterIjk : KiCellFilterIjk {
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return (i + 2 * j + 3 * k) % 4 != 1;
  }
  std::size_t getTimeStamp() const override { return 1; }
};

// The same rule for the scan, which knows cells by linear id. The id is converted with the counts
// current at the time of the call, so m must be set before use and may be reshaped between scans.
struct FilterTwin : KiCellFilterI {
  const IjkMeshes* m;
  bool acceptCell(std::size_t id) const override {
    const KxTriplet t = m->tripletOf(id);
    return FilterIjk().acceptCell(t.getI(), t.getJ(), t.getK());
  }
  std::size_t getTimeStamp() const override { return 1; }
};

// Looks up the same points in both trees and the scan. The ASSERT inside ends this helper only,
// not the test that called it.
void expectBothMatchBruteForce(IjkMeshes& meshes, KxCellOctreeIjk& curvilinear,
                               KxCellOctreeIjk& hexahedra, bool filtered) {
  const std::vector<KbVec3d> points = probetest::probePoints(meshes.twin, 800, -0.5, 5);
  FilterIjk filter;
  FilterTwin twinFilter;
  twinFilter.m = &meshes;
  std::vector<double> weights(27);
  std::size_t found = 0;
  // Made anew on each call, after the caller has reshaped the mesh or changed its dead cells.
  const probetest::BruteForceFinder bruteForce(meshes.twin, filtered ? &twinFilter : nullptr);
  for (const KbVec3d& p : points) {
    const std::size_t id = bruteForce.find(p);
    for (KxCellOctreeIjk* octree : {&curvilinear, &hexahedra}) {
      // A tree answers undefined for a point outside its own box, even where the scan might accept
      // a cell, so the scan's answer counts only inside the box.
      const KxTriplet expected =
          octree->getBox().contains(p) ? meshes.tripletOf(id) : KxTriplet::undefined();
      const KxTriplet actual = octree->findCell(p, weights, filtered ? &filter : nullptr);
      ASSERT_TRUE(actual == expected)
          << actual << " " << expected << " at " << p.x << " " << p.y << " " << p.z;
    }
    if (id != UNDEFINED_ID) ++found;
  }
  // Without a single hit, the comparison would pass by matching undefined with undefined.
  EXPECT_GT(found, 0u);
}

struct OracleSettings {
  int depth, cellsPerTile;
  bool cacheBoxes;
};

// GoogleTest needs unique names made of letters, digits and underscores. All three settings go
// into the name, as in D6M40Stored and D6M40Computed, which differ only in the last.
std::string settingsName(const ::testing::TestParamInfo<OracleSettings>& info) {
  return "D" + std::to_string(info.param.depth) + "M" + std::to_string(info.param.cellsPerTile) +
         (info.param.cacheBoxes ? "Stored" : "Computed");
}

class IjkOctreeOracle : public ::testing::TestWithParam<OracleSettings> {};

TEST_P(IjkOctreeOracle, FindCellEqualsBruteForceInKjiOrderAndAfterCountsChange) {
  const OracleSettings s = GetParam();
  Settings settings(s.depth, s.cellsPerTile, s.cacheBoxes);
  // The 24 cells fit into one tile where the limit is 40, while a limit of 1 forces splits down to
  // the permitted depth. The same two trees live through all the changes below, so each later
  // comparison also tests that they notice stale data.
  IjkMeshes meshes(4, 3, 2, 1);
  KxCellOctreeCurvilinear curvilinear(meshes.curvilinear);
  KxCellOctreeHexahedronIjk hexahedra(meshes.hexahedra);
  expectBothMatchBruteForce(meshes, curvilinear, hexahedra, false);

  meshes.setDead({{0, 0, 0}, {1, 2, 1}, {3, 1, 0}});
  expectBothMatchBruteForce(meshes, curvilinear, hexahedra, true);

  // New counts with new stamps: both trees are rebuilt to the new cells, larger and smaller.
  meshes.reshape(2, 5, 3, 2);
  expectBothMatchBruteForce(meshes, curvilinear, hexahedra, false);
  meshes.reshape(1, 1, 2, 3);
  expectBothMatchBruteForce(meshes, curvilinear, hexahedra, true);
}

INSTANTIATE_TEST_SUITE_P(Settings, IjkOctreeOracle,
                         ::testing::Values(OracleSettings{6, 40, false},
                                           OracleSettings{6, 40, true}, OracleSettings{0, 1, false},
                                           OracleSettings{0, 1, true}, OracleSettings{3, 1, false},
                                           OracleSettings{3, 1, true}),
                         settingsName);

TEST(KxCellOctreeHexahedronIjk, NodeIdOutsideTheTopologyThrowsNamingTheCell) {
  for (bool cacheBoxes : {false, true}) {
    Settings settings(6, 40, cacheBoxes);
    IjkMeshes meshes(3, 2, 2, 4);
    // Corner 5 of cell 10, so entry 85. The mesh has 4 * 3 * 3 = 36 nodes, which puts 5000 far
    // outside.
    meshes.hexa.ids[8 * (1 + 3 * (1 + 2 * 1)) + 5] = 5000;  // cell (1, 1, 1)
    try {
      KxCellOctreeHexahedronIjk octree(meshes.hexahedra);
      FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("cell (1,1,1)"), std::string::npos) << message;
      EXPECT_NE(message.find("node id 5000"), std::string::npos) << message;
    }
    // The id has to be checked before it is used: no coordinate may have been requested with it,
    // whether boxes are stored or computed.
    EXPECT_FALSE(meshes.hexahedra.reversed.badIdSeen.load());
  }
}

TEST(KxCellOctreeCurvilinear, CellCountsWhoseProductOverflowsThrowWhenBoxesAreStored) {
  Settings settings(2, 40, true);
  IjkMeshes meshes(1, 1, 1, 8);
  // Three times SIZE_MAX / 2 is about one and a half times what size_t holds. A wrapped product
  // would look like a valid, smaller cell count, so the multiplication itself has to be checked.
  meshes.counts.ni = SIZE_MAX / 2;
  meshes.counts.nj = 3;
  EXPECT_THROW(KxCellOctreeCurvilinear octree(meshes.curvilinear), std::length_error);
}

TEST(KxPerMeshCaches, IjkCachesShareOneObjectPerMeshAndReleaseInReverseOrder) {
  Settings settings(6, 40, false);
  IjkMeshes meshes(3, 3, 3, 5);
  auto& curvilinearCache = KxPerMeshCaches::curvilinear();
  auto& hexahedraCache = KxPerMeshCaches::hexahedronIjk();
  {
    // The inner block ends the handles' lives, in the order c, b, a, before the counts are read
    // again.
    KxPerMeshCaches::Curvilinear::Handle a(curvilinearCache, meshes.curvilinear);
    KxPerMeshCaches::Curvilinear::Handle b(curvilinearCache, meshes.curvilinear);
    KxPerMeshCaches::HexahedronIjk::Handle c(hexahedraCache, meshes.hexahedra);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(curvilinearCache.getCount(&meshes.curvilinear), 2u);
    // Two handles on one mesh cause a single build. The hexahedron tree doesn't show up in this
    // counter because it reads the reversed geometry.
    EXPECT_EQ(meshes.twin.geometry.minCalls.load(), 1);
    std::vector<double> weights(27);
    // The centre of the 3 x 3 x 3 lattice, whose box is 3 by 1.5 by 6.
    const KbVec3d p(1.5, 0.75, 3.0);
    EXPECT_TRUE(a->findCell(p, weights, nullptr) == c->findCell(p, weights, nullptr));
  }
  EXPECT_EQ(curvilinearCache.getCount(&meshes.curvilinear), 0u);
  EXPECT_EQ(hexahedraCache.getCount(&meshes.hexahedra), 0u);
}

TEST(KxPerMeshCaches, UnstructuredIjkMeshSharesOneViewAndTheViewsOctree) {
  Settings settings(3, 2, false);
  IjkMeshes meshes(3, 2, 4, 7);
  auto& views = KxPerMeshCaches::unstructuredIjk();
  auto& octrees = KxPerMeshCaches::unstructured();
  // A probe's holdings: the view first, then the view's octree; released in reverse order.
  struct Holder {
    explicit Holder(const KiVolumeMeshUnstructuredIjk& mesh)
        : view(KxPerMeshCaches::unstructuredIjk(), mesh),
          octree(KxPerMeshCaches::unstructured(), *view) {}
    // Members are initialised in the order of declaration, not of the initialiser list, and
    // destroyed in reverse. The view must stay first: the octree handle is made from *view and has
    // to be released while the view still exists.
    KxPerMeshCaches::UnstructuredIjk::Handle view;
    KxPerMeshCaches::Unstructured::Handle octree;
  };
  {
    Holder first(meshes.unstructuredIjk), second(meshes.unstructuredIjk);
    EXPECT_EQ(first.view.get(), second.view.get());
    EXPECT_EQ(first.octree.get(), second.octree.get());
    EXPECT_EQ(views.getCount(&meshes.unstructuredIjk), 2u);
    // The octree cache is keyed by the address of the shared view, so both holders reach the same
    // entry only because they got the same view.
    EXPECT_EQ(octrees.getCount(first.view.get()), 2u);
    std::vector<double> weights(27);
    const probetest::BruteForceFinder bruteForce(meshes.twin, nullptr);
    for (const KbVec3d& p : probetest::probePoints(meshes.twin, 200, 0, 4)) {
      // The view numbers cells linearly in the twin's order, so ids can be compared without
      // conversion to triplets.
      const std::size_t expected =
          first.octree->getBox().contains(p) ? bruteForce.find(p) : UNDEFINED_ID;
      ASSERT_EQ(first.octree->findCell(p, weights, nullptr), expected);
    }
  }
  EXPECT_EQ(views.getCount(&meshes.unstructuredIjk), 0u);
}

// A look-up with a filter asks it about every candidate of the point's leaf in list order up to
// the cell it finds (the whole list when none), candidates whose child mask or compact box rejects
// the point included; the cell is the brute-force scan's. Both mesh kinds, leaves above and on the
// current depth.
TEST(KxCellOctreeIjk, FilterIsAskedAboutEveryCandidateUpToTheFoundCell) {
  // Takes down each question in order and answers by the common rule. The list is mutable because
  // acceptCell is const.
  struct Recording : KiCellFilterIjk {
    mutable std::vector<KxTriplet> asked;
    bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
      asked.emplace_back(i, j, k);
      return FilterIjk().acceptCell(i, j, k);
    }
    std::size_t getTimeStamp() const override { return 1; }
  };
  // The first pair has levels to spare for 60 cells at 4 per tile. The second can't reach one cell
  // per tile in two levels, so crowded leaves remain at the deepest one.
  for (const OracleSettings s : {OracleSettings{6, 4, false}, OracleSettings{2, 1, true}}) {
    SCOPED_TRACE(s.depth);
    Settings settings(s.depth, s.cellsPerTile, s.cacheBoxes);
    IjkMeshes meshes(5, 4, 3, 4);
    KxCellOctreeCurvilinear curvilinear(meshes.curvilinear);
    KxCellOctreeHexahedronIjk hexahedra(meshes.hexahedra);
    FilterTwin twinFilter;
    twinFilter.m = &meshes;
    Recording filter;
    std::vector<double> weights(27);
    const std::vector<KbVec3d> all = probetest::probePoints(meshes.twin, 200, -0.5, 6);
    const probetest::BruteForceFinder bruteForce(meshes.twin, &twinFilter);
    for (std::size_t n = 0; n < all.size(); n += 3) {
      const KbVec3d& p = all[n];
      const std::size_t id = bruteForce.find(p);
      // The casts give both elements one type; a braced list of two different pointer types can't
      // be deduced in a range-based for.
      for (KxCellOctreeIjk* octree : {static_cast<KxCellOctreeIjk*>(&curvilinear),
                                      static_cast<KxCellOctreeIjk*>(&hexahedra)}) {
        // Cleared per look-up, because the same filter object serves both trees and all points.
        filter.asked.clear();
        const KxTriplet found = octree->findCell(p, weights, &filter);
        const KxTriplet expected =
            octree->getBox().contains(p) ? meshes.tripletOf(id) : KxTriplet::undefined();
        ASSERT_TRUE(found == expected) << found << " " << expected << " at " << p;
        const auto candidates = octree->getCandidateCells(p);
        std::vector<KxTriplet> upTo;
        for (const std::uint32_t* it = candidates.first; it != candidates.second; ++it) {
          upTo.push_back(meshes.tripletOf(*it));
          // Stops after the found cell itself, since the filter was asked about that one too. An
          // undefined result equals no candidate, so the list is then taken to its end.
          if (upTo.back() == found) break;
        }
        // Compared before the elements, so that the loop can index both lists. A surplus question
        // would show here and nowhere else.
        ASSERT_EQ(filter.asked.size(), upTo.size()) << p;
        for (std::size_t c = 0; c < upTo.size(); ++c) {
          ASSERT_TRUE(filter.asked[c] == upTo[c]) << c << " at " << p;
        }
      }
    }
  }
}

TEST(KxCellOctreeIjk, ConcurrentQueriesMatchBruteForce) {
  Settings settings(3, 2, true);
  IjkMeshes meshes(4, 4, 3, 6);
  KxCellOctreeCurvilinear curvilinear(meshes.curvilinear);
  KxCellOctreeHexahedronIjk hexahedra(meshes.hexahedra);
  const std::vector<KbVec3d> points = probetest::probePoints(meshes.twin, 300, 0, 4);
  std::vector<KxTriplet> expected;
  const probetest::BruteForceFinder bruteForce(meshes.twin, nullptr);
  // Worked out before the threads start. The touch that follows alters the stamp and no
  // coordinate, so these answers remain right.
  for (const KbVec3d& p : points) expected.push_back(meshes.tripletOf(bruteForce.find(p)));
  meshes.twin.geometry.touch();  // stale: the threads race to one rebuild of the curvilinear tree
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each thread needs its own buffer, because findCell writes the weights of the found cell
      // into it.
      std::vector<double> weights(27);
      // Starting at t and stepping by 2 sends threads 0 and 2 over the even points and 1 and 3
      // over the odd ones, so all points are covered and pairs of threads ask about the same ones.
      for (std::size_t i = static_cast<std::size_t>(t); i < points.size(); i += 2) {
        if (!(curvilinear.findCell(points[i], weights, nullptr) == expected[i])) ++mismatches;
        if (!(hexahedra.findCell(points[i], weights, nullptr) == expected[i])) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

namespace {

// The same tiles, each with the same list or none.
void expectSameLists(const KxCellOctreeIjk& a, const KxCellOctreeIjk& b) {
  // Equal tile counts come first, as the loop uses the tile numbers of a for b as well.
  ASSERT_EQ(b.getNumTiles(), a.getNumTiles());
  for (std::size_t tile = 0; tile < a.getNumTiles(); ++tile) {
    const auto listA = a.getTileList(tile);
    const auto listB = b.getTileList(tile);
    // A tile without a list and a tile with an empty one count as different. Once this holds,
    // *listB can be read whenever listA has a value.
    ASSERT_EQ(listA.has_value(), listB.has_value()) << tile;
    if (listA) {
      ASSERT_TRUE(*listA == *listB) << tile;
    }
  }
}

// Octrees of both kinds on meshes, built serially and in parallel.
struct SerialAndParallel {
  std::unique_ptr<KxCellOctreeCurvilinear> curvilinearSerial, curvilinear;
  std::unique_ptr<KxCellOctreeHexahedronIjk> hexahedraSerial, hexahedra;
  explicit SerialAndParallel(IjkMeshes& meshes) {
    // Trees are built in their constructors, so the mode has to be set before each pair is made.
    // It is cleared once all four exist, so that later code isn't tied to either mode.
    KxParallel::setForceSerial(true);
    curvilinearSerial = std::make_unique<KxCellOctreeCurvilinear>(meshes.curvilinear);
    hexahedraSerial = std::make_unique<KxCellOctreeHexahedronIjk>(meshes.hexahedra);
    KxParallel::setForceSerial(false);
    curvilinear = std::make_unique<KxCellOctreeCurvilinear>(meshes.curvilinear);
    hexahedra = std::make_unique<KxCellOctreeHexahedronIjk>(meshes.hexahedra);
    KxParallel::clearForceSerial();
  }
  // Each kind's serial and parallel trees list the same cells.
  void expectSameLists() const {
    // The qualified name is needed because this member hides the free function of the same name.
    // The macro is needed because a fatal failure in the called function only returns from that
    // function.
    ASSERT_NO_FATAL_FAILURE(
        ::test_kx_cell_octree_ijk::expectSameLists(*curvilinearSerial, *curvilinear));
    ASSERT_NO_FATAL_FAILURE(
        ::test_kx_cell_octree_ijk::expectSameLists(*hexahedraSerial, *hexahedra));
  }
};

}  // namespace

// Serial and parallel builds of both kinds on a mesh large enough for the parallel box pass: the
// same lists, the brute-force cells and the same weights.
TEST(KxCellOctreeIjk, ParallelBuildEqualsSerialBuildAndBruteForce) {
  for (bool cacheBoxes : {false, true}) {
    Settings settings(6, 8, cacheBoxes);
    IjkMeshes meshes(12, 9, 8, 9);
    // The mesh has 12 * 9 * 8 = 864 cells, and the dead ones are the first, index 5 + 12 * (4 + 9
    // * 3) = 377, and the last, 863.
    meshes.setDead({{0, 0, 0}, {5, 4, 3}, {11, 8, 7}});
    const SerialAndParallel built(meshes);
    ASSERT_NO_FATAL_FAILURE(built.expectSameLists());
    // The constness of built covers its pointers, not the octrees they own, so a non-const
    // reference can be taken.
    KxCellOctreeCurvilinear& curvilinear = *built.curvilinear;
    KxCellOctreeHexahedronIjk& hexahedra = *built.hexahedra;
    // Serial is paired with parallel of the same kind, so any difference comes from the way of
    // building.
    const std::pair<KxCellOctreeIjk*, KxCellOctreeIjk*> pairs[] = {
        {built.curvilinearSerial.get(), &curvilinear}, {built.hexahedraSerial.get(), &hexahedra}};
    const std::vector<KbVec3d> points = probetest::probePoints(meshes.twin, 2000, -0.5, 12.5);
    const probetest::BruteForceFinder bruteForce(meshes.twin, nullptr);
    std::vector<double> a(27), b(27);
    // Points up to index 2000 are used one by one, later ones in steps of seven: 2000, 2007, 2014.
    for (std::size_t i = 0; i < points.size(); i += (i < 2000 ? 1 : 7)) {
      const KbVec3d& p = points[i];
      const KxTriplet expected = curvilinear.getBox().contains(p)
                                     ? meshes.tripletOf(bruteForce.find(p))
                                     : KxTriplet::undefined();
      for (const auto& pair : pairs) {
        ASSERT_TRUE(pair.first->findCell(p, a, nullptr) == expected) << i;
        ASSERT_TRUE(pair.second->findCell(p, b, nullptr) == expected) << i;
        // Weights are compared only for a found cell, since without one the buffers may still hold
        // the values of an earlier point. The comparison is exact: the same cell and point must
        // give the same numbers.
        if (!(expected == KxTriplet::undefined())) {
          ASSERT_EQ(a, b) << i;
        }
      }
    }
  }
}

// The box pass counts (i, j, k) on from one division per chunk: on meshes one cell thick along I
// or J (every step wraps), with dead cells and chunks starting inside a row or column, the parallel
// build lists what the serial one lists and finds the brute-force cells; a bad node id in two
// chunks throws naming the first cell, as the serial build does.
TEST(KxCellOctreeIjk, ParallelBoxPassOnThinMeshesEqualsSerial) {
  struct Shape {
    std::size_t ni, nj, nk;
  };
  // These have 725, 713 and 700 cells. Index 512 falls inside a row or column in each: it is (0,
  // 12, 20) in the first, (16, 0, 16) in the second and (0, 0, 512) in the third.
  for (const Shape shape : {Shape{1, 25, 29}, Shape{31, 1, 23}, Shape{1, 1, 700}}) {
    SCOPED_TRACE(std::to_string(shape.ni) + " x " + std::to_string(shape.nj) + " x " +
                 std::to_string(shape.nk));
    Settings settings(4, 4, false);
    IjkMeshes meshes(shape.ni, shape.nj, shape.nk, 11);
    const std::size_t n = shape.ni * shape.nj * shape.nk;
    std::set<std::array<std::size_t, 3>> dead;
    // The first and last cell and the pair on either side of index 512. In the 1 x 25 x 29 mesh,
    // 511 becomes (0, 11, 20).
    for (std::size_t index : {std::size_t(0), std::size_t(511), std::size_t(512), n - 1}) {
      dead.insert({index % shape.ni, index / shape.ni % shape.nj, index / (shape.ni * shape.nj)});
    }
    meshes.setDead(dead);
    const SerialAndParallel built(meshes);
    ASSERT_NO_FATAL_FAILURE(built.expectSameLists());
    KxCellOctreeCurvilinear& curvilinear = *built.curvilinear;
    KxCellOctreeHexahedronIjk& hexahedra = *built.hexahedra;
    // The box is 2 nk long in z, which exceeds its x and y lengths in all three shapes, so the
    // range of the points reaches past the box on each axis.
    const double extent = 2.0 * static_cast<double>(shape.nk) + 0.5;
    const probetest::BruteForceFinder bruteForce(meshes.twin, nullptr);
    std::vector<double> weights(27);
    const std::vector<KbVec3d> points = probetest::probePoints(meshes.twin, 40, -0.5, extent);
    for (std::size_t i = 0; i < points.size(); i += 17) {
      const KbVec3d& p = points[i];
      const KxTriplet expected = curvilinear.getBox().contains(p)
                                     ? meshes.tripletOf(bruteForce.find(p))
                                     : KxTriplet::undefined();
      ASSERT_TRUE(curvilinear.findCell(p, weights, nullptr) == expected);
      ASSERT_TRUE(hexahedra.findCell(p, weights, nullptr) == expected);
    }

    // Bad node ids in cells 100 and n - 2, in the two chunks of the parallel pass.
    meshes.hexa.ids[8 * 100 + 3] = 900000;
    meshes.hexa.ids[8 * (n - 2) + 1] = 900001;
    // In the 1 x 25 x 29 mesh cell 100 is (0, 0, 4), and in the 31 x 1 x 23 mesh it is (7, 0, 3).
    const KxTriplet first = meshes.tripletOf(100);
    std::ostringstream named;
    named << "cell " << first;
    // In a parallel build the later chunk may meet its bad id first, yet the error must still name
    // cell 100.
    for (bool serial : {true, false}) {
      KxParallel::setForceSerial(serial);
      try {
        KxCellOctreeHexahedronIjk octree(meshes.hexahedra);
        // Unlike FAIL, ADD_FAILURE doesn't return, so the loop goes on and clearForceSerial below
        // is still reached.
        ADD_FAILURE() << "no exception";
      } catch (const std::out_of_range& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(named.str()), std::string::npos) << message;
        EXPECT_NE(message.find("node id 900000"), std::string::npos) << message;
      }
    }
    KxParallel::clearForceSerial();
  }
}

// Counts whose product overflows throw whether boxes are stored or computed.
TEST(KxCellOctreeCurvilinear, CellCountsWhoseProductOverflowsThrowWhenBoxesAreComputed) {
  Settings settings(2, 40, false);
  IjkMeshes meshes(1, 1, 1, 8);
  // Only the topology's counts change; the grid keeps its single cell, so the exception has to
  // come from the counts alone.
  meshes.counts.ni = SIZE_MAX / 2;
  meshes.counts.nj = 3;
  EXPECT_THROW(KxCellOctreeCurvilinear octree(meshes.curvilinear), std::length_error);
}

// The leaves hold 32-bit linear indices: 2^32 cells are refused before any node is read.
TEST(KxCellOctreeCurvilinear, MoreCellsThanThirtyTwoBitIndicesThrowBeforeAnyBox) {
  Settings settings(2, 40, false);
  IjkMeshes meshes(1, 1, 1, 8);
  meshes.counts.ni = std::size_t(1) << 16;
  meshes.counts.nj = std::size_t(1) << 16;
  try {
    KxCellOctreeCurvilinear octree(meshes.curvilinear);
    ADD_FAILURE() << "no exception";
  } catch (const std::length_error& e) {
    // Where size_t has 32 bits the cell count itself overflows first, with its own message.
    const std::string message = e.what();
    // Two counts of 2^16 multiply to 2^32 = 4294967296, one more than the largest 32-bit value.
    const char* expected = sizeof(std::size_t) > 4 ? "4294967296 cells" : "overflows size_t";
    EXPECT_NE(message.find(expected), std::string::npos) << message;
  }
  // The grid still has only 8 nodes, so a pass over the claimed cells would have asked for ids
  // outside it.
  EXPECT_FALSE(meshes.twin.geometry.badIdSeen.load());
}

}  // namespace

}  // namespace test_kx_cell_octree_ijk
