// Implicit hexahedra of structured and ijk topologies: node ids, facets, case ids, dumps, and
// geometry through the hexahedron kernel.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "CellTestUtil.h"
#include "MarchingExamples.h"
#include "gridlux/KiAbstractMethodError.h"
#include "gridlux/KxHexahedronCell.h"
#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxHexahedronCellImplicit.h"

namespace test_kx_hexahedron_cell_implicit {

namespace {

using kernel_test::PointGeometry;

// Checks an eight-node cell that is given node ids and takes coordinates from the geometry passed
// to each call, comparing its answers with the hexahedron kernel and with values worked out by
// hand. The tests share one cell, built from these ids, and one affine geometry that stores its
// nodes under them. The ids start at 10 and swap the order at local nodes 2, 3 and 6, 7, so a
// mix-up of local index and node id shows up in the results.
const std::size_t kIds[8] = {10, 11, 13, 12, 14, 15, 17, 16};

// Nodes of a sheared, stretched box: x = A u + b, so trilinear weights reproduce linear fields.
KbVec3d affine(const KbVec3d& u) {
  // The determinant of the linear part is positive, about 2.14, so the map keeps orientation and
  // facets that face inwards on the unit cube still do so here.
  return KbVec3d(2.0 * u.x + 0.3 * u.y + 1.0, 0.2 * u.x + 1.5 * u.y - 0.4 * u.z - 2.0,
                 0.1 * u.y + 0.7 * u.z + 3.0);
}

PointGeometry affineGeometry() {
  PointGeometry g;
  // The largest id is 17, hence 18 entries; ids 0 to 9 belong to no node of the cell.
  g.coords.resize(18);
  for (std::size_t n = 0; n < 8; ++n) {
    g.coords[kIds[n]] = affine(KxHexahedronCellExtract::getIsoParametricCoord(n));
  }
  return g;
}

KxHexahedronCell makeCell() {
  return KxHexahedronCell(kIds[0], kIds[1], kIds[2], kIds[3], kIds[4], kIds[5], kIds[6], kIds[7]);
}

}  // namespace

TEST(KxHexahedronCellImplicit, MarchingCaseFromNodeFlags) {
  const KxHexahedronCell cell = makeCell();
  std::vector<bool> flags(8, false);  // indexed by node id - 10
  EXPECT_EQ(cell.getMarchingCaseId(flags, 10), 0);
  // Local nodes 6 and 7 set bits 64 and 128, which gives 192.
  flags[kIds[6] - 10] = flags[kIds[7] - 10] = true;
  EXPECT_EQ(cell.getMarchingCaseId(flags, 10), 192);
  std::vector<bool> all(8, true);
  // With all nodes flagged the answer is 0, not 255, the same as with none flagged.
  EXPECT_EQ(cell.getMarchingCaseId(all, 10), 0);
  std::vector<bool> one(8, false);
  // Local node 2 has id 13 and so flag slot 3, yet the case is 4 = 1 << 2: the bits follow local
  // order, not id order.
  one[kIds[2] - 10] = true;
  EXPECT_EQ(cell.getMarchingCaseId(one, 10), 4);

  marching_examples::EdgePairs fromCell, fromKernel;
  cell.getIsosurfTopology(192, fromCell);
  KxHexahedronCellExtract::getIsosurfTopology(192, fromKernel);
  EXPECT_EQ(fromCell, fromKernel);
  // Without this check, two empty lists would also pass as equal.
  EXPECT_FALSE(fromCell.empty());
}

TEST(KxHexahedronCellImplicit, NodeIdsConstructionAndAssignment) {
  KxHexahedronCellImplicit empty;
  for (std::size_t n = 0; n < 8; ++n) EXPECT_EQ(empty.getNodeIndex(n), 0u);
  KxHexahedronCellImplicit cell = makeCell();
  for (std::size_t n = 0; n < 8; ++n) EXPECT_EQ(cell.getNodeIndex(n), kIds[n]);
  empty = cell;
  EXPECT_EQ(empty.getNodeIndex(6), kIds[6]);
  // The reversed ids give node 0 the id 7 and node 7 the id 0, so a copy that lost the order would
  // be noticed.
  cell.setNodeIds(7, 6, 5, 4, 3, 2, 1, 0);
  EXPECT_EQ(cell.getNodeIndex(0), 7u);
  EXPECT_EQ(KxHexahedronCellImplicit(cell).getNodeIndex(7), 0u);
  EXPECT_EQ(cell.getNumNodes(), 8u);
  EXPECT_EQ(cell.getNumEdges(), 12u);
  EXPECT_EQ(cell.getNumFacets(), 6u);
}

TEST(KxHexahedronCellImplicit, FacetsAppendAndFaceInwards) {
  // Each id is 100 plus the local index, so the expected lists can be read as local nodes.
  KxHexahedronCell cell(100, 101, 102, 103, 104, 105, 106, 107);
  std::vector<std::size_t> nodes{42};
  EXPECT_EQ(cell.appendNodesIndexOfFacet(3, nodes), 4u);
  EXPECT_EQ(nodes, (std::vector<std::size_t>{42, 101, 105, 106, 102}));
  nodes.clear();
  EXPECT_EQ(cell.appendNodesIndexOfFacet(KxHexahedronCell::J, 1, nodes), 4u);
  EXPECT_EQ(nodes, (std::vector<std::size_t>{103, 102, 106, 107}));
  nodes.clear();
  // The facet opposite to 2 is 3, so this is the same list as the first one.
  EXPECT_EQ(cell.appendNodesIndexOfOppositeFacet(2, nodes), 4u);
  EXPECT_EQ(nodes, (std::vector<std::size_t>{101, 105, 106, 102}));
  nodes.clear();
  // Facets run from 0 to 5 and sides are 0 or 1; anything beyond returns 0 and appends nothing.
  EXPECT_EQ(cell.appendNodesIndexOfFacet(6, nodes), 0u);
  EXPECT_EQ(cell.appendNodesIndexOfFacet(KxHexahedronCell::K, 2, nodes), 0u);
  EXPECT_EQ(cell.appendNodesIndexOfOppositeFacet(6, nodes), 0u);
  EXPECT_TRUE(nodes.empty());

  // Every facet of a sheared cell: inward right-hand normal, and the neighbour direction and the
  // axis/side lookup agree with where the facet lies in the logical cube.
  const PointGeometry g = affineGeometry();
  const KxHexahedronCell c = makeCell();
  const KbVec3d centre = c.getCenter(g);
  const KxHexahedronCell::SliceAxis axes[3] = {KxHexahedronCell::I, KxHexahedronCell::J,
                                               KxHexahedronCell::K};
  for (std::size_t f = 0; f < 6; ++f) {
    std::vector<std::size_t> ids;
    ASSERT_EQ(c.appendNodesIndexOfFacet(f, ids), 4u);
    KbVec3d facetCentre;
    KbVec3d logicalCentre;
    for (std::size_t i = 0; i < 4; ++i) {
      const KbVec3d xi = g.getCoord(ids[i]);
      // The edge to the next node crossed with the edge to the previous one. On facet 3 of the
      // unit cube, at node 1, that is +z cross +y = -x, which points into the cell.
      const KbVec3d normal =
          (g.getCoord(ids[(i + 1) % 4]) - xi).cross(g.getCoord(ids[(i + 3) % 4]) - xi);
      facetCentre += xi * 0.25;
      EXPECT_GT(normal.dot(centre - xi), 0.0) << "facet " << f << " node " << i;
      // Finds the local index behind the id, to average the same four nodes in reference
      // coordinates.
      for (std::size_t n = 0; n < 8; ++n) {
        if (kIds[n] == ids[i])
          logicalCentre += KxHexahedronCellExtract::getIsoParametricCoord(n) * 0.25;
      }
    }
    int d[3];
    c.getNeighbourCellDirectionForFacet(f, d[0], d[1], d[2]);
    // From the cube's centre to the facet's centre it is half a unit along one axis: (0.5, 0, 0)
    // for facet 3, whose direction is (1, 0, 0). These values are exact in binary, so they can be
    // compared for equality.
    const KbVec3d offset = logicalCentre - KbVec3d(0.5, 0.5, 0.5);
    EXPECT_EQ(KbVec3d(d[0], d[1], d[2]) * 0.5, offset) << "facet " << f;
    // The one non-zero component names the axis, and its sign the side; looking the facet up that
    // way must give the same nodes in the same order.
    const int axis = d[0] != 0 ? 0 : (d[1] != 0 ? 1 : 2);
    const int side = d[axis] > 0 ? 1 : 0;
    std::vector<std::size_t> byAxis;
    c.appendNodesIndexOfFacet(axes[axis], side, byAxis);
    EXPECT_EQ(byAxis, ids) << "facet " << f;
  }
  // The start value 9 shows that all three outputs are written, the zeros included.
  int di = 9, dj = 9, dk = 9;
  c.getNeighbourCellDirectionForFacet(4, di, dj, dk);
  EXPECT_EQ(di, 0);
  EXPECT_EQ(dj, -1);
  EXPECT_EQ(dk, 0);
}

TEST(KxHexahedronCellImplicit, WeightsReproduceALinearField) {
  const PointGeometry g = affineGeometry();
  const KxHexahedronCellImplicit cell = makeCell();
  // Weights of an affine cell reproduce any linear function, so the weighted node values must
  // equal the field at the point.
  auto field = [](const KbVec3d& p) { return 3.0 * p.x - 2.0 * p.y + 0.5 * p.z + 7.0; };
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 50; ++trial) {
    const KbVec3d uvw(unit(rng), unit(rng), unit(rng));
    const KbVec3d p = affine(uvw);
    const KbVec3d back = cell.getIsoParametricCoord(g, p);
    EXPECT_NEAR((back - uvw).length(), 0.0, 1e-9);
    // The -5 fill would spoil the sum and the value if a weight were left unwritten.
    std::vector<double> w(8, -5.0), inside(8, -5.0);
    cell.getWeight(g, p, w);
    ASSERT_TRUE(cell.isPointInsideCell(g, p, inside));
    double sum = 0, value = 0;
    for (std::size_t n = 0; n < 8; ++n) {
      sum += w[n];
      value += w[n] * field(g.getCoord(cell.getNodeIndex(n)));
      EXPECT_NEAR(inside[n], w[n], 1e-12);
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_NEAR(value, field(p), 1e-9);
  }
  std::vector<double> untouched(8, -5.0);
  // With v = 1.2 the point lies outside, and a refused point must leave the caller's weights as
  // they were.
  EXPECT_FALSE(cell.isPointInsideCell(g, affine(KbVec3d(0.5, 1.2, 0.5)), untouched));
  EXPECT_EQ(untouched, std::vector<double>(8, -5.0));
  std::vector<double> atNode(8);
  cell.getWeight(cell.getIsoParametricCoord(6), atNode);
  // At a node each weight is a product of zeros and ones, so exact comparison holds.
  EXPECT_EQ(atNode, (std::vector<double>{0, 0, 0, 0, 0, 0, 1, 0}));
}

TEST(KxHexahedronCellImplicit, SizeDefaultsAndDump) {
  const PointGeometry g = affineGeometry();
  const KxHexahedronCell cell = makeCell();
  EXPECT_DOUBLE_EQ(cell.getRelativeSize(&g),
                   KxHexahedronCellExtract::getLongestEdgeLength(g, &cell));
  // Without a geometry there are no edges to measure, and the size falls back to 1.
  EXPECT_EQ(cell.getRelativeSize(nullptr), 1.0);
  std::vector<std::size_t> tets{1, 2};
  // The cell offers no subdivision: both calls return 0 and leave the list as it was.
  EXPECT_EQ(cell.getSubTetrahedronNodesIndex(tets), 0u);
  EXPECT_EQ(cell.getSubTriangleNodesIndex(0, tets), 0u);
  EXPECT_EQ(tets, (std::vector<std::size_t>{1, 2}));
  EXPECT_THROW(cell.appendLocalNodesIndexOfFacet(0, tets), KiAbstractMethodError);
  std::ostringstream os, osImplicit;
  os << cell;
  // The derived cell prints under the name of KxHexahedronCellImplicit, with the ids in local
  // order.
  EXPECT_EQ(os.str(), "KxHexahedronCellImplicit (10,11,13,12,14,15,17,16)");
  osImplicit << KxHexahedronCellImplicit();
  EXPECT_EQ(osImplicit.str(), "KxHexahedronCellImplicit (0,0,0,0,0,0,0,0)");
}

}  // namespace test_kx_hexahedron_cell_implicit
