#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BlockMesh.h"
#include "ProbeTestMeshes.h"
#include "framework/KxParallel.h"
#include "probe/KxCellBboxIjk.h"
#include "probe/KxCellBboxUnstructuredI.h"
#include "probe/KxCellOctreeIjk.h"
#include "probe/KxCellOctreeUnstructuredI.h"

namespace test_kx_cell_bbox {

namespace {

bool sameBox(const KxBox3d& a, const KxBox3d& b) { return std::equal(a.v, a.v + 6, b.v); }

// Both managers give the same boxes; the storing one leaves dead cells at the empty box, the
// computing one computes them on request. A cell without nodes has the inverted box.
TEST(KxCellBbox, ManagersAgreeOnLiveCellsAndKeepTheEmptyAndInvertedBoxes) {
  probetest::Mesh mesh;
  probetest::addTetrahedron(mesh, KbVec3d(0, 0, 0), 1.0);
  probetest::addTetrahedron(mesh, KbVec3d(2, 3, 4), 0.5);
  mesh.topology.add<probetest::NodelessCell>({});
  mesh.topology.dead.insert(1);
  const KxBox3d live{{0, 0, 0, 1, 1, 1}};
  const KxBox3d deadCell{{2, 3, 4, 2.5, 3.5, 4.5}};
  for (bool cacheBoxes : {false, true}) {
    SCOPED_TRACE(cacheBoxes ? "stored" : "computed");
    KxCellBboxUnstructuredI boxes(mesh, cacheBoxes);
    boxes.prepare();
    KxBox3d box = KxBox3d::empty();
    EXPECT_TRUE(sameBox(boxes.getManager()->copyBbox(box, 0), live));
    EXPECT_TRUE(
        sameBox(boxes.getManager()->copyBbox(box, 1), cacheBoxes ? KxBox3d::empty() : deadCell));
    EXPECT_TRUE(sameBox(boxes.getManager()->copyBbox(box, 2), KxBox3d::inverted()));
    EXPECT_TRUE(sameBox(boxes.getManager()->getBbox(0), live));
    // Inclusive on faces and corners; nothing in an inverted or empty box.
    for (const KbVec3d& p : {KbVec3d(0, 0, 0), KbVec3d(1, 1, 1), KbVec3d(0.5, 0, 1)}) {
      EXPECT_TRUE(boxes.isPointInBbox(p, 0));
    }
    EXPECT_FALSE(boxes.isPointInBbox(KbVec3d(1 + 1e-12, 0.5, 0.5), 0));
    EXPECT_FALSE(boxes.isPointInBbox(KbVec3d(0.5, 0.5, std::nan("")), 0));
    EXPECT_FALSE(boxes.isPointInBbox(KbVec3d(0, 0, 0), 2));
    EXPECT_FALSE(boxes.isPointInBbox(KbVec3d(32767, 32767, 32767), cacheBoxes ? 1 : 2));
  }
}

TEST(KxCellBbox, StoredBoxesFollowTheMeshAtEachBuildAndNeverReadPastTheVector) {
  probetest::Mesh mesh;
  probetest::addTetrahedron(mesh, KbVec3d(0, 0, 0), 1.0);
  KxCellBboxUnstructuredI boxes(mesh, true);
  boxes.prepare();
  for (KbVec3d& p : mesh.geometry.coords) p = p * 2.0;
  probetest::addTetrahedron(mesh, KbVec3d(5, 5, 5), 1.0);
  KxBox3d box;
  EXPECT_TRUE(sameBox(boxes.getManager()->copyBbox(box, 0), KxBox3d{{0, 0, 0, 1, 1, 1}}));
  EXPECT_TRUE(sameBox(boxes.getManager()->copyBbox(box, 1), KxBox3d::empty()));
  boxes.prepare();
  EXPECT_TRUE(sameBox(boxes.getManager()->copyBbox(box, 0), KxBox3d{{0, 0, 0, 2, 2, 2}}));
  EXPECT_TRUE(sameBox(boxes.getManager()->copyBbox(box, 1), KxBox3d{{5, 5, 5, 6, 6, 6}}));
}

// A bent curvilinear lattice and a hexahedron-ijk lattice of ni x nj x nk cells. The hexahedra
// whose linear index is a key of bad name that key's value as their node 5.
struct IjkKinds {
  struct Hexahedra : app::HexaTopologyIjk {
    using app::HexaTopologyIjk::HexaTopologyIjk;
    std::map<std::size_t, std::size_t> bad;
    void getCellNodeIds(std::size_t i, std::size_t j, std::size_t k, std::size_t& n0,
                        std::size_t& n1, std::size_t& n2, std::size_t& n3, std::size_t& n4,
                        std::size_t& n5, std::size_t& n6, std::size_t& n7) const override {
      app::HexaTopologyIjk::getCellNodeIds(i, j, k, n0, n1, n2, n3, n4, n5, n6, n7);
      const auto it = bad.find(i + ni * (j + nj * k));
      if (it != bad.end()) n5 = it->second;
    }
  };

