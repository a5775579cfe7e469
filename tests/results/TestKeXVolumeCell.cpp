// Result volume cells: tetrahedron, pyramid, hexahedron and wedge over node ids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../cells/CellTestUtil.h"
#include "InterfaceStubs.h"
#include "gridlux/KeHexahedronCell.h"
#include "gridlux/KePyramidCell.h"
#include "gridlux/KeTetrahedronCell.h"
#include "gridlux/KeWedgeCell.h"
#include "gridlux/KiAbstractMethodError.h"
#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxPyramidCellExtract.h"
#include "gridlux/KxTetrahedronCellExtract.h"
#include "gridlux/KxWedgeCellExtract.h"

namespace test_ke_x_volume_cell {

namespace {

using kernel_test::Facets;
using kernel_test::TestGeometry;
using kernel_test::TestVolumeCell;
using kernel_test::Vec;
using stubs::dump;
using Ids = std::vector<std::size_t>;
using CellPtr = std::unique_ptr<KeXVolumeCell>;

// The largest size_t value marks an unused place, both in a facet row and in an edge pair of an
// isosurface topology. It has to be skipped before a place is used as a node index.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// What the table over the four cell types needs of each.
struct CellType {
  const char* name;
  // makeType takes the node and edge counts as given but reads the facet count from the number of
  // rows in the cell's own table.
  std::size_t nodes, edges, facets;
  // Coordinates in the cell's local node order: place i is the position of local node i.
  std::vector<Vec> unitShape;
  double unitVolume;
  Facets ownFacets;  // rows of s_facetNode without the unused places
  // The two builders hide the concrete cell type, so a test can loop over the table and still
  // reach both the id range constructor and the constructor from another cell.
  std::function<CellPtr(const Ids&)> fromRange;
  std::function<CellPtr(const KiVolumeCell*)> fromCell;
  // Plain pointers to the static kernel functions. They take the cell as an argument, so a test
  // can ask the kernel and the cell's own method the same question and compare the answers.
  bool (*kernelInside)(const KiGeometryI&, const KiVolumeCell*, const Vec&, std::vector<double>&);
  Vec (*kernelInvert)(const KiGeometryI&, const KiVolumeCell*, const Vec&);
  // The cells' own operations at a point (not on the common base).
  std::function<void(const KeXVolumeCell&, const KiGeometryI&, const Vec&, std::vector<double>&)>
      weightsAt;
  std::function<Vec(const KeXVolumeCell&, const KiGeometryI&, const Vec&)> invert;
};

// Taking the table by reference lets the compiler deduce both dimensions. Wedge row 0 has three
// nodes and a marker in its fourth place, so it becomes a row of three, and the size of a row is
// then the facet's true node count.
template <std::size_t Rows, std::size_t Places>
Facets rowsOf(const std::size_t (&table)[Rows][Places]) {
  Facets facets;
  for (const auto& row : table) {
    facets.emplace_back();
    for (std::size_t n : row)
      if (n != kNone) facets.back().push_back(n);
  }
  return facets;
}

// Builds one table entry for a concrete cell type. The lambdas capture nothing; the type is fixed
// by the template argument, and that is how calls through the common base find their way back to
// it.
template <typename Cell>
CellType makeType(const char* name, std::size_t nodes, std::size_t edges,
                  std::vector<Vec> unitShape, double unitVolume,
                  decltype(CellType::kernelInside) in, decltype(CellType::kernelInvert) invert) {
  // The values are matched to the fields by position. Nodes, edges and facets share one type, so
  // swapping them would still compile.
  return {name,
          nodes,
          edges,
          rowsOf(Cell::s_facetNode).size(),
          std::move(unitShape),
          unitVolume,
          rowsOf(Cell::s_facetNode),
          [](const Ids& ids) -> CellPtr {
            // The range is half open, and the constructor checks its length against the node count
            // of the type, as BadInput shows with 7 ids for a hexahedron.
            return std::make_unique<Cell>(ids.data(), ids.data() + ids.size());
          },
          [](const KiVolumeCell* c) -> CellPtr { return std::make_unique<Cell>(c); },
          in,
          invert,
          [](const KeXVolumeCell& c, const KiGeometryI& g, const Vec& p, std::vector<double>& w) {
            // A cast to a reference throws std::bad_cast when the cell is of another type, so a
            // mix-up in a test ends in an exception and not in a call on the wrong object.
            dynamic_cast<const Cell&>(c).getWeight(g, p, w);
          },
          [](const KeXVolumeCell& c, const KiGeometryI& g, const Vec& p) {
            return dynamic_cast<const Cell&>(c).getIsoParametricCoord(g, p);
          }};
}

// The list is built on the first call and then shared by the tests, so they must copy what they
// want to change. The order matters: CountsFacetRowsAndDumps pairs its expected dumps with the
// entries by position.
const std::vector<CellType>& cellTypes() {
  static const std::vector<CellType> types = {
      makeType<KeTetrahedronCell>("tetrahedron", 4, 6, kernel_test::unitTetrahedron(), 1.0 / 6,
                                  &KxTetrahedronCellExtract::isPointInsideCell,
                                  &KxTetrahedronCellExtract::getIsoParametricCoord),
      makeType<KePyramidCell>("pyramid", 5, 8, kernel_test::unitPyramid(), 1.0 / 3,
                              &KxPyramidCellExtract::isPointInsideCell,
                              &KxPyramidCellExtract::getIsoParametricCoord),
      makeType<KeHexahedronCell>("hexahedron", 8, 12, kernel_test::unitCube(), 1.0,
                                 &KxHexahedronCellExtract::isPointInsideCell,
                                 &KxHexahedronCellExtract::getIsoParametricCoord),
      makeType<KeWedgeCell>("wedge", 6, 9, kernel_test::unitWedge(), 0.5,
                            &KxWedgeCellExtract::isPointInsideCell,
                            &KxWedgeCellExtract::getIsoParametricCoord),
  };
  return types;
}

// Gives n consecutive ids, so iota(10, 4) is 10, 11, 12, 13. A start above zero keeps node ids
// apart from local places, and a cell that confuses the two fails the comparison.
Ids iota(std::size_t first, std::size_t n) {
  Ids ids;
  for (std::size_t i = 0; i < n; ++i) ids.push_back(first + i);
  return ids;
}

Ids nodeIdsOf(const KiCell& cell) {
  Ids ids;
  for (std::size_t i = 0; i < cell.getNumNodes(); ++i) ids.push_back(cell.getNodeIndex(i));
  return ids;
}

// Undirected edges along the facets of a volume cell, as node-id pairs.
std::set<std::pair<std::size_t, std::size_t>> facetEdges(const KiVolumeCell& cell) {
  std::set<std::pair<std::size_t, std::size_t>> edges;
  for (std::size_t f = 0; f < cell.getNumFacets(); ++f) {
    Ids ids;
    // The call appends, so the vector has to be new for each facet. Otherwise the loop below would
    // join nodes of different facets into edges that do not exist.
    cell.appendNodesIndexOfFacet(f, ids);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // The modulo closes the ring: a facet 0, 1, 2 gives the pairs 0-1, 1-2 and 2-0.
      const std::size_t a = ids[i], b = ids[(i + 1) % ids.size()];
      // Two facets that share an edge may walk it in opposite directions. Putting the smaller id
      // first makes both the same pair, so the 24 steps around a hexahedron's six facets leave 12
      // entries.
      edges.insert({std::min(a, b), std::max(a, b)});
    }
  }
  return edges;
}

TEST(KeXVolumeCell, CountsFacetRowsAndDumps) {
  const std::vector<std::string> dumps = {
      "KeTetrahedronCell (10,11,12,13)", "KePyramidCell (10,11,12,13,14)",
      "KeHexahedronCell (10,11,12,13,14,15,16,17)", "KeWedgeCell (10,11,12,13,14,15)"};
  for (std::size_t t = 0; t < cellTypes().size(); ++t) {
    const CellType& type = cellTypes()[t];
    SCOPED_TRACE(type.name);
    const CellPtr cell = type.fromRange(iota(10, type.nodes));
    EXPECT_EQ(cell->getNumNodes(), type.nodes);
    EXPECT_EQ(cell->getNumEdges(), type.edges);
    EXPECT_EQ(cell->getNumFacets(), type.facets);
    EXPECT_EQ(nodeIdsOf(*cell), iota(10, type.nodes));
    EXPECT_EQ(dump(*cell), dumps[t]);
    // Every facet appends after what the vector held, in its row order.
    for (std::size_t f = 0; f < type.facets; ++f) {
      Ids got = {99};
      const std::size_t n = cell->appendNodesIndexOfFacet(f, got);
      Ids want = {99};
      // The table holds local places and the cell was built on ids from 10, so local node n must
      // come back as 10 + n.
      for (std::size_t local : type.ownFacets[f]) want.push_back(10 + local);
      EXPECT_EQ(n, type.ownFacets[f].size());
      EXPECT_EQ(got, want);
    }
    // Each edge of the cell appears in two facets: facet edges give the edge count.
    EXPECT_EQ(facetEdges(*cell).size(), type.edges);
  }
}

// The expected rows are written out here instead of being read from s_facetNode. The test above
// takes its expectation from that same table and would follow a changed row without failing.
TEST(KeXVolumeCell, FacetGoldens) {
  struct Case {
    const char* label;
    CellPtr cell;
    std::size_t facet;
    Ids appended;
  };
  Case cases[] = {
      {"hexahedron facet 1",
       std::make_unique<KeHexahedronCell>(0, 1, 2, 3, 4, 5, 6, 7),
       1,
       {4, 7, 6, 5}},
      {"wedge facet 1", std::make_unique<KeWedgeCell>(0, 1, 2, 3, 4, 5), 1, {3, 5, 4}},
      {"wedge facet 2", std::make_unique<KeWedgeCell>(0, 1, 2, 3, 4, 5), 2, {0, 2, 5, 3}},
      {"pyramid facet 2", std::make_unique<KePyramidCell>(0, 1, 2, 3, 4), 2, {1, 4, 2}},
      {"tetrahedron facet 3", std::make_unique<KeTetrahedronCell>(0, 1, 2, 3), 3, {1, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The two ids already in the vector must survive in front of the facet's nodes, while the
    // returned count covers the appended nodes alone.
    Ids ids = {42, 43};
    EXPECT_EQ(c.cell->appendNodesIndexOfFacet(c.facet, ids), c.appended.size());
    Ids want = {42, 43};
    want.insert(want.end(), c.appended.begin(), c.appended.end());
    EXPECT_EQ(ids, want);
  }
  EXPECT_EQ(dump(KeWedgeCell(1, 2, 3, 4, 5, 6)), "KeWedgeCell (1,2,3,4,5,6)");
  // Triangles fill the fourth place of their row with the marker, which rowsOf relies on when it
  // shortens the rows.
  EXPECT_EQ(KePyramidCell::s_facetNode[1][3], kNone);
  EXPECT_EQ(KeWedgeCell::s_facetNode[0][3], kNone);
}

// The case id is a bit mask in which bit i stands for local node i. The flag of a node is found at
// its id minus the offset, so id 20 with offset 18 reads flags[2].
TEST(KeXVolumeCell, MarchingCaseIds) {
  for (const CellType& type : cellTypes()) {
    SCOPED_TRACE(type.name);
    // Node ids 20.. read from flags that start at node 18.
    const CellPtr cell = type.fromRange(iota(20, type.nodes));
    // Leaves two flags before the cell's first node and two after its last. They stay false
    // throughout.
    std::vector<bool> flags(type.nodes + 4, false);
    EXPECT_EQ(cell->getMarchingCaseId(flags, 18), 0);
    flags[2] = true;
    EXPECT_EQ(cell->getMarchingCaseId(flags, 18), 1);
    for (std::size_t i = 0; i < type.nodes; ++i) flags[2 + i] = true;
    // With all nodes flagged no edge is cut, and the id is 0 again instead of the full mask, which
    // would be 15 for a tetrahedron.
    EXPECT_EQ(cell->getMarchingCaseId(flags, 18), 0);
    flags[2] = false;
    // Every bit but that of node 0 is set: 16 - 2 = 14 for the tetrahedron and 256 - 2 = 254 for
    // the hexahedron.
    EXPECT_EQ(cell->getMarchingCaseId(flags, 18), (1u << type.nodes) - 2);
    // The isosurface topology is the kernel's: case 1 cuts the edges at node 0.
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    cell->getIsosurfTopology(1, edges);
    // A set is used because several triangles may name the same cut edge. Node 0 is a corner of
    // the pyramid's base, so three neighbours are right for that type too; its apex has four.
    std::set<std::size_t> others;
    for (const auto& e : edges) {
      // Unused pairs carry the marker in their first place and would fail the check for node 0
      // below.
      if (e.first == kNone) continue;
      EXPECT_TRUE(e.first == 0 || e.second == 0);
      others.insert(e.first == 0 ? e.second : e.first);
    }
    EXPECT_EQ(others.size(), 3u);  // every corner has three edges
  }
  std::vector<bool> flags(8, false);
  // Nodes 0 and 7 give bits 1 and 128, together 129, so the highest bit of a hexahedron is covered
  // without a sign problem.
  flags[0] = flags[7] = true;
  EXPECT_EQ(KeHexahedronCell(0, 1, 2, 3, 4, 5, 6, 7).getMarchingCaseId(flags, 0), 129);
}

TEST(KeXVolumeCell, BuiltFromCellFacets) {
  using stubs::VolumeCell;
  struct Case {
    const char* label;
    std::function<CellPtr(const KiVolumeCell*)> build;
    VolumeCell source;
    Ids want;
  };
  // The facet rows hold places in the source's id list, not ids. For the tetrahedron, facet 0
  // yields 7, 9, 8 and facet 1 adds the one new node, 12. In the hexahedron with the turned top,
  // that facet starts at 36, yet 34 is expected above 30, so the place in the top row alone cannot
  // decide which nodes are paired.
  const Case cases[] = {
      {"tetrahedron from facets 0 and 1",
       [](const KiVolumeCell* c) -> CellPtr { return std::make_unique<KeTetrahedronCell>(c); },
       VolumeCell({7, 9, 8, 12}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}}, 6),
       {7, 9, 8, 12}},
      // Node 4 (id 44) is the apex only in facet 3; the other triangles name decoys 50 and 51.
      {"pyramid based on facet 2",
       [](const KiVolumeCell* c) -> CellPtr { return std::make_unique<KePyramidCell>(c); },
       VolumeCell({40, 41, 42, 43, 44, 50, 51},
                  {{0, 5, 1}, {1, 5, 2}, {0, 1, 2, 3}, {2, 4, 3}, {3, 6, 0}}, 8),
       {40, 41, 42, 43, 44}},
      {"pyramid based on facet 4",
       [](const KiVolumeCell* c) -> CellPtr { return std::make_unique<KePyramidCell>(c); },
       VolumeCell({40, 41, 42, 43, 44, 50},
                  {{0, 4, 1}, {1, 5, 2}, {2, 5, 3}, {3, 5, 0}, {0, 1, 2, 3}}, 8),
       {40, 41, 42, 43, 44}},
      {"hexahedron whose top is facet 5",
       [](const KiVolumeCell* c) -> CellPtr { return std::make_unique<KeHexahedronCell>(c); },
       VolumeCell(
           iota(30, 8),
           {{0, 1, 2, 3}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}, {4, 7, 6, 5}},
           12),
       iota(30, 8)},
      {"hexahedron whose top starts at another corner",
       [](const KiVolumeCell* c) -> CellPtr { return std::make_unique<KeHexahedronCell>(c); },
       VolumeCell(
           iota(30, 8),
           {{0, 1, 2, 3}, {6, 5, 4, 7}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}},
           12),
       iota(30, 8)},
      {"wedge whose top starts at another corner",
       [](const KiVolumeCell* c) -> CellPtr { return std::make_unique<KeWedgeCell>(c); },
       VolumeCell(iota(60, 6), {{0, 3, 4, 1}, {0, 1, 2}, {1, 4, 5, 2}, {4, 3, 5}, {0, 2, 5, 3}}, 9),
       iota(60, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The cell returned by build is a temporary that lives until the end of this statement, long
    // enough for nodeIdsOf to read it.
    EXPECT_EQ(nodeIdsOf(*c.build(&c.source)), c.want);
  }
}

TEST(KeXVolumeCell, RelativeSizeAndThrowingOperations) {
  // A box of 2 by 1 by 1, so its volume is exactly 2 and can be compared without a tolerance. The
  // geometry's first node has id 100, which is why the cells here are numbered from there.
  const TestGeometry box(
      {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 1}, {2, 1, 1}, {0, 1, 1}});
  const KeHexahedronCell hex(100, 101, 102, 103, 104, 105, 106, 107);
  EXPECT_EQ(hex.getRelativeSize(&box), 2.0);
  EXPECT_EQ(hex.getVolume(&box), 2.0);

