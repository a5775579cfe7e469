// The decomposition tables of the quadratic kernels, over one table of the decomposing kernels:
// golden lists (generated ones also when rebuilt), sub-tetrahedra that fill the reference cell,
// facet triangles that are exactly the faces the sub-tetrahedra meet once, and the windings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CellTestUtil.h"
#include "KernelAccess.h"
#include "gridlux/KxQuadrangle8CellExtract.h"
#include "gridlux/KxQuadrangle9CellExtract.h"
#include "gridlux/KxTriangle6CellExtract.h"

namespace test_quadratic_decomposition {

using namespace kernel_test;

namespace {

using Ids = std::vector<std::size_t>;
using FacetFn = std::function<std::size_t(std::size_t, Ids&)>;
using WholeFn = std::function<std::size_t(Ids&)>;

// One row of data per kernel, so that the same tests can run over all of them. Empty lists and
// null functions mark what a kernel does not offer, and the tests check for them before use.
struct Decomposing {
  std::string name;
  std::vector<Vec> nodes;                // the reference cell
  double volume;                         // of the reference cell (area for surface cells)
  std::vector<Ids> corners;              // per facet; empty when the kernel has no corner lists
  std::vector<Ids> triangles;            // per facet (one row for a surface cell)
  Ids tetrahedra;                        // empty when the kernel has none
  std::vector<double> tetVolumes;        // per tetrahedron
  FacetFn facetCorners;                  // null when the kernel has none
  FacetFn facetTriangles;                // volume kernels
  WholeFn surfaceTriangles;              // surface kernels
  WholeFn subTetrahedra;                 // null when the kernel has none
  // Kept apart from facetCorners so that a kernel without corner lists can borrow those of another
  // cell with the same faces, as the 21-node hexahedron does.
  FacetFn cornersOfFace;                 // the face each facet's triangles lie on
  double cornersInward;                  // +1 when corner lists point into the cell, -1 out
  double trianglesOutward;               // +1 when facet triangles point out of the cell, -1 in
  std::function<void()> zeroAndRebuild;  // null for constant tables
  // The tests are strict, so points on the boundary are not accepted.
  std::function<bool(const Vec&)> inReference;
};

const std::vector<Ids> kHexa20Corners = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4},
                                         {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};
// Each facet has six triangles: one at each of its four corners, then two that split the
// quadrilateral of mid-edge nodes. The diagonal chosen there must be the one the sub-tetrahedra
// use.
const std::vector<Ids> kHexa20Triangles = {
    {0, 11, 8, 1, 8, 9, 2, 9, 10, 3, 10, 11, 8, 11, 9, 11, 10, 9},
    {4, 12, 15, 5, 13, 12, 6, 14, 13, 7, 15, 14, 12, 13, 15, 13, 14, 15},
    {0, 16, 11, 3, 11, 19, 7, 19, 15, 4, 15, 16, 16, 15, 19, 16, 19, 11},
    {1, 9, 17, 2, 18, 9, 6, 13, 18, 5, 17, 13, 13, 17, 18, 17, 9, 18},
    {0, 8, 16, 1, 17, 8, 5, 12, 17, 4, 16, 12, 12, 16, 17, 16, 8, 17},
    {2, 10, 18, 6, 18, 14, 7, 14, 19, 3, 19, 10, 10, 19, 18, 14, 18, 19}};
// Two runs of eleven tetrahedra. The second mirrors the first: ids below 16 grow by 4, ids 16 to
// 19 stay, and the first two entries are swapped so that the volume remains positive. For example
// (0,8,11,16) becomes (12,4,15,16).
const Ids kHexa20Tetrahedra = {
    0,  8,  11, 16, 1,  17, 9,  8,  2,  9,  18, 10, 3,  10, 19, 11, 19, 18, 11, 10, 11, 18,
    9,  10, 16, 11, 17, 8,  11, 9,  17, 8,  11, 18, 19, 16, 11, 18, 17, 9,  11, 18, 16, 17,
    12, 4,  15, 16, 17, 5,  13, 12, 13, 6,  18, 14, 14, 7,  19, 15, 18, 19, 15, 14, 18, 15,
    13, 14, 15, 16, 17, 12, 13, 15, 17, 12, 18, 15, 19, 16, 18, 15, 17, 13, 18, 15, 16, 17};

// The same six lists as for the 20-node cell but in another order: facet f here is facet (f + 2) %
// 6 there, so a facet index must not be carried from one kernel to the other.
const std::vector<Ids> kHexa27Corners = {{0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1},
                                         {3, 2, 6, 7}, {0, 1, 2, 3}, {4, 7, 6, 5}};
// Each facet is a fan of eight triangles round its centre node, each with one corner and one
// mid-edge node.
const std::vector<Ids> kHexa27Triangles = {
    {23, 16, 4, 23, 4, 15, 23, 0, 16, 23, 11, 0, 23, 7, 19, 23, 15, 7, 23, 19, 3, 23, 3, 11},
    {21, 5, 17, 21, 13, 5, 21, 17, 1, 21, 1, 9, 21, 18, 6, 21, 6, 13, 21, 2, 18, 21, 9, 2},
    {24, 0, 8, 24, 16, 0, 24, 8, 1, 24, 1, 17, 24, 12, 4, 24, 4, 16, 24, 5, 12, 24, 17, 5},
    {25, 10, 3, 25, 3, 19, 25, 2, 10, 25, 18, 2, 25, 7, 14, 25, 19, 7, 25, 14, 6, 25, 6, 18},
    {20, 8, 0, 20, 0, 11, 20, 1, 8, 20, 9, 1, 20, 3, 10, 20, 11, 3, 20, 10, 2, 20, 2, 9},
    {22, 4, 12, 22, 15, 4, 22, 12, 5, 22, 5, 13, 22, 14, 7, 22, 7, 15, 22, 6, 14, 22, 13, 6}};
// Eight corners with six tetrahedra each, one corner per row. Each tetrahedron joins the cell
// centre 26, a face centre, a mid-edge node and the corner, which makes all 48 equal in volume.
const Ids kHexa27Tetrahedra = {
    26, 11, 20, 0, 26, 20, 8,  0, 26, 24, 0,  8,  26, 23, 11, 0, 26, 16, 23, 0, 26, 0,  24, 16,
    26, 20, 9,  1, 26, 8,  20, 1, 26, 1,  24, 8,  26, 9,  21, 1, 26, 21, 17, 1, 26, 24, 1,  17,
    26, 20, 11, 3, 26, 10, 20, 3, 26, 3,  25, 10, 26, 11, 23, 3, 26, 23, 19, 3, 26, 25, 3,  19,
    26, 9,  20, 2, 26, 20, 10, 2, 26, 25, 2,  10, 26, 21, 9,  2, 26, 18, 21, 2, 26, 2,  25, 18,
    26, 22, 15, 4, 26, 12, 22, 4, 26, 4,  24, 12, 26, 15, 23, 4, 26, 23, 16, 4, 26, 24, 4,  16,
    26, 13, 22, 5, 26, 22, 12, 5, 26, 24, 5,  12, 26, 21, 13, 5, 26, 17, 21, 5, 26, 5,  24, 17,
    26, 15, 22, 7, 26, 22, 14, 7, 26, 25, 7,  14, 26, 23, 15, 7, 26, 19, 23, 7, 26, 7,  25, 19,
    26, 22, 13, 6, 26, 14, 22, 6, 26, 6,  25, 14, 26, 13, 21, 6, 26, 21, 18, 6, 26, 25, 6,  18};

const std::vector<Ids> kWedge18Corners = {
    {0, 2, 1}, {3, 4, 5}, {0, 3, 5, 2}, {1, 2, 5, 4}, {0, 1, 4, 3}};
// The two triangular facets have four triangles and the three quadrangular ones eight, so the rows
// differ in length and a count must be taken from the row.
const std::vector<Ids> kWedge18Triangles = {
    {1, 6, 7, 7, 8, 2, 6, 0, 8, 6, 8, 7},
    {4, 10, 9, 10, 5, 11, 9, 11, 3, 9, 10, 11},
    {0, 12, 17, 0, 17, 8, 8, 17, 2, 2, 17, 14, 3, 17, 12, 3, 11, 17, 11, 5, 17, 5, 14, 17},
    {2, 14, 16, 2, 16, 7, 7, 16, 1, 1, 16, 13, 5, 16, 14, 5, 10, 16, 10, 4, 16, 4, 13, 16},
    {1, 13, 15, 1, 15, 6, 6, 15, 0, 0, 15, 12, 4, 15, 13, 4, 9, 15, 9, 3, 15, 3, 12, 15}};
// The last twelve tetrahedra mirror the first twelve: ids below 12 grow by 3, ids 12 to 17 stay,
// and the middle two entries are swapped to keep the volume positive. For example (6,1,7,16)
// becomes (9,10,4,16).
const Ids kWedge18Tetrahedra = {
    6,  1,  7,  16, 15, 13, 1,  16, 15, 1,  6,  16, 16, 17, 14, 2,  7,  8,  17, 2,  7,  17, 16, 2,
    8,  17, 0,  6,  7,  16, 17, 6,  7,  17, 8,  6,  6,  15, 16, 17, 0,  12, 15, 17, 0,  15, 6,  17,
    9,  10, 4,  16, 15, 4,  13, 16, 15, 9,  4,  16, 16, 14, 17, 5,  10, 17, 11, 5,  10, 16, 17, 5,
    11, 3,  17, 9,  10, 17, 16, 9,  10, 11, 17, 9,  9,  16, 15, 17, 3,  15, 12, 17, 3,  9,  15, 17};

const std::vector<Ids> kTetra10Corners = {{0, 2, 3}, {0, 3, 1}, {0, 1, 2}, {1, 3, 2}};
// These triangles have the same winding as the corner lists and point into the cell, unlike those
// of the other volume kernels here.
const std::vector<Ids> kTetra10Triangles = {{0, 6, 7, 2, 9, 6, 3, 7, 9, 6, 9, 7},
                                            {0, 7, 4, 3, 8, 7, 1, 4, 8, 4, 7, 8},
                                            {0, 4, 6, 1, 5, 4, 2, 6, 5, 4, 5, 6},
                                            {1, 8, 5, 3, 9, 8, 2, 5, 9, 5, 8, 9}};
// Four tetrahedra cut off the corners; the other four fill the octahedron left between them and
// all share its diagonal 6-8.
const Ids kTetra10Tetrahedra = {0, 4, 6, 7, 1, 5, 4, 8, 2, 6, 5, 9, 3, 7, 9, 8,
                                4, 6, 7, 8, 6, 7, 8, 9, 5, 6, 8, 9, 4, 5, 6, 8};

bool inCube(const Vec& p) { return p.x > 0 && p.x < 1 && p.y > 0 && p.y < 1 && p.z > 0 && p.z < 1; }
bool inPrism(const Vec& p) { return p.x > 0 && p.y > 0 && p.x + p.y < 1 && p.z > 0 && p.z < 1; }
bool inSimplex(const Vec& p) { return p.x > 0 && p.y > 0 && p.z > 0 && p.x + p.y + p.z < 1; }

template <class K>
FacetFn facetCornersOf() {
  return [](std::size_t f, Ids& ids) { return K::getNodesIndexOfFacet(f, ids); };
}
// The call with a facet index selects the overload of the volume kernels; surfaceTrianglesOf uses
// the one that takes only the vector.
template <class K>
FacetFn facetTrianglesOf() {
  return [](std::size_t f, Ids& ids) { return K::getSubTriangleNodesIndex(f, ids); };
}
template <class K>
WholeFn subTetrahedraOf() {
  return [](Ids& ids) { return K::getSubTetrahedronNodesIndex(ids); };
}
template <class K>
WholeFn surfaceTrianglesOf() {
  return [](Ids& ids) { return K::getSubTriangleNodesIndex(ids); };
}

std::vector<Decomposing> volumeKernels() {
  std::vector<Decomposing> ks;
  Decomposing k;
  k.name = "hexahedron20";
  k.nodes = unitHexahedron20();
  k.volume = 1.0;
  k.corners = kHexa20Corners;
  k.triangles = kHexa20Triangles;
  k.tetrahedra = kHexa20Tetrahedra;
  // Volumes in units of 1/48. Each run of eleven holds four of 1, four of 2 and three of 4, which
  // is 24/48, so the two runs fill the unit cube.
  for (int t = 0; t < 22; ++t) {
    const int local = t % 11;
    k.tetVolumes.push_back((local < 4 ? 1.0 : local < 8 ? 2.0 : 4.0) / 48.0);
  }
  k.facetCorners = facetCornersOf<KxHexahedron20CellExtract>();
  k.facetTriangles = facetTrianglesOf<KxHexahedron20CellExtract>();
  k.subTetrahedra = subTetrahedraOf<KxHexahedron20CellExtract>();
  k.cornersOfFace = k.facetCorners;
  k.cornersInward = 1;
  k.trianglesOutward = 1;
  k.zeroAndRebuild = [] {
    Hexa20Access::exitClass();
    // Only ids 44 to 87, the mirrored run, are cleared. The golden comparison after initClass then
    // shows that they were generated again and not merely left over.
    for (std::size_t i = 44; i < 88; ++i) Hexa20Access::s_subTetrahedronNodeIds[i] = 0;
    EXPECT_TRUE(Hexa20Access::initClass());
  };
  k.inReference = inCube;
  ks.push_back(k);

  // Starts as a copy of the 20-node row and drops what this kernel lacks. The triangles stay the
  // same, so the extra node 20 appears in none of them, and cornersOfFace still uses the 20-node
  // lists.
  Decomposing h21 = k;
  h21.name = "hexahedron21";
  h21.nodes = unitHexahedron21();
  h21.corners.clear();
  h21.tetrahedra.clear();
  h21.tetVolumes.clear();
  h21.facetCorners = nullptr;
  h21.subTetrahedra = nullptr;
  h21.facetTriangles = facetTrianglesOf<KxHexahedron21CellExtract>();
  h21.zeroAndRebuild = nullptr;
  ks.push_back(h21);

  // Reset so that no list or function of the previous kernel remains in a field that is not set
  // below.
  k = Decomposing();
  k.name = "hexahedron27";
  k.nodes = unitHexahedron27();
  k.volume = 1.0;
  k.corners = kHexa27Corners;
  k.triangles = kHexa27Triangles;
  k.tetrahedra = kHexa27Tetrahedra;
  k.tetVolumes.assign(48, 1.0 / 48.0);
  k.facetCorners = facetCornersOf<KxHexahedron27CellExtract>();
  k.facetTriangles = facetTrianglesOf<KxHexahedron27CellExtract>();
  k.subTetrahedra = subTetrahedraOf<KxHexahedron27CellExtract>();
  k.cornersOfFace = k.facetCorners;
  k.cornersInward = 1;
  k.trianglesOutward = 1;
  k.zeroAndRebuild = [] {
    Hexa27Access::exitClass();
    // Both tables are cleared completely, so the lists checked afterwards come entirely from
    // initClass.
    for (auto& row : Hexa27Access::s_subFacetNode)
      for (std::size_t& id : row) id = 0;
    for (std::size_t& id : Hexa27Access::s_subTetrahedronNodeIds) id = 0;
    EXPECT_TRUE(Hexa27Access::initClass());
  };
  k.inReference = inCube;
  ks.push_back(k);

  k = Decomposing();
  k.name = "wedge18";
  k.nodes = unitWedge18();
  k.volume = 0.5;
  k.corners = kWedge18Corners;
  k.triangles = kWedge18Triangles;
  k.tetrahedra = kWedge18Tetrahedra;
  // 24 equal parts of the prism's volume 0.5 are 1/48 each.
  k.tetVolumes.assign(24, 1.0 / 48.0);
  k.facetCorners = facetCornersOf<KxWedge18CellExtract>();
  k.facetTriangles = facetTrianglesOf<KxWedge18CellExtract>();
  k.subTetrahedra = subTetrahedraOf<KxWedge18CellExtract>();
  k.cornersOfFace = k.facetCorners;
  // This kernel's corner lists point out of the cell, the opposite of the other volume kernels in
  // this list.
  k.cornersInward = -1;
  k.trianglesOutward = 1;
  k.zeroAndRebuild = [] {
    Wedge18Access::exitClass();
    for (auto& row : Wedge18Access::s_subTrianglePerFacet)
      for (std::size_t& id : row) id = 0;
    for (std::size_t& id : Wedge18Access::s_subTetrahedronNodeIds) id = 0;
    EXPECT_TRUE(Wedge18Access::initClass());
  };
  k.inReference = inPrism;
  ks.push_back(k);

  // No zeroAndRebuild is set, so the lists of this kernel are checked once.
  k = Decomposing();
  k.name = "tetrahedron10";
  k.nodes = unitTetrahedron10();
  k.volume = 1.0 / 6.0;
  k.corners = kTetra10Corners;
  k.triangles = kTetra10Triangles;
  k.tetrahedra = kTetra10Tetrahedra;
  k.tetVolumes.assign(8, 1.0 / 48.0);
  k.facetCorners = facetCornersOf<KxTetrahedron10CellExtract>();
  k.facetTriangles = facetTrianglesOf<KxTetrahedron10CellExtract>();
  k.subTetrahedra = subTetrahedraOf<KxTetrahedron10CellExtract>();
  k.cornersOfFace = k.facetCorners;
  k.cornersInward = 1;
  k.trianglesOutward = -1;
  k.inReference = inSimplex;
  ks.push_back(k);
  return ks;
}

// One row is reused without a reset: each push_back stores a copy, and the next kernel changes
// only the fields that differ. The 9-node quadrangle thus keeps the area and the inside test of
// the 8-node one.
std::vector<Decomposing> surfaceKernels() {
  std::vector<Decomposing> ks;
  Decomposing k;
  k.name = "quadrangle8";
  k.nodes = unitQuadrangle8();
  k.volume = 1.0;
  // Four corner triangles of area 1/8 and two inner ones of 1/4 add up to 1.
  k.triangles = {{0, 4, 7, 7, 4, 6, 7, 6, 3, 4, 1, 5, 4, 5, 6, 6, 5, 2}};
  k.surfaceTriangles = surfaceTrianglesOf<KxQuadrangle8CellExtract>();
  k.inReference = [](const Vec& p) { return p.x > 0 && p.x < 1 && p.y > 0 && p.y < 1; };
  ks.push_back(k);
  k.name = "quadrangle9";
  k.nodes = unitQuadrangle9();
  // With the centre node 8 the inner part splits into four, so all eight triangles have area 1/8.
  k.triangles = {{0, 4, 7, 7, 4, 8, 7, 8, 6, 7, 6, 3, 4, 1, 5, 4, 5, 8, 8, 5, 6, 6, 5, 2}};
  k.surfaceTriangles = surfaceTrianglesOf<KxQuadrangle9CellExtract>();
  ks.push_back(k);
  k.name = "triangle6";
  k.nodes = unitTriangle6();
  k.volume = 0.5;
  k.triangles = {{0, 3, 5, 3, 1, 4, 3, 4, 5, 5, 4, 2}};
  k.surfaceTriangles = surfaceTrianglesOf<KxTriangle6CellExtract>();
  k.inReference = [](const Vec& p) { return p.x > 0 && p.y > 0 && p.x + p.y < 1; };
  ks.push_back(k);
  return ks;
}

// Positive when the fourth node lies on the side to which the first three point by the right-hand
// rule. The pointer must lead to four valid ids; for (0,4,6,7) of the 10-node tetrahedron the
// result is 0.5 * 0.5 * 0.5 / 6 = 1/48.
double signedVolume(const std::vector<Vec>& x, const std::size_t* t) {
  return (x[t[1]] - x[t[0]]).cross(x[t[2]] - x[t[0]]).dot(x[t[3]] - x[t[0]]) / 6.0;
}

// Twice the area vector of a triangle, by the right-hand rule.
Vec areaVector(const std::vector<Vec>& x, const std::size_t* t) {
  return (x[t[1]] - x[t[0]]).cross(x[t[2]] - x[t[0]]);
}

Vec centroid(const std::vector<Vec>& x, const Ids& ids) {
  Vec c(0, 0, 0);
  for (std::size_t i : ids) c += x[i] / static_cast<double>(ids.size());
  return c;
}

// Sorting gives a key that does not depend on winding or starting node, so one triangle met from
// two sides compares equal.
Ids sortedTriple(const std::size_t* t) {
  Ids s(t, t + 3);
  std::sort(s.begin(), s.end());
  return s;
}

// A random point of the reference cell's bounding box that lies inside it.
Vec sampleInside(const Decomposing& k, std::mt19937& rng, bool surface) {
  // Draws from the unit box until a point falls inside. The simplex fills a sixth of the box, so
  // about six draws are needed per point there.
  std::uniform_real_distribution<double> d(0.0, 1.0);
  Vec p;
  do {
    p = Vec(d(rng), d(rng), surface ? 0.0 : d(rng));
  } while (!k.inReference(p));
  return p;
}

}  // namespace