  stubs::TopologyIjk topology;
  app::GeometryIjk curved{app::bentNode};
  app::CurvilinearMesh curvilinear{curved, topology};
  app::LatticeGeometry lattice;
  Hexahedra hexa;
  app::HexahedronIjkMesh hexahedra{lattice, hexa};

  IjkKinds(std::size_t ni, std::size_t nj, std::size_t nk)
      : topology(ni, nj, nk), hexa(ni, nj, nk, app::kLatticeOffset) {
    lattice.fill(ni, nj, nk);
  }
  std::size_t numCells() const { return topology.ni * topology.nj * topology.nk; }
  KxTriplet cellAt(std::size_t index) const {
    const std::size_t ni = topology.ni, nj = topology.nj;
    return KxTriplet(index % ni, index / ni % nj, index / (ni * nj));
  }
  bool isLive(std::size_t index) const {
    const KxTriplet c = cellAt(index);
    return !topology.isDead(c.getI(), c.getJ(), c.getK());
  }
  // Every third cell dead and the nodes moved (changed), or all cells live on the first nodes.
  void setChanged(bool changed) {
    topology.dead.clear();
    hexa.dead.clear();
    topology.deadFlag = hexa.deadFlag = changed;
    for (std::size_t index = 0; changed && index < numCells(); index += 3) {
      const KxTriplet c = cellAt(index);
      topology.dead.insert({c.getI(), c.getJ(), c.getK()});
      hexa.dead.insert({c.getI(), c.getJ(), c.getK()});
    }
    const double shift = changed ? 0.25 : 0.0;
    curved.f = [shift](std::size_t i, std::size_t j, std::size_t k) {
      return app::bentNode(i, j, k) + KbVec3d(shift, 0, -shift);
    };
    lattice.fill(topology.ni, topology.nj, topology.nk);
    for (KbVec3d& p : lattice.coords) p = p + KbVec3d(0, shift, 0);
  }
};

template <typename T>
const typename KxCellBbox<T>::StorageManager::Boxes& storedBoxes(const KxCellBbox<T>& boxes) {
  return dynamic_cast<const typename KxCellBbox<T>::StorageManager&>(*boxes.getManager())
      .getBoxes();
}

// Stores the boxes of mesh unchanged, then changes it (setChanged: other coordinates, dead cells)
// and stores them again, serially or in parallel: every box is then the box computed on request of
// cell idOf(index), bit for bit, or the empty box where live(index) is false.
template <typename Bbox, typename T, typename Mesh>
void expectStoredBoxesAreComputedBoxes(const Mesh& mesh, std::size_t n,
                                       const std::function<void(bool)>& setChanged,
                                       const std::function<T(std::size_t)>& idOf,
                                       const std::function<bool(std::size_t)>& live) {
  for (bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "parallel");
    setChanged(false);
    Bbox stored(mesh, true);
    stored.prepare();
    setChanged(true);
    KxParallel::setForceSerial(serial);
    stored.prepare();
    KxParallel::clearForceSerial();
    Bbox computed(mesh, false);
    computed.prepare();
    const auto& boxes = storedBoxes<T>(stored);
    ASSERT_EQ(boxes.size(), n);
    std::size_t numLive = 0;
    for (std::size_t index = 0; index < n; ++index) {
      KxBox3d expected = KxBox3d::empty();
      if (live(index)) {
        ++numLive;
        computed.getManager()->copyBbox(expected, idOf(index));
      }
      ASSERT_TRUE(sameBox(boxes[index], expected)) << index;
    }
    EXPECT_GT(numLive, n / 2);
  }
}

// Stored serially and in parallel, on meshes of several chunks of the parallel pass: the boxes
// computed on request, bit for bit, also where the vector held other boxes of an earlier build, and
// the empty box of every dead cell.
TEST(KxCellBbox, StoredBoxesAreTheComputedBoxesSerialAndParallel) {
  {
    SCOPED_TRACE("unstructured");
    auto mesh = probetest::makeLatticeMesh(7, true, 0.05);  // 2,058 tetrahedra
    mesh->topology.add<probetest::NodelessCell>({});
    const std::vector<KbVec3d> first = mesh->geometry.coords;
    const std::size_t n = mesh->topology.getNumCells();
    expectStoredBoxesAreComputedBoxes<KxCellBboxUnstructuredI, std::size_t>(
        *mesh, n,
        [&](bool changed) {
          mesh->topology.dead.clear();
          mesh->geometry.coords = first;
          if (!changed) return;
          for (std::size_t id = 1; id < n; id += 4) mesh->topology.dead.insert(id);
          for (KbVec3d& p : mesh->geometry.coords) p = p * 1.5;
        },
        [](std::size_t index) { return index; },
        [&](std::size_t index) { return mesh->topology.dead.count(index) == 0; });
  }
  IjkKinds kinds(13, 11, 9);  // 1,287 cells
  const auto setChanged = [&](bool changed) { kinds.setChanged(changed); };
  const auto idOf = [&](std::size_t index) { return kinds.cellAt(index); };
  const auto live = [&](std::size_t index) { return kinds.isLive(index); };
  {
    SCOPED_TRACE("curvilinear");
    expectStoredBoxesAreComputedBoxes<KxCellBboxCurvilinear, KxTriplet>(
        kinds.curvilinear, kinds.numCells(), setChanged, idOf, live);
  }
  {
    SCOPED_TRACE("hexahedron-ijk");
    expectStoredBoxesAreComputedBoxes<KxCellBboxHexaIjk, KxTriplet>(
        kinds.hexahedra, kinds.numCells(), setChanged, idOf, live);
  }
}

// The message of the std::out_of_range that f throws; empty, with a failure, when it throws none.
std::string outOfRangeMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::out_of_range& e) {
    return e.what();
  }
  ADD_FAILURE() << "no std::out_of_range";
  return std::string();
}

