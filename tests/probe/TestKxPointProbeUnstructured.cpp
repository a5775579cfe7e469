// Point probes of unstructured volume and surface meshes, and the values read at their answers.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ProbeFixtures.h"
#include "ProbeTestMeshes.h"
#include "gridlux/Gridlux.h"
#include "probe/KxPerMeshCaches.h"
#include "probe/KxPointProbeSurfaceUnstructured.h"
#include "probe/KxPointProbeVolumeUnstructured.h"

namespace test_kx_point_probe_unstructured {

namespace {

using probefix::linearField;
using probefix::linearVec3;

// Draws n points from the cube [lo, hi) with a generator seeded by the caller, so repeated runs of
// the same build test the same points. The order in which the three draws are evaluated is left to
// the compiler, so another one may assign them to other axes.
std::vector<KbVec3d> randomPoints(std::size_t n, double lo, double hi, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<KbVec3d> points;
  for (std::size_t i = 0; i < n; ++i) points.emplace_back(u(random), u(random), u(random));
  return points;
}

// Per-node linear fields over a mesh's own coordinates.
struct NodeFields {
  probefix::FieldI<double> scalar;
  probefix::FieldI<KbVec3d> vec3;
  // Both lambdas keep a reference to g, so the geometry must outlive these fields. They ask it for
  // the node's coordinate when called, which ties the field values to the nodes as they are moved,
  // not to an ideal lattice.
  explicit NodeFields(const KiGeometryI& g)
      : scalar([&g](std::size_t id) { return linearField(g.getCoord(id)); }, KiDataSet::PER_NODE),
        vec3([&g](std::size_t id) { return linearVec3(g.getCoord(id)); }, KiDataSet::PER_NODE) {}
};

TEST(KxPointProbeUnstructured, NewProbeHoldsNoAnswer) {
  const auto volume = probetest::makeLatticeMesh(2, false, 0.0);
  const probefix::TriangleMesh surface(2);
  // The mesh's type picks the overload of getNewInstance, and each unique_ptr takes over the raw
  // pointer returned. One loop can then check the volume and the surface probe through their
  // common interface.
  std::unique_ptr<KiPointProbeUnstructured> probes[] = {
      std::unique_ptr<KiPointProbeUnstructured>(KiPointProbeUnstructured::getNewInstance(*volume)),
      std::unique_ptr<KiPointProbeUnstructured>(KiPointProbeUnstructured::getNewInstance(surface))};
  for (const auto& probe : probes) {
    EXPECT_FALSE(probe->isFound());
    EXPECT_EQ(probe->getCellId(), UNDEFINED_ID);
    EXPECT_EQ(probe->getCell(), nullptr);
    EXPECT_EQ(probe->getPoint(), KbVec3d(0, 0, 0));
    // Starting with one non-zero entry shows that getWeights replaces both the size and the
    // contents: {5.0} has to become 27 zeros.
    std::vector<double> weights{5.0};
    probe->getWeights(weights);
    EXPECT_EQ(weights, std::vector<double>(27, 0.0));
  }
}

// Every kind of cell reproduces linear fields exactly and finds what the brute force finds.
TEST(KxPointProbeVolumeUnstructured, LinearFieldsExactAndSameCellsAsBruteForce) {
  struct Case {
    std::string name;
    std::unique_ptr<KiVolumeMeshUnstructured> mesh;
    // Allowed error of interpolated values, set per kind of mesh.
    double tolerance;
  };
  // Moved nodes make trilinear hexahedra non-affine: their inside test then stops its Newton
  // iteration at its own tolerance.
  std::vector<Case> cases;
  cases.push_back({"hexahedra", probetest::makeLatticeMesh(4, false, 0.0), 1e-12});
  cases.push_back({"moved hexahedra", probetest::makeLatticeMesh(4, false, 0.08), 1e-6});
  cases.push_back({"tetrahedra", probetest::makeLatticeMesh(4, true, 0.08), 1e-12});
  cases.push_back(
      {"bent 27-node hexahedra", app::makeQuadraticHexMesh<app::Hex27Cell>(3, true), 1e-12});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NodeFields fields(c.mesh->getGeometry());
    // Each cell's value is its own id, so interpolating this field has to give back the found id
    // exactly, with no blending by node weights.
    const probefix::FieldI<double> cellIds([](std::size_t id) { return double(id); },
                                           KiDataSet::PER_CELL);
    KxPointProbeVolumeUnstructured probe(*c.mesh);
    std::size_t found = 0;
    const probetest::BruteForceFinder bruteForce(*c.mesh, nullptr);
    // The range reaches 0.05 beyond the unit cube on each side, so that misses are tested too. The
    // cube fills about 1 / 1.1^3 = 0.75 of it, roughly 300 of 400 points, which leaves room above
    // the 250 demanded below.
    for (const KbVec3d& p : randomPoints(400, -0.05, 1.05, 7)) {
      const bool hit = probe.probe(p);
      EXPECT_EQ(probe.getPoint(), p);
      const std::size_t expected = bruteForce.find(p);
      // Both searches take the lowest id among cells holding the point.
      EXPECT_EQ(probe.getCellId(), expected);
      // After a miss there is no cell to read, so both interpolations must give zero values. The
      // checks further down need a found cell and are skipped.
      if (!hit) {
        EXPECT_EQ(interpolateScalar(probe, fields.scalar), 0.0);
        EXPECT_EQ(interpolateVec3(probe, fields.vec3), KbVec3d(0, 0, 0));
        continue;
      }
      ++found;
      EXPECT_EQ(probe.getCell(), c.mesh->getTopology().getCell(probe.getCellId()));
      EXPECT_NEAR(interpolateScalar(probe, fields.scalar), linearField(p), c.tolerance);
      const KbVec3d v = interpolateVec3(probe, fields.vec3);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(v[a], linearVec3(p)[a], c.tolerance);
      EXPECT_EQ(interpolateScalar(probe, cellIds), double(probe.getCellId()));
      // Through the interface, the same overload.
      const KiPointProbeUnstructured& base = probe;
      EXPECT_EQ(interpolateScalar(base, fields.scalar), interpolateScalar(probe, fields.scalar));
    }
    // Guards against a loop that passes because nearly every point was missed.
    EXPECT_GT(found, 250u);
  }
}

// Strongly moved hexahedra, boundary nodes moved too: a point found anywhere around the mesh lies
// in the cell found, which reproduces linear fields to rounding, and points well inside are found.
TEST(KxPointProbeVolumeUnstructured, MovedHexahedraAnswerOnlyTheCellHoldingThePoint) {
  const auto mesh = probetest::makeLatticeMesh(4, false, 0.08);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> shift(-0.04, 0.04);
  // Only a coordinate lying exactly on 0 or 1 is shifted: a node inside the face x = 0 moves along
  // x alone, a corner along all three axes. This has to come before the probe is constructed,
  // because its octree is built from these coordinates.
  for (KbVec3d& p : mesh->geometry.coords) {
    for (int a = 0; a < 3; ++a) {
      if (p[a] == 0.0 || p[a] == 1.0) p[a] += shift(random);
    }
  }
  const NodeFields fields(mesh->getGeometry());
  KxPointProbeVolumeUnstructured probe(*mesh);
  std::size_t found = 0;
  // The range is 1.6 wide, so the unit cube holds about 6000 / 1.6^3 = 1465 of the points, against
  // the 1200 demanded at the end. The many points outside test that a nearby hexahedron does not
  // claim them.
  for (const KbVec3d& p : randomPoints(6000, -0.3, 1.3, 21)) {
    // Boundary nodes move by at most 0.04, so a point more than 0.05 from each side of the cube is
    // still inside the mesh and must be found. Nearer to the boundary either answer is accepted,
    // but a hit must still interpolate correctly.
    bool wellInside = true;
    for (int a = 0; a < 3; ++a) wellInside = wellInside && p[a] > 0.05 && p[a] < 0.95;
    if (!probe.probe(p)) {
      EXPECT_FALSE(wellInside) << p;
      continue;
    }
    ++found;
    EXPECT_NEAR(interpolateScalar(probe, fields.scalar), linearField(p), 1e-9)
        << p << " in cell " << probe.getCellId();
  }
  EXPECT_GT(found, 1200u);
}

TEST(KxPointProbeVolumeUnstructured, WeightsOfAFoundCellSumToOne) {
  const auto mesh = probetest::makeLatticeMesh(3, true, 0.1);
  // A field that is 1 at each node interpolates to the sum of the weights used, so this checks the
  // sum without knowing the cell's node count.
  const probefix::FieldI<double> ones([](std::size_t) { return 1.0; }, KiDataSet::PER_NODE);
  KxPointProbeVolumeUnstructured probe(*mesh);
  for (const KbVec3d& p : randomPoints(100, 0.0, 1.0, 3)) {
    // Unlike the test above, the boundary nodes are left in place here, so the cells fill the unit
    // cube and a miss is an error.
    ASSERT_TRUE(probe.probe(p));
    EXPECT_NEAR(interpolateScalar(probe, ones), 1.0, 1e-12);
    std::vector<double> w;
    probe.getWeights(w);
    // The vector keeps its initial 27 entries although a tetrahedron has four nodes; the first
    // four carry the whole weight.
    ASSERT_EQ(w.size(), 27u);
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-12);
  }
}

