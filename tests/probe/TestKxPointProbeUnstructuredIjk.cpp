// Point probes of unstructured-ijk and hexahedron-ijk meshes.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BlockMesh.h"
#include "ProbeFixtures.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"
#include "probe/KxPerMeshCaches.h"
#include "probe/KxPointProbeVolumeHexahedronIjk.h"
#include "probe/KxPointProbeVolumeUnstructuredIjk.h"

namespace test_kx_point_probe_unstructured_ijk {

namespace {

using probefix::cellOf;
using probefix::Ijk;
using probefix::kNone;
using probefix::linearField;
using probefix::linearVec3;
using Probes = std::vector<KxPointProbeVolumeUnstructuredIjk*>;
using app::latticePoint;
using Meshes = app::HalfStepBlock;

// Checks that two kinds of point probe find the right cell of a small block of cells 0.5 wide and
// interpolate fields there. The hexahedron probe is also reached through a pointer to the
// unstructured-ijk probe, so one loop can run the same checks on both. A probing call sets the
// current cell, and the getters and interpolation functions then read it, so the order of calls
// matters throughout. Probes of one mesh share a view and an octree through per-mesh caches, whose
// counts are checked as probes come and go.
TEST(KxPointProbeUnstructuredIjk, NewProbesAndWeightSizes) {
  Meshes m;
  KxPointProbeVolumeUnstructuredIjk unst(m.unstructuredIjk);
  KxPointProbeVolumeHexahedronIjk hexa(m.hexahedronIjk);
  // Before the first query there is no cell, yet the weights already have a size: eight zeros for
  // both kinds.
  for (KxPointProbeVolumeUnstructuredIjk* probe : Probes{&unst, &hexa}) {
    EXPECT_FALSE(probe->isFound());
    EXPECT_EQ(cellOf(*probe), kNone);
    EXPECT_EQ(probe->getCell(), nullptr);
    std::vector<double> w;
    probe->getWeights(w);
    EXPECT_EQ(w, std::vector<double>(8, 0.0));
  }
  EXPECT_NE(unst.getView(), nullptr);
  // The hexahedron probe works without a view or an inner probe, so code holding only the base
  // pointer has to expect null from both getters.
  EXPECT_EQ(hexa.getView(), nullptr);
  EXPECT_EQ(hexa.getInnerProbe(), nullptr);
  // With cells 0.5 wide this point lies in cell (1, 1, 1). The number of weights follows the cell
  // found: 27 in one mesh, 8 in the other.
  const KbVec3d p(0.6, 0.7, 0.8);
  ASSERT_TRUE(unst.probe(p));
  ASSERT_TRUE(hexa.probe(p));
  std::vector<double> w;
  unst.getWeights(w);
  EXPECT_EQ(w.size(), 27u);
  hexa.getWeights(w);
  EXPECT_EQ(w.size(), 8u);
  // A failed query keeps the size.
  EXPECT_FALSE(unst.probe(KbVec3d(9, 9, 9)));
  unst.getWeights(w);
  EXPECT_EQ(w.size(), 27u);
}

// View id 29 is (2, 1, 4) for ni = 3, nj = 2.
TEST(KxPointProbeUnstructuredIjk, ViewIdsSplitIntoIjk) {
  Meshes m;
  KxPointProbeVolumeUnstructuredIjk probe(m.unstructuredIjk);
  // A quarter on each axis is the middle of a cell 0.5 wide, so rounding cannot move the point
  // into a neighbour.
  const KbVec3d centre = latticePoint(2, 1, 4) + KbVec3d(0.25, 0.25, 0.25);
  ASSERT_TRUE(probe.probe(centre));
  // The flat id runs over i first, then j, then k: 2 + 3 * (1 + 2 * 4) = 29.
  EXPECT_EQ(probe.getInnerProbe()->getCellId(), 29u);
  EXPECT_EQ(cellOf(probe), (Ijk{2, 1, 4}));
  EXPECT_EQ(probe.getCellIndex(), 29u);
  // Compares addresses: this probe hands out the cell object of the mesh, not a copy.
  EXPECT_EQ(probe.getCell(), m.cells.getCell(2, 1, 4));
  // The current cell can also be set by id without a point, and UNDEFINED_ID clears it again.
  probe.setCellFromId(29);
  EXPECT_EQ(cellOf(probe), (Ijk{2, 1, 4}));
  probe.setCellFromId(UNDEFINED_ID);
  EXPECT_EQ(cellOf(probe), kNone);
}

// Linear fields by node id are exact; Ijk sets give the cell value whatever their binding, which
// shows that the concrete probe types choose the unstructured-ijk forms.
TEST(KxPointProbeUnstructuredIjk, ValuesThroughBothFormsOnBothKinds) {
  Meshes m;
  const probefix::FieldI<double> scalar(
      [&m](std::size_t id) { return linearField(m.lattice.coords.at(id)); }, KiDataSet::PER_NODE);
  const probefix::FieldI<KbVec3d> vec3(
      [&m](std::size_t id) { return linearVec3(m.lattice.coords.at(id)); }, KiDataSet::PER_NODE);
  // Each index has its own decimal digit, so cell (2, 1, 4) gives 214 and swapped indices would
  // show in the value.
  const probefix::FieldIjk<double> cellValues(
      [](std::size_t i, std::size_t j, std::size_t k) { return double(100 * i + 10 * j + k); },
      KiDataSet::PER_NODE);
  KxPointProbeVolumeUnstructuredIjk unst(m.unstructuredIjk);
  KxPointProbeVolumeHexahedronIjk hexa(m.hexahedronIjk);
  std::mt19937 random(4);
  // Reaches a tenth beyond the block on either side, so that the loop meets both hits and misses.
  std::uniform_real_distribution<double> u(-0.1, 1.1);
  std::size_t found = 0;
  for (int n = 0; n < 300; ++n) {
    const KbVec3d p(1.5 * u(random), 1.0 * u(random), 2.5 * u(random));
    const bool a = unst.probe(p);
    const bool b = hexa.probe(p);
    EXPECT_EQ(a, b);
    // Compared after misses too, where both probes must have dropped the cell of the previous
    // point.
    EXPECT_EQ(cellOf(unst), cellOf(hexa));
    if (!a) {
      // Without a current cell interpolation gives zero, not a value left from the last hit.
      EXPECT_EQ(interpolateScalar(unst, scalar), 0.0);
      EXPECT_EQ(interpolateVec3(hexa, vec3), KbVec3d(0, 0, 0));
      EXPECT_EQ(interpolateScalar(hexa, cellValues), 0.0);
      continue;
    }
    ++found;
    const Ijk c = cellOf(unst);
    for (KxPointProbeVolumeUnstructuredIjk* probe : Probes{&unst, &hexa}) {
      EXPECT_NEAR(interpolateScalar(*probe, scalar), linearField(p), 1e-12);
      const KbVec3d v = interpolateVec3(*probe, vec3);
      for (int x = 0; x < 3; ++x) EXPECT_NEAR(v[x], linearVec3(p)[x], 1e-12);
      EXPECT_EQ(interpolateScalar(*probe, cellValues), double(100 * c.i + 10 * c.j + c.k));
    }
    // Here the static type is the derived class, so the overload is chosen from that type instead
    // of from the base type used in the loop above.
    const KxPointProbeVolumeHexahedronIjk& concrete = hexa;
    EXPECT_EQ(interpolateScalar(concrete, cellValues), double(100 * c.i + 10 * c.j + c.k));
  }
  // Each axis hits with probability 1 / 1.2, all three with about 0.58, so some 174 of 300 points
  // are expected inside. The bound keeps the loop from passing on misses alone.
  EXPECT_GT(found, 150u);
}

TEST(KxPointProbeUnstructuredIjk, HintsFiltersAndDeadCells) {
  Meshes m;
  const KbVec3d onFace(1.0, 0.25, 0.25);  // shared by (1, 0, 0) and (2, 0, 0)
  const app::CellFilterIjk none(probefix::noCell);
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind);
    std::unique_ptr<KxPointProbeVolumeUnstructuredIjk> probe;
    if (kind == 0) {
      probe = std::make_unique<KxPointProbeVolumeUnstructuredIjk>(m.unstructuredIjk);
    } else {
      probe = std::make_unique<KxPointProbeVolumeHexahedronIjk>(m.hexahedronIjk);
    }
    ASSERT_TRUE(probe->probe(onFace));
    // Either cell is a valid answer for a point on the shared face, so the test takes whichever
    // the plain search returns and uses the neighbour as the hint.
    const Ijk plain = cellOf(*probe);
    const Ijk other = plain.i == 1 ? Ijk{2, 0, 0} : Ijk{1, 0, 0};
    ASSERT_TRUE(probe->probeFromCell(onFace, other.i, other.j, other.k));
    EXPECT_EQ(cellOf(*probe), other);
    // Hints with an undefined index or one past the end (i = 3 of 3, k = 5 of 5) must fall back to
    // the plain search and its answer.
    for (const Ijk& hint :
         {Ijk{UNDEFINED_ID, 0, 0}, Ijk{0, UNDEFINED_ID, 0}, kNone, Ijk{3, 0, 0}, Ijk{0, 0, 5}}) {
      ASSERT_TRUE(probe->probeFromCell(onFace, hint.i, hint.j, hint.k)) << hint;
      EXPECT_EQ(cellOf(*probe), plain) << hint;
    }
    ASSERT_TRUE(probe->probeFromCellIndex(onFace, 30, nullptr));  // beyond the 30 cells
    EXPECT_EQ(cellOf(*probe), plain);
    // The filter accepts no cell, so the query fails although the point is inside, and the earlier
    // cell is cleared. A hinted cell has to pass the filter as well.
    EXPECT_FALSE(probe->probe(onFace, &none));
    EXPECT_EQ(cellOf(*probe), kNone);
    EXPECT_FALSE(probe->probeFromCell(onFace, other.i, other.j, other.k, &none));
    EXPECT_EQ(probe->getCell(), nullptr);
  }
  // A dead hint holding the point is not returned.
  m.hexahedra.deadFlag = true;
  m.hexahedra.dead = {{1, 0, 0}};
  // Setting the fields does not move the stamp, so a new one is taken to mark the topology as
  // changed.
  m.hexahedra.stamp = KxTimeStamp::getTimeStamp();
  KxPointProbeVolumeHexahedronIjk hexa(m.hexahedronIjk);
  ASSERT_TRUE(hexa.probeFromCell(onFace, 1, 0, 0));
  EXPECT_EQ(cellOf(hexa), (Ijk{2, 0, 0}));
  // This point is the middle of dead cell (1, 0, 0) and touches no neighbour, so no living cell
  // can replace the hint.
  EXPECT_FALSE(hexa.probeFromCell(KbVec3d(0.75, 0.25, 0.25), 1, 0, 0));
  // One cell object per probe, refilled by each call.
  ASSERT_TRUE(hexa.probe(KbVec3d(0.25, 0.25, 0.25)));
  const KiVolumeCell* cell = hexa.getCell();
  EXPECT_EQ(cell, hexa.getCell());
  // Compares node ids, not addresses, because the probe fills a cell object of its own.
  EXPECT_EQ(stubs::nodeIds(cell), stubs::nodeIds(m.cells.getCell(0, 0, 0)));
}

