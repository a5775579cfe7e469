// Caller errors at the kernels: indices and vector sizes (assertions in debug builds,
// std::out_of_range otherwise), derivative strides and cells (std::invalid_argument always).
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CellTestUtil.h"
#include "gridlux/KxHexahedron20CellExtract.h"
#include "gridlux/KxHexahedron21CellExtract.h"
#include "gridlux/KxHexahedron27CellExtract.h"
#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxPyramidCellExtract.h"
#include "gridlux/KxQuadrangle8CellExtract.h"
#include "gridlux/KxQuadrangle9CellExtract.h"
#include "gridlux/KxQuadrangleCellExtract.h"
#include "gridlux/KxTetrahedron10CellExtract.h"
#include "gridlux/KxTriangle6CellExtract.h"
#include "gridlux/KxWedge15CellExtract.h"
#include "gridlux/KxWedge18CellExtract.h"

namespace test_kernel_contracts {

using namespace kernel_test;

namespace {

// Pairs a label with a deferred call, so the table can be built without running anything and the
// test can place each call inside its own throw or death check.
struct Misuse {
  std::string what;
  // Takes no arguments and captures nothing: each entry creates its own buffers, so one misuse
  // cannot affect the next.
  std::function<void()> call;
};

// The length is what the misuse cases vary. The zeros matter only to the stride test, which
// compares against a fresh copy to detect writes.
std::vector<double> sized(std::size_t n) { return std::vector<double>(n, 0.0); }

// Lies in every reference cell used here: the sum 0.2 + 0.3 + 0.4 = 0.9 stays below 1 for the
// tetrahedron, and 0.2 + 0.3 = 0.5 for the wedge and triangle. The coordinate therefore gives no
// reason for a rejection.
const Vec kCoord(0.2, 0.3, 0.4);

// Indices and sizes out of range: one short of what each operation needs.
std::vector<Misuse> outOfRange() {
  // For indices the bad value is the count itself, the first one past the end: nodes 0 to 7 exist
  // in an 8-node cell, so 8 is passed.
  return {
      {"hexahedron node 8", [] { KxHexahedronCellExtract::getIsoParametricCoord(8); }},
      {"quadrangle8 node 8", [] { KxQuadrangle8CellExtract::getIsoParametricCoord(8); }},
      {"quadrangle9 node 9", [] { KxQuadrangle9CellExtract::getIsoParametricCoord(9); }},
      {"triangle6 node 6", [] { KxTriangle6CellExtract::getIsoParametricCoord(6); }},
      {"hexahedron20 node 20", [] { KxHexahedron20CellExtract::getIsoParametricCoord(20); }},
      {"hexahedron21 node 21", [] { KxHexahedron21CellExtract::getIsoParametricCoord(21); }},
      {"hexahedron27 node 27", [] { KxHexahedron27CellExtract::getIsoParametricCoord(27); }},
      {"wedge18 node 18", [] { KxWedge18CellExtract::getIsoParametricCoord(18); }},
      {"tetrahedron10 node 10", [] { KxTetrahedron10CellExtract::getIsoParametricCoord(10); }},
      {"hexahedron20 facet 6",
       [] {
         // A hexahedron has facets 0 to 5.
         std::vector<std::size_t> ids;
         KxHexahedron20CellExtract::getNodesIndexOfFacet(6, ids);
       }},
      {"hexahedron20 facet triangles 6",
       [] {
         std::vector<std::size_t> ids;
         KxHexahedron20CellExtract::getSubTriangleNodesIndex(6, ids);
       }},
      {"hexahedron21 facet triangles 6",
       [] {
         std::vector<std::size_t> ids;
         KxHexahedron21CellExtract::getSubTriangleNodesIndex(6, ids);
       }},
      {"hexahedron27 facet 6",
       [] {
         std::vector<std::size_t> ids;
         KxHexahedron27CellExtract::getNodesIndexOfFacet(6, ids);
       }},
      {"wedge18 facet triangles 5",
       [] {
         // A wedge has five facets, two triangles and three quadrangles, so 5 is the first invalid
         // index.
         std::vector<std::size_t> ids;
         KxWedge18CellExtract::getSubTriangleNodesIndex(5, ids);
       }},
      {"tetrahedron10 facet 4",
       [] {
         std::vector<std::size_t> ids;
         KxTetrahedron10CellExtract::getNodesIndexOfFacet(4, ids);
       }},
      {"hexahedron weights 7",
       [] {
         // Weights need one entry per node, here 8.
         auto w = sized(7);
         KxHexahedronCellExtract::getWeight(kCoord, w);
       }},
      {"quadrangle8 weights 7",
       [] {
         auto w = sized(7);
         KxQuadrangle8CellExtract::getWeight(kCoord, w);
       }},
      {"hexahedron20 weights 19",
       [] {
         auto w = sized(19);
         KxHexahedron20CellExtract::getWeight(kCoord, w);
       }},
      {"hexahedron21 weights 20",
       [] {
         auto w = sized(20);
         KxHexahedron21CellExtract::getWeight(kCoord, w);
       }},
      {"wedge15 weights 14",
       [] {
         auto w = sized(14);
         KxWedge15CellExtract::getWeight(kCoord, w);
       }},
      {"tetrahedron10 weights 9",
       [] {
         auto w = sized(9);
         KxTetrahedron10CellExtract::getWeight(kCoord, w);
       }},
      {"quadrangle derivatives 7",
       [] {
         // Surface kernels store two derivatives per node, so 4 nodes need 8 entries.
         auto d = sized(7);
         KxQuadrangleCellExtract::getDerivs(kCoord, d);
       }},
      {"triangle6 derivatives 11",
       [] {
         auto d = sized(11);
         KxTriangle6CellExtract::getDerivs(kCoord, d);
       }},
      {"hexahedron21 derivatives 62",
       [] {
         // Volume kernels store three derivatives per node: 3 * 21 = 63 entries.
         auto d = sized(62);
         KxHexahedron21CellExtract::getDerivs(kCoord, d);
       }},
      {"hexahedron27 derivatives 80",
       [] {
         auto d = sized(80);
         KxHexahedron27CellExtract::getDerivs(kCoord, d);
       }},
      {"wedge18 derivatives 53",
       [] {
         auto d = sized(53);
         KxWedge18CellExtract::getDerivs(kCoord, d);
       }},
      {"get20Derivs stride 25 into 69",
       [] {
         // The stride separates the blocks of the three directions, and the last block needs only
         // its 20 node entries. The highest index is 2 * 25 + 19 = 69, which takes 70 entries.
         // Stride 25 is itself valid, so the size is what fails.
         auto d = sized(69);
         KxHexahedron20CellExtract::get20Derivs(0, 0, 0, 25, d);
       }},
      {"get27Derivs stride 27 into 80",
       [] {
         // With the stride equal to the node count the blocks are contiguous: 2 * 27 + 26 = 80 is
         // the last index, so 81 entries are needed.
         auto d = sized(80);
         KxHexahedron27CellExtract::get27Derivs(0, 0, 0, 27, d);
       }},
      {"get18Derivs stride 20 into 57",
       [] {
         // The last index is 2 * 20 + 17 = 57, one past the end of 57 entries.
         auto d = sized(57);
         KxWedge18CellExtract::get18Derivs(0, 0, 0, 20, d);
       }},
  };
}

}  // namespace

TEST(KernelContracts, IndicesAndSizesOutOfRange) {
  for (const Misuse& m : outOfRange()) {
#ifdef NDEBUG
    // Release builds compile assertions out, so the range error must surface as an exception.
    EXPECT_THROW(m.call(), std::out_of_range) << m.what;
#else
    // A failed assertion aborts the process. The death test runs the call in a child process,
    // which lets the loop go on to the remaining entries.
    EXPECT_DEATH(m.call(), "") << m.what;
#endif
  }
}

TEST(KernelContracts, StridesBelowTheNodeCount) {
  // Large enough for every stride below (at most 2 * 26 + 27 = 79 entries), so only the stride can
  // be the cause of the exception.
  auto d = sized(200);
  // With stride 19 the blocks would overlap: index 19 would hold both the first derivative of node
  // 19 and the second derivative of node 0.
  EXPECT_THROW(KxHexahedron20CellExtract::get20Derivs(0, 0, 0, 19, d), std::invalid_argument);
  EXPECT_THROW(KxHexahedron27CellExtract::get27Derivs(0, 0, 0, 26, d), std::invalid_argument);
  EXPECT_THROW(KxWedge18CellExtract::get18Derivs(0, 0, 0, 17, d), std::invalid_argument);
  // Still all zeros, so the stride is checked before anything is written.
  EXPECT_EQ(d, sized(200));
}

// A null cell or one with fewer nodes than the kernel reads: std::invalid_argument before any
// node is read or any weight written; more nodes are fine.
TEST(KernelContracts, NullAndShortCells) {
  TestGeometry g(unitHexahedron27());
  const std::vector<std::size_t> ids = idsOf(g);
  TestVolumeCell cell27(ids, {});
  // Enough nodes for the linear hexahedron but short for the 10, 15 and 20-node kernels.
  TestVolumeCell cell8(std::vector<std::size_t>(ids.begin(), ids.begin() + 8), {});
  // Short even for the linear kernels: the pyramid needs 5 nodes and the hexahedron 8.
  TestVolumeCell cell4(std::vector<std::size_t>(ids.begin(), ids.begin() + 4), {});
  TestSurfaceCell surface4(std::vector<std::size_t>(ids.begin(), ids.begin() + 4));
  const Vec p(0.5, 0.5, 0.5);
  // Sized for the largest kernel, so the weight vector is never the reason for a rejection; 42
  // marks entries nobody has written.
  std::vector<double> w(27, 42.0);
  const std::vector<double> untouched = w;
  EXPECT_THROW(KxHexahedron20CellExtract::isPointInsideCell(g, nullptr, p, w),
               std::invalid_argument);
  EXPECT_THROW(KxHexahedron20CellExtract::isPointInsideCell(g, &cell8, p, w),
               std::invalid_argument);
  EXPECT_THROW(KxTetrahedron10CellExtract::getWeight(g, &cell8, p, w), std::invalid_argument);
  EXPECT_THROW(KxWedge15CellExtract::getIsoParametricCoord(g, &cell8, p), std::invalid_argument);
  EXPECT_THROW(KxQuadrangle9CellExtract::isPointInsideCell(g, &surface4, p, w),
               std::invalid_argument);
  EXPECT_THROW(KxTriangle6CellExtract::getIsoParametricCoord(g, nullptr, p), std::invalid_argument);
  EXPECT_THROW(KxHexahedronCellExtract::isPointInsideCell(g, &cell4, p, w), std::invalid_argument);
  EXPECT_THROW(KxPyramidCellExtract::isPointInsideCell(g, &cell4, p, w), std::invalid_argument);
  // Must come before the successful call below, which overwrites the weights.
  EXPECT_EQ(w, untouched);
  // The 20 first nodes of a 27-node cell are a 20-node cell.
  EXPECT_TRUE(KxHexahedron20CellExtract::isPointInsideCell(g, &cell27, p, w));
  // The 20-node corner function at the centre is (1/8) * (0 + 0 + 0 - 2) = -0.25. The 12 mid-edge
  // weights are 0.25 each, so the sum is 3 - 2 = 1. A point inside can thus have negative weights,
  // and their sign is no test for being inside.
  EXPECT_NEAR(w[0], -0.25, 1e-9);  // a corner weight at the centre
}

}  // namespace test_kernel_contracts