// Hexahedra 0 and 1 of the 2 x 2 x 2 lattice share the face x = 0.5.
TEST(KxPointProbeVolumeUnstructured, HintsWinOnSharedFacesAndBadHintsSearch) {
  auto mesh = probetest::makeLatticeMesh(2, false, 0.0);
  mesh->topology.dead = {3};
  const KbVec3d onFace(0.5, 0.25, 0.25);  // shared by cells 0 and 1
  KxPointProbeVolumeUnstructured probe(*mesh);
  // The order of these calls matters: the plain search takes the lower id 0, the hint then makes 1
  // the current answer, and the next plain search has to return to 0.
  ASSERT_TRUE(probe.probe(onFace));
  EXPECT_EQ(probe.getCellId(), 0u);
  ASSERT_TRUE(probe.probeFromCell(onFace, 1));
  EXPECT_EQ(probe.getCellId(), 1u);
  // The volume probe does not try its previous cell.
  ASSERT_TRUE(probe.probe(onFace));
  EXPECT_EQ(probe.getCellId(), 0u);

  // With true the listed ids are refused; with false, as in other tests here, the listed ids are
  // the only ones accepted.
  const app::CellFilter refuse1 = probefix::idFilter({1}, true);
  const KbVec3d inDeadCell(0.75, 0.75, 0.25);  // cell 3, dead
  const KbVec3d inCell2(0.25, 0.75, 0.25);
  struct Hint {
    const char* name;
    KbVec3d point;
    std::size_t hint;
    const KiCellFilterI* filter;
    std::size_t expected;
  };
  // The lattice has 8 cells with ids 0 to 7, so 8 is the first id out of range. UNDEFINED_ID - 1
  // is a huge id that a comparison with UNDEFINED_ID alone would let through. A rejected hint
  // leads to the ordinary search, which finds cell 2 for inCell2 but nothing for the point in the
  // dead cell.
  const Hint hints[] = {
      {"undefined", onFace, UNDEFINED_ID, nullptr, 0},
      {"refused by the filter", onFace, 1, &refuse1, 0},
      {"dead", inDeadCell, 3, nullptr, UNDEFINED_ID},
      {"not holding the point", inCell2, 1, nullptr, 2},
      {"beyond the cell count", inCell2, 8, nullptr, 2},
      {"far beyond the cell count", inCell2, UNDEFINED_ID - 1, nullptr, 2},
  };
  for (const Hint& h : hints) {
    SCOPED_TRACE(h.name);
    // A new probe for each hint keeps the answer to one case from influencing the next.
    KxPointProbeVolumeUnstructured fresh(*mesh);
    EXPECT_EQ(fresh.probeFromCell(h.point, h.hint, h.filter), h.expected != UNDEFINED_ID);
    EXPECT_EQ(fresh.getCellId(), h.expected);
    EXPECT_EQ(fresh.getPoint(), h.point);
  }
}