  const std::string facetNormal =
      "method KeXVolumeCell::getFacetNormal(size_t facet, const KiGeometryI* meshGeometry) is "
      "not implemented !";
  // The message names KiCell because the three types that do not override this method fall back to
  // the default of that class.
  const std::string localIso =
      "method KiCell::getIsoParametricCoord(size_t nodeIndex) is not implemented !";
  for (const CellType& type : cellTypes()) {
    SCOPED_TRACE(type.name);
    const CellPtr cell = type.fromRange(iota(100, type.nodes));
    // EXPECT_THROW cannot check the text of an exception, so the call is wrapped by hand, and a
    // normal return has to be reported as a failure explicitly.
    try {
      cell->getFacetNormal(0, &box);
      ADD_FAILURE() << "getFacetNormal returned";
    } catch (const KiAbstractMethodError& e) {
      EXPECT_EQ(e.getMessage(), facetNormal);
    }
    Ids ids;
    EXPECT_THROW(cell->appendLocalNodesIndexOfFacet(0, ids), KiAbstractMethodError);
    // Eight nodes single out the hexahedron, the one type that answers for a local node. Its node
    // 6 is the corner at (1,1,1).
    if (type.nodes == 8) {
      EXPECT_EQ(cell->getIsoParametricCoord(6), Vec(1, 1, 1));
    } else {
      try {
        cell->getIsoParametricCoord(0);
        ADD_FAILURE() << "getIsoParametricCoord returned";
      } catch (const KiAbstractMethodError& e) {
        EXPECT_EQ(e.getMessage(), localIso);
      }
    }
    // Inherited defaults: no sub-cells, the mean of the nodes as centre.
    std::vector<std::size_t> sub = {5};
    EXPECT_EQ(cell->getSubTetrahedronNodesIndex(sub), 0u);
    EXPECT_EQ(cell->getSubTriangleNodesIndex(0, sub), 0u);
    // Besides returning zero, the defaults must leave the caller's vector as it was.
    EXPECT_EQ(sub, Ids{5});
  }

