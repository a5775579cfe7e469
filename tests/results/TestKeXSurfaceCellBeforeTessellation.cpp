// Surface cells before tessellation: skin and isosurface cells answering through their parent.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "InterfaceStubs.h"
#include "TessellationFixtures.h"
#include "gridlux/KiAbstractMethodError.h"
#include "results/KeInterpolatedGeometryI.h"
#include "results/KeSurfaceTopologyBeforeTessellationI.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"

namespace test_ke_x_surface_cell_before_tessellation {

using namespace tess_test;
using stubs::dump;

// Checks surface cells that still lean on the volume cell they were cut from. A skin cell is given
// a parent, the parent's index and a facet number; an isosurface cell is given pairs of parent
// local nodes plus an interpolated geometry whose edge factors place its nodes. The tests follow
// node ids, isoparametric coordinates and triangle splits from the parent to the surface cell, and
// contrast linear with quadratic parents. They also cover copies, views of shared lists and the
// stamps of a topology holding such a cell.
TEST(KeXSkinCellBeforeTessellation, LinearFacetStoresItsIds) {
  HexCell hex(10);
  KeXSkinCellBeforeTessellation cell(&hex, 4, 3);
  ASSERT_EQ(cell.getNumNodes(), 4u);
  EXPECT_EQ(cell.getNumEdges(), 4u);
  const std::size_t* facet = HexCell::kFacets[3];
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(cell.getNodeIndex(i), 10 + facet[i]);
  std::vector<std::size_t> tri(24, 0);
  EXPECT_EQ(cell.getSubTriangleNodesIndex(tri), 0u);
  EXPECT_EQ(cell.getParentCell(), &hex);
  EXPECT_EQ(cell.getParentCellIndex(), 4u);
  // The parent's ids start at 10, so facet 3 consists of local nodes 1, 2, 6, 5 in that order.
  EXPECT_EQ(dump(cell), "Polygon Cell (11,12,16,15)");
  // Position i of the facet answers with the parent's node at that position, not the parent's
  // local node i.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cell.getIsoParametricCoord(i), HexCell::kIso[facet[i]]);
  }
  // One weight per parent node, not per facet node. At x = 1 the four facet nodes 1, 2, 5 and 6
  // carry the whole sum.
  std::vector<double> w(8);
  cell.getWeight(Vec(1, 0.5, 0.5), w);  // parent's shape functions
  EXPECT_DOUBLE_EQ(w[1] + w[2] + w[5] + w[6], 1.0);
  EXPECT_THROW(cell.getArea(nullptr), KiAbstractMethodError);
  EXPECT_THROW(cell.getNormal(nullptr), KiAbstractMethodError);
}

TEST(KeXSkinCellBeforeTessellation, NonLinearFacetAnswersWithTheParent) {
  HexCell hex(20, /*quadratic=*/true);
  KeXSkinCellBeforeTessellation cell(&hex, 0, 1);
  EXPECT_EQ(cell.getNumNodes(), 8u);
  EXPECT_EQ(cell.getNumEdges(), 0u);
  // Index 5 is the parent's local node 5, hence 20 + 5 = 25; it is not a position on the facet.
  EXPECT_EQ(cell.getNodeIndex(5), 25u);
  std::vector<std::size_t> tri;
  EXPECT_EQ(cell.getSubTriangleNodesIndex(tri), 2u);
  // These are parent local nodes, not global ids, which would start at 20. The triangles 4-5-6 and
  // 4-6-7 share the diagonal 4-6.
  EXPECT_EQ(tri, (std::vector<std::size_t>{4, 5, 6, 4, 6, 7}));
  EXPECT_EQ(cell.getIsoParametricCoord(6), HexCell::kIso[6]);
  // The dump lists no ids here, although getNumNodes answers 8.
  EXPECT_EQ(dump(cell), "Polygon Cell ()");
  KeXSkinCellBeforeTessellation copy(cell);
  EXPECT_EQ(copy.getFacet(), 1u);
  EXPECT_EQ(copy.getNumNodes(), 8u);
}