// Bad node ids in two late cells of different chunks: storing the boxes, and building an octree
// with stored boxes, throw for the lower cell, with the same message serially and in parallel.
// After the failed store no box is kept; once the mesh is mended the next store succeeds.
TEST(KxCellBbox, BadNodeIdsInLateCellsThrowForTheLowestSerialAndParallel) {
  probetest::Settings settings(6, 40, true);
  auto mesh = probetest::makeLatticeMesh(7, true, 0.0);  // 2,058 tetrahedra
  IjkKinds kinds(13, 11, 9);                             // 1,287 hexahedra
  const std::size_t n = mesh->topology.getNumCells();
  std::ostringstream lowestIjk;
  lowestIjk << "cell " << kinds.cellAt(1000) << " names node id 900000";
  struct Case {
    const char* name;
    std::string expected;
    std::function<void(bool)> setBad;
    std::function<std::size_t()> store;  // the stored boxes' count
    std::function<void()> buildOctree;
  };
  std::unique_ptr<KxCellBboxUnstructuredI> unstructured;
  std::unique_ptr<KxCellBboxHexaIjk> hexahedra;
  const Case cases[] = {{"unstructured", "cell 1400 names node id 900000",
                         [&](bool bad) {
                           mesh->topology.idsOf(1400)[2] = bad ? 900000 : 1;
                           mesh->topology.idsOf(n - 1)[0] = bad ? 900001 : 2;
                         },
                         [&] {
                           if (!unstructured)
                             unstructured = std::make_unique<KxCellBboxUnstructuredI>(*mesh, true);
                           unstructured->prepare();
                           return storedBoxes<std::size_t>(*unstructured).size();
                         },
                         [&] { KxCellOctreeUnstructuredI octree(*mesh); }},
                        {"hexahedron-ijk", lowestIjk.str(),
                         [&](bool bad) {
                           kinds.hexa.bad.clear();
                           if (bad)
                             kinds.hexa.bad = {{1000, 900000}, {kinds.numCells() - 2, 900001}};
                         },
                         [&] {
                           if (!hexahedra)
                             hexahedra = std::make_unique<KxCellBboxHexaIjk>(kinds.hexahedra, true);
                           hexahedra->prepare();
                           return storedBoxes<KxTriplet>(*hexahedra).size();
                         },
                         [&] { KxCellOctreeHexahedronIjk octree(kinds.hexahedra); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setBad(false);
    const std::size_t count = c.store();
    c.setBad(true);
    for (bool serial : {true, false}) {
      SCOPED_TRACE(serial ? "serial" : "parallel");
      KxParallel::setForceSerial(serial);
      const std::string stored = outOfRangeMessage([&] { c.store(); });
      const std::string built = outOfRangeMessage(c.buildOctree);
      KxParallel::clearForceSerial();
      EXPECT_EQ(stored.rfind(c.expected, 0), 0u) << stored;
      EXPECT_EQ(built, stored);
    }
    if (c.name == std::string("unstructured")) {
      EXPECT_TRUE(storedBoxes<std::size_t>(*unstructured).empty());
      EXPECT_FALSE(unstructured->isPointInBbox(KbVec3d(0.01, 0.01, 0.01), 0));
    } else {
      EXPECT_TRUE(storedBoxes<KxTriplet>(*hexahedra).empty());
      EXPECT_FALSE(hexahedra->isPointInBbox(app::latticePoint(0, 0, 0), KxTriplet(0, 0, 0)));
    }
    c.setBad(false);
    EXPECT_EQ(c.store(), count);
    EXPECT_NO_THROW(c.buildOctree());
  }
  EXPECT_FALSE(mesh->geometry.badIdSeen.load());
}

// The curvilinear box passes read the nodes row by row (RowWalk): every cell's box is the one
// computed from its eight nodes, bit for bit, on a bent grid of odd counts with dead cells, signed
// zeros, infinities and NaN coordinates, serially and in chunks; a node that throws makes the
// lowest cell reading it throw, as the per-cell boxes do.
TEST(KxCellBbox, CurvilinearRowWalkGivesTheCellBoxesBitForBit) {
  const std::size_t ni = 13, nj = 11, nk = 9;  // 1,287 cells, three chunks of the parallel pass
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  std::pair<std::size_t, std::size_t> throwing{SIZE_MAX, SIZE_MAX};  // node ids i + 100 (j + 100 k)
  app::GeometryIjk geometry([&](std::size_t i, std::size_t j, std::size_t k) {
    const std::size_t id = i + 100 * (j + 100 * k);
    if (id == throwing.first || id == throwing.second)
      throw std::runtime_error("node " + std::to_string(id));
    KbVec3d p = app::bentNode(i, j, k);
    switch ((i + 3 * j + 5 * k) % 11) {
      case 0:
        p.x = -0.0;
        break;
      case 1:
        p.x = 0.0;
        break;
      case 2:
        p.y = nan;
        break;
      case 3:
        p.z = (k % 2 != 0) ? inf : -inf;
        break;
      case 4:
        p = KbVec3d(nan, nan, nan);
        break;
      case 5:
        p.y = (j % 2 != 0) ? -0.0 : 0.0;
        break;
      default:
        break;
    }
    return p;
  });
  stubs::TopologyIjk topology(ni, nj, nk);
  topology.deadFlag = true;
  for (std::size_t k = 0; k < nk; ++k)
    for (std::size_t i = 0; i < ni; i += 4) topology.dead.insert({i, (i + k) % nj, k});
  const KxCellBboxCurvilinear::CalculatorCurvilinear calculator(geometry);
  const KxParallel::IjkWalk cells{ni, nj};
  const std::size_t n = ni * nj * nk;
  // The boxes of the live cells from walk; a dead cell's stays empty.
  const auto boxesOf = [&](const auto& walk) {
    std::vector<KxBox3d> boxes(n, KxBox3d::empty());
    KxParallel::forEachIndex(n, walk, [&](std::size_t index, const auto& at) {
      if (!topology.isDead(at.i, at.j, at.k)) calculator.computeBbox(walk.id(at), boxes[index]);
    });
    return boxes;
  };
  const auto messageOf = [&](const auto& walk) {
    try {
      boxesOf(walk);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no throw");
  };
  for (bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "parallel");
    KxParallel::setForceSerial(serial);
    throwing = {SIZE_MAX, SIZE_MAX};
    const std::vector<KxBox3d> expected = boxesOf(cells);
    const std::vector<KxBox3d> rows = boxesOf(KxCellBboxCurvilinear::RowWalk{cells});
    for (std::size_t index = 0; index < n; ++index)
      ASSERT_EQ(std::memcmp(rows[index].v, expected[index].v, sizeof(KxBox3d)), 0) << index;
    // Node (6, 4, 3) first read by cell (5, 3, 2); node (2, 9, 7) by a later chunk.
    throwing = {2 + 100 * (9 + 100 * 7), 6 + 100 * (4 + 100 * 3)};
    EXPECT_EQ(messageOf(KxCellBboxCurvilinear::RowWalk{cells}), messageOf(cells));
    EXPECT_EQ(messageOf(cells), "node 30406");
    KxParallel::clearForceSerial();
  }
}

}  // namespace

}  // namespace test_kx_cell_bbox
