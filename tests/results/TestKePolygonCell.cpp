// Result cells: polygon and line cells, their measures, dumps and interface defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KeLineCell.h"
#include "gridlux/KePolygonCell.h"
#include "gridlux/KeXtractedGeometry.h"
#include "gridlux/KiAbstractMethodError.h"

namespace test_ke_polygon_cell {

namespace {

using stubs::dump;

using V = KbVec3<double>;

// Points are added in list order, so a point's place in coords is the node id the tests use for
// it: a cell over ids 0, 4 and 5 reads the first, fifth and sixth point.
KeXtractedGeometryI makeGeometry(const std::vector<V>& coords) {
  KeXtractedGeometryI g;
  for (const V& p : coords) g.addCoord(p);
  return g;
}

// A hexahedron whose facets are the standard ones, over node ids offset by 100.
class HexCell : public KiVolumeCell {
 public:
  std::size_t getNumEdges() const override { return 12; }
  std::size_t getNumNodes() const override { return 8; }
  // The offset keeps a corner's local number apart from its node id. A facet built from local
  // numbers would dump as 1,5,6,2 instead of 101,105,106,102.
  std::size_t getNodeIndex(std::size_t i) const override { return 100 + i; }
  std::size_t getNumFacets() const override { return 6; }
  // Appends to out without clearing it, so ids already there stay in front. The return value
  // counts the ids added by this call, not the size of out.
  std::size_t appendNodesIndexOfFacet(std::size_t f, std::vector<std::size_t>& out) const override {
    static const std::size_t facets[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4},
                                             {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};
    for (std::size_t n : facets[f]) out.push_back(100 + n);
    return 4;
  }
  // Left empty because the tests here take only facets from this cell.
  void getIsosurfTopology(unsigned char,
                          std::vector<std::pair<std::size_t, std::size_t>>&) const override {}
};

// One way of building a polygon and what it must report. The size of nodes is the expected node
// count and also the expected edge count.
struct PolygonCase {
  const char* label;
  KePolygonCell cell;
  std::vector<std::size_t> nodes;
  const char* text;
};

// Runs each constructor through the same checks. For the volume facet, row 3 of the hexahedron's
// table is 1,5,6,2, so the polygon holds 101,105,106,102 in that order.
TEST(KePolygonCell, NodesCountsAndDumps) {
  const HexCell hex;
  const std::vector<PolygonCase> cases = {
      {"consecutive ids",
       KePolygonCell(std::size_t{10}, std::size_t{4}),
       {10, 11, 12, 13},
       "KePolygonCell (10,11,12,13)"},
      {"one node", KePolygonCell(std::size_t{7}, std::size_t{1}), {7}, "KePolygonCell (7)"},
      {"listed ids",
       KePolygonCell(std::vector<std::size_t>{4, 9, 2}),
       {4, 9, 2},
       "KePolygonCell (4,9,2)"},
      {"volume facet",
       KePolygonCell(&hex, 3),
       {101, 105, 106, 102},
       "KePolygonCell (101,105,106,102)"},
      {"no node", KePolygonCell(), {}, "KePolygonCell ()"},
  };
  for (const PolygonCase& c : cases) {
    // Adds the label to each failure message inside this loop pass, which tells the table rows
    // apart.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.cell.getNumNodes(), c.nodes.size());
    // A closed polygon has one edge per node, the last one leading back to the first node. The
    // rule is kept even for the small cases: one node gives one edge, no node gives none.
    EXPECT_EQ(c.cell.getNumEdges(), c.nodes.size());
    // The polygon counts as its own single facet, also when it has no node.
    EXPECT_EQ(c.cell.getNumFacets(), 1u);
    for (std::size_t i = 0; i < c.nodes.size(); ++i) EXPECT_EQ(c.cell.getNodeIndex(i), c.nodes[i]);
    EXPECT_EQ(dump(c.cell), c.text);
  }
}

TEST(KePolygonCell, CopiesOwnTheirIds) {
  KePolygonCell a(std::size_t{1}, std::size_t{3});
  // The copy is made before a is overwritten. If both cells shared one id list, b would show 20,21
  // after the assignment.
  const KePolygonCell b(a);
  a = KePolygonCell(std::size_t{20}, std::size_t{2});
  EXPECT_EQ(dump(b), "KePolygonCell (1,2,3)");
  EXPECT_EQ(dump(a), "KePolygonCell (20,21)");
}

// The normal follows the right-hand rule on the node order, while the area stays positive. Walking
// the unit square as 0,1,2,3 gives +z, and 0,3,2,1 gives -z with the same area of 1.
TEST(KePolygonCell, AreaAndNormalFollowTheNodeOrder) {
  const KeXtractedGeometryI g =
      makeGeometry({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(2, 0, 0), V(0, 2, 0)});
  const KePolygonCell square(std::vector<std::size_t>{0, 1, 2, 3});
  const KePolygonCell clockwise(std::vector<std::size_t>{0, 3, 2, 1});
  // Corners (0,0), (2,0) and (0,2) make a right triangle of area 2 * 2 / 2 = 2.
  const KePolygonCell triangle(std::vector<std::size_t>{0, 4, 5});
  // Nodes 0, 1 and 4 lie on the x axis at 0, 1 and 2, so there is no plane to take a normal from.
  // The cell must answer with a zero vector and not with the NaN that dividing by a zero length
  // would give.
  const KePolygonCell degenerate(std::vector<std::size_t>{0, 1, 4});
  EXPECT_EQ(square.getNormal(&g), V(0, 0, 1));
  EXPECT_DOUBLE_EQ(square.getArea(&g), 1.0);
  EXPECT_EQ(clockwise.getNormal(&g), V(0, 0, -1));
  EXPECT_DOUBLE_EQ(clockwise.getArea(&g), 1.0);
  EXPECT_DOUBLE_EQ(triangle.getArea(&g), 2.0);
  EXPECT_EQ(degenerate.getNormal(&g), V(0, 0, 0));
  EXPECT_EQ(degenerate.getArea(&g), 0.0);
}

TEST(KePolygonCell, AreaDoesNotDependOnTheOrigin) {
  // A tilted planar quadrangle, then the same shape moved far from the origin.
  const std::vector<V> quad = {V(0, 0, 0), V(2, 0, 1), V(2, 3, 1), V(0, 3, 0)};
  const V shift(100, -50, 25);
  std::vector<V> moved;
  for (const V& p : quad) moved.push_back(p + shift);
  const KePolygonCell cell(std::size_t{0}, std::size_t{4});
  const KeXtractedGeometryI g = makeGeometry(quad), h = makeGeometry(moved);
  // The sides (2,0,1) and (0,3,0) are perpendicular with lengths sqrt(5) and 3, hence the area 3 *
  // sqrt(5).
  EXPECT_NEAR(cell.getArea(&g), 3.0 * std::sqrt(5.0), 1e-12);
  // The tolerance is wider than above because the coordinates are now around 100, and subtracting
  // them loses some of the last digits.
  EXPECT_NEAR(cell.getArea(&h), cell.getArea(&g), 1e-9);
  const V n = cell.getNormal(&g);
  EXPECT_NEAR(n.length(), 1.0, 1e-15);
  // (2,0,1) is an edge of the quadrangle, so a correct normal has a zero dot product with it.
  EXPECT_NEAR(n.dot(V(2, 0, 1)), 0.0, 1e-15);
}

TEST(KeLineCell, NodesLengthAndDump) {
  // Only nodes 3 and 8 hold the end points. The others sit at (9,9,9), so a length taken from a
  // wrong node id would not come out as 5.
  const KeXtractedGeometryI g =
      makeGeometry({V(9, 9, 9), V(9, 9, 9), V(9, 9, 9), V(0, 0, 0), V(9, 9, 9), V(9, 9, 9),
                    V(9, 9, 9), V(9, 9, 9), V(3, 4, 0)});
  const KeLineCell line(3, 8);
  EXPECT_EQ(line.getNumNodes(), 2u);
  EXPECT_EQ(line.getNumEdges(), 1u);
  EXPECT_EQ(line.getNodeIndex(0), 3u);
  EXPECT_EQ(line.getNodeIndex(1), 8u);
  // An exact comparison works here: 3 * 3 + 4 * 4 = 25 and its square root is exactly 5. Swapping
  // the two ends must not change the length.
  EXPECT_EQ(line.getLength(&g), 5.0);
  EXPECT_EQ(KeLineCell(8, 3).getLength(&g), 5.0);
  EXPECT_EQ(dump(line), "KeLineCell (3,8)");
  const KeLineCell copy(line);
  EXPECT_EQ(dump(copy), "KeLineCell (3,8)");
}

TEST(KeLineCellDeathTest, NodeIndexBeyondOneIsRefused) {
#ifndef NDEBUG
  // The index check is an assertion, so it exists only when NDEBUG is not defined. EXPECT_DEATH
  // runs the call in a child process and looks for the text in what that process writes to stderr.
  const KeLineCell line(3, 8);
  EXPECT_DEATH(line.getNodeIndex(2), "two nodes");
#else
  GTEST_SKIP() << "assertions are compiled out";
#endif
}

// Minimal cells that override nothing beyond what the interfaces require.
class BareSurfaceCell : public KeXSurfaceCell {
 public:
  // The counts and ids are placeholders that satisfy the interface. The measures are left alone so
  // that calls to them reach the base class.
  std::size_t getNumEdges() const override { return 0; }
  std::size_t getNumNodes() const override { return 0; }
  std::size_t getNodeIndex(std::size_t) const override { return 0; }
};
class BareLineCell : public KeXLineCell {
 public:
  std::size_t getNumEdges() const override { return 0; }
  std::size_t getNumNodes() const override { return 0; }
  std::size_t getNodeIndex(std::size_t) const override { return 0; }
};

// Runs f and returns the message of the abstract-method error it raises. If f returns normally,
// the fixed text at the end makes the comparison in the caller fail with a readable value; an
// exception of another type passes through to the test framework.
template <typename F>
std::string thrownMessage(F&& f) {
  try {
    f();
  } catch (const KiAbstractMethodError& e) {
    return e.getMessage();
  }
  return "nothing thrown";
}

TEST(KeXSurfaceCell, UnimplementedMeasuresThrowTheirSignature) {
  const KeXtractedGeometryI g;
  const BareSurfaceCell s;
  const BareLineCell l;
  // The message carries the full signature with the parameter name, so renaming a parameter in the
  // message text of the base class breaks this test.
  EXPECT_EQ(thrownMessage([&] { s.getArea(&g); }),
            "method KeXSurfaceCell::getArea(const KiGeometryI* meshGeometry) is not implemented !");
  EXPECT_EQ(
      thrownMessage([&] { s.getNormal(&g); }),
      "method KeXSurfaceCell::getNormal(const KiGeometryI* meshGeometry) is not implemented !");
  EXPECT_EQ(thrownMessage([&] { l.getLength(&g); }),
            "method KeXLineCell::getLength(const KiGeometryI* meshGeometry) is not implemented !");
}

TEST(KePolygonCell, OtherSlotsKeepTheCellDefaults) {
  const KeXtractedGeometryI g = makeGeometry({V(0, 0, 0), V(2, 0, 0), V(2, 2, 0), V(0, 2, 0)});
  const KePolygonCell poly(std::size_t{0}, std::size_t{4});
  const KeLineCell line(0, 2);
  std::vector<double> w(4);
  std::vector<std::size_t> sub;
  // The casts give both addresses one common type, which the braced list needs, and make the calls
  // go through the KiCell interface.
  for (const KiCell* c : {static_cast<const KiCell*>(&poly), static_cast<const KiCell*>(&line)}) {
    EXPECT_THROW(c->getWeight(V(0, 0, 0), w), KiAbstractMethodError);
    EXPECT_THROW(c->getIsoParametricCoord(0), KiAbstractMethodError);
    EXPECT_THROW(c->isPointInsideCell(g, V(0, 0, 0), w), KiAbstractMethodError);
    EXPECT_EQ(c->getRelativeSize(&g), 1.0);
  }
  // The center is the mean of the cell's nodes. The four corners average to (1,1,0), and so do the
  // line's ends (0,0,0) and (2,2,0).
  EXPECT_EQ(poly.getCenter(g), V(1, 1, 0));
  EXPECT_EQ(line.getCenter(g), V(1, 1, 0));
  // A return value of zero goes with an untouched output vector, which the last check confirms
  // after both calls.
  EXPECT_EQ(poly.getSubTriangleNodesIndex(sub), 0u);
  EXPECT_EQ(line.getSubEdgeNodesIndex(sub), 0u);
  EXPECT_TRUE(sub.empty());
}

}  // namespace

}  // namespace test_ke_polygon_cell
