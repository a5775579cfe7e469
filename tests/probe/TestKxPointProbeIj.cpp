// Point probes of regular, rectilinear and curvilinear surface meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "ProbeFixtures.h"
#include "gridlux/Gridlux.h"
#include "probe/KxPointProbeSurfaceCurvilinear.h"
#include "probe/KxPointProbeSurfaceRectilinear.h"
#include "probe/KxPointProbeSurfaceRegular.h"

namespace test_kx_point_probe_ij {

namespace {

using Ij = std::pair<std::size_t, std::size_t>;
Ij cellOf(const KiPointProbeIj& probe) {
  Ij c;
  probe.getCellId(c.first, c.second);
  return c;
}
const Ij kNone{UNDEFINED_ID, UNDEFINED_ID};

// Rectilinear plane over two coordinate vectors, with a settable normal and distance.
struct PlaneAxes : KiSurfaceGeometryRectilinear {
  // Four and three grid lines make 3 x 2 cells. `at` throws for an index outside the vector, so a
  // probe that reads past the last line fails the test visibly.
  std::vector<double> x{0.0, 0.5, 1.0, 2.0}, y{3.0, 2.0, 0.0};  // y decreasing
  // Tests change these two while the time stamp stays 1, so a probe cannot learn of the change
  // from the stamp.
  KbVec3d normal{0, 0, 1};
  double distance = 0;
  double getX(std::size_t i) const override { return x.at(i); }
  double getY(std::size_t j) const override { return y.at(j); }
  KbVec3d getNormal() const override { return normal; }
  double getDistance() const override { return distance; }
  std::size_t getTimeStamp() const override { return 1; }
};

// The point the bilinear weights of a cell's corners give back.
KbVec3d pointOf(const std::vector<double>& w, const KbVec3d corners[4]) {
  // Corners run around the cell: (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1). Only the first
  // four weights are read, so the 27 values of the curvilinear probe can be passed too.
  KbVec3d p(0, 0, 0);
  for (int c = 0; c < 4; ++c) p += corners[c] * w[c];
  return p;
}

TEST(KxPointProbeIj, NewProbesHoldNoAnswer) {
  stubs::TopologyIj topology(3, 2);
  stubs::GeometryRegular box(KbVec3d(0, 0, 0), KbVec3d(3, 2, 0));
  PlaneAxes axes;
  stubs::GeometryIjFn curved([](std::size_t i, std::size_t j) {
    return KbVec3d(double(i), double(j), 0.1 * double(i * j));
  });
  stubs::SurfaceMeshRegular regular(box, topology);
  stubs::SurfaceMeshRectilinear rectilinear(axes, topology);
  stubs::SurfaceMeshCurvilinear curvilinear(curved, topology);
  std::unique_ptr<KiPointProbeIj> probes[] = {
      std::unique_ptr<KiPointProbeIj>(KiPointProbeIj::getNewInstance(regular)),
      std::unique_ptr<KiPointProbeIj>(KiPointProbeIj::getNewInstance(rectilinear)),
      std::unique_ptr<KiPointProbeIj>(KiPointProbeIj::getNewInstance(curvilinear))};
  for (const auto& probe : probes) {
    EXPECT_FALSE(probe->isFound());
    EXPECT_EQ(cellOf(*probe), kNone);
    // Starts with a wrong size and nonzero values, to show that getWeights both resizes the vector
    // to 4 and clears it when no cell is held.
    std::vector<double> w(9, 1.0);
    probe->getWeights(w);
    EXPECT_EQ(w, std::vector<double>(4, 0.0));
    EXPECT_EQ(dynamic_cast<KxPointProbeIj&>(*probe).getCellIndex(), UNDEFINED_ID);
  }
}

TEST(KxPointProbeSurfaceRegular, AxesFromTheBoxAndExactPlane) {
  struct Row {
    KbVec3d max;
    std::size_t normal, iAxis, jAxis;
  };
  // The normal is expected along the axis of smallest extent, with i and j on the other two in x,
  // y, z order. In the cube the extents tie and the normal is x.
  const Row rows[] = {{KbVec3d(2, 5, 0), 2, 0, 1},
                      {KbVec3d(3, 0, 4), 1, 0, 2},
                      {KbVec3d(1, 1, 1), 0, 1, 2},
                      {KbVec3d(0, 2, 2), 0, 1, 2}};
  stubs::TopologyIj topology(4, 2);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.max);
    stubs::GeometryRegular box(KbVec3d(0, 0, 0), r.max);
    stubs::SurfaceMeshRegular mesh(box, topology);
    KxPointProbeSurfaceRegular probe(mesh);
    EXPECT_EQ(probe.getNormalAxis(), r.normal);
    EXPECT_EQ(probe.getIAxis(), r.iAxis);
    EXPECT_EQ(probe.getJAxis(), r.jAxis);
  }
  // A surface in y = 0 over x in [0, 2] (4 cells) and z in [0, 4] (2 cells).
  stubs::GeometryRegular box(KbVec3d(0, 0, 0), KbVec3d(2, 0, 4));
  stubs::SurfaceMeshRegular mesh(box, topology);
  KxPointProbeSurfaceRegular probe(mesh);
  // Cells are 0.5 wide along x and 2 along z: 1.25 / 0.5 = 2.5 gives i = 2 and 1 / 2 = 0.5 gives j
  // = 0, both halfway, hence equal weights. The cell index is i + 4 j = 2.
  ASSERT_TRUE(probe.probe(KbVec3d(1.25, 0.0, 1.0)));
  EXPECT_EQ(cellOf(probe), Ij(2, 0));
  std::vector<double> w;
  probe.getWeights(w);
  EXPECT_EQ(w, std::vector<double>({0.25, 0.25, 0.25, 0.25}));
  EXPECT_EQ(probe.getCellIndex(), 2u);
  // The plane test has no tolerance, and a miss also drops the cell found before.
  EXPECT_FALSE(probe.probe(KbVec3d(1.25, 1e-300, 1.0)));
  EXPECT_EQ(cellOf(probe), kNone);
  // x = 2 scales to 4, one past the last cell, and must end in cell 3 with u = 1; z = 3 scales to
  // 1.5, so j = 1 and v = 0.5. The weights (1 - u)(1 - v), u(1 - v), uv, (1 - u)v are then 0, 0.5,
  // 0.5, 0.
  ASSERT_TRUE(probe.probe(KbVec3d(2.0, 0.0, 3.0)));  // the maximum edge along i
  EXPECT_EQ(cellOf(probe), Ij(3, 1));
  probe.getWeights(w);
  EXPECT_EQ(w, std::vector<double>({0.0, 0.5, 0.5, 0.0}));
  ASSERT_TRUE(probe.probeFromCell(KbVec3d(0.1, 0.0, 0.1), 3, 1));  // a wrong hint is ignored
  EXPECT_EQ(cellOf(probe), Ij(0, 0));
  // Index 7 is cell (3, 1), since 3 + 4 * 1 = 7: the same wrong hint in its flat form.
  ASSERT_TRUE(probe.probeFromCellIndex(KbVec3d(0.1, 0.0, 0.1), 7, nullptr));
  EXPECT_EQ(cellOf(probe), Ij(0, 0));
}