  // The base's own volume is abstract.
  struct Bare : KeXVolumeCell {
    // These overrides exist only so that the class can be instantiated. getVolume is left out on
    // purpose, so the call below reaches the version in the base.
    std::size_t getNumEdges() const override { return 0; }
    std::size_t getNumNodes() const override { return 0; }
    std::size_t getNodeIndex(std::size_t) const override { return 0; }
    std::size_t getNumFacets() const override { return 0; }
    std::size_t appendNodesIndexOfFacet(std::size_t, Ids&) const override { return 0; }
    void getIsosurfTopology(unsigned char,
                            std::vector<std::pair<std::size_t, std::size_t>>&) const override {}
  } bare;
  try {
    bare.getVolume(&box);
    ADD_FAILURE() << "getVolume returned";
  } catch (const KiAbstractMethodError& e) {
    EXPECT_EQ(e.getMessage(),
              "method KeXVolumeCell::getVolume(const KiGeometryI* meshGeometry) is not "
              "implemented !");
  }
}

TEST(KeXVolumeCell, CopiesAndAssignmentKeepTheIds) {
  KeHexahedronCell a(0, 1, 2, 3, 4, 5, 6, 7);
  // The copy is taken before a is assigned new ids. If the two shared storage, b would show 8 to
  // 15 in its dump.
  const KeHexahedronCell b(a);
  a = KeHexahedronCell(8, 9, 10, 11, 12, 13, 14, 15);
  EXPECT_EQ(dump(b), "KeHexahedronCell (0,1,2,3,4,5,6,7)");
  EXPECT_EQ(dump(a), "KeHexahedronCell (8,9,10,11,12,13,14,15)");
  KeWedgeCell w(1, 2, 3, 4, 5, 6);
  w = KeWedgeCell(6, 5, 4, 3, 2, 1);
  EXPECT_EQ(dump(w), "KeWedgeCell (6,5,4,3,2,1)");
}