class VolumeDecomposition : public ::testing::TestWithParam<Decomposing> {};

TEST_P(VolumeDecomposition, ListsEqualTheTablesAndReplaceTheVector) {
  const Decomposing& k = GetParam();
  auto check = [&k] {
    const std::size_t numFacets = k.triangles.size();
    for (std::size_t f = 0; f < numFacets; ++f) {
      // Filled with 77, which is no node id of these cells: the comparison fails if the kernel
      // appends to the vector or leaves old entries behind.
      Ids ids(300, 77);
      // The return value counts triangles, not ids, hence the division by 3; for corner lists it
      // is the number of nodes.
      EXPECT_EQ(k.facetTriangles(f, ids), k.triangles[f].size() / 3);
      EXPECT_EQ(ids, k.triangles[f]) << k.name << " facet " << f;
      if (k.facetCorners) {
        ids.assign(7, 77);
        EXPECT_EQ(k.facetCorners(f, ids), k.corners[f].size());
        EXPECT_EQ(ids, k.corners[f]) << k.name << " facet " << f;
      }
    }
    if (k.subTetrahedra) {
      Ids ids(500, 77);
      EXPECT_EQ(k.subTetrahedra(ids), k.tetrahedra.size() / 4);
      EXPECT_EQ(ids, k.tetrahedra) << k.name;
    }
  };
  check();
  // The rebuild acts on the kernel's static tables, which later tests read too, so it must leave
  // them complete again.
  if (k.zeroAndRebuild) {
    k.zeroAndRebuild();
    check();
  }
}