TEST(KxPointProbeSurfaceRectilinear, GridLinesAndThePlaneOfItsNormal) {
  stubs::TopologyIj topology(3, 2);
  PlaneAxes axes;
  stubs::SurfaceMeshRectilinear mesh(axes, topology);
  KxPointProbeSurfaceRectilinear probe(mesh);
  std::vector<double> w;
  struct Row {
    const char* name;
    KbVec3d point;
    Ij cell;
    std::vector<double> weights;
  };
  // A point on an interior grid line goes to the lower cell: x = 0.5 ends column 0 and y = 2 ends
  // row 0, so corner (i + 1, j + 1) takes the whole weight. "inside" lies halfway between x = 1
  // and 2 and between y = 2 and 0.
  const Row rows[] = {
      {"first lines", KbVec3d(0.0, 3.0, 0.0), {0, 0}, {1, 0, 0, 0}},
      {"last lines", KbVec3d(2.0, 0.0, 0.0), {2, 1}, {0, 0, 1, 0}},
      {"interior lines", KbVec3d(0.5, 2.0, 0.0), {0, 0}, {0, 0, 1, 0}},
      {"inside", KbVec3d(1.5, 1.0, 0.0), {2, 1}, {0.25, 0.25, 0.25, 0.25}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(probe.probe(r.point));
    EXPECT_EQ(cellOf(probe), r.cell);
    probe.getWeights(w);
    EXPECT_EQ(w, r.weights);
  }
  EXPECT_FALSE(probe.probe(KbVec3d(1.5, 1.0, 1e-300)));
  EXPECT_FALSE(probe.probe(KbVec3d(2.0 + 1e-12, 1.0, 0.0)));
  ASSERT_TRUE(probe.probeFromCell(KbVec3d(0.25, 2.5, 0.0), 2, 1));  // a wrong hint is ignored
  EXPECT_EQ(cellOf(probe), Ij(0, 0));

  // A surface across x at 0.5 (as a logical slice along I makes): X runs along y, Y along z.
  axes.normal = KbVec3d(-1, 0, 0);
  axes.distance = 0.5;
  ASSERT_TRUE(probe.probe(KbVec3d(0.5, 1.5, 1.0)));
  EXPECT_EQ(cellOf(probe), Ij(2, 1));
  EXPECT_FALSE(probe.probe(KbVec3d(1.5, 1.0, 0.0)));  // the point of the z = 0 layout
  axes.normal = KbVec3d(0, 2, 0.5);                   // across y: X along x, Y along z
  axes.distance = -1;
  // The normal is neither of unit length nor along an axis; its larger component y decides, and
  // the plane is y = -1. x = 0.75 lies between 0.5 and 1, z = 2.5 between 3 and 2.
  ASSERT_TRUE(probe.probe(KbVec3d(0.75, -1.0, 2.5)));
  EXPECT_EQ(cellOf(probe), Ij(1, 0));
}

// One ulp inside each edge of a plane whose extents make (x - min) n / (max - min) round onto n
// just below both maxima: the boundary cell is found and its weights give the point back.
TEST(KxPointProbeIj, PointsOneUlpInsideEveryEdge) {
  const double lo[2] = {-0.42, -0.72}, hi[2] = {1.85, 3.79};
  const std::size_t counts[2] = {2, 3};
  const double z = 0.5;
  stubs::TopologyIj topology(counts[0], counts[1]);
  stubs::GeometryRegular box(KbVec3d(lo[0], lo[1], z), KbVec3d(hi[0], hi[1], z));
  PlaneAxes axes;
  axes.distance = z;
  std::vector<double>* lines[2] = {&axes.x, &axes.y};
  for (int a = 0; a < 2; ++a) {
    *lines[a] = probefix::uniformAxis(lo[a], hi[a], counts[a]);
    // Pins the last line to the exact maximum, which the computed axis may miss by rounding.
    // Otherwise a point one ulp inside the box could lie outside the rectilinear mesh.
    lines[a]->back() = hi[a];
  }
  stubs::SurfaceMeshRegular regular(box, topology);
  stubs::SurfaceMeshRectilinear rectilinear(axes, topology);
  std::unique_ptr<KiPointProbeIj> probes[] = {
      std::unique_ptr<KiPointProbeIj>(KiPointProbeIj::getNewInstance(regular)),
      std::unique_ptr<KiPointProbeIj>(KiPointProbeIj::getNewInstance(rectilinear))};
  for (int a = 0; a < 2; ++a) {
    for (int side = 0; side < 2; ++side) {
      double p[2];
      std::size_t cell[2];
      for (int b = 0; b < 2; ++b) {
        p[b] = lo[b] + (hi[b] - lo[b]) * 0.3;
        // floor(0.3 n) in integers: 2 * 3 / 10 and 3 * 3 / 10 are both 0.
        cell[b] = counts[b] * 3 / 10;
      }
      p[a] = side == 0 ? std::nextafter(lo[a], hi[a]) : std::nextafter(hi[a], lo[a]);
      // Just below the maximum the scaled coordinate rounds onto n, along x onto 2, which is no
      // cell; the answer must still be n - 1, here 1.
      cell[a] = side == 0 ? 0 : counts[a] - 1;
      const KbVec3d point(p[0], p[1], z);
      const KbVec3d corners[4] = {KbVec3d(axes.x[cell[0]], axes.y[cell[1]], z),
                                  KbVec3d(axes.x[cell[0] + 1], axes.y[cell[1]], z),
                                  KbVec3d(axes.x[cell[0] + 1], axes.y[cell[1] + 1], z),
                                  KbVec3d(axes.x[cell[0]], axes.y[cell[1] + 1], z)};
      for (std::size_t q = 0; q < 2; ++q) {
        SCOPED_TRACE(testing::Message() << "axis " << a << " side " << side << " probe " << q);
        KiPointProbeIj& probe = *probes[q];
        ASSERT_TRUE(probe.probe(point));
        EXPECT_EQ(cellOf(probe), Ij(cell[0], cell[1]));
        std::vector<double> w;
        probe.getWeights(w);
        ASSERT_EQ(w.size(), 4u);
        const KbVec3d back = pointOf(w, corners);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], point[c], 1e-12);
      }
    }
  }
}

