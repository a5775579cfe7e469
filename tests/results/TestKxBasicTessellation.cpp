// The basic tessellator's result built in bulk: equal to the tessellator's own run, serially and
// in parallel, and refusing bad cells before the mesh changes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "TessellationFixtures.h"
#include "results/KeLineTopologyBeforeTessellationI.h"
#include "results/KxBasicTessellation.h"
#include "results/KxTessellatorBasic.h"

namespace test_kx_basic_tessellation {

using namespace tess_test;

namespace {

// A skin face that may claim more sub-triangles than it writes.
class SkinFace : public KeXSkinCellBeforeTessellation {
 public:
  // Takes the facet before the parent index, the reverse of the base class's order. Both have the
  // same type, so a swapped pair would compile.
  SkinFace(const KiVolumeCell* hex, std::size_t facet, std::size_t parentIndex, bool lies)
      : KeXSkinCellBeforeTessellation(hex, parentIndex, facet), m_lies(lies) {}
  std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& triangles) const override {
    // Returns the buffer's whole length as the count and leaves its entries as the caller set
    // them, so a caller relying on the count would read nodes this face did not supply.
    if (m_lies) return triangles.size();
    return KeXSkinCellBeforeTessellation::getSubTriangleNodesIndex(triangles);
  }

 private:
  bool m_lies;
};

class Faces : public KeSurfaceTopologyBeforeTessellationI {
 public:
  const KeXSurfaceCellBeforeTessellation* getCell(std::size_t i) const override {
    // Points into a public vector: adding a face may move the cells, so the list must be complete
    // before a tessellation reads it.
    return &cells.at(i);
  }
  // Zero although the faces use ids up to 23. The node range comes from the input topology that
  // each run receives.
  std::size_t getEndNodeId() const override { return 0; }
  std::size_t getNumCells() const override { return cells.size(); }
  std::vector<SkinFace> cells;
};

// Nodes 0-7 a linear hexahedron, 8-15 a second one sharing nothing, 16-23 a quadratic one.
struct Hexahedra {
  // The first argument is the hexahedron's lowest node id. Faces keep the address of these cells,
  // so this object must outlive the lists built from it.
  HexCell first{0}, second{8}, curved{16, true};
  Geometry geometry;
  SurfaceTopology input;
  Hexahedra() {
    std::vector<Vec> coords;
    for (double shift : {0.0, 2.0, 4.0})
      for (const Vec& p : HexCell::kIso) coords.push_back(p + Vec(shift, 0, 0));
    geometry = Geometry(coords);
    // The input topology only gives the node range, 24 ids.
    input.m_cells.emplace_back(std::vector<std::size_t>{0, 1, 23});
  }
};

// Flattens the node ids in cell order, so one comparison covers both the order of the cells and
// the numbering of the nodes.
std::vector<std::size_t> nodeList(const KeXtractedTessellatedSurfaceMeshI& mesh) {
  std::vector<std::size_t> out;
  const KiSurfaceTopologyExplicitI& t = mesh.getTopology();
  for (std::size_t c = 0; c < t.getNumCells(); ++c)
    for (std::size_t i = 0; i < t.getCell(c)->getNumNodes(); ++i)
      out.push_back(t.getCell(c)->getNodeIndex(i));
  return out;
}

}  // namespace

// Faces of three hexahedra in an interleaved order, the quadratic one's split into triangles.
TEST(KxBasicTessellation, EqualsTheBasicTessellatorsRun) {
  Hexahedra h;
  Faces faces;
  for (std::size_t f = 0; f < 6; ++f) {
    // Facets of this hexahedron run backwards while the others run forwards. With parents in the
    // order 1, 2, 0 as well, a result grouped by hexahedron or sorted by id would differ from the
    // expected one.
    faces.cells.emplace_back(&h.second, 5 - f, 1, false);
    faces.cells.emplace_back(&h.curved, f, 2, false);
    faces.cells.emplace_back(&h.first, f, 0, false);
  }
  KxTessellatorBasic basic;
  basic.setInput(h.input, h.geometry);
  KeXtractedTessellatedSurfaceMeshI expected(h.input);
  expected.tessellate(basic, faces);
  // Six quadrilaterals, twelve triangles from the split faces, six more quadrilaterals. Cells of
  // three and four nodes therefore alternate, and a cell's place in the node list is not a fixed
  // multiple of its index.
  ASSERT_EQ(expected.getTopology().getNumCells(), 6u + 12u + 6u);

  // The parallel run must give the serial run's numbering too, not merely an equivalent mesh.
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    KeXtractedTessellatedSurfaceMeshI mesh(h.input);
    ASSERT_TRUE(KxBasicTessellation::tessellate(mesh, faces, h.input, h.geometry, parallel));
    EXPECT_EQ(nodeList(mesh), nodeList(expected));
    EXPECT_EQ(mesh.getCellSourceCells(), expected.getCellSourceCells());
    EXPECT_EQ(mesh.getNodeSourceCells(), expected.getNodeSourceCells());
    const KeXTessellationGeometryI& g = mesh.getTessellationGeometry();
    const KeXTessellationGeometryI& e = expected.getTessellationGeometry();
    ASSERT_EQ(g.getSize(), e.getSize());
    ASSERT_EQ(g.getNumSourceNodes(), e.getNumSourceNodes());
    for (std::size_t i = 0; i < g.getSize(); ++i) {
      // Exact equality holds because both runs copy input coordinates instead of computing new
      // ones.
      EXPECT_EQ(g.getCoord(i), e.getCoord(i));
      EXPECT_EQ(g.getSourceNodeIndex(i), e.getSourceNodeIndex(i));
    }
    EXPECT_EQ(mesh.getTopology().getEndNodeId(), expected.getTopology().getEndNodeId());
  }
}