TEST_P(VolumeDecomposition, SubTetrahedraArePositiveAndFillTheCell) {
  const Decomposing& k = GetParam();
  if (k.tetrahedra.empty()) GTEST_SKIP() << "no sub-tetrahedra";
  double total = 0;
  for (std::size_t t = 0; t < k.tetVolumes.size(); ++t) {
    const double v = signedVolume(k.nodes, &k.tetrahedra[4 * t]);
    // The sign is checked along with the size: a wrongly ordered tetrahedron would come out
    // negative.
    EXPECT_NEAR(v, k.tetVolumes[t], 1e-15) << k.name << " tetrahedron " << t;
    total += v;
  }
  // The right total alone would not exclude overlaps balanced by gaps, which is why points are
  // sampled next.
  EXPECT_NEAR(total, k.volume, 1e-14);
  // Every point of the cell lies in exactly one tetrahedron.
  std::mt19937 rng(5);
  for (int s = 0; s < 2000; ++s) {
    const Vec p = sampleInside(k, rng, false);
    int containing = 0;
    for (std::size_t t = 0; t < k.tetVolumes.size(); ++t) {
      const std::size_t* q = &k.tetrahedra[4 * t];
      bool in = true;
      for (int face = 0; face < 4 && in; ++face) {
        // Replace one corner by p: the volume keeps its sign iff p is on the inner side.
        std::size_t ids[4] = {q[0], q[1], q[2], q[3]};
        // p is appended as an extra node, so that signedVolume can address it by id: for a 20-node
        // cell it gets index 20.
        std::vector<Vec> x = k.nodes;
        x.push_back(p);
        ids[face] = x.size() - 1;
        in = signedVolume(x, ids) > 0;
      }
      containing += in;
    }
    // A count of 0 would mean a gap and 2 an overlap.
    EXPECT_EQ(containing, 1) << k.name << " at " << p.x << " " << p.y << " " << p.z;
  }
}