// Dead and refused cells are never returned on any kind.
TEST(KxPointProbeIj, DeadAndRefusedCells) {
  stubs::TopologyIj topology(3, 2);
  topology.deadFlag = true;
  topology.dead = {{1, 0}};
  stubs::GeometryRegular box(KbVec3d(0, 0, 0), KbVec3d(3, 2, 0));
  PlaneAxes axes;
  // The same unit cells as in the box and the flat geometry, so a point lies in the same cell of
  // all three meshes.
  axes.x = {0, 1, 2, 3};
  axes.y = {0, 1, 2};
  stubs::GeometryIjFn flat(
      [](std::size_t i, std::size_t j) { return KbVec3d(double(i), double(j), 0); });
  stubs::SurfaceMeshRegular regular(box, topology);
  stubs::SurfaceMeshRectilinear rectilinear(axes, topology);
  stubs::SurfaceMeshCurvilinear curvilinear(flat, topology);
  std::unique_ptr<KxPointProbeIj> probes[] = {
      std::make_unique<KxPointProbeSurfaceRegular>(regular),
      std::make_unique<KxPointProbeSurfaceRectilinear>(rectilinear),
      std::make_unique<KxPointProbeSurfaceCurvilinear>(curvilinear)};
  stubs::FilterIj evenJ;
  for (std::size_t q = 0; q < 3; ++q) {
    SCOPED_TRACE(q);
    KxPointProbeIj& probe = *probes[q];
    EXPECT_FALSE(probe.probe(KbVec3d(1.5, 0.5, 0)));
    // The hint names the dead cell itself: a hint must not bypass the check for dead cells.
    EXPECT_FALSE(probe.probeFromCell(KbVec3d(1.5, 0.5, 0), 1, 0));
    EXPECT_EQ(cellOf(probe), kNone);
    EXPECT_FALSE(probe.probe(KbVec3d(0.5, 1.5, 0), &evenJ));
    ASSERT_TRUE(probe.probe(KbVec3d(0.5, 0.5, 0), &evenJ));
    EXPECT_EQ(cellOf(probe), Ij(0, 0));
  }
}