TEST(KeXIsosurfaceCellBeforeTessellation, IsoCoordinatesFollowTheEdgeFactors) {
  HexCell hex;
  KeInterpolatedGeometryI geometry(10);
  // Node k on edge (first[k], second[k]) of the hex; ids are local ids since the hex starts at 0.
  const std::vector<std::size_t> first = {0, 1, 3};
  const std::vector<std::size_t> second = {4, 5, 7};
  std::vector<std::size_t> nodes;
  // The ends go in as (second, first), yet the factors below still run from the first local node
  // to the second.
  for (std::size_t k = 0; k < 3; ++k) nodes.push_back(geometry.addEdge(second[k], first[k]));
  const double factors[] = {0.0, 1.0, 0.25};
  for (std::size_t k = 0; k < 3; ++k) {
    // getEdge hands out a const edge; the cast lets the test choose the factor.
    KxInterpolatedEdge& e = const_cast<KxInterpolatedEdge&>(geometry.getEdge(k));
    e.factor = factors[k];
  }
  KeXIsosurfaceCellBeforeTessellation cell(&hex, 2, nodes, first, second, &geometry);
  // Factor 0 lands on the first node of edge 0-4, factor 1 on the second node of edge 1-5, and
  // 0.25 a quarter of the way from node 3 to node 7.
  EXPECT_EQ(cell.getIsoParametricCoord(0), HexCell::kIso[0]);
  EXPECT_EQ(cell.getIsoParametricCoord(1), HexCell::kIso[5]);
  EXPECT_EQ(cell.getIsoParametricCoord(2), Vec(0, 1, 0.25));
  EXPECT_EQ(dump(cell), "Polygon Cell (0,1,2)");

  // The preset 9 shows that a linear parent leaves the caller's list as it was.
  std::vector<std::size_t> out = {9};
  EXPECT_EQ(cell.getSubTriangleNodesIndex(out), 0u);  // linear parent
  EXPECT_EQ(out, std::vector<std::size_t>{9});

  // Takes new node ids but keeps the parent index and the local node pairs of the source cell.
  KeXIsosurfaceCellBeforeTessellation renumbered(cell, {2, 1, 0}, &geometry);
  EXPECT_EQ(renumbered.getParentCellIndex(), 2u);
  EXPECT_EQ(renumbered.getFirstLocalNodes(), first);

  // Copies of a cell built from lists of its own read the same lists after the cell is gone.
  auto original = std::make_unique<KeXIsosurfaceCellBeforeTessellation>(
      cell, std::vector<std::size_t>{2, 1, 0}, &geometry);
  const Vec iso = original->getIsoParametricCoord(0);
  KeXIsosurfaceCellBeforeTessellation copy(*original);
  // Starts with ids (0,1,2), so the assignment has to replace lists that are already there.
  KeXIsosurfaceCellBeforeTessellation assigned = cell;
  assigned = *original;
  original.reset();
  for (const KeXIsosurfaceCellBeforeTessellation* c : {&copy, &assigned}) {
    EXPECT_EQ(dump(*c), "Polygon Cell (2,1,0)");
    EXPECT_EQ(c->getSecondLocalNodes(), second);
    EXPECT_EQ(c->getIsoParametricCoord(0), iso);
    EXPECT_THROW(c->getNodeIndex(3), std::out_of_range);
  }
}