// Geometry answers on the unit shapes and on perturbed copies: kernel volumes, weights that
// reproduce a linear field, inside tests equal to the kernels'.
TEST(KeXVolumeCell, GeometryThroughTheKernels) {
  // A fixed seed repeats the same draws in each run. One generator serves all types, so reordering
  // the table or adding a draw changes the shapes that follow.
  std::mt19937 rng(19);
  // Weights that sum to 1 and reproduce the point also reproduce any linear function of position,
  // so comparing this field tests the weights without knowing their exact values.
  const auto field = [](const Vec& p) { return 1.0 + 2.0 * p.x - 3.0 * p.y + 0.5 * p.z; };
  // The coordinates sum to 0.6, 0.8 and 0.75, all below 1, so the points also lie inside a
  // tetrahedron, the tightest case.
  const std::vector<Vec> isoPoints = {{0.2, 0.3, 0.1}, {0.1, 0.1, 0.6}, {0.25, 0.25, 0.25}};
  for (const CellType& type : cellTypes()) {
    SCOPED_TRACE(type.name);
    const TestGeometry unit(type.unitShape);
    const CellPtr cell = type.fromRange(kernel_test::idsOf(unit));
    EXPECT_NEAR(cell->getVolume(&unit), type.unitVolume, 1e-14);

    const TestGeometry g(kernel_test::perturbed(type.unitShape, 0.08, rng));
    const CellPtr moved = type.fromRange(kernel_test::idsOf(g));
    // The vector is two entries longer than needed and filled with 7, a value that shows whether
    // getWeight writes past the cell's nodes.
    std::vector<double> w(type.nodes + 2, 7.0);
    for (const Vec& iso : isoPoints) {
      moved->getWeight(iso, w);
      double sum = 0;
      for (std::size_t i = 0; i < type.nodes; ++i) sum += w[i];
      EXPECT_NEAR(sum, 1.0, 1e-14);
      EXPECT_EQ(w[type.nodes], 7.0);  // entries past the nodes untouched
      std::vector<Vec> coords;
      for (std::size_t i = 0; i < type.nodes; ++i) coords.push_back(g.coord(i));
      const Vec p = kernel_test::interpolate(coords, w);

      std::vector<double> wp(type.nodes, 0.0);
      type.weightsAt(*moved, g, p, wp);
      double f = 0;
      for (std::size_t i = 0; i < type.nodes; ++i) f += wp[i] * field(g.coord(i));
      // The tolerance is wider than for the sum above because these weights come from a position
      // in space, which first has to be turned back into isoparametric coordinates.
      EXPECT_NEAR(f, field(p), 1e-9);

      const Vec back = type.invert(*moved, g, p);
      // The result is compared exactly with the kernel's and not with iso: the cell has to pass
      // the kernel's answer on, whatever its rounding.
      EXPECT_EQ(back, type.kernelInvert(g, moved.get(), p));
    }
    // Reaching 0.3 beyond the unit range on each side yields points both inside and outside the
    // cell.
    std::uniform_real_distribution<double> d(-0.3, 1.3);
    for (int k = 0; k < 50; ++k) {
      const Vec p(d(rng), d(rng), d(rng));
      // Both vectors start with the same filler, so the comparison also covers what is written, or
      // left alone, for points outside.
      std::vector<double> mine(type.nodes, -9.0), kernels(type.nodes, -9.0);
      EXPECT_EQ(moved->isPointInsideCell(g, p, mine),
                type.kernelInside(g, moved.get(), p, kernels));
      EXPECT_EQ(mine, kernels);
    }
  }
}