TEST(KxPointProbeSurfaceCurvilinear, InnerProbeWeightsPreviousCellAndChangedCounts) {
  stubs::TopologyIj topology(3, 2);
  stubs::GeometryIjFn curved([](std::size_t i, std::size_t j) {
    return KbVec3d(double(i) + 0.1 * double(j), double(j), 0.0);
  });
  stubs::SurfaceMeshCurvilinear mesh(curved, topology);
  KxPointProbeSurfaceCurvilinear probe(mesh);
  // At y = 1.5 the grid is shifted by 0.15 along x, so 1.6 - 0.15 = 1.45 lies in i = 1, and the
  // cell index is 1 + 3 * 1 = 4.
  const KbVec3d p(1.6, 1.5, 0.0);  // cell (1, 1)
  ASSERT_TRUE(probe.probe(p));
  EXPECT_EQ(cellOf(probe), Ij(1, 1));
  EXPECT_EQ(probe.getCellIndex(), 4u);
  std::vector<double> w;
  probe.getWeights(w);
  ASSERT_EQ(w.size(), 27u);
  const KbVec3d corners[4] = {curved.f(1, 1), curved.f(2, 1), curved.f(2, 2), curved.f(1, 2)};
  const KbVec3d back = pointOf(w, corners);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(back[a], p[a], 1e-9);

  // On the edge shared by (1, 0) and (2, 0): the previous cell stays while accepted.
  const KbVec3d onEdge(2.05, 0.5, 0.0);
  ASSERT_TRUE(probe.probeFromCell(onEdge, 2, 0));
  EXPECT_EQ(cellOf(probe), Ij(2, 0));
  // No hint is given, so the answer rests on the cell left by the call above. The order of these
  // calls matters: each one starts from the answer of the one before.
  ASSERT_TRUE(probe.probe(onEdge));
  EXPECT_EQ(cellOf(probe), Ij(2, 0));
  stubs::FilterIj evenJ;
  struct OddI : KiCellFilterIj {
    bool acceptCell(std::size_t i, std::size_t) const override { return i % 2 == 1; }
    std::size_t getTimeStamp() const override { return 1; }
  } oddI;
  ASSERT_TRUE(probe.probe(onEdge, &oddI));
  EXPECT_EQ(cellOf(probe), Ij(1, 0));
  // Index 2 is cell (2, 0). The probe holds (1, 0) by now, which also contains the point, so the
  // hint has to be tried before the previous cell.
  ASSERT_TRUE(probe.probeFromCellIndex(onEdge, 2, &evenJ));
  EXPECT_EQ(cellOf(probe), Ij(2, 0));
  ASSERT_TRUE(probe.probeFromCellIndex(onEdge, UNDEFINED_ID, nullptr));
  EXPECT_EQ(cellOf(probe), Ij(2, 0));

  // The counts grow: the view follows, so the new cells are searched and split right.
  topology.ni = 5;
  topology.nj = 4;
  // A new stamp announces the larger counts. The point below has 4.5 - 0.35 = 4.15 along i, so it
  // lies in cell (4, 3) with index 4 + 5 * 3 = 19. Split with the old ni of 3, 19 would come out
  // as (1, 6).
  topology.stamp = KxTimeStamp::getTimeStamp();
  const KbVec3d far(4.5, 3.5, 0.0);
  ASSERT_TRUE(probe.probe(far));
  EXPECT_EQ(cellOf(probe), Ij(4, 3));
  EXPECT_EQ(probe.getCellIndex(), 19u);
  // And shrink: nothing beyond them is searched.
  topology.ni = 2;
  // No new stamp is set this time, so the smaller counts have to take effect without one.
  topology.nj = 1;
  EXPECT_FALSE(probe.probe(far));
  EXPECT_FALSE(probe.probeFromCell(far, 4, 3));
  ASSERT_TRUE(probe.probe(KbVec3d(1.5, 0.5, 0.0)));
  EXPECT_EQ(cellOf(probe), Ij(1, 0));
}