// Bad input: false, UNDEFINED_ID, values 0, nothing read out of range.
TEST(KxPointProbeUnstructured, BadInputFindsNothing) {
  const auto volume = probetest::makeLatticeMesh(2, true, 0.0);
  probetest::Mesh empty;
  probefix::TriangleMesh surface(2);
  probefix::TriangleMesh emptySurface(1);
  emptySurface.topology.cells.clear();
  const app::CellFilter none = probefix::idFilter({}, false);
  // The field is 7 everywhere, so a result of 0 can only come from the probe having no answer.
  const probefix::FieldI<double> f([](std::size_t) { return 7.0; }, KiDataSet::PER_NODE);
  std::vector<std::unique_ptr<KiPointProbeUnstructured>> probes;
  probes.emplace_back(KiPointProbeUnstructured::getNewInstance(*volume));
  probes.emplace_back(KiPointProbeUnstructured::getNewInstance(empty));
  probes.emplace_back(KiPointProbeUnstructured::getNewInstance(surface));
  probes.emplace_back(KiPointProbeUnstructured::getNewInstance(emptySurface));
  for (std::size_t p = 0; p < probes.size(); ++p) {
    SCOPED_TRACE(p);
    KiPointProbeUnstructured& probe = *probes[p];
    std::vector<KbVec3d> points = probefix::badPoints();
    // This one good point lies on the bottom face of the volume mesh and in the plane of the
    // surface mesh. Probes 0 and 2 must find it, while the two empty meshes, 1 and 3, must not.
    points.emplace_back(0.3, 0.3, 0.0);
    for (const KbVec3d& point : points) {
      const bool inside = (p == 0 || p == 2) && point == KbVec3d(0.3, 0.3, 0.0);
      EXPECT_FALSE(probe.probe(point, &none));
      EXPECT_EQ(probe.probe(point), inside);
      EXPECT_EQ(probe.probeFromCell(point, 0, &none), false);
      // Hint 1000 is beyond the cells of these meshes, so the result must equal that of the plain
      // search. It is also the last call before the checks below, which therefore read its answer.
      EXPECT_EQ(probe.probeFromCell(point, 1000), inside);
      if (!inside) {
        EXPECT_EQ(probe.getCellId(), UNDEFINED_ID);
        EXPECT_EQ(probe.getCell(), nullptr);
        EXPECT_EQ(interpolateScalar(probe, f), 0.0);
      }
    }
  }
}