// All probes of a mesh share one view and one octree; the last one frees them; a throwing first
// build leaves no cache entry.
TEST(KxPointProbeUnstructuredIjk, SharingAndFailedBuilds) {
  Meshes m;
  auto& views = KxPerMeshCaches::unstructuredIjk();
  auto& octrees = KxPerMeshCaches::unstructured();
  auto& hexaOctrees = KxPerMeshCaches::hexahedronIjk();
  // Views are counted by mesh address, while the octrees of this kind are counted by view address,
  // as the checks below use them.
  const KiVolumeMeshUnstructuredIjk* key = &m.unstructuredIjk;
  {
    std::unique_ptr<KiPointProbeUnstructuredIjk> a(
        KiPointProbeUnstructuredIjk::getNewInstance(m.unstructuredIjk));
    KxPointProbeVolumeUnstructuredIjk b(m.unstructuredIjk);
    // A cast to a reference throws if the factory returns another type, so this line also checks
    // which class it creates.
    const auto& concrete = dynamic_cast<const KxPointProbeVolumeUnstructuredIjk&>(*a);
    EXPECT_EQ(concrete.getView(), b.getView());
    EXPECT_EQ(concrete.getInnerProbe()->getOctree(), b.getInnerProbe()->getOctree());
    EXPECT_EQ(views.getCount(key), 2u);
    EXPECT_EQ(octrees.getCount(b.getView()), 2u);
    std::unique_ptr<KiPointProbeUnstructuredIjk> c(
        KiPointProbeUnstructuredIjk::getNewInstance(m.hexahedronIjk));
    KxPointProbeVolumeHexahedronIjk d(m.hexahedronIjk);
    EXPECT_EQ(dynamic_cast<const KxPointProbeVolumeHexahedronIjk&>(*c).getOctree(), d.getOctree());
    EXPECT_EQ(hexaOctrees.getCount(&m.hexahedronIjk), 2u);
  }
  // Leaving the block destroyed all four probes, so both counts are back to zero.
  EXPECT_EQ(views.getCount(key), 0u);
  EXPECT_EQ(hexaOctrees.getCount(&m.hexahedronIjk), 0u);

  // The ids are changed only after the entries are gone, so the constructors below must build anew
  // and read them.
  m.cells.cells[7].ids[3] = 9999;  // cell 7 names a node beyond the range
  m.hexahedra.offset = 1000;       // every hexahedron does
  const std::size_t numViews = views.getNumEntries(), numOctrees = octrees.getNumEntries();
  for (int kind = 0; kind < 2; ++kind) {
    try {
      if (kind == 0) {
        KxPointProbeVolumeUnstructuredIjk probe(m.unstructuredIjk);
      } else {
        KxPointProbeVolumeHexahedronIjk probe(m.hexahedronIjk);
      }
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      // The message has to contain the offending node id. An exception of another type is not
      // caught here and fails the test.
      EXPECT_NE(std::string(e.what()).find(kind == 0 ? "9999" : "1000"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(views.getNumEntries(), numViews);
  EXPECT_EQ(octrees.getNumEntries(), numOctrees);
  EXPECT_EQ(hexaOctrees.getCount(&m.hexahedronIjk), 0u);
}

// A probe on a mesh whose counts changed reports the cells of the new counts.
TEST(KxPointProbeUnstructuredIjk, FollowsChangedCounts) {
  Meshes m;
  KxPointProbeVolumeUnstructuredIjk probe(m.unstructuredIjk);
  // The offsets stay below the cell width of 0.5, so the point lies inside cell (1, 1, 2) before
  // and after the resize.
  const KbVec3d p = latticePoint(1, 1, 2) + KbVec3d(0.1, 0.2, 0.3);
  ASSERT_TRUE(probe.probe(p));
  EXPECT_EQ(cellOf(probe), (Ijk{1, 1, 2}));
  EXPECT_EQ(probe.getCellIndex(), 1u + 3 + 12);
  m.resize(2, 3, 4);
  ASSERT_TRUE(probe.probe(p));
  EXPECT_EQ(cellOf(probe), (Ijk{1, 1, 2}));
  // The triple stays the same but the flat id moves from 16 to 15, since a row now has 2 cells and
  // a layer still has 6. An outdated ni would show here.
  EXPECT_EQ(probe.getCellIndex(), 1u + 2 + 12);
  EXPECT_EQ(probe.getCell(), m.cells.getCell(1, 1, 2));
  // A second probe of the changed mesh finds the view up to date and shares it.
  KxPointProbeVolumeUnstructuredIjk second(m.unstructuredIjk);
  second.update();
  ASSERT_TRUE(second.probeFromCell(p, 1, 1, 2));
  EXPECT_EQ(cellOf(second), (Ijk{1, 1, 2}));
  EXPECT_EQ(second.getView(), probe.getView());
  // Lattice point (2, 3, 4) is the far corner of the resized block, so a small step beyond it is
  // outside.
  const KbVec3d outside = latticePoint(2, 3, 4) + KbVec3d(0.1, 0.1, 0.1);
  EXPECT_FALSE(probe.probe(outside));
}

// Probes of one mesh on several threads, the mesh unchanged: the answers of the serial run.
TEST(KxPointProbeUnstructuredIjk, ThreadsAgreeWithSerial) {
  Meshes m;
  std::vector<KbVec3d> points;
  std::mt19937 random(6);
  std::uniform_real_distribution<double> u(-0.1, 1.1);
  for (int n = 0; n < 800; ++n) points.emplace_back(1.5 * u(random), u(random), 2.5 * u(random));
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind);
    // A probe keeps its current cell between calls, so each thread makes its own and only the mesh
    // and the caches are shared.
    auto make = [&]() -> std::unique_ptr<KxPointProbeVolumeUnstructuredIjk> {
      if (kind == 0) return std::make_unique<KxPointProbeVolumeUnstructuredIjk>(m.unstructuredIjk);
      return std::make_unique<KxPointProbeVolumeHexahedronIjk>(m.hexahedronIjk);
    };
    auto serialProbe = make();
    // The parallel results are sized up front: threads write to separate elements, and the vector
    // must not grow meanwhile.
    std::vector<std::size_t> serial, parallel(points.size());
    for (const KbVec3d& p : points) {
      serialProbe->probe(p);
      serial.push_back(serialProbe->getCellIndex());
    }
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t) {
      // The loop variable t is captured by value because it changes while the threads run; the
      // rest outlives them through the join.
      threads.emplace_back([&, t] {
        auto probe = make();
        // Every fourth point from t on: thread 1 takes 1, 5, 9 and so on, so no index is written
        // twice.
        for (std::size_t i = t; i < points.size(); i += 4) {
          probe->probe(points[i]);
          parallel[i] = probe->getCellIndex();
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(parallel, serial);
  }
}

TEST(KxPointProbeUnstructuredIjk, BadInputFindsNothing) {
  Meshes m;
  // The field is 3 everywhere, so a result of 0 can only mean that no cell was used.
  const probefix::FieldI<double> f([](std::size_t) { return 3.0; }, KiDataSet::PER_NODE);
  KxPointProbeVolumeUnstructuredIjk unst(m.unstructuredIjk);
  KxPointProbeVolumeHexahedronIjk hexa(m.hexahedronIjk);
  for (KxPointProbeVolumeUnstructuredIjk* probe : Probes{&unst, &hexa}) {
    for (const KbVec3d& p : probefix::badPoints()) {
      EXPECT_FALSE(probe->probe(p)) << p;
      // Cell (0, 0, 0) is a valid hint, so the rejection comes from the point itself.
      EXPECT_FALSE(probe->probeFromCell(p, 0, 0, 0)) << p;
      EXPECT_EQ(cellOf(*probe), kNone);
      EXPECT_EQ(interpolateScalar(*probe, f), 0.0);
    }
  }
  // Meshes without cells.
  for (const Ijk& counts : {Ijk{0, 2, 5}, Ijk{3, 0, 5}, Ijk{3, 2, 0}}) {
    SCOPED_TRACE(counts);
    Meshes empty;
    empty.resize(counts.i, counts.j, counts.k);
    KxPointProbeVolumeUnstructuredIjk a(empty.unstructuredIjk);
    KxPointProbeVolumeHexahedronIjk b(empty.hexahedronIjk);
    for (KxPointProbeVolumeUnstructuredIjk* probe : Probes{&a, &b}) {
      EXPECT_FALSE(probe->probe(KbVec3d(0.1, 0.1, 0.1)));
      EXPECT_FALSE(probe->probeFromCell(KbVec3d(0.1, 0.1, 0.1), 0, 0, 0));
      EXPECT_FALSE(probe->probeFromCellIndex(KbVec3d(0.1, 0.1, 0.1), 0, nullptr));
      EXPECT_EQ(probe->getCellIndex(), UNDEFINED_ID);
    }
  }
}

}  // namespace

}  // namespace test_kx_point_probe_unstructured_ijk
