// The node-renumbering surface result: numbering by first use, coordinates, carried data sets,
// copies, and the point-keyed form's merging and collapsed faces.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "InterfaceStubs.h"
#include "results/KeSurfaceMeshUnstructured.h"

namespace test_ke_surface_mesh_unstructured {

namespace {

using Ids = std::vector<std::size_t>;

// Node id n sits at (n, 2n, 3n) until moved.
stubs::GeometryI nodeLine(std::size_t n, double scale = 1.0) {
  // The three coordinates differ for each id above 0, so a coordinate copied from the wrong node
  // shows up in a comparison. A scale of -2 puts node 5 at (-10,-20,-30).
  std::vector<KbVec3d> c;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = scale * static_cast<double>(i);
    c.emplace_back(d, 2 * d, 3 * d);
  }
  return stubs::GeometryI(c);
}

// Per-node values 10 * id; per-cell values 100 * id.
struct ValueSet : stubs::DataSetI<double> {
  double factor;
  ValueSet(KiDataSet::DataBinding b, double f) : stubs::DataSetI<double>("v", b, 0, 1), factor(f) {}
  // The value is computed from the id and not stored, so a mapped result shows directly which
  // input id was read.
  double get(std::size_t id) const override { return factor * static_cast<double>(id); }
};

// The output node ids of polygon c, in corner order.
Ids polygon(const KeSurfaceMeshUnstructured<std::size_t>& m, std::size_t c) {
  return m.getCells()[c].getNodeIndices();
}

// Two quadrangles sharing the edge 2-5, with source cells 7 and 2. The descending sources show
// that they are kept in the order of adding and not sorted.
void addQuads(KeSurfaceMeshUnstructured<std::size_t>& m, const KiGeometryI& g) {
  const Ids a{1, 2, 5, 4}, b{2, 3, 6, 5};
  m.addCell(a.begin(), a.end(), 7, g);
  m.addCell(b.begin(), b.end(), 2, g);
}

TEST(KeSurfaceMeshUnstructured, NumbersNodesByFirstUseAndCopiesTheirCoordinates) {
  const stubs::GeometryI g = nodeLine(8);
  KeSurfaceMeshUnstructured<std::size_t> m;
  addQuads(m, g);
  EXPECT_EQ(polygon(m, 0), (Ids{0, 1, 2, 3}));
  // Input nodes 2 and 5 already have the numbers 1 and 2 from the first quadrangle. Nodes 3 and 6
  // are new and get 4 and 5, so 2,3,6,5 becomes 1,4,5,2.
  EXPECT_EQ(polygon(m, 1), (Ids{1, 4, 5, 2}));
  EXPECT_EQ(m.getSourceCells(), (Ids{7, 2}));
  EXPECT_EQ(m.getSize(), 6u);
  EXPECT_EQ(m.getEndNodeId(), 6u);
  // The way back from output to input: entry n is the input id that received number n.
  const std::size_t input[6] = {1, 2, 5, 4, 3, 6};
  for (std::size_t n = 0; n < 6; ++n) EXPECT_EQ(m.getCoord(n), g.getCoord(input[n])) << n;
  // A repeated id inside one polygon repeats its output id.
  const Ids tri{6, 0, 6};
  m.addCell(tri.begin(), tri.end(), 1, g);
  EXPECT_EQ(polygon(m, 2), (Ids{5, 6, 5}));
}

TEST(KeSurfaceMeshUnstructured, UpdateCoordsMovesNodesAndKeepsCachedSets) {
  const stubs::GeometryI g = nodeLine(8);
  KeSurfaceMeshUnstructured<std::size_t> m;
  addQuads(m, g);
  const ValueSet perNode(KiDataSet::PER_NODE, 10);
  const KiScalardSetI* first = &m.mapScalarSet(perNode);
  // The mesh has a topology stamp and a geometry stamp under the same method name, so the base
  // class is named to choose one.
  const std::size_t setStamp = first->getTimeStamp(), topoStamp = m.KePolygonsSetI::getTimeStamp();
  const std::size_t geoStamp = m.KeXtractedGeometry::getTimeStamp();

  const stubs::GeometryI moved = nodeLine(8, -2.0);
  // Only positions change: the geometry takes a new stamp, while the topology stamp and the
  // numbering stay. Output node 2 still stands for input node 5.
  m.updateCoords(moved);
  EXPECT_EQ(m.getCoord(2), moved.getCoord(5));
  EXPECT_NE(m.KeXtractedGeometry::getTimeStamp(), geoStamp);
  EXPECT_EQ(m.KePolygonsSetI::getTimeStamp(), topoStamp);
  EXPECT_EQ(polygon(m, 1), (Ids{1, 4, 5, 2}));
  const KiScalardSetI& again = m.mapScalarSet(perNode);
  // Mapping the same input set again returns the same object with its old stamp, because moving
  // nodes does not change the values carried.
  EXPECT_EQ(&again, first);
  EXPECT_EQ(again.getTimeStamp(), setStamp);
}

TEST(KeSurfaceMeshUnstructured, CarriesPerNodeAndPerCellSets) {
  const stubs::GeometryI g = nodeLine(8);
  KeSurfaceMeshUnstructured<std::size_t> m;
  const Ids a{1, 2, 5, 4};
  // The same four nodes are used three times with sources 7, 7 and 2. The cells add up to three,
  // but the nodes stay at four.
  for (std::size_t source : {7, 7, 2}) m.addCell(a.begin(), a.end(), source, g);
  // The input set is a temporary that is gone after this statement, so the values read below must
  // be held by the mesh. Cell c gets the value of its source cell: 7 gives 700.
  const auto& cells = m.mapScalarSet(ValueSet(KiDataSet::PER_CELL, 100));
  ASSERT_EQ(cells.getSize(), 3u);
  EXPECT_EQ(cells.get(0), 700);
  EXPECT_EQ(cells.get(1), 700);
  EXPECT_EQ(cells.get(2), 200);
  const auto& nodes = m.mapScalarSet(ValueSet(KiDataSet::PER_NODE, 10));
  ASSERT_EQ(nodes.getSize(), 4u);
  // Output node 2 is input node 5, hence 50, and output node 3 is input node 4, hence 40.
  EXPECT_EQ(nodes.get(2), 50);
  EXPECT_EQ(nodes.get(3), 40);
}

TEST(KeSurfaceMeshUnstructured, ClearEmptiesAttachedSetsThatRefillOnTheNextMapping) {
  const stubs::GeometryI g = nodeLine(8);
  KeSurfaceMeshUnstructured<std::size_t> m;
  addQuads(m, g);
  const ValueSet perCell(KiDataSet::PER_CELL, 100);
  // The address is kept across the clear to show that the same set object is emptied and later
  // refilled.
  const auto* set = &m.mapScalarSet(perCell);
  m.clear();
  EXPECT_EQ(set->getSize(), 0u);
  EXPECT_EQ(m.getNumCells(), 0u);
  EXPECT_EQ(m.getSize(), 0u);
  EXPECT_TRUE(m.getNodeMap().empty());
  EXPECT_EQ(m.getEndNodeId(), 0u);
  const Ids b{6, 3};
  m.addCell(b.begin(), b.end(), 4, g);
  // The node map was emptied too, so numbering starts again at 0 and 6,3 becomes 0,1.
  EXPECT_EQ(polygon(m, 0), (Ids{0, 1}));
  // The next mapping fills the existing set for the one new cell, whose source 4 gives 400.
  EXPECT_EQ(&m.mapScalarSet(perCell), set);
  ASSERT_EQ(set->getSize(), 1u);
  EXPECT_EQ(set->get(0), 400);
}

TEST(KeSurfaceMeshUnstructured, CloneContinuesItsOwnNumbering) {
  const stubs::GeometryI g = nodeLine(9);
  KeSurfaceMeshUnstructured<std::size_t> m;
  addQuads(m, g);
  m.mapScalarSet(ValueSet(KiDataSet::PER_CELL, 100));
  std::unique_ptr<KeSurfaceMeshUnstructured<std::size_t>> copy(m.getNewClone());
  const Ids c{8, 1, 7};
  // The copy has six nodes, so input 8 becomes 6 and input 7 becomes 7, while input 1 is still
  // known as 0.
  copy->addCell(c.begin(), c.end(), 3, g);
  EXPECT_EQ(polygon(*copy, 2), (Ids{6, 0, 7}));
  EXPECT_EQ(m.getNumCells(), 2u);
  EXPECT_EQ(m.getSize(), 6u);
  EXPECT_EQ(copy->getNumScalarSets(), 1u);
  // The original now gets the same polygon and the same numbers. Had the two shared a node map,
  // one would have seen nodes added by the other.
  m.addCell(c.begin(), c.end(), 3, g);
  EXPECT_EQ(polygon(m, 2), (Ids{6, 0, 7}));
}

TEST(KeSurfaceMeshUnstructured, PointKeysMergeEqualPointsAndDropCollapsedEdges) {
  using P = KxCoord3<double>;
  KeSurfaceMeshUnstructuredFromVertices m;
  const P a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0), e(0, 0, 1);
  // The rows run one after another on the same mesh, so nodesAfter is a running total and the ids
  // build on the rows before.
  struct Case {
    std::vector<P> points;
    Ids polygon;  // empty: no polygon added
    std::size_t nodesAfter;
  };
  const Case cases[] = {
      {{a, b, c, d}, {0, 1, 2, 3}, 4},
      {{b, a, e}, {1, 0, 4}, 5},                // shares two points
      {{a, a, b, c}, {0, 1, 2}, 5},             // consecutive repeat dropped
      {{a, b, c, a}, {1, 2, 0}, 5},             // last equal to first: the first is dropped
      {{e, e, P(2, 2, 2), P(2, 2, 2)}, {}, 6},  // a segment: no polygon, new point kept
      {{P(-0.0, 0, 0), b, c}, {0, 1, 2}, 6},    // -0 equals 0
  };
  std::size_t polygons = 0;
  for (const Case& cs : cases) {
    // Each corner is looked up by its coordinates, then repeats are removed. In a,b,c,a the ids
    // 0,1,2,0 close on themselves, and dropping the first leaves 1,2,0.
    m.addFace(cs.points.begin(), cs.points.end(), 9);
    // An empty list marks a face with fewer than three distinct corners. The polygon and source
    // counts then stay as they were, though a new point is still stored.
    if (!cs.polygon.empty()) {
      ASSERT_EQ(m.getNumCells(), ++polygons);
      EXPECT_EQ(m.getCells().back().getNodeIndices(), cs.polygon);
    }
    EXPECT_EQ(m.getNumCells(), polygons);
    EXPECT_EQ(m.getSourceCells().size(), polygons);
    EXPECT_EQ(m.getSize(), cs.nodesAfter);
    EXPECT_EQ(m.getEndNodeId(), cs.nodesAfter);
  }
  // Node 5 comes from the face that gave no polygon, and its coordinates are kept all the same.
  EXPECT_EQ(m.getCoord(5), KbVec3d(2, 2, 2));
  std::unique_ptr<KeSurfaceMeshUnstructuredFromVertices> copy(m.getNewClone());
  const std::vector<P> more{a, P(5, 5, 5), b};
  copy->addFace(more.begin(), more.end(), 1);
  // The copy knows a and b as 0 and 1 and gives the new point number 6. The original still has its
  // six nodes.
  EXPECT_EQ(copy->getCells().back().getNodeIndices(), (Ids{0, 6, 1}));
  EXPECT_EQ(m.getSize(), 6u);
}

}  // namespace

}  // namespace test_ke_surface_mesh_unstructured