// A cell of more nodes than the initial weights is tested with room for all of its weights.
class WideCell : public app::TetCell {
 public:
  std::size_t getNumNodes() const override { return 30; }
  // Local nodes 0 to 3 are the tetrahedron's own; 4 to 29 repeat node 3.
  std::size_t getNodeIndex(std::size_t i) const override { return nodes[i < 4 ? i : 3]; }
  bool isPointInsideCell(const KiGeometryI& g, const KbVec3d& p,
                         std::vector<double>& w) const override {
    // The tetrahedron test fills the first four weights. The fourth is then split evenly over the
    // 27 entries 3 to 29, which name the same node, so interpolated values stay those of the plain
    // tetrahedron. Since at() throws on a short vector, a caller that provides fewer than 30
    // entries fails the test.
    const bool inside = KxTetrahedronCellExtract::isPointInsideCell(g, this, p, w);
    const double share = w.at(3) / 27.0;
    for (std::size_t i = 3; i < 30; ++i) w.at(i) = share;
    return inside;
  }
};

TEST(KxPointProbeUnstructured, CellsOfManyNodesGetAllTheirWeights) {
  probetest::Mesh mesh;
  probetest::addTetrahedron(mesh, KbVec3d(0, 0, 0), 1.0);
  // The wide cell gets id 1 and the same nodes as cell 0. Cell 0 would win as the lower id, so it
  // is marked dead to make the search reach the wide one.
  mesh.topology.add<WideCell>(mesh.topology.idsOf(0));
  mesh.topology.dead = {0};
  const probefix::FieldI<double> f(
      [&mesh](std::size_t id) { return linearField(mesh.geometry.coords.at(id)); },
      KiDataSet::PER_NODE);
  KxPointProbeVolumeUnstructured probe(mesh);
  const KbVec3d p(0.1, 0.2, 0.3);
  ASSERT_TRUE(probe.probe(p));
  EXPECT_EQ(probe.getCellId(), 1u);
  std::vector<double> w;
  probe.getWeights(w);
  ASSERT_EQ(w.size(), 30u);
  EXPECT_NEAR(interpolateScalar(probe, f), linearField(p), 1e-12);
  // The hint path grows them too.
  KxPointProbeVolumeUnstructured hinted(mesh);
  ASSERT_TRUE(hinted.probeFromCell(p, 1));
  hinted.getWeights(w);
  EXPECT_EQ(w.size(), 30u);
}

