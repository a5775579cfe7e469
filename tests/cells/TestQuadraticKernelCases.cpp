// Golden values of the quadratic kernels: weights and derivatives at chosen coordinates, planar
// inversions, curved cells, wedge and tetrahedron inside bands.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "CellTestUtil.h"
#include "gridlux/KxHexahedron20CellExtract.h"
#include "gridlux/KxHexahedron27CellExtract.h"
#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxQuadrangle8CellExtract.h"
#include "gridlux/KxQuadrangle9CellExtract.h"
#include "gridlux/KxTetrahedron10CellExtract.h"
#include "gridlux/KxTetrahedronCellExtract.h"
#include "gridlux/KxTriangle6CellExtract.h"
#include "gridlux/KxWedge15CellExtract.h"
#include "gridlux/KxWedge18CellExtract.h"

namespace test_quadratic_kernel_cases {

using namespace kernel_test;

namespace {

// Sentinel put into output vectors before a call: an entry still equal to 42 afterwards was not
// written. It works because the weights and derivatives at the coordinates used here stay far
// below it.
constexpr double kUntouched = 42.0;

// Compares only the leading want.size() entries, so got may be a longer, reused buffer. The ASSERT
// leaves just this helper on a short vector, which prevents an out-of-range read; the calling test
// goes on.
void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
  ASSERT_GE(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "entry " << i;
}

void expectVec(const Vec& a, const Vec& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The three quadratic surface kernels behind one set of calls.
struct SurfaceKernel {
  const char* name;
  std::vector<Vec> nodes;
  Vec (*invert)(const KiGeometryI&, const KiSurfaceCell*, const Vec&);
  bool (*inside)(const KiGeometryI&, const KiSurfaceCell*, const Vec&, std::vector<double>&);
};

// The node counts are 8, 9 and 6. PlanarInversions relies on them: it recognises the triangle by
// its size of 6.
std::vector<SurfaceKernel> surfaceKernels() {
  return {{"quadrangle8", unitQuadrangle8(), &KxQuadrangle8CellExtract::getIsoParametricCoord,
           &KxQuadrangle8CellExtract::isPointInsideCell},
          {"quadrangle9", unitQuadrangle9(), &KxQuadrangle9CellExtract::getIsoParametricCoord,
           &KxQuadrangle9CellExtract::isPointInsideCell},
          {"triangle6", unitTriangle6(), &KxTriangle6CellExtract::getIsoParametricCoord,
           &KxTriangle6CellExtract::isPointInsideCell}};
}

// One-dimensional quadratic Lagrange function of the node at a (0, 0.5 or 1).
double lagrange(double a, double t) {
  // Comparing doubles exactly is fine because 0, 0.5 and 1 are representable; any other a would
  // fall through to the mid-node formula. At t = 0.25 the three functions give 0.375, -0.125 and
  // 0.75, which sum to 1.
  if (a == 0.0) return (1 - t) * (1 - 2 * t);
  if (a == 1.0) return t * (2 * t - 1);
  return 4 * t * (1 - t);
}

}  // namespace

TEST(QuadraticSurfaceKernels, WeightsAndDerivativesAtAQuarterAndThreeQuarters) {
  const Vec c(0.25, 0.75, 0);
  // One buffer of 9 serves all three kernels. The 8-node call must leave the ninth entry alone,
  // and after the 6-node call only the first six entries are compared.
  std::vector<double> w(9, kUntouched);
  KxQuadrangle8CellExtract::getWeight(c, w);
  expectNear(w, {-0.1875, -0.125, -0.1875, 0, 0.1875, 0.1875, 0.5625, 0.5625}, 1e-15);
  EXPECT_EQ(w[8], kUntouched);
  KxQuadrangle9CellExtract::getWeight(c, w);
  // Each value is a product of two one-dimensional functions: the first is 0.375 * -0.125 =
  // -0.046875, the last 0.75 * 0.75 = 0.5625.
  expectNear(
      w, {-0.046875, 0.015625, -0.046875, 0.140625, -0.09375, -0.09375, 0.28125, 0.28125, 0.5625},
      1e-15);
  KxTriangle6CellExtract::getWeight(c, w);
  // Here u + v = 1, so the point lies on the edge opposite node 0. The weights of node 0 and of
  // the two mid-nodes on its edges vanish, leaving u(2u - 1) = -0.125, v(2v - 1) = 0.375 and 4uv =
  // 0.75.
  expectNear(w, {0, -0.125, 0.375, 0, 0.75, 0}, 1e-15);

  std::vector<double> d(18);
  KxQuadrangle9CellExtract::getDerivs(c, d);
  // All derivatives by u come first, then all by v, nine each. The weights sum to a constant 1, so
  // each block sums to 0.
  expectNear(
      d,
      {0.25, 0, 0, -0.75, -0.25, 0, 0.75, -1.5, 1.5, 0, 0, -0.25, 0.75, 0, 0.25, 1.5, -0.75, -1.5},
      1e-15);
  KxTriangle6CellExtract::getDerivs(c, d);
  // The v block now starts at entry 6, as the block length follows the node count. Entries 12 to
  // 17 still hold values of the previous call and are not compared.
  expectNear(d, {1, 0, 0, -1, 3, -3, 1, 0, 2, -1, 1, -3}, 1e-15);
}

TEST(QuadraticSurfaceKernels, PlanarInversions) {
  for (const SurfaceKernel& k : surfaceKernels()) {
    SCOPED_TRACE(k.name);
    // Node coordinates equal to the iso-parametric ones: points map to themselves.
    TestGeometry g(k.nodes);
    TestSurfaceCell cell(idsOf(g));
    // The largest u + v here is 0.95, so the same points lie inside the triangle as well as the
    // quadrangles.
    for (const Vec& p : {Vec(0.3, 0.6, 0), Vec(0.2, 0.2, 0), Vec(0.9, 0.05, 0)})
      expectVec(k.invert(g, &cell, p), p, 1e-9);
    // x = 2u, y = v, z = u: the normal is along (-1, 0, 2), so z is dropped.
    std::vector<Vec> tilted;
    for (const Vec& q : k.nodes) tilted.emplace_back(2 * q.x, q.y, q.x);
    TestGeometry gt(tilted);
    TestSurfaceCell tiltedCell(idsOf(gt));
    expectVec(k.invert(gt, &tiltedCell, Vec(0.6, 0.6, 0.3)), Vec(0.3, 0.6, 0), 1e-9);
    // (0.7, 0.6): u and v in the band, u + v = 1.3 outside the triangle only.
    std::vector<double> w(k.nodes.size(), kUntouched);
    const bool inside = k.inside(g, &cell, Vec(0.7, 0.6, 0), w);
    // The quadrangles accept the point and the triangle rejects it; a rejection must also leave
    // the weights unwritten.
    EXPECT_EQ(inside, k.nodes.size() != 6);
    if (!inside) {
      EXPECT_EQ(w, std::vector<double>(w.size(), kUntouched));
    }
  }
}

TEST(KxHexahedron20CellExtract, StrideLeavesTheGapsUntouched) {
  std::vector<double> d(75, kUntouched);
  // The fourth argument is the distance between the starts of the three derivative blocks: 25
  // leaves five unused entries after each block of 20, while 20 packs them.
  KxHexahedron20CellExtract::get20Derivs(0.1, -0.3, 0.7, 25, d);
  std::vector<double> packed(60);
  KxHexahedron20CellExtract::get20Derivs(0.1, -0.3, 0.7, 20, packed);
  for (std::size_t block = 0; block < 3; ++block) {
    for (std::size_t i = 0; i < 25; ++i) {
      if (i < 20) {
        // Exact equality is intended: the stride may change where a value lands, not the value.
        EXPECT_EQ(d[25 * block + i], packed[20 * block + i]);
      } else {
        EXPECT_EQ(d[25 * block + i], kUntouched) << "entry " << 25 * block + i;
      }
    }
  }
}

// Node 8 pushed out of the face v = 0 bends edge 0-1: a point between the straight and the
// curved edge is inside the quadratic cell but outside the linear hexahedron of its corners.
TEST(KxHexahedron20CellExtract, CurvedEdgeTakesInWhatTheLinearCellRejects) {
  std::vector<Vec> nodes = unitHexahedron20();
  // The edge now passes through y = -0.2 at its middle. At u = 0.5 the map gives y = v - 0.2(1 -
  // v)(1 - w), so p, with w = 0.05, is reached at v = 0.09 / 1.19, about 0.076, which is inside.
  nodes[8] = Vec(0.5, -0.2, 0);
  TestGeometry g(nodes);
  TestVolumeCell cell(idsOf(g), {});
  const Vec p(0.5, -0.1, 0.05);
  std::vector<double> w(20, kUntouched);
  EXPECT_TRUE(KxHexahedron20CellExtract::isPointInsideCell(g, &cell, p, w));
  // Interpolating the nodes with the returned weights must lead back to p, which checks the
  // weights and not just the verdict.
  expectVec(interpolate(nodes, w), p, 1e-6);
  TestGeometry gl(unitCube());
  TestVolumeCell linear(idsOf(gl), hexahedronFacets());
  std::vector<double> wl(8, kUntouched);
  EXPECT_FALSE(KxHexahedronCellExtract::isPointInsideCell(gl, &linear, p, wl));
}

TEST(KxHexahedron27CellExtract, WeightsAreTheTriquadraticLagrangeProducts) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> d(-0.5, 1.5);  // also outside the cube
  for (int s = 0; s < 50; ++s) {
    const Vec c(d(rng), d(rng), d(rng));
    // Starting from an empty and from an oversized vector shows that getWeight itself sets the
    // size to 27.
    for (std::size_t before : {0u, 40u}) {
      std::vector<double> w(before, kUntouched);
      KxHexahedron27CellExtract::getWeight(c, w);
      ASSERT_EQ(w.size(), 27u);
      for (std::size_t i = 0; i < 27; ++i) {
        // The node position comes from the kernel's own table, so this also ties the order of the
        // weights to the order of the nodes.
        const Vec n = KxHexahedron27CellExtract::getIsoParametricCoord(i);
        EXPECT_NEAR(w[i], lagrange(n.x, c.x) * lagrange(n.y, c.y) * lagrange(n.z, c.z), 1e-12)
            << "node " << i;
      }
    }
  }
}

TEST(QuadraticWedges, InversionAndTheUPlusVBand) {
  struct Wedge {
    const char* name;
    std::vector<Vec> nodes;
    Vec (*invert)(const KiGeometryI&, const KiVolumeCell*, const Vec&);
    bool (*inside)(const KiGeometryI&, const KiVolumeCell*, const Vec&, std::vector<double>&);
  };
  const Wedge wedges[] = {{"wedge18", unitWedge18(), &KxWedge18CellExtract::getIsoParametricCoord,
                           &KxWedge18CellExtract::isPointInsideCell},
                          {"wedge15", unitWedge15(), &KxWedge15CellExtract::getIsoParametricCoord,
                           &KxWedge15CellExtract::isPointInsideCell}};
  for (const Wedge& k : wedges) {
    SCOPED_TRACE(k.name);
    TestGeometry g(k.nodes);
    TestVolumeCell cell(idsOf(g), {});
    expectVec(k.invert(g, &cell, Vec(0.25, 0.25, 0.3)), Vec(0.25, 0.25, 0.3), 1e-3);
    std::vector<Vec> stretched = k.nodes;
    // Only z is scaled, so the point at z = 0.9 must return to the parametric 0.3 with the other
    // two coordinates unchanged.
    for (Vec& q : stretched) q.z *= 3;
    TestGeometry gs(stretched);
    TestVolumeCell stretchedCell(idsOf(gs), {});
    expectVec(k.invert(gs, &stretchedCell, Vec(0.25, 0.25, 0.9)), Vec(0.25, 0.25, 0.3), 1e-3);
    // u = 0.6, v = 0.5: each in the band, u + v = 1.1 not.
    std::vector<double> w(k.nodes.size(), kUntouched);
    EXPECT_FALSE(k.inside(g, &cell, Vec(0.6, 0.5, 0.5), w));
    EXPECT_EQ(w, std::vector<double>(w.size(), kUntouched));
  }
}

TEST(KxTetrahedron10CellExtract, AgreesWithTheLinearTetrahedronOnStraightCells) {
  std::mt19937 rng(17);
  for (int trial = 0; trial < 10; ++trial) {
    const std::vector<Vec> corners = perturbed(unitTetrahedron(), 0.2, rng);
    const std::vector<Vec> nodes =
        withCentroids(corners, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}});
    TestGeometry g(nodes);
    TestVolumeCell cell(idsOf(g), {});
    TestGeometry gl(corners);
    TestVolumeCell linear(idsOf(gl), tetrahedronFacets());
    std::uniform_real_distribution<double> d(0.0, 1.0);
    for (int s = 0; s < 20; ++s) {
      Vec c(d(rng), d(rng), d(rng));
      // Samples beyond the slanted face are dropped, so a trial checks fewer points than it draws.
      if (c.x + c.y + c.z >= 1) continue;
      std::vector<double> w(4);
      KxTetrahedronCellExtract::getWeight(c, w);
      const Vec p = interpolate(corners, w);
      expectVec(KxTetrahedron10CellExtract::getIsoParametricCoord(g, &cell, p),
                KxTetrahedronCellExtract::getIsoParametricCoord(gl, &linear, p), 1e-3);
    }
  }
}

TEST(KxTetrahedron10CellExtract, TheSumBandDecides) {
  TestGeometry g(unitTetrahedron10());
  TestVolumeCell cell(idsOf(g), {});
  std::vector<double> w(10, kUntouched);
  // Coordinates equal parametric ones here. The sum 1.0001 is rejected and 1.000009 below is
  // accepted, which places the tolerance on the sum between 9e-6 and 1e-4.
  EXPECT_FALSE(KxTetrahedron10CellExtract::isPointInsideCell(g, &cell, Vec(0.4, 0.3, 0.3001), w));
  EXPECT_EQ(w, std::vector<double>(10, kUntouched));
  EXPECT_TRUE(KxTetrahedron10CellExtract::isPointInsideCell(g, &cell, Vec(0.4, 0.3, 0.300009), w));
  double sum = 0;
  for (double x : w) sum += x;
  // Also proves that the weights were written: ten untouched entries would sum to 420.
  EXPECT_NEAR(sum, 1.0, 1e-12);
}

}  // namespace test_quadratic_kernel_cases
