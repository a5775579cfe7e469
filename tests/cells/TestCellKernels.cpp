// Invariants shared by every cell kernel, run over one table of the linear, polygonal and
// quadratic kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <type_traits>

#include "CellTestUtil.h"
#include "gridlux/KxHexahedron20CellExtract.h"
#include "gridlux/KxHexahedron21CellExtract.h"
#include "gridlux/KxHexahedron27CellExtract.h"
#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxPolygonCellExtract.h"
#include "gridlux/KxPolyhedronCellExtract.h"
#include "gridlux/KxPyramidCellExtract.h"
#include "gridlux/KxQuadrangle8CellExtract.h"
#include "gridlux/KxQuadrangle9CellExtract.h"
#include "gridlux/KxQuadrangleCellExtract.h"
#include "gridlux/KxTetrahedron10CellExtract.h"
#include "gridlux/KxTetrahedronCellExtract.h"
#include "gridlux/KxTriangle6CellExtract.h"
#include "gridlux/KxTriangleCellExtract.h"
#include "gridlux/KxWedge15CellExtract.h"
#include "gridlux/KxWedge18CellExtract.h"
#include "gridlux/KxWedgeCellExtract.h"

namespace test_cell_kernels {

using namespace kernel_test;

namespace {

using PointFn = std::function<Vec(const KiGeometryI&, const KiCell*, const Vec&)>;
using WeightFn = std::function<void(const Vec&, std::vector<double>&)>;
using PointWeightFn =
    std::function<void(const KiGeometryI&, const KiCell*, const Vec&, std::vector<double>&)>;
using InsideFn =
    std::function<bool(const KiGeometryI&, const KiCell*, const Vec&, std::vector<double>&)>;
using SizeFn = std::function<double(const KiGeometryI&, const KiCell*)>;
using NodeFn = std::function<Vec(std::size_t)>;
using SampleFn = std::function<Vec(std::mt19937&)>;

// Marks a reference size that does not exist. EXPECT_NEAR against NaN fails, so a test that
// forgets to check for the missing function cannot pass by accident.
const double kNoValue = std::numeric_limits<double>::quiet_NaN();

// One row of the kernel table. The kernels are classes of static functions with no common base, so
// each is wrapped in std::function members here, and a null member tells a test to skip that
// kernel or that check.
struct KernelCase {
  std::string name;
  // Must agree with the cell type the wrappers cast to: makeCell uses it to choose the cell class,
  // and the derivative test uses it to choose two axes or three.
  bool surface;
  // Reference coordinates of the nodes in the kernel's own node order; NodesInvertToTheirTableRows
  // compares them exactly with the kernel's table.
  std::vector<Vec> unitNodes;
  Facets facets;
  double unitVolume;  // NaN when the kernel has no volume
  // Both edge lengths stay NaN for the quadratic kernels, whose longest and shortest are null.
  double unitLongest;
  double unitShortest;
  PointFn invert;          // null for polygon and polyhedron
  WeightFn weightOfCoord;  // null for polygon and polyhedron
  WeightFn derivs;         // null when the kernel has none
  NodeFn nodeCoord;        // null when the kernel has no node table
  PointWeightFn weightOfPoint;
  InsideFn inside;
  SizeFn longest;   // null for the quadratic kernels
  SizeFn shortest;  // null for the quadratic kernels
  SizeFn volume;    // null when the kernel has none
  SampleFn sample;  // reference coordinate strictly inside (fixed kernels) or a point inside
  // True when the weights reproduce linear fields, that is when the weighted sum of node positions
  // gives back the point; the field check runs only then.
  bool linearPrecision;
  // Newton stops once a step is below 0.001, so its result is only that close (quadratically).
  double inversionTolerance = 1e-9;
  // Largest random move of a node along each axis; small enough to keep the cell unfolded.
  double perturbation = 0.15;
  // Makes FacetsAreInward skip the kernel; quadraticKernel leaves facets empty.
  bool quadratic = false;
  // Weight-band inside tests write the weights even when the answer is false.
  bool weightsWhenOutside = false;
};

// Unchecked downcasts: the pointer must come from makeCell for a row whose surface flag matches,
// otherwise the behaviour is undefined.
const KiVolumeCell* vol(const KiCell* c) { return static_cast<const KiVolumeCell*>(c); }
const KiSurfaceCell* surf(const KiCell* c) { return static_cast<const KiSurfaceCell*>(c); }

// The cell holds node ids of g and no coordinates, so callers pass the same geometry along with
// the cell to each kernel call.
std::unique_ptr<KiCell> makeCell(const KernelCase& k, const TestGeometry& g) {
  if (k.surface) return std::make_unique<TestSurfaceCell>(idsOf(g));
  return std::make_unique<TestVolumeCell>(idsOf(g), k.facets);
}

// The point operations every fixed kernel answers, on cells of type CellT.
template <class K, class CellT>
KernelCase pointKernel(std::string name, std::vector<Vec> nodes, SampleFn sample,
                       bool exactInversion) {
  // The lambdas below capture nothing: K and CellT are fixed at compile time, so a row can be
  // copied freely and called from several threads without sharing state of its own.
  KernelCase k;
  k.name = std::move(name);
  // Derived from CellT, so the flag cannot disagree with the static_casts in the wrappers below.
  k.surface = std::is_same<CellT, KiSurfaceCell>::value;
  k.unitNodes = std::move(nodes);
  // The sizes start as NaN, and fixedKernel and volumeKernel fill in those that the kernel really
  // has.
  k.unitVolume = kNoValue;
  k.unitLongest = kNoValue;
  k.unitShortest = kNoValue;
  k.invert = [](const KiGeometryI& g, const KiCell* c, const Vec& p) {
    return K::getIsoParametricCoord(g, static_cast<const CellT*>(c), p);
  };
  k.weightOfCoord = [](const Vec& c, std::vector<double>& w) { K::getWeight(c, w); };
  k.weightOfPoint = [](const KiGeometryI& g, const KiCell* c, const Vec& p,
                       std::vector<double>& w) {
    K::getWeight(g, static_cast<const CellT*>(c), p, w);
  };
  k.inside = [](const KiGeometryI& g, const KiCell* c, const Vec& p, std::vector<double>& w) {
    return K::isPointInsideCell(g, static_cast<const CellT*>(c), p, w);
  };
  k.sample = std::move(sample);
  k.linearPrecision = true;
  // A closed-form inversion is held to 1e-9. A Newton result may stop one step after the error
  // fell below 0.001, where quadratic convergence leaves an error near the square of that, about
  // 1e-6, hence 1e-5.
  k.inversionTolerance = exactInversion ? 1e-9 : 1e-5;
  return k;
}

// A linear kernel adds its edge lengths.
template <class K, class CellT>
KernelCase fixedKernel(std::string name, std::vector<Vec> nodes, double longest, double shortest,
                       SampleFn sample, bool exactInversion) {
  // Builds on pointKernel, so the strings, nodes and sampler are moved on and must not be read
  // again here.
  KernelCase k =
      pointKernel<K, CellT>(std::move(name), std::move(nodes), std::move(sample), exactInversion);
  k.unitLongest = longest;
  k.unitShortest = shortest;
  k.longest = [](const KiGeometryI& g, const KiCell* c) {
    return K::getLongestEdgeLength(g, static_cast<const CellT*>(c));
  };
  k.shortest = [](const KiGeometryI& g, const KiCell* c) {
    return K::getShortestEdgeLength(g, static_cast<const CellT*>(c));
  };
  return k;
}

// A quadratic kernel: point operations and derivatives, inverted by Newton iteration, on gently
// perturbed (curved) cells.
template <class K, class CellT>
KernelCase quadraticKernel(std::string name, std::vector<Vec> nodes, SampleFn sample) {
  // The final false selects the looser Newton tolerance.
  KernelCase k = pointKernel<K, CellT>(std::move(name), std::move(nodes), std::move(sample), false);
  k.derivs = [](const Vec& c, std::vector<double>& d) { K::getDerivs(c, d); };
  k.quadratic = true;
  // A third of the default 0.15: the quadratic nodes lie closer together, so the same movement
  // would fold the cell sooner and the inversion would no longer have one answer.
  k.perturbation = 0.05;
  return k;
}

// Picks the one-argument overload of getIsoParametricCoord, which reads the node table; the
// three-argument overload used in pointKernel inverts a point instead.
template <class K>
NodeFn nodeTable() {
  return [](std::size_t i) { return K::getIsoParametricCoord(i); };
}

// Of the volume kernels built here, only the tetrahedron is marked as inverted in closed form; its
// map is affine, so one linear solve is enough.
template <class K>
KernelCase volumeKernel(std::string name, std::vector<Vec> nodes, Facets facets, double volume,
                        double longest, double shortest, SampleFn sample) {
  KernelCase k = fixedKernel<K, KiVolumeCell>(std::move(name), std::move(nodes), longest, shortest,
                                              std::move(sample),
                                              std::is_same<K, KxTetrahedronCellExtract>::value);
  // Set after fixedKernel because surface kernels have no facets; makeCell passes them to the
  // volume cell.
  k.facets = std::move(facets);
  k.unitVolume = volume;
  k.volume = [](const KiGeometryI& g, const KiCell* c) { return K::getVolume(g, vol(c)); };
  return k;
}

// The triangle is the surface counterpart of the tetrahedron: affine, so held to the tight
// tolerance, while the quadrangle gets the Newton one.
template <class K>
KernelCase surfaceKernel(std::string name, std::vector<Vec> nodes, double longest, double shortest,
                         SampleFn sample) {
  return fixedKernel<K, KiSurfaceCell>(std::move(name), std::move(nodes), longest, shortest,
                                       std::move(sample),
                                       std::is_same<K, KxTriangleCellExtract>::value);
}

// The distribution is rebuilt on each call and the generator is passed by reference, so the
// generator carries the whole random state and a fixed seed repeats the run.
double uniform(std::mt19937& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// The margin of 0.05 keeps the samples off the faces, where rounding in the inversion could turn
// the inside answer either way.
Vec sampleCube(std::mt19937& r) {
  return Vec(uniform(r, 0.05, 0.95), uniform(r, 0.05, 0.95), uniform(r, 0.05, 0.95));
}
// Rejection sampling: a draw with x + y + z above 0.9 is thrown away, so the fourth weight, 1 - x
// - y - z, stays at 0.1 or more. For example (0.5, 0.3, 0.2) sums to 1.0, lies on the slanted face
// and is drawn again.
Vec sampleSimplex(std::mt19937& r) {
  Vec c;
  do {
    c = Vec(uniform(r, 0.05, 0.9), uniform(r, 0.05, 0.9), uniform(r, 0.05, 0.9));
  } while (c.x + c.y + c.z > 0.9);
  return c;
}
// Only x and y are bound by the triangle; z runs along the prism on its own and so may reach 0.95.
Vec samplePrism(std::mt19937& r) {
  Vec c;
  do {
    c = Vec(uniform(r, 0.05, 0.9), uniform(r, 0.05, 0.9), uniform(r, 0.05, 0.95));
  } while (c.x + c.y > 0.9);
  return c;
}
// x and y keep their full range at every height because these are reference coordinates: as a
// plain position (0.95, 0.95, 0.9) would lie outside the unit pyramid. z stops at 0.9 to stay
// clear of the apex.
Vec samplePyramid(std::mt19937& r) {
  return Vec(uniform(r, 0.05, 0.95), uniform(r, 0.05, 0.95), uniform(r, 0.05, 0.9));
}
// z is exactly 0, since the round trip also compares the third coordinate that the inversion
// returns.
Vec sampleSquare(std::mt19937& r) { return Vec(uniform(r, 0.05, 0.95), uniform(r, 0.05, 0.95), 0); }
Vec sampleTriangle(std::mt19937& r) {
  Vec c;
  do {
    c = Vec(uniform(r, 0.05, 0.9), uniform(r, 0.05, 0.9), 0);
  } while (c.x + c.y > 0.9);
  return c;
}

// A convex hexagon; its random interior points are convex combinations of the nodes.
std::vector<Vec> convexHexagon() {
  std::vector<Vec> nodes;
  for (int i = 0; i < 6; ++i) {
    // The extra 0.1 radians per node makes the sides unequal: five gaps of about 1.147 and a last
    // one of 0.547. The angles still grow within one turn of the unit circle, so the hexagon stays
    // convex and counter-clockwise.
    const double a = 2.0 * M_PI * i / 6.0 + 0.1 * i;
    nodes.emplace_back(std::cos(a), std::sin(a), 0.0);
  }
  return nodes;
}

Vec convexCombination(const std::vector<Vec>& nodes, std::mt19937& r) {
  std::vector<double> w(nodes.size());
  double sum = 0;
  // Stores each draw and adds it to the sum in one step. Drawing from 0.1 upwards keeps the
  // weights clear of zero: with six nodes none falls below about 0.1 / 5.1 = 0.02 after scaling,
  // so the point is strictly inside.
  for (double& x : w) sum += (x = uniform(r, 0.1, 1.0));
  for (double& x : w) x /= sum;
  return interpolate(nodes, w);
}

// Leaves invert null, so isFixed is false and the tests that need an inversion skip this row. The
// unit square serves for the reference sizes; the round trip uses the hexagon instead.
KernelCase polygonKernel() {
  KernelCase k;
  k.name = "polygon";
  k.surface = true;
  k.unitNodes = unitSquare();
  k.unitVolume = kNoValue;
  k.unitLongest = 1.0;
  k.unitShortest = 1.0;
  k.weightOfPoint = [](const KiGeometryI& g, const KiCell* c, const Vec& p,
                       std::vector<double>& w) {
    KxPolygonCellExtract::getWeight(g, surf(c), p, w);
  };
  k.inside = [](const KiGeometryI& g, const KiCell* c, const Vec& p, std::vector<double>& w) {
    return KxPolygonCellExtract::isPointInsideCell(g, surf(c), p, w);
  };
  k.longest = [](const KiGeometryI& g, const KiCell* c) {
    return KxPolygonCellExtract::getLongestEdgeLength(g, surf(c));
  };
  k.shortest = [](const KiGeometryI& g, const KiCell* c) {
    return KxPolygonCellExtract::getShortestEdgeLength(g, surf(c));
  };
  k.linearPrecision = true;
  return k;
}

// Also without an inversion. The facets are essential here, since the weights are computed from
// them, unlike the fixed kernels, which know their own shape.
KernelCase polyhedronKernel() {
  KernelCase k;
  k.name = "polyhedron";
  k.surface = false;
  k.unitNodes = unitCube();
  k.facets = hexahedronFacets();
  k.unitVolume = kNoValue;
  // The body diagonal of the unit cube counts as a node distance though it is no edge, so the
  // result differs from the hexahedron's 1.0 on the same nodes.
  k.unitLongest = std::sqrt(3.0);  // node distances instead of edges
  k.unitShortest = 1.0;
  k.weightOfPoint = [](const KiGeometryI& g, const KiCell* c, const Vec& p,
                       std::vector<double>& w) {
    KxPolyhedronCellExtract::getWeight(g, vol(c), p, w);
  };
  k.inside = [](const KiGeometryI& g, const KiCell* c, const Vec& p, std::vector<double>& w) {
    return KxPolyhedronCellExtract::isPointInsideCell(g, vol(c), p, w);
  };
  k.longest = [](const KiGeometryI& g, const KiCell* c) {
    return KxPolyhedronCellExtract::getLongestDistance(g, vol(c));
  };
  k.shortest = [](const KiGeometryI& g, const KiCell* c) {
    return KxPolyhedronCellExtract::getShortestDistance(g, vol(c));
  };
  // The per-facet cotangent weights are not linearly precise (see the golden values).
  k.linearPrecision = false;
  return k;
}

// Each optional member is set through ks.back(), which means the row pushed last, so these
// assignments must directly follow their push_back.
std::vector<KernelCase> allKernels() {
  std::vector<KernelCase> ks;
  ks.push_back(volumeKernel<KxHexahedronCellExtract>("hexahedron", unitCube(), hexahedronFacets(),
                                                     1.0, 1.0, 1.0, sampleCube));
  ks.back().derivs = [](const Vec& c, std::vector<double>& d) {
    KxHexahedronCellExtract::getDerivs(c, d);
  };
  ks.back().nodeCoord = [](std::size_t i) {
    return KxHexahedronCellExtract::getIsoParametricCoord(i);
  };
  // The volume 1/6 is that of the corner simplex, and its longest edges are the slanted ones of
  // length sqrt(2). The row has no derivs, so the finite-difference test skips it.
  ks.push_back(volumeKernel<KxTetrahedronCellExtract>("tetrahedron", unitTetrahedron(),
                                                      tetrahedronFacets(), 1.0 / 6.0,
                                                      std::sqrt(2.0), 1.0, sampleSimplex));
  ks.back().weightsWhenOutside = true;
  ks.back().nodeCoord = [](std::size_t i) {
    return KxTetrahedronCellExtract::getIsoParametricCoord(i);
  };
  // sqrt(1.5) is the length from a base corner to an apex at (0.5, 0.5, 1): 0.25 + 0.25 + 1 = 1.5.
  // With nodeCoord left null, the node inversion test skips the pyramid.
  ks.push_back(volumeKernel<KxPyramidCellExtract>("pyramid", unitPyramid(), pyramidFacets(),
                                                  1.0 / 3.0, std::sqrt(1.5), 1.0, samplePyramid));
  ks.back().weightsWhenOutside = true;  // the tetrahedral halves write theirs
  ks.back().derivs = [](const Vec& c, std::vector<double>& d) {
    KxPyramidCellExtract::getDerivs(c, d);
  };
  ks.push_back(volumeKernel<KxWedgeCellExtract>("wedge", unitWedge(), wedgeFacets(), 0.5,
                                                std::sqrt(2.0), 1.0, samplePrism));
  ks.back().derivs = [](const Vec& c, std::vector<double>& d) {
    KxWedgeCellExtract::getDerivs(c, d);
  };
  ks.back().nodeCoord = [](std::size_t i) { return KxWedgeCellExtract::getIsoParametricCoord(i); };
  ks.push_back(
      surfaceKernel<KxQuadrangleCellExtract>("quadrangle", unitSquare(), 1.0, 1.0, sampleSquare));
  ks.back().derivs = [](const Vec& c, std::vector<double>& d) {
    KxQuadrangleCellExtract::getDerivs(c, d);
  };
  ks.back().nodeCoord = [](std::size_t i) {
    return KxQuadrangleCellExtract::getIsoParametricCoord(i);
  };
  ks.push_back(surfaceKernel<KxTriangleCellExtract>("triangle", unitTriangle(), std::sqrt(2.0), 1.0,
                                                    sampleTriangle));
  ks.back().weightsWhenOutside = true;
  ks.back().nodeCoord = [](std::size_t i) {
    return KxTriangleCellExtract::getIsoParametricCoord(i);
  };
  ks.push_back(polygonKernel());
  ks.push_back(polyhedronKernel());

  using S = KiSurfaceCell;
  using V = KiVolumeCell;
  ks.push_back(
      quadraticKernel<KxQuadrangle8CellExtract, S>("quadrangle8", unitQuadrangle8(), sampleSquare));
  ks.back().nodeCoord = nodeTable<KxQuadrangle8CellExtract>();
  ks.push_back(
      quadraticKernel<KxQuadrangle9CellExtract, S>("quadrangle9", unitQuadrangle9(), sampleSquare));
  ks.back().nodeCoord = nodeTable<KxQuadrangle9CellExtract>();
  ks.push_back(
      quadraticKernel<KxTriangle6CellExtract, S>("triangle6", unitTriangle6(), sampleTriangle));
  ks.back().nodeCoord = nodeTable<KxTriangle6CellExtract>();
  ks.push_back(quadraticKernel<KxHexahedron20CellExtract, V>("hexahedron20", unitHexahedron20(),
                                                             sampleCube));
  ks.back().nodeCoord = nodeTable<KxHexahedron20CellExtract>();
  ks.push_back(quadraticKernel<KxHexahedron21CellExtract, V>("hexahedron21", unitHexahedron21(),
                                                             sampleCube));
  ks.back().nodeCoord = nodeTable<KxHexahedron21CellExtract>();
  ks.push_back(quadraticKernel<KxHexahedron27CellExtract, V>("hexahedron27", unitHexahedron27(),
                                                             sampleCube));
  ks.back().nodeCoord = nodeTable<KxHexahedron27CellExtract>();
  ks.push_back(quadraticKernel<KxWedge18CellExtract, V>("wedge18", unitWedge18(), samplePrism));
  ks.back().nodeCoord = nodeTable<KxWedge18CellExtract>();
  // Has no nodeCoord, so the node table test skips it while the round trip, derivative and
  // degenerate tests still run.
  ks.push_back(quadraticKernel<KxWedge15CellExtract, V>("wedge15", unitWedge15(), samplePrism));
  ks.push_back(quadraticKernel<KxTetrahedron10CellExtract, V>("tetrahedron10", unitTetrahedron10(),
                                                              sampleSimplex));
  ks.back().nodeCoord = nodeTable<KxTetrahedron10CellExtract>();
  return ks;
}

// The presence of invert stands for having reference coordinates at all; pointKernel sets invert
// and weightOfCoord together, so a test may use both once this holds.
bool isFixed(const KernelCase& k) { return static_cast<bool>(k.invert); }

// Random rigid-ish placement: a rotation about an oblique axis, a scale and a shift, so that no
// cell lies in a coordinate plane.
std::vector<Vec> placed(const std::vector<Vec>& nodes) {
  // Angle, scale and shift are constants, so each call places a cell the same way. The map is a
  // rotation with a positive scale: lengths grow by 2.5, volumes by 2.5 cubed = 15.625, and inward
  // facets stay inward.
  const double c = std::cos(0.7), s = std::sin(0.7);
  std::vector<Vec> out;
  for (const Vec& p : nodes) {
    Vec r(c * p.x - s * p.y, s * p.x + c * p.y, p.z);    // about z
    // The right-hand side is evaluated in full before the assignment, so both new components use
    // the r from the first rotation.
    r = Vec(r.x, c * r.y - s * r.z, s * r.y + c * r.z);  // about x
    out.push_back(r * 2.5 + Vec(3.0, -1.0, 0.5));
  }
  return out;
}

}  // namespace

class CellKernels : public ::testing::TestWithParam<KernelCase> {};

TEST_P(CellKernels, ReferenceSizesOfTheUnitCell) {
  const KernelCase& k = GetParam();
  if (!k.longest) GTEST_SKIP() << "no edge lengths";
  TestGeometry g(k.unitNodes);
  auto cell = makeCell(k, g);
  EXPECT_NEAR(k.longest(g, cell.get()), k.unitLongest, 1e-12);
  EXPECT_NEAR(k.shortest(g, cell.get()), k.unitShortest, 1e-12);
  if (k.volume) {
    EXPECT_NEAR(k.volume(g, cell.get()), k.unitVolume, 1e-12);
  }
  // Volumes and lengths do not depend on placement or orientation.
  TestGeometry moved(placed(k.unitNodes));
  auto movedCell = makeCell(k, moved);
  EXPECT_NEAR(k.longest(moved, movedCell.get()), 2.5 * k.unitLongest, 1e-9);
  EXPECT_NEAR(k.shortest(moved, movedCell.get()), 2.5 * k.unitShortest, 1e-9);
  if (k.volume) {
    // 15.625 is the cube of the scale 2.5 in placed; changing that scale means changing this
    // factor and the 2.5 used for the lengths.
    EXPECT_NEAR(k.volume(moved, movedCell.get()), 15.625 * k.unitVolume, 1e-9);
  }
}

TEST_P(CellKernels, NodesInvertToTheirTableRows) {
  const KernelCase& k = GetParam();
  if (!k.nodeCoord) GTEST_SKIP() << "no node table";
  TestGeometry g(placed(k.unitNodes));
  auto cell = makeCell(k, g);
  std::vector<double> w(k.unitNodes.size());
  for (std::size_t i = 0; i < k.unitNodes.size(); ++i) {
    const Vec row = k.nodeCoord(i);
    // An exact comparison: it pins both the node order and the values, so the rest of the test can
    // use the index i for either list.
    EXPECT_EQ(row, k.unitNodes[i]) << "node " << i;
    const Vec c = k.invert(g, cell.get(), g.coord(i));
    EXPECT_NEAR(c.x, row.x, 1e-3);
    EXPECT_NEAR(c.y, row.y, 1e-3);
    EXPECT_NEAR(c.z, row.z, 1e-3);
    // The weights at a node's own coordinate are the Kronecker delta.
    k.weightOfCoord(row, w);
    // EXPECT_DOUBLE_EQ allows only four units in the last place, which near 0.0 is practically
    // nothing, so the foreign weights must cancel exactly and not merely become small.
    for (std::size_t j = 0; j < w.size(); ++j) EXPECT_DOUBLE_EQ(w[j], i == j ? 1.0 : 0.0);
  }
}

// Random interior points of randomly perturbed cells: the inversion returns the coordinate the
// point was made from, the weights sum to 1 and reproduce every linear field, and the point is
// inside.
TEST_P(CellKernels, RoundTripPartitionOfUnityAndLinearFields) {
  const KernelCase& k = GetParam();
  // Each kernel starts its own generator, so adding a row to the table does not change the random
  // cells of the others.
  std::mt19937 rng(1234);
  const Vec a(0.7, -1.3, 2.1);
  const double b = 0.4;
  auto field = [&](const Vec& p) { return a.dot(p) + b; };
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<Vec> nodes;
    // The branch depends on the name string: renaming either of these two rows would send it to
    // the perturbed unit cell and to different sample points.
    if (k.name == "polygon") {
      nodes = placed(convexHexagon());
    } else if (k.name == "polyhedron") {
      nodes = placed(unitCube());  // affine image: faces stay planar
    } else {
      nodes = perturbed(k.unitNodes, k.perturbation, rng);
      // Surface cells stay planar: off-plane points are not projected by the quadrangle.
      if (k.surface) {
        // Flattening has to come before placed, which tilts the plane; afterwards z = 0 would no
        // longer describe it.
        for (Vec& p : nodes) p.z = 0.0;
      }
      nodes = placed(nodes);
    }
    TestGeometry g(nodes);
    auto cell = makeCell(k, g);
    const std::size_t n = nodes.size();
    for (int s = 0; s < 10; ++s) {
      Vec p;
      Vec c;
      if (isFixed(k)) {
        c = k.sample(rng);
        std::vector<double> w(n);
        k.weightOfCoord(c, w);
        // The point is made from a known coordinate c, so the inversion has an exact answer to be
        // compared with, even on a distorted cell.
        p = interpolate(nodes, w);
        const Vec back = k.invert(g, cell.get(), p);
        EXPECT_NEAR(back.x, c.x, k.inversionTolerance) << k.name << " trial " << trial;
        EXPECT_NEAR(back.y, c.y, k.inversionTolerance);
        EXPECT_NEAR(back.z, c.z, k.inversionTolerance);
      } else if (k.name == "polygon") {
        p = convexCombination(nodes, rng);
      } else {
        std::vector<double> w(n);
        // The polyhedron is an affine image of the unit cube with the same node order, so
        // hexahedron weights of a coordinate within the cube give a point within the polyhedron.
        KxHexahedronCellExtract::getWeight(sampleCube(rng), w);
        p = interpolate(nodes, w);
      }
      // The filler 42.0 exposes entries the kernel does not write: a single one left over would
      // push the sum far from 1.
      std::vector<double> w(n, 42.0);
      k.weightOfPoint(g, cell.get(), p, w);
      double sum = 0, interp = 0;
      for (std::size_t i = 0; i < n; ++i) {
        sum += w[i];
        interp += w[i] * field(nodes[i]);
      }
      EXPECT_NEAR(sum, 1.0, 1e-12) << k.name;
      if (k.linearPrecision) {
        // The factor 10 covers the slope of the field: its gradient has length about 2.57 and
        // placed scales by 2.5, so an error in the coordinate is magnified about 6.4 times.
        EXPECT_NEAR(interp, field(p), 10 * k.inversionTolerance) << k.name;
      }
      std::vector<double> wi(n, 42.0);
      EXPECT_TRUE(k.inside(g, cell.get(), p, wi)) << k.name;
      // The inside test must hand back the same weights as weightOfPoint, so a caller can use them
      // without a second inversion.
      for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(wi[i], w[i], 1e-12);
    }
  }
}

TEST_P(CellKernels, DerivativesMatchFiniteDifferences) {
  const KernelCase& k = GetParam();
  if (!k.derivs) GTEST_SKIP() << "no derivatives";
  const std::size_t n = k.unitNodes.size();
  const std::size_t dims = k.surface ? 2 : 3;
  std::mt19937 rng(99);
  const double h = 1e-6;
  for (int s = 0; s < 20; ++s) {
    // Coordinates up to 0.2 beyond the unit range are included, since the derivative formulas have
    // to match the weights there too.
    Vec c(uniform(rng, -0.2, 1.2), uniform(rng, -0.2, 1.2),
          k.surface ? 0.0 : uniform(rng, -0.2, 1.2));
    // Laid out in one block of n values per axis: d[axis * n + i] is the derivative of weight i
    // along that axis. With n = 8, the y derivative of node 3 is d[11].
    std::vector<double> d(dims * n, 42.0);
    k.derivs(c, d);
    for (std::size_t axis = 0; axis < dims; ++axis) {
      Vec cp = c, cm = c;
      cp[axis] += h;
      cm[axis] -= h;
      std::vector<double> wp(n), wm(n);
      k.weightOfCoord(cp, wp);
      k.weightOfCoord(cm, wm);
      double blockSum = 0;
      for (std::size_t i = 0; i < n; ++i) {
        // With h = 1e-6 the central difference has a truncation error around h squared and a
        // rounding error around 1e-16 / h = 1e-10, both well below 1e-7.
        EXPECT_NEAR(d[axis * n + i], (wp[i] - wm[i]) / (2 * h), 1e-7)
            << k.name << " node " << i << " axis " << axis;
        blockSum += d[axis * n + i];
      }
      // The weights sum to 1 everywhere, so their derivatives along an axis must sum to 0.
      EXPECT_NEAR(blockSum, 0.0, 1e-14);
    }
  }
}

TEST_P(CellKernels, FacetsAreInward) {
  const KernelCase& k = GetParam();
  if (k.quadratic) GTEST_SKIP() << "windings of the decomposition tables are checked apart";
  if (k.surface) {
    // Surface cells: the polygon normal follows the node order by the right-hand rule.
    TestGeometry g(k.unitNodes);
    TestSurfaceCell cell(idsOf(g));
    // The polygon code takes the normal for all linear surface kernels, because it depends on
    // nothing but the node order.
    const Vec nrm = KxPolygonCellExtract::getNormal(g, &cell);
    EXPECT_NEAR(nrm.z, 1.0, 1e-15);
    return;
  }
  TestGeometry g(placed(k.unitNodes));
  TestVolumeCell cell(idsOf(g), k.facets);
  const Vec centre = cell.getCenter(g);
  for (std::size_t f = 0; f < cell.getNumFacets(); ++f) {
    // Made anew for each facet because the call appends; reusing the vector would mix in the nodes
    // of earlier facets.
    std::vector<std::size_t> ids;
    cell.appendNodesIndexOfFacet(f, ids);
    Vec facetCentre;
    for (std::size_t id : ids) facetCentre += g.getCoord(id) / static_cast<double>(ids.size());
    const Vec nrm = KxPolyhedronCellExtract::getFacetNormal(f, g, &cell);
    EXPECT_NEAR(nrm.length(), 1.0, 1e-12);
    // Inward means that the normal points from the facet centre to the cell centre, which for
    // these convex cells holds for each facet when the dot product is positive.
    EXPECT_GT(nrm.dot(centre - facetCentre), 0.0) << k.name << " facet " << f;
  }
  // With inward facets the polyhedron weights accept the centre with positive weights.
  std::vector<double> w(cell.getNumNodes());
  EXPECT_TRUE(KxPolyhedronCellExtract::isPointInsideCell(g, &cell, centre, w));
  for (double x : w) EXPECT_GT(x, 0.0);
}

// A cell with all nodes at one point, and a flat one (volume cells in a plane, surface cells on
// a line), give the failure value; coordinate-band inside tests leave the weights as they were.
TEST_P(CellKernels, DegenerateCellsGiveTheFailureValue) {
  const KernelCase& k = GetParam();
  if (!isFixed(k)) GTEST_SKIP() << "no inversion";
  std::vector<Vec> flat = k.unitNodes;
  // Surface nodes go onto the x axis at x + 2y, so the corners (1, 0), (0, 1) and (1, 1) land on
  // 1, 2 and 3: the cell has no area although its corners stay apart. Volume cells just lose their
  // z.
  for (Vec& q : flat) q = k.surface ? Vec(q.x + 2.0 * q.y, 0.0, 0.0) : Vec(q.x, q.y, 0.0);
  const std::vector<std::vector<Vec>> cells = {std::vector<Vec>(k.unitNodes.size(), Vec(1, 2, 3)),
                                               flat};
  for (const std::vector<Vec>& nodes : cells) {
    TestGeometry g(nodes);
    auto cell = makeCell(k, g);
    const Vec p(0.3, 0.2, 0.1);
    // The comparison is exact because (-1, -1, -1) is a fixed failure value and not a computed
    // coordinate.
    EXPECT_EQ(k.invert(g, cell.get(), p), Vec(-1, -1, -1)) << k.name;
    std::vector<double> w(k.unitNodes.size(), 42.0);
    EXPECT_FALSE(k.inside(g, cell.get(), p, w)) << k.name;
    if (!k.weightsWhenOutside) {
      EXPECT_EQ(w, std::vector<double>(k.unitNodes.size(), 42.0)) << k.name;
    }
  }
}

// NaN or infinite points and coordinates: never inside, the weights of a coordinate-band test
// untouched, and the weights of the point not finite (or those of the failure value).
TEST_P(CellKernels, NonFiniteInputIsRejected) {
  const KernelCase& k = GetParam();
  if (!isFixed(k)) GTEST_SKIP() << "no inversion";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Vec> nodes = placed(k.unitNodes);
  std::vector<Vec> nanNode = nodes;
  nanNode[0] = Vec(nan, nan, nan);
  // The mean of the finite nodes. The third case pairs it with nanNode, so the point itself is
  // finite and only the cell carries the NaN.
  const Vec inside = interpolate(nodes, std::vector<double>(nodes.size(), 1.0 / nodes.size()));
  const struct {
    std::vector<Vec> nodes;
    Vec point;
  } cases[] = {{nodes, Vec(nan, nan, nan)}, {nodes, Vec(inf, inf, inf)}, {nanNode, inside}};
  for (const auto& c : cases) {
    TestGeometry g(c.nodes);
    auto cell = makeCell(k, g);
    std::vector<double> w(nodes.size(), 42.0);
    EXPECT_FALSE(k.inside(g, cell.get(), c.point, w)) << k.name;
    if (!k.weightsWhenOutside) {
      EXPECT_EQ(w, std::vector<double>(nodes.size(), 42.0)) << k.name;
    }
    // Reuses w, which may still hold 42.0. If nothing were written, the values would count as
    // finite and the check would then demand the failure value from invert.
    k.weightOfPoint(g, cell.get(), c.point, w);
    bool allFinite = true;
    for (std::size_t i = 0; i < nodes.size(); ++i) allFinite = allFinite && std::isfinite(w[i]);
    // A closed-form inversion may refuse the singular matrix instead: the failure value.
    EXPECT_TRUE(!allFinite || k.invert(g, cell.get(), c.point) == Vec(-1, -1, -1)) << k.name;
  }
}

// Threads sharing one kernel and one cell get the answers of a single thread, bit for bit.
TEST_P(CellKernels, ThreadsGetTheSameAnswers) {
  const KernelCase& k = GetParam();
  if (!isFixed(k)) GTEST_SKIP() << "no inversion";
  std::mt19937 rng(7);
  std::vector<Vec> nodes = perturbed(k.unitNodes, k.perturbation, rng);
  if (k.surface) {
    for (Vec& p : nodes) p.z = 0.0;
  }
  nodes = placed(nodes);
  TestGeometry g(nodes);
  auto cell = makeCell(k, g);
  std::vector<Vec> points;
  for (int i = 0; i < 200; ++i) {
    std::vector<double> w(nodes.size());
    // The range reaches beyond the cell, so the threads go through both the inside and the outside
    // answers.
    k.weightOfCoord(Vec(uniform(rng, -0.2, 1.2), uniform(rng, -0.2, 1.2), uniform(rng, -0.2, 1.2)),
                    w);
    points.push_back(interpolate(nodes, w));
  }
  // Threads share the geometry, the cell and the points for reading only; all writing goes to the
  // two vectors passed in, so no lock is needed.
  auto run = [&](std::vector<Vec>& coords, std::vector<double>& weights) {
    for (const Vec& p : points) {
      coords.push_back(k.invert(g, cell.get(), p));
      // A fixed start value matters here: the kernel may leave the weights of an outside point
      // untouched, and these entries are compared as well.
      std::vector<double> w(nodes.size(), 0.0);
      k.inside(g, cell.get(), p, w);
      weights.insert(weights.end(), w.begin(), w.end());
    }
  };
  std::vector<Vec> serialCoords;
  std::vector<double> serialWeights;
  run(serialCoords, serialWeights);
  // Sized before the threads start and never resized, so the references handed to them stay valid.
  std::vector<std::vector<Vec>> coords(4);
  std::vector<std::vector<double>> weights(4);
  std::vector<std::thread> threads;
  // std::thread copies its arguments, so std::ref is needed to let run fill the vectors of this
  // test. The copied lambda still refers to the same locals, which outlive the threads because of
  // the joins.
  for (int t = 0; t < 4; ++t) threads.emplace_back(run, std::ref(coords[t]), std::ref(weights[t]));
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) {
    // Exact equality and no tolerance: the same input must take the same arithmetic path. A NaN
    // weight would fail too, since it never equals itself.
    EXPECT_EQ(coords[t], serialCoords) << k.name;
    EXPECT_EQ(weights[t], serialWeights) << k.name;
  }
}

// ValuesIn copies the rows, so the temporary vector may go. The kernel name becomes the test
// suffix, which GoogleTest requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllKernels, CellKernels, ::testing::ValuesIn(allKernels()),
                         [](const ::testing::TestParamInfo<KernelCase>& param) {
                           return param.param.name;
                         });

}  // namespace test_cell_kernels