// A source that lists each facet from any start node, in either orientation, gives a cell with
// the same edges and volume: the top facet is turned to sit above the bottom. The shapes are
// sheared (planar facets), so the kernels' volumes do not depend on the facets' diagonals.
TEST(KeXVolumeCell, RebuiltFromPolyhedralSourcesFromEveryStartNode) {
  const auto shear = [](std::vector<Vec> nodes) {
    // The new point is complete before it replaces p, so each component uses the old coordinates.
    // The map is linear with determinant 1.524, so it keeps planes flat and orientation unchanged,
    // and the unit cube gets volume 1.524.
    for (Vec& p : nodes) p = Vec(2 * p.x + 0.3 * p.y, 0.5 * p.y + 0.2 * p.z, 1.5 * p.z + 0.4 * p.x);
    return nodes;
  };
  for (const CellType& type : cellTypes()) {
    SCOPED_TRACE(type.name);
    const TestGeometry g(shear(type.unitShape));
    const Ids ids = kernel_test::idsOf(g);
    const CellPtr original = type.fromRange(ids);
    const double volume = original->getVolume(&g);
    const auto edges = facetEdges(*original);

    // The library's own cell as source gives the same cell back.
    EXPECT_EQ(nodeIdsOf(*type.fromCell(original.get())), ids);

    for (bool reversed : {false, true}) {
      // Four starts cover every corner of a quadrilateral. On a triangle the modulo turns start 3
      // into start 0 again.
      for (std::size_t start = 0; start < 4; ++start) {
        SCOPED_TRACE(std::to_string(start) + (reversed ? " reversed" : ""));
        // A copy, since the rows are changed in place and the table entry is shared by all tests.
        Facets facets = type.ownFacets;
        for (auto& f : facets) {
          if (reversed) std::reverse(f.begin(), f.end());
          std::rotate(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(start % f.size()),
                      f.end());
        }
        const TestVolumeCell source(ids, facets);
        const CellPtr rebuilt = type.fromCell(&source);
        // The rebuilt cell may number its nodes differently from the original, so volume, edges
        // and the sorted ids are compared instead of the node sequence.
        EXPECT_NEAR(rebuilt->getVolume(&g), volume, 1e-12);
        EXPECT_EQ(facetEdges(*rebuilt), edges);
        Ids sorted = nodeIdsOf(*rebuilt);
        std::sort(sorted.begin(), sorted.end());
        // This comparison needs idsOf to deliver the ids in ascending order.
        EXPECT_EQ(sorted, ids);
      }
    }
  }
}