TEST(KxPointProbeIj, BadInputFindsNothing) {
  struct Mesh {
    const char* name;
    std::size_t ni, nj;
  };
  const Mesh meshes[] = {{"no cells along i", 0, 2}, {"no cells along j", 2, 0}, {"normal", 2, 2}};
  for (const Mesh& m : meshes) {
    SCOPED_TRACE(m.name);
    stubs::TopologyIj topology(m.ni, m.nj);
    stubs::GeometryRegular box(KbVec3d(0, 0, 0), KbVec3d(1, 1, 0));
    PlaneAxes axes;
    // An axis without cells still has one grid line, hence one coordinate.
    axes.x = m.ni == 0 ? std::vector<double>{0.5} : probefix::uniformAxis(0, 1, m.ni);
    axes.y = m.nj == 0 ? std::vector<double>{0.5} : probefix::uniformAxis(0, 1, m.nj);
    stubs::GeometryIjFn flat(
        [](std::size_t i, std::size_t j) { return KbVec3d(0.5 * double(i), 0.5 * double(j), 0); });
    stubs::SurfaceMeshRegular regular(box, topology);
    stubs::SurfaceMeshRectilinear rectilinear(axes, topology);
    stubs::SurfaceMeshCurvilinear curvilinear(flat, topology);
    std::unique_ptr<KxPointProbeIj> probes[] = {
        std::make_unique<KxPointProbeSurfaceRegular>(regular),
        std::make_unique<KxPointProbeSurfaceRectilinear>(rectilinear),
        std::make_unique<KxPointProbeSurfaceCurvilinear>(curvilinear)};
    const bool hasCells = m.ni * m.nj != 0;
    for (std::size_t q = 0; q < 3; ++q) {
      SCOPED_TRACE(q);
      KxPointProbeIj& probe = *probes[q];
      // Copied because z may be overwritten: off the plane z = 0 the point would be refused for
      // that alone, which would hide how a bad x or y is treated.
      for (KbVec3d p : probefix::badPoints()) {
        // In the plane unless z itself is the bad coordinate.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) p.z = 0.0;
        EXPECT_FALSE(probe.probe(p)) << p;
        EXPECT_FALSE(probe.probeFromCell(p, 0, 0)) << p;
        EXPECT_FALSE(probe.probeFromCellIndex(p, 0, nullptr)) << p;
        EXPECT_EQ(cellOf(probe), kNone);
      }
      const KbVec3d inside(0.25, 0.25, 0.0);
      EXPECT_EQ(probe.probe(inside), hasCells);
      // Index 3 is cell (1, 1), which does not hold the point, and UNDEFINED_ID - 1 lies beyond
      // the mesh; neither may stop the search. With ni = 0, splitting an index into i and j would
      // divide by zero, so an empty mesh has to be caught earlier.
      EXPECT_EQ(probe.probeFromCellIndex(inside, 3, nullptr), hasCells);
      EXPECT_EQ(probe.probeFromCellIndex(inside, UNDEFINED_ID - 1, nullptr), hasCells);
    }
  }
}

}  // namespace

}  // namespace test_kx_point_probe_ij