TEST_P(VolumeDecomposition, FacesMetOnceAreTheFacetTriangles) {
  const Decomposing& k = GetParam();
  if (k.tetrahedra.empty()) GTEST_SKIP() << "no sub-tetrahedra";
  static const int kFaces[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
  // Counts how many tetrahedra use each face. In the 10-node tetrahedron 8 * 4 = 32 uses split
  // into 16 facet triangles met once and 8 inner faces met twice.
  std::map<Ids, int> uses;
  for (std::size_t t = 0; t < k.tetrahedra.size(); t += 4) {
    for (const auto& f : kFaces) {
      const std::size_t tri[3] = {k.tetrahedra[t + f[0]], k.tetrahedra[t + f[1]],
                                  k.tetrahedra[t + f[2]]};
      ++uses[sortedTriple(tri)];
    }
  }
  std::set<Ids> once;
  for (const auto& [face, n] : uses) {
    // Three tetrahedra on one face would mean that two of them lie on the same side.
    EXPECT_LE(n, 2) << k.name;
    if (n == 1) once.insert(face);
  }
  std::set<Ids> facetTriangles;
  for (const Ids& row : k.triangles)
    for (std::size_t i = 0; i < row.size(); i += 3) facetTriangles.insert(sortedTriple(&row[i]));
  // Equality works both ways: an inner face whose neighbour uses the other diagonal would appear
  // as an extra entry, and a facet split differently from the tetrahedra behind it would differ
  // too.
  EXPECT_EQ(once, facetTriangles) << k.name;
}

// Facet f's triangles lie on the face of its corner list, cover it once with one winding, and
// the corner lists and triangles point the way the kernel states.
TEST_P(VolumeDecomposition, FacetTrianglesCoverTheirFaceWithTheStatedWindings) {
  const Decomposing& k = GetParam();
  const Vec cellCentre = centroid(k.nodes, [&] {
    Ids all;
    for (std::size_t i = 0; i < k.nodes.size(); ++i) all.push_back(i);
    return all;
  }());
  for (std::size_t f = 0; f < k.triangles.size(); ++f) {
    Ids corners;
    k.cornersOfFace(f, corners);
    std::vector<Vec> cornerPoints;
    for (std::size_t i : corners) cornerPoints.push_back(k.nodes[i]);
    Vec cornerNormal(0, 0, 0);  // twice the area vector, by Newell's sum
    for (std::size_t i = 0; i < cornerPoints.size(); ++i)
      cornerNormal += cornerPoints[i].cross(cornerPoints[(i + 1) % cornerPoints.size()]);
    // Leads from the middle of the face to the middle of the cell; only the sign of products with
    // it is used below.
    const Vec inward = cellCentre - centroid(k.nodes, corners);
    EXPECT_GT(k.cornersInward * cornerNormal.dot(inward), 0.0) << k.name << " facet " << f;

    Ids triangles;
    const std::size_t n = k.facetTriangles(f, triangles);
    Vec sum(0, 0, 0);
    for (std::size_t t = 0; t < n; ++t) {
      const std::size_t* tri = &triangles[3 * t];
      // The product with the normal is proportional to the distance from the face's plane, so all
      // three nodes must give 0.
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((k.nodes[tri[i]] - cornerPoints[0]).dot(cornerNormal), 0.0, 1e-15)
            << k.name << " facet " << f << " node " << tri[i];
      const Vec a = areaVector(k.nodes, tri);
      // For a kernel with outward triangles the area vector must oppose inward, hence the minus
      // sign. Each triangle is tested by itself, so a single flipped one is found.
      EXPECT_GT(-k.trianglesOutward * a.dot(inward), 0.0) << k.name << " facet " << f;
      // On a 20-node facet the doubled areas are four of 1/4 and two of 1/2, in sum 2, which is
      // also twice the area of the unit square.
      sum += a;
    }
    // Same winding everywhere and the facet's area: the triangles cover it once.
    EXPECT_NEAR(sum.length(), cornerNormal.length(), 1e-14) << k.name << " facet " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Quadratic, VolumeDecomposition, ::testing::ValuesIn(volumeKernels()),
                         [](const ::testing::TestParamInfo<Decomposing>& p) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // suite and hold only letters, digits and underscores.
                           return p.param.name;
                         });

class SurfaceDecomposition : public ::testing::TestWithParam<Decomposing> {};

// The sub-triangles equal the table, replace the vector, keep the cell's winding and cover the
// cell once.
TEST_P(SurfaceDecomposition, TrianglesCoverTheCellOnce) {
  const Decomposing& k = GetParam();
  Ids ids(100, 77);
  const std::size_t n = k.surfaceTriangles(ids);
  EXPECT_EQ(n, k.triangles[0].size() / 3);
  EXPECT_EQ(ids, k.triangles[0]) << k.name;
  double area = 0;
  for (std::size_t t = 0; t < n; ++t) {
    const Vec a = areaVector(k.nodes, &ids[3 * t]);
    // The reference cells lie in the plane z = 0, so a positive z component means
    // counter-clockwise, and half of it is the triangle's area.
    EXPECT_GT(a.z, 0.0) << k.name << " triangle " << t;
    area += a.z / 2;
  }
  EXPECT_DOUBLE_EQ(area, k.volume);
  std::mt19937 rng(3);
  for (int s = 0; s < 1000; ++s) {
    const Vec p = sampleInside(k, rng, true);
    int containing = 0;
    for (std::size_t t = 0; t < n; ++t) {
      const std::size_t* tri = &ids[3 * t];
      bool in = true;
      // A point is inside a counter-clockwise triangle when it lies strictly to the left of all
      // three edges.
      for (int e = 0; e < 3; ++e) {
        const Vec& a = k.nodes[tri[e]];
        const Vec& b = k.nodes[tri[(e + 1) % 3]];
        in = in && (b - a).cross(p - a).z > 0;
      }
      containing += in;
    }
    // Together with the exact area this shows that the triangles neither overlap nor leave gaps at
    // the sampled points.
    EXPECT_EQ(containing, 1) << k.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Quadratic, SurfaceDecomposition, ::testing::ValuesIn(surfaceKernels()),
                         [](const ::testing::TestParamInfo<Decomposing>& p) {
                           return p.param.name;
                         });

}  // namespace test_quadratic_decomposition