// Cells over shared vertex lists read their own run of vertices, also after the lists grew.
TEST(KeXIsosurfaceCellBeforeTessellation, ViewsOfSharedListsReadTheirRun) {
  HexCell hex;
  KeInterpolatedGeometryI geometry(10);
  KeXIsosurfaceCellBeforeTessellation::VertexLists lists;
  lists.nodeIds = {7, 8, 9, 4, 5, 6};
  lists.firstLocal = {0, 1, 2, 3, 0, 1};
  lists.secondLocal = {4, 5, 6, 7, 4, 5};
  // Start 0 and length 3 for a, start 3 and length 3 for b: position 0 of b is entry 3, with id 4
  // and local nodes 3 and 7.
  KeXIsosurfaceCellBeforeTessellation a(&hex, 1, &lists, 0, 3, &geometry);
  KeXIsosurfaceCellBeforeTessellation b(&hex, 2, &lists, 3, 3, &geometry);
  // The second pass runs after the lists grew to 4096 entries. Growth can move their storage, so a
  // cell holding element pointers would read freed memory.
  for (int grow = 0; grow < 2; ++grow) {
    EXPECT_EQ(dump(a), "Polygon Cell (7,8,9)");
    EXPECT_EQ(dump(b), "Polygon Cell (4,5,6)");
    EXPECT_EQ(b.getNumNodes(), 3u);
    EXPECT_EQ(b.getFirstLocalNodes(), (std::vector<std::size_t>{3, 0, 1}));
    EXPECT_EQ(b.getSecondLocalNodes(), (std::vector<std::size_t>{7, 4, 5}));
    // Entry 3 exists in the shared list but belongs to b, so the bound is the cell's own length.
    EXPECT_THROW(a.getNodeIndex(3), std::out_of_range);
    lists.nodeIds.resize(4096, 1);
    lists.firstLocal.resize(4096, 1);
    lists.secondLocal.resize(4096, 1);
  }
}

TEST(KeXIsosurfaceCellBeforeTessellation, SplitsOnlyInNonLinearParents) {
  HexCell quadratic(0, true);
  KeInterpolatedGeometryI geometry(10);
  struct Case {
    std::size_t n;
    std::size_t count;
    std::vector<std::size_t> out;
  };
  const Case cases[] = {{3, 1, {0, 1, 2}}, {4, 2, {0, 1, 2, 0, 2, 3}}, {5, 0, {}}};
  for (const Case& c : cases) {
    // Every id is zero, so the expected 0, 1, 2 can only be positions within the cell.
    std::vector<std::size_t> ids(c.n), ends(c.n);
    KeXIsosurfaceCellBeforeTessellation cell(&quadratic, 0, ids, ends, ends, &geometry);
    std::vector<std::size_t> out = {7, 7, 7};
    // Three nodes give one triangle and four give two sharing diagonal 0-2. Five give none, and
    // the preset sevens are removed, unlike with a linear parent.
    EXPECT_EQ(cell.getSubTriangleNodesIndex(out), c.count);
    EXPECT_EQ(out, c.out);
  }
}

namespace {

// Smallest concrete topology over the abstract base: it owns one skin cell by value and returns it
// for whatever index is asked.
class OneCellTopology : public KeSurfaceTopologyBeforeTessellationI {
 public:
  explicit OneCellTopology(const KiVolumeCell* parent) : m_cell(parent, 0, 0) {}
  const KeXSurfaceCellBeforeTessellation* getCell(std::size_t) const override { return &m_cell; }
  // One past the largest id of a hex numbered 0 to 7.
  std::size_t getEndNodeId() const override { return 8; }
  std::size_t getNumCells() const override { return 1; }
  KeXSkinCellBeforeTessellation m_cell;
};

}  // namespace

TEST(KeSurfaceTopologyBeforeTessellationI, ClearTakesNewStamps) {
  HexCell hex;
  OneCellTopology t(&hex);
  const std::size_t s0 = t.getTimeStamp();
  t.clear();
  const std::size_t s1 = t.getTimeStamp();
  t.clear();
  EXPECT_GT(s1, s0);
  EXPECT_GT(t.getTimeStamp(), s1);
  // The base's clear leaves the cell held by the derived class in place.
  EXPECT_EQ(t.getCell(0)->getParentCell(), &hex);
}

}  // namespace test_ke_x_surface_cell_before_tessellation