TEST(KxPointProbeUnstructured, CellNamingANodeOutsideTheRangeThrows) {
  auto mesh = probetest::makeLatticeMesh(2, true, 0.0);
  mesh->topology.idsOf(5)[2] = 999;
  // Taken before the failing construction, so that the check afterwards can show that no
  // half-built entry stays in the shared cache.
  const std::size_t entries = KxPerMeshCaches::unstructured().getNumEntries();
  try {
    // The volume probe throws while being constructed, before any point is probed, because its
    // octree needs the nodes of the cells.
    KxPointProbeVolumeUnstructured probe(*mesh);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("cell 5"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("999"), std::string::npos) << e.what();
  }
  EXPECT_EQ(KxPerMeshCaches::unstructured().getNumEntries(), entries);
  EXPECT_FALSE(mesh->geometry.badIdSeen);

  probefix::TriangleMesh surface(2);
  surface.topology.cells[3].nodes[1] = 42;
  // The surface probe is constructed outside the try block: it builds no octree, and the bad node
  // is noticed only when the linear search reads cell 3. The point lies in the last square, so the
  // search passes cell 3 before it can find a holder.
  KxPointProbeSurfaceUnstructured probe(surface);
  try {
    probe.probe(KbVec3d(0.9, 0.9, 0.0));
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("cell 3"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("42"), std::string::npos) << e.what();
  }
}

TEST(KxPointProbeSurfaceUnstructured, PreviousCellWinsOnSharedEdgesWhileAccepted) {
  probefix::TriangleMesh mesh(2);
  const NodeFields fields(mesh.geometry);
  KxPointProbeSurfaceUnstructured probe(mesh);
  const KbVec3d onDiagonal(0.2, 0.2, 0.0);  // shared by cells 0 and 1
  ASSERT_TRUE(probe.probe(onDiagonal));
  EXPECT_EQ(probe.getCellId(), 0u);
  ASSERT_TRUE(probe.probeFromCell(onDiagonal, 1));
  EXPECT_EQ(probe.getCellId(), 1u);
  // The same call gave 0 at first; now the remembered cell 1 is tried before the search and still
  // holds the point. With the filter refusing 1, the next call falls back to the search and gives
  // 0 again.
  ASSERT_TRUE(probe.probe(onDiagonal));
  EXPECT_EQ(probe.getCellId(), 1u);
  const app::CellFilter refuse1 = probefix::idFilter({1}, true);
  ASSERT_TRUE(probe.probe(onDiagonal, &refuse1));
  EXPECT_EQ(probe.getCellId(), 0u);

  std::vector<double> w;
  probe.getWeights(w);
  ASSERT_EQ(w.size(), 27u);
  EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-12);
  EXPECT_EQ(probe.getCell(), mesh.topology.getCell(0));
  for (const KbVec3d& q : randomPoints(50, 0.0, 1.0, 9)) {
    // The mesh lies in the plane z = 0, so the random z is dropped to put the point on the
    // surface.
    const KbVec3d p(q.x, q.y, 0.0);
    ASSERT_TRUE(probe.probe(p));
    EXPECT_NEAR(interpolateScalar(probe, fields.scalar), linearField(p), 1e-12);
  }
}