// The outcome a BadInput case must have. NONE means that nothing is thrown and that the case
// carries its own expectations.
enum class Fault { INVALID, OUT_OF_RANGE, NONE };

TEST(KeXVolumeCell, BadInput) {
  const TestVolumeCell oneFacet({1, 2, 3, 4}, {{0, 1, 2}});
  const TestVolumeCell triangleBottom(
      iota(0, 8),
      {{0, 1, 2}, {4, 7, 6, 5}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}});
  // Five triangles and no quadrilateral, so no facet can serve as the pyramid's base.
  const TestVolumeCell noBase(iota(0, 5), {{0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}, {0, 1, 2}});
  const TestVolumeCell oneTriangle(
      iota(0, 6), {{0, 1, 2}, {0, 3, 4, 1}, {1, 4, 5, 2}, {0, 2, 5, 3}, {3, 4, 5, 0}});
  // A bottom and one side that shares an edge with it: no facet lies opposite the bottom.
  const TestVolumeCell twoFacets(iota(0, 8), {{0, 1, 2, 3}, {0, 3, 7, 4}});
  // All eight nodes coincide, so every cell on them has zero volume and its mapping cannot be
  // inverted.
  const TestGeometry flat(std::vector<Vec>(8, Vec(0, 0, 0)));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TestGeometry withNan = [&] {
    std::vector<Vec> c = kernel_test::unitCube();
    c[6] = Vec(nan, 1, 1);
    return TestGeometry(c);
  }();
  const Ids eight = iota(100, 8);
  struct Case {
    const char* label;
    std::function<void()> run;
    Fault fault;
  };
  const Case cases[] = {
      {"null source, tetrahedron", [] { KeTetrahedronCell c(nullptr); }, Fault::INVALID},
      {"null source, pyramid", [] { KePyramidCell c(nullptr); }, Fault::INVALID},
      {"null source, hexahedron", [] { KeHexahedronCell c(nullptr); }, Fault::INVALID},
      {"null source, wedge", [] { KeWedgeCell c(nullptr); }, Fault::INVALID},
      {"tetrahedron from one facet", [&] { KeTetrahedronCell c(&oneFacet); }, Fault::INVALID},
      {"hexahedron on a triangle", [&] { KeHexahedronCell c(&triangleBottom); }, Fault::INVALID},
      {"hexahedron from two facets", [&] { KeHexahedronCell c(&twoFacets); }, Fault::INVALID},
      {"pyramid without base", [&] { KePyramidCell c(&noBase); }, Fault::INVALID},
      {"wedge with one triangle", [&] { KeWedgeCell c(&oneTriangle); }, Fault::INVALID},
      {"7 ids for a hexahedron", [&] { KeHexahedronCell c(eight.data(), eight.data() + 7); },
       Fault::INVALID},
      {"8 ids for a wedge", [&] { KeWedgeCell c(eight.data(), eight.data() + 8); }, Fault::INVALID},
      {"empty range for a tetrahedron", [&] { KeTetrahedronCell c(eight.data(), eight.data()); },
       Fault::INVALID},
      {"reversed range for a pyramid", [&] { KePyramidCell c(eight.data() + 5, eight.data()); },
       Fault::INVALID},
      {"volume without geometry", [&] { KeTetrahedronCell(0, 1, 2, 3).getVolume(nullptr); },
       Fault::INVALID},
      {"short weights",
       [&] {
         // Five entries for a wedge with six nodes, one short.
         std::vector<double> w(5);
         KeWedgeCell(0, 1, 2, 3, 4, 5).getWeight(Vec(0, 0, 0), w);
       },
       Fault::OUT_OF_RANGE},
      {"degenerate cell inverts to the failure value",
       [&] {
         // The four cells take the first 8, 6, 4 and 5 ids of the same list, so one flat geometry
         // serves them all.
         const KeHexahedronCell h(eight.data(), eight.data() + 8);
         const KeWedgeCell w(eight.data(), eight.data() + 6);
         const KeTetrahedronCell t(eight.data(), eight.data() + 4);
         const KePyramidCell p(eight.data(), eight.data() + 5);
         // A failed inversion is reported by this value and not by an exception, so a caller has
         // to compare against it before using the coordinates.
         const Vec fail(-1, -1, -1), q(0.5, 0.5, 0.5);
         EXPECT_EQ(h.getIsoParametricCoord(flat, q), fail);
         EXPECT_EQ(w.getIsoParametricCoord(flat, q), fail);
         EXPECT_EQ(t.getIsoParametricCoord(flat, q), fail);
         EXPECT_EQ(p.getIsoParametricCoord(flat, q), fail);
         std::vector<double> weights(8, 3.0);
         EXPECT_FALSE(h.isPointInsideCell(flat, q, weights));
         EXPECT_EQ(h.getVolume(&flat), 0.0);
       },
       Fault::NONE},
      {"NaN coordinate passes the kernel's answer on",
       [&] {
         const KeHexahedronCell h(eight.data(), eight.data() + 8);
         const Vec q(0.5, 0.5, 0.5);
         const Vec mine = h.getIsoParametricCoord(withNan, q);
         const Vec kernels = KxHexahedronCellExtract::getIsoParametricCoord(withNan, &h, q);
         // NaN is unequal to itself, so EXPECT_EQ would reject two identical results. Comparing
         // the bytes accepts them.
         EXPECT_EQ(std::memcmp(&mine, &kernels, sizeof(Vec)), 0);
         std::vector<double> a(8, 3.0), b(8, 3.0);
         EXPECT_EQ(h.isPointInsideCell(withNan, q, a),
                   KxHexahedronCellExtract::isPointInsideCell(withNan, &h, q, b));
         EXPECT_TRUE(std::isnan(h.getVolume(&withNan)) ||
                     h.getVolume(&withNan) == KxHexahedronCellExtract::getVolume(withNan, &h));
       },
       Fault::NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    switch (c.fault) {
      case Fault::INVALID:
        EXPECT_THROW(c.run(), std::invalid_argument);
        break;
      case Fault::OUT_OF_RANGE:
#ifdef NDEBUG
        // Range errors surface as exceptions only when NDEBUG is defined. In other builds the case
        // is not run at all, because there such a call ends the process, as the death test below
        // expects.
        EXPECT_THROW(c.run(), std::out_of_range);
#endif
        break;
      case Fault::NONE:
        EXPECT_NO_THROW(c.run());
        break;
    }
  }
}

