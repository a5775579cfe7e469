// Line topologies before tessellation: the three edge rules, cell building, merging.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TessellationFixtures.h"
#include "results/KeLineTopologyBeforeTessellationI.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"

namespace test_ke_line_topology_before_tessellation_i {

namespace {

using tess_test::HexCell;
using tess_test::SurfaceCell;
using tess_test::Vec;

// Feeds faces of small hexahedron meshes, or single edges, to the line topologies and checks which
// edges survive and what cells they become. The usual path is reset, then addEdge or addCellEdges,
// which apply the topology's edge rule, then buildCells, which turns the surviving edges into line
// cells. buildFromFaces does this in one call and is held to the same cells in the same order. Two
// helpers make cells comparable: one reduces them to a set of node pairs, the other keeps their
// order, parent and nodes.
class HexTopology : public KiVolumeTopologyExplicitI {
 public:
  std::size_t getNumCells() const override { return m_cells.size(); }
  // The pointer leads into m_cells, so all cells must be in place before a face or topology takes
  // one; growing the vector later may move them.
  const KiVolumeCell* getCell(std::size_t i) const override { return &m_cells.at(i); }
  std::size_t getEndNodeId() const override { return 8 + 4 * m_cells.size(); }
  std::size_t getTimeStamp() const override { return 1; }
  std::vector<HexCell> m_cells;
};

// A stacked column of hexahedra: cell c on nodes 4c .. 4c + 7, sharing faces.
HexTopology column(std::size_t numCells, bool quadratic) {
  HexTopology t;
  for (std::size_t c = 0; c < numCells; ++c) t.m_cells.emplace_back(4 * c, quadratic);
  return t;
}

// The skin faces of the column, as the line skin and the volume outline feed them.
void addAllFacets(KeLineTopologyBeforeTessellationIFromVolume& lines, const HexTopology& volume) {
  lines.reset(64);
  for (std::size_t c = 0; c < volume.getNumCells(); ++c) {
    for (std::size_t f = 0; f < 6; ++f) {
      // Inner faces of the column: top of c (f = 1) and bottom of c + 1 (f = 0).
      const bool inner = (f == 1 && c + 1 < volume.getNumCells()) || (f == 0 && c > 0);
      if (inner) continue;
      // The face lives for one pass of the loop; the cell and facet numbers passed along with it
      // identify the owner of its edges.
      const KeXSkinCellBeforeTessellation face(volume.getCell(c), c, f);
      lines.addCellEdges(face, c, f);
    }
  }
  lines.buildCells();
}

// Gives each edge as global node ids, smaller first, so direction and cell order do not matter.
// Being a set, it hides duplicates, and callers that care also check the number of cells.
std::set<std::pair<std::size_t, std::size_t>> edgesOf(const KeLineTopologyBeforeTessellationI& t) {
  std::set<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t i = 0; i < t.getNumCells(); ++i) {
    const KiLineCell* cell = t.getCell(i);
    std::vector<std::size_t> sub(4, 0);
    std::size_t a = cell->getNodeIndex(0), b = cell->getNodeIndex(1);
    // A cell with a quadratic parent carries all the parent's nodes and names its edge by two
    // local indices, which are turned into global ids here. A straight cell reports no sub-edge,
    // and its nodes 0 and 1 are the ends.
    if (cell->getSubEdgeNodesIndex(sub) == 1) {
      a = cell->getNodeIndex(sub[0]);
      b = cell->getNodeIndex(sub[1]);
    }
    out.emplace(std::min(a, b), std::max(a, b));
  }
  return out;
}

TEST(KeLineTopologyBeforeTessellationI, EdgeRules) {
  struct Case {
    const char* name;
    std::size_t numHexes;
    bool quadratic;
    bool outline;
    std::size_t edges;
  };
  // Two stacked hexahedra have three rings of 4 edges and 8 uprights, 20 in all. The outline loses
  // the middle ring, whose edges are met by side faces of two different cells, leaving 16. In a
  // single hexahedron each edge is met by two facets of the same cell, and the outline keeps it.
  const Case cases[] = {
      {"line skin of one hex", 1, false, false, 12},
      {"line skin of one split hex: diagonals dropped", 1, true, false, 12},
      {"line skin of two hexes", 2, false, false, 20},
      {"volume outline of one hex", 1, false, true, 12},
      {"volume outline of two hexes: shared ring erased", 2, false, true, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HexTopology volume = column(c.numHexes, c.quadratic);
    std::unique_ptr<KeLineTopologyBeforeTessellationIFromVolume> lines;
    if (c.outline) {
      lines = std::make_unique<KeVolumeOutlineTopologyBeforeTessellationI>(volume);
    } else {
      lines = std::make_unique<KeLineSkinTopologyBeforeTessellationI>(volume);
    }
    addAllFacets(*lines, volume);
    EXPECT_EQ(lines->getNumCells(), c.edges);
    // Every cell is an edge of the unit-cube lattice: no facet diagonal survives.
    for (const auto& e : edgesOf(*lines)) {
      // Ids modulo 4 give the place in a ring. Within one layer an edge has length 1 and a
      // diagonal such as 0-2 has the square root of 2. Between layers just a difference of 4 is an
      // upright; the diagonal 1-6 differs by 5 and fails.
      const Vec d = HexCell::kIso[e.first % 4] - HexCell::kIso[e.second % 4];
      const bool vertical = e.second - e.first == 4;
      EXPECT_TRUE(vertical || (e.first / 4 == e.second / 4 && d.length() == 1.0))
          << e.first << "-" << e.second;
    }
    // One past the highest node in use: 8 for one hexahedron, 12 for two.
    EXPECT_EQ(lines->getEndNodeId(), 4 * c.numHexes + 4);
  }
}

TEST(KeLineTopologyBeforeTessellationI, SurfaceOutlineAndThirdMeet) {
  tess_test::SurfaceTopology surface;
  // The triangles share edge 1-2, which they run through in opposite directions; it cancels, and
  // the other four edges form the outline.
  surface.m_cells = {SurfaceCell({0, 1, 2}), SurfaceCell({2, 1, 3})};
  KeSurfaceOutlineTopologyBeforeTessellationI outline(surface);
  outline.reset(8);
  outline.addCellEdges(*surface.getCell(0), 0);
  outline.addCellEdges(*surface.getCell(1), 1);
  outline.buildCells();
  EXPECT_EQ(edgesOf(outline),
            (std::set<std::pair<std::size_t, std::size_t>>{{0, 1}, {0, 2}, {1, 3}, {2, 3}}));
  EXPECT_EQ(outline.getEndNodeId(), 4u);

  outline.reset(8);
  outline.addEdge(5, 6, 0);
  outline.addEdge(6, 5, 1);
  EXPECT_EQ(outline.getEdgeTable().size(), 0u);
  // Erasing leaves no memory of the first two meetings, so a third inserts the edge afresh.
  outline.addEdge(5, 6, 2);
  EXPECT_EQ(outline.getEdgeTable().size(), 1u);
}

TEST(KeLineTopologyBeforeTessellationI, VolumeOutlineOutcomeIgnoresFaceOrder) {
  // Edge (1, 2) brought by cell 0 through facets 0 and 1 and by cell 1 through facets 2 and 3
  // (two cells meeting along an edge only), in every order; and one brought twice by one facet.
  const HexTopology volume = column(2, false);
  const std::vector<std::vector<std::pair<std::size_t, std::size_t>>> orders = {
      {{0, 0}, {0, 1}, {1, 2}, {1, 3}},
      {{0, 0}, {1, 2}, {0, 1}, {1, 3}},
      {{1, 2}, {0, 0}, {0, 1}, {1, 3}},
      {{0, 0}, {0, 0}, {0, 1}}};
  for (const auto& order : orders) {
    KeVolumeOutlineTopologyBeforeTessellationI lines(volume);
    lines.reset(4);
    // A rule that erased the edge at a second cell and then forgot it would fail on the first
    // order: cell 0 inserts and confirms it, (1, 2) erases it, and (1, 3) would insert it again.
    // The outcome has to depend on the whole set of owners.
    for (const auto& owner : order) lines.addEdge(1, 2, owner.first, owner.second);
    // The counterpart that must survive: two different facets of one cell, with the ends given in
    // both directions.
    lines.addEdge(3, 7, 0, 0);
    lines.addEdge(7, 3, 0, 4);
    lines.buildCells();
    EXPECT_EQ(edgesOf(lines), (std::set<std::pair<std::size_t, std::size_t>>{{3, 7}}));
  }
}

// One cell's content as the tessellators read it.
struct CellDump {
  std::size_t parent;
  std::vector<std::size_t> nodes;
  std::vector<std::size_t> subEdges;
  bool operator==(const CellDump& o) const {
    return parent == o.parent && nodes == o.nodes && subEdges == o.subEdges;
  }
};

// Keeps the cells in their own order, so comparing two dumps also compares the order of the cells.
std::vector<CellDump> dumpCells(const KeLineTopologyBeforeTessellationI& t) {
  std::vector<CellDump> out;
  for (std::size_t i = 0; i < t.getNumCells(); ++i) {
    const KeLineCellBeforeTessellation* cell = t.getCellBeforeTessellation(i);
    CellDump d{cell->getParentCellIndex(), {}, std::vector<std::size_t>(4, 0)};
    for (std::size_t k = 0; k < cell->getNumNodes(); ++k) d.nodes.push_back(cell->getNodeIndex(k));
    // The call fills the buffer of four before resize cuts it to two indices per sub-edge; a
    // straight cell ends up with none.
    d.subEdges.resize(2 * cell->getSubEdgeNodesIndex(d.subEdges));
    out.push_back(d);
  }
  return out;
}

TEST(KeLineTopologyBeforeTessellationI, BuildFromFacesGivesTheTableCellsInTableOrder) {
  // The faces of hexahedra, in a scrambled order and some given several times (a line-skin edge
  // erased and met again comes back as a new insertion); over 1024 faces the parallel build runs.
  struct Case {
    const char* name;
    std::size_t numHexes;
    std::size_t firstIdStep;  // 4: a column sharing faces; 8: separate hexahedra
    bool quadratic;
    std::size_t repeats;
  };
  const Case cases[] = {
      {"column", 3, 4, false, 1},
      {"split column", 3, 4, true, 1},
      {"split column, faces thrice", 3, 4, true, 3},
      {"separate split hexahedra, many edges", 220, 8, true, 1},
      {"long column, faces twice", 300, 4, false, 2},
  };
  for (const Case& c : cases) {
    HexTopology volume;
    for (std::size_t h = 0; h < c.numHexes; ++h)
      volume.m_cells.emplace_back(c.firstIdStep * h, c.quadratic);
    std::vector<KeXSkinCellBeforeTessellation> faces;
    for (std::size_t h = 0; h < c.numHexes; ++h) {
      for (std::size_t f = 0; f < 6; ++f) faces.emplace_back(volume.getCell(h), h, f);
    }
    // The step of 7 shares no factor with the face counts 18, 1320 and 1800, so each pass visits
    // every face exactly once. With 18 faces the first pass goes 0, 7, 14, 3 and so on, and each
    // later pass starts 3 further on.
    std::vector<std::size_t> order;
    for (std::size_t r = 0; r < c.repeats; ++r) {
      for (std::size_t i = 0; i < faces.size(); ++i)
        order.push_back((7 * i + 3 * r) % faces.size());
    }
    // Returns pointers into faces, which therefore must not grow from here on.
    const auto faceAt = [&](std::size_t i) { return &faces[order[i]]; };
    // Faces between neighbouring hexahedra are included here, once from each side.
    for (const bool outline : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (outline ? ", outline" : ", line skin"));
      auto make = [&]() -> std::unique_ptr<KeLineTopologyBeforeTessellationIFromVolume> {
        if (outline) return std::make_unique<KeVolumeOutlineTopologyBeforeTessellationI>(volume);
        return std::make_unique<KeLineSkinTopologyBeforeTessellationI>(volume);
      };
      // The edge table, filled one face at a time, serves as the reference for both ways of
      // building.
      const auto table = make();
      table->reset(2 * order.size());
      for (std::size_t i = 0; i < order.size(); ++i) {
        table->addCellEdges(*faceAt(i), faceAt(i)->getParentCellIndex(), faceAt(i)->getFacet());
      }
      table->buildCells();
      const std::vector<CellDump> expected = dumpCells(*table);
      // The outline keeps nothing of faces given twice: their edges meet twice on one facet.
      EXPECT_EQ(expected.empty(), outline && c.repeats > 1);
      // The parallel flag matters for the last two cases, with 220 * 6 = 1320 and 300 * 6 * 2 =
      // 3600 faces; the others have at most 54.
      for (const bool parallel : {false, true}) {
        const auto built = make();
        built->buildFromFaces(order.size(), faceAt, parallel);
        EXPECT_TRUE(dumpCells(*built) == expected) << (parallel ? "parallel" : "serial");
        EXPECT_EQ(built->getEndNodeId(), table->getEndNodeId());
        // Building from faces leaves no entries behind in the edge table.
        EXPECT_EQ(built->getEdgeTable().size(), 0u);
        // A second build over the same faces replaces the cells.
        built->buildFromFaces(order.size(), faceAt, parallel);
        EXPECT_TRUE(dumpCells(*built) == expected);
      }
    }
  }
}

TEST(KeLineTopologyBeforeTessellationI, MergeKeepsThePresentEntry) {
  const HexTopology volume = column(1, false);
  KeLineSkinTopologyBeforeTessellationI mine(volume), other(volume);
  mine.reset(4);
  other.reset(4);
  mine.addEdge(1, 2, 0, 3);
  other.addEdge(2, 1, 0, 3);  // same owner and facet: the line-skin rule would erase
  other.addEdge(4, 5, 0, 1);
  mine.mergeEdges(other);
  // Edge (1, 2) is present in both and counts once, and (4, 5) is added. Erasing on the match
  // would leave 1 entry, appending blindly would give 3.
  ASSERT_EQ(mine.getEdgeTable().size(), 2u);
  for (const KxVCellEdge& e : mine.getEdgeTable()) EXPECT_EQ(e.facet, e.id0 == 1 ? 3u : 1u);
}

TEST(KeLineTopologyBeforeTessellationI, CellsOfLinearAndQuadraticParents) {
  for (const bool quadratic : {false, true}) {
    SCOPED_TRACE(quadratic);
    const HexTopology volume = column(1, quadratic);
    KeLineSkinTopologyBeforeTessellationI lines(volume);
    lines.reset(4);
    // Given as (6, 2), but the cell runs from the smaller id to the larger, as the checks on nodes
    // 2 and 6 show.
    lines.addEdge(6, 2, 0, 3);  // edge of facet 3 = {1, 2, 6, 5}
    lines.buildCells();
    ASSERT_EQ(lines.getNumCells(), 1u);
    const KeLineCellBeforeTessellation* cell = lines.getCellBeforeTessellation(0);
    EXPECT_EQ(cell->getParentCellIndex(), 0u);
    EXPECT_EQ(cell->getParentCell(), volume.getCell(0));
    std::vector<std::size_t> sub(4, 99);
    if (quadratic) {
      EXPECT_EQ(cell->getNumNodes(), 8u);
      ASSERT_EQ(cell->getSubEdgeNodesIndex(sub), 1u);
      EXPECT_EQ(sub[0], 2u);
      EXPECT_EQ(sub[1], 6u);
      // All eight parent nodes belong to this cell, so the end is 7 + 1. The straight cell below
      // uses just nodes 2 and 6 and ends at 7.
      EXPECT_EQ(lines.getEndNodeId(), 8u);
    } else {
      EXPECT_EQ(cell->getNumNodes(), 2u);
      EXPECT_EQ(cell->getSubEdgeNodesIndex(sub), 0u);
      EXPECT_EQ(cell->getNodeIndex(0), 2u);
      EXPECT_EQ(cell->getNodeIndex(1), 6u);
      // Nodes 0 and 1 of a straight cell are parent nodes 2 and 6.
      EXPECT_EQ(cell->getIsoParametricCoord(0), HexCell::kIso[2]);
      EXPECT_EQ(cell->getIsoParametricCoord(1), HexCell::kIso[6]);
      EXPECT_EQ(lines.getEndNodeId(), 7u);
    }
    // The weights are those of the parent's eight nodes, even for a cell with two nodes of its
    // own. At (1, 1, 1), the position of corner 6, that node takes the full weight.
    std::vector<double> w(8);
    cell->getWeight(Vec(1, 1, 1), w);
    EXPECT_DOUBLE_EQ(w[6], 1.0);
  }
}

TEST(KeLineTopologyBeforeTessellationI, EdgeOffTheFacetBecomesStraight) {
  const HexTopology volume = column(1, true);
  KeLineSkinTopologyBeforeTessellationI lines(volume);
  lines.reset(4);
  // The parent is quadratic, but an edge whose ends are not both on the given facet cannot be
  // named by the facet's nodes. It becomes a cell with just its two end nodes and no sub-edge.
  lines.addEdge(0, 6, 0, 3);   // node 0 is not on facet 3
  lines.addEdge(2, 42, 0, 3);  // node 42 is not a node of the parent at all
  lines.buildCells();
  ASSERT_EQ(lines.getNumCells(), 2u);
  std::vector<std::size_t> sub(4, 0);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lines.getCell(i)->getNumNodes(), 2u);
    EXPECT_EQ(lines.getCell(i)->getSubEdgeNodesIndex(sub), 0u);
  }
  // The end follows the ids in the cells, 42 + 1, although the volume's one cell stops at node 7.
  EXPECT_EQ(lines.getEndNodeId(), 43u);
}

TEST(KeLineTopologyBeforeTessellationI, ClearTakesAStampAndKeepsEdges) {
  const HexTopology volume = column(1, false);
  KeLineSkinTopologyBeforeTessellationI lines(volume);
  const std::size_t stamp = lines.getTimeStamp();
  EXPECT_GT(lines.clear(), stamp);
  EXPECT_EQ(lines.getTimeStamp(), lines.clear());
  lines.reset(4);
  lines.addEdge(0, 1, 0, 0);
  lines.buildCells();
  lines.clear();
  // Cells and edge table are held apart: the cells are gone while the edge they came from is still
  // there.
  EXPECT_EQ(lines.getNumCells(), 0u);
  EXPECT_EQ(lines.getEdgeTable().size(), 1u);
}

}  // namespace

}  // namespace test_ke_line_topology_before_tessellation_i