class Volume : public KiVolumeTopologyExplicitI {
 public:
  std::size_t getNumCells() const override { return cells.size(); }
  const KiVolumeCell* getCell(std::size_t i) const override { return &cells.at(i); }
  std::size_t getEndNodeId() const override { return 24; }
  // Constant, as the cells are set once before the volume is used.
  std::size_t getTimeStamp() const override { return 1; }
  std::vector<HexCell> cells;
};

// Line cells of hexahedra's skins: straight ones, and curved ones (the quadratic parent's
// edges) before, amid or after them (the table orders these edges by their ids); bulk and
// tessellator runs agree whatever the mix and order.
TEST(KxBasicTessellation, LinesEqualTheBasicTessellatorsRun) {
  Hexahedra h;
  struct Case {
    const char* name;
    std::vector<std::size_t> hexes;  // 0 and 2 linear, 1 quadratic
  };
  const Case cases[] = {{"straight only", {0, 2}},
                        {"curved only", {1}},
                        {"straight, curved, straight", {0, 1, 2}},
                        {"curved, straight", {1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Volume volume;
    // The quadratic hexahedron is the middle one here, at ids 8 to 15, unlike in the fixture. The
    // fixture still serves, because it supplies just the coordinates and the range of 24 ids.
    volume.cells = {HexCell(0), HexCell(8, true), HexCell(16)};
    KeLineSkinTopologyBeforeTessellationI lines(volume);
    lines.reset(64);
    for (std::size_t hex : c.hexes) {
      for (std::size_t f = 0; f < 6; ++f) {
        // Visits every edge twice, once from each of the two faces that meet in it.
        lines.addCellEdges(KeXSkinCellBeforeTessellation(volume.getCell(hex), hex, f), hex, f);
      }
    }
    // Must follow the last addCellEdges, since it turns the collected edges into the cells that
    // tessellate reads.
    lines.buildCells();
    KxTessellatorBasic basic;
    basic.setInput(h.input, h.geometry);
    KeXtractedTessellatedLineMeshI expected(h.input);
    expected.tessellate(basic, lines);
    // Six faces name 4 * 6 = 24 edges, and merging the repeated ones leaves 12 per hexahedron. The
    // quadratic one also gives 12, so a curved edge yields a single line here.
    ASSERT_EQ(expected.getTopology().getNumCells(), 12 * c.hexes.size());
    for (bool parallel : {false, true}) {
      SCOPED_TRACE(parallel);
      KeXtractedTessellatedLineMeshI mesh(h.input);
      ASSERT_TRUE(KxBasicTessellation::tessellate(mesh, lines, h.input, h.geometry, parallel));
      const KiLineTopologyExplicitI& t = mesh.getTopology();
      const KiLineTopologyExplicitI& u = expected.getTopology();
      ASSERT_EQ(t.getNumCells(), u.getNumCells());
      for (std::size_t k = 0; k < t.getNumCells(); ++k) {
        // End nodes are compared position by position, so a line running the other way would fail.
        EXPECT_EQ(t.getCell(k)->getNodeIndex(0), u.getCell(k)->getNodeIndex(0));
        EXPECT_EQ(t.getCell(k)->getNodeIndex(1), u.getCell(k)->getNodeIndex(1));
      }
      EXPECT_EQ(mesh.getCellSourceCells(), expected.getCellSourceCells());
      const KeXTessellationGeometryI& g = mesh.getTessellationGeometry();
      const KeXTessellationGeometryI& e = expected.getTessellationGeometry();
      ASSERT_EQ(g.getSize(), e.getSize());
      for (std::size_t i = 0; i < g.getSize(); ++i) {
        EXPECT_EQ(g.getCoord(i), e.getCoord(i));
        EXPECT_EQ(g.getSourceNodeIndex(i), e.getSourceNodeIndex(i));
      }
    }
  }
}

TEST(KxBasicTessellation, BadCellsLeaveTheMeshUnchanged) {
  Hexahedra h;
  Faces good;
  for (std::size_t f = 0; f < 6; ++f) good.cells.emplace_back(&h.first, f, 0, false);
  Faces lying = good;
  // The bad face comes after six good ones and has parent 1. Code that stored cells while still
  // checking would have altered the mesh before reaching it.
  lying.cells.emplace_back(&h.second, 0, 1, true);
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    KeXtractedTessellatedSurfaceMeshI mesh(h.input);
    // The mesh first gets a valid result, so that "unchanged" means keeping real content rather
    // than staying empty.
    ASSERT_TRUE(KxBasicTessellation::tessellate(mesh, good, h.input, h.geometry, parallel));
    const std::size_t stamp = mesh.getTopology().getTimeStamp();
    EXPECT_THROW(KxBasicTessellation::tessellate(mesh, lying, h.input, h.geometry, parallel),
                 std::out_of_range);
    // Lists that do not fit together are refused with invalid_argument before anything is stored.
    EXPECT_THROW(mesh.assignTessellation({0, 1, 2}, {0}, {}, {}, {}), std::invalid_argument);
    EXPECT_THROW(mesh.assignTessellation({0, 1, 2}, {2, 0}, {0, 0}, {}, {}), std::invalid_argument);
    // Checked after all three refused calls. Equal stamps show that nothing was rewritten, even
    // with identical content, and the six faces over eight nodes are still there.
    EXPECT_EQ(mesh.getTopology().getTimeStamp(), stamp);
    EXPECT_EQ(mesh.getTopology().getNumCells(), 6u);
    EXPECT_EQ(mesh.getGeometrySize(), 8u);
  }
}

}  // namespace test_kx_basic_tessellation