TEST(KeXVolumeCellDeathTest, IndicesOutOfRangeAreRefused) {
  const KePyramidCell p(0, 1, 2, 3, 4);
  // The pyramid uses ids 0 to 4 but there are only three flags, so node 3 already reads past the
  // end.
  std::vector<bool> flags(3, true);
  Ids ids;
#ifdef NDEBUG
  // Places and facets both run from 0 to 4 in a pyramid, so 5 is the first value outside for
  // either.
  EXPECT_THROW(p.getNodeIndex(5), std::out_of_range);
  EXPECT_THROW(p.appendNodesIndexOfFacet(5, ids), std::out_of_range);
  EXPECT_THROW(p.getMarchingCaseId(flags, 0), std::out_of_range);
  EXPECT_THROW(KeHexahedronCell(0, 1, 2, 3, 4, 5, 6, 7).getIsoParametricCoord(8),
               std::out_of_range);
  // The refused facet must not have left nodes behind in the caller's vector.
  EXPECT_TRUE(ids.empty());
#else
  // EXPECT_DEATH runs the call in a child process, so the test itself goes on to the next check.
  EXPECT_DEATH(p.getNodeIndex(5), "");
  EXPECT_DEATH(p.appendNodesIndexOfFacet(5, ids), "");
  EXPECT_DEATH(p.getMarchingCaseId(flags, 0), "");
#endif
}

}  // namespace

}  // namespace test_ke_x_volume_cell