TEST(KxPointProbeSurfaceUnstructured, DeadCellsAreNeverReturned) {
  probefix::TriangleMesh mesh(2);
  mesh.topology.dead = {0, 6};
  const app::CellFilter only0and1 = probefix::idFilter({0, 1}, false);
  KxPointProbeSurfaceUnstructured probe(mesh);
  const KbVec3d onDiagonal(0.2, 0.2, 0.0);
  EXPECT_TRUE(probe.probe(onDiagonal));
  EXPECT_EQ(probe.getCellId(), 1u);
  EXPECT_TRUE(probe.probeFromCell(onDiagonal, 0));  // a dead hint is not taken
  EXPECT_EQ(probe.getCellId(), 1u);
  // The filter accepts cell 0, but acceptance does not revive a dead cell, so 1 is still the
  // answer.
  EXPECT_TRUE(probe.probe(onDiagonal, &only0and1));
  EXPECT_EQ(probe.getCellId(), 1u);
  const KbVec3d inCell6(0.8, 0.7, 0.0);  // only cell 6 (upper half of square (1, 1)) holds it
  EXPECT_FALSE(probe.probe(inCell6));
  EXPECT_FALSE(probe.probeFromCell(inCell6, 6));
  EXPECT_EQ(probe.getCellId(), UNDEFINED_ID);
}

// The linear search reads the cell count at every search.
TEST(KxPointProbeSurfaceUnstructured, FollowsTheCurrentCellCount) {
  probefix::TriangleMesh mesh(2);
  KxPointProbeSurfaceUnstructured probe(mesh);
  const KbVec3d p(0.8, 0.7, 0.0);
  ASSERT_TRUE(probe.probe(p));
  const std::size_t cell = probe.getCellId();
  // Erasing from the found cell onwards makes its id equal to the new cell count, the first one
  // out of range. Both the remembered answer and the hint below then name a cell that no longer
  // exists and must not be read.
  mesh.topology.cells.erase(mesh.topology.cells.begin() + static_cast<std::ptrdiff_t>(cell),
                            mesh.topology.cells.end());  // below the previous answer
  EXPECT_FALSE(probe.probe(p));
  EXPECT_FALSE(probe.probeFromCell(p, cell));
}

// All probes of a mesh share one octree; the last one frees it; threads see the serial answers.
TEST(KxPointProbeVolumeUnstructured, ProbesShareOneOctreeAndAgreeAcrossThreads) {
  const auto mesh = probetest::makeLatticeMesh(6, true, 0.05);
  KxPerMeshCaches::Unstructured& cache = KxPerMeshCaches::unstructured();
  const std::vector<KbVec3d> points = randomPoints(2000, -0.05, 1.05, 11);
  std::vector<std::size_t> serial(points.size());
  {
    // This probe lives until the end of the block and so keeps the octree in the cache while the
    // threads create and destroy their own probes.
    KxPointProbeVolumeUnstructured first(*mesh);
    for (std::size_t i = 0; i < points.size(); ++i) {
      first.probe(points[i]);
      serial[i] = first.getCellId();
    }
    std::vector<std::size_t> parallel(points.size());
    std::vector<std::thread> threads;
    std::atomic<int> sameOctree{0};
    for (int t = 0; t < 4; ++t) {
      // t is captured by value because the loop changes it while threads run; the other variables
      // are shared by reference and outlive the join.
      threads.emplace_back([&, t] {
        KxPointProbeVolumeUnstructured probe(*mesh);
        if (probe.getOctree() == first.getOctree()) ++sameOctree;
        // Thread t takes points t, t + 4, t + 8 and so on, for example 1, 5, 9 for thread 1. No
        // two threads write the same element of parallel, so it needs no lock.
        for (std::size_t i = static_cast<std::size_t>(t); i < points.size(); i += 4) {
          probe.probe(points[i]);
          parallel[i] = probe.getCellId();
        }
      });
    }
    // The join must come before the checks: it makes the threads' results visible and ensures that
    // their probes are gone, leaving first as the one user of the octree.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(sameOctree.load(), 4);
    EXPECT_EQ(parallel, serial);
    EXPECT_EQ(cache.getCount(mesh.get()), 1u);
  }
  EXPECT_EQ(cache.getCount(mesh.get()), 0u);
}

}  // namespace

}  // namespace test_kx_point_probe_unstructured
