// Tessellation line topology, its edge cells and the tessellated line mesh.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "InterfaceStubs.h"
#include "TessellationFixtures.h"
#include "gridlux/KeXtractedTessellatedLineMeshI.h"
#include "gridlux/KiTessellator.h"

namespace test_ke_x_tessellation_line_topology_i {

namespace {

using stubs::dump;
using tess_test::Geometry;
using tess_test::LineCell;
using tess_test::Vec;

// Checks line cells on two levels: a topology that records node pairs and turns them into cells
// when finish is called, and a mesh that a tessellator fills from an input line topology. In the
// topology, addCell alone shows nothing, clear keeps the records and reset drops them. In the
// mesh, the tessellator gets its input first, and each resulting segment remembers the input cell
// it came from.
TEST(KeXTessellationLineTopologyI, RecordsCellsAndFinish) {
  KeXTessellationLineTopologyI t;
  const std::size_t stamp = t.getTimeStamp();
  t.finish();
  EXPECT_EQ(t.getEndNodeId(), 0u);
  EXPECT_EQ(t.getNumCells(), 0u);

  const std::size_t a[] = {3, 7}, b[] = {7, 1};
  t.addCell(2, a);
  t.addCell(2, b);
  EXPECT_EQ(t.getNumCells(), 0u);
  t.finish();
  ASSERT_EQ(t.getNumCells(), 2u);
  // One past the largest id used: 7 + 1 = 8.
  EXPECT_EQ(t.getEndNodeId(), 8u);
  EXPECT_EQ(dump(*t.getCell(0)), " LineCell (3,7)");
  t.finish();  // a second finish replaces the cells
  EXPECT_EQ(t.getNumCells(), 2u);
  // Neither recording nor finishing took a new stamp.
  EXPECT_EQ(t.getTimeStamp(), stamp);

  const std::size_t three[] = {1, 2, 3};
  EXPECT_THROW(t.addCell(3, three), std::invalid_argument);
  // The rejected cell left no record behind, so finishing again still gives two cells.
  t.finish();
  EXPECT_EQ(t.getNumCells(), 2u);

  const KeXTessellationLineTopologyI copy(t);
  ASSERT_EQ(copy.getNumCells(), 2u);
  // The copy builds its own cell objects, with the same ids but a newer stamp.
  EXPECT_NE(copy.getCell(1), t.getCell(1));
  EXPECT_EQ(copy.getCell(1)->getNodeIndex(1), 1u);
  EXPECT_EQ(copy.getEndNodeId(), 8u);
  EXPECT_GT(copy.getTimeStamp(), t.getTimeStamp());

  t.clear();  // the writers' clear leaves the records
  EXPECT_EQ(t.getNumCells(), 2u);
  t.reset();
  EXPECT_EQ(t.getNumCells(), 0u);
  EXPECT_EQ(t.getEndNodeId(), 0u);
  EXPECT_GT(t.getTimeStamp(), stamp);
#ifdef NDEBUG
  EXPECT_THROW(t.getCell(0), std::out_of_range);
#endif
}

// Input topology filled by hand. It owns its cells, may hold a null entry and keeps both its stamp
// and its end node id fixed while the test changes m_cells.
class LineTopology : public KiLineTopologyExplicitI {
 public:
  std::size_t getNumCells() const override { return m_cells.size(); }
  const KiLineCell* getCell(std::size_t i) const override { return m_cells.at(i).get(); }
  std::size_t getEndNodeId() const override { return 4; }
  std::size_t getTimeStamp() const override { return 1; }
  std::vector<std::unique_ptr<LineCell>> m_cells;
};

TEST(KeXtractedTessellatedLineMeshI, TessellateCopyAndDump) {
  LineTopology input;
  input.m_cells.push_back(std::make_unique<LineCell>(std::vector<std::size_t>{2, 3}));
  // Nodes 3, 0, 1 with the local pairs 0-1 and 1-2 give the segments 3-0 and 0-1.
  input.m_cells.push_back(std::make_unique<LineCell>(std::vector<std::size_t>{3, 0, 1},
                                                     std::vector<std::size_t>{0, 1, 1, 2}));
  const Geometry geometry({Vec(0, 0, 0), Vec(1, 0, 0), Vec(2, 0, 0), Vec(3, 0, 0)});
  std::unique_ptr<KiTessellator> basic(KiTessellator::getNewTessellatorBasic());
  basic->setInput(input, geometry);
  KeXtractedTessellatedLineMeshI mesh(input);
  mesh.tessellate(*basic, input, nullptr);
  ASSERT_EQ(mesh.getTopology().getNumCells(), 3u);
  // The first cell gives one segment and the second two, hence sources 0, 1, 1.
  EXPECT_EQ(mesh.getCellSourceCells(), (std::vector<std::size_t>{0, 1, 1}));
  // Three segments have six ends but four distinct nodes; shared nodes are stored once.
  EXPECT_EQ(mesh.getGeometrySize(), 4u);

  // The caller owns the clone, so it goes straight into a unique_ptr.
  std::unique_ptr<KiLineMeshUnstructured> clone(
      static_cast<const KiLineMeshUnstructured&>(mesh).getNewClone());
  ASSERT_EQ(clone->getTopology().getNumCells(), 3u);
  EXPECT_NE(clone->getTopology().getCell(0), mesh.getTopology().getCell(0));
  EXPECT_EQ(clone->getTopology().getEndNodeId(), mesh.getTopology().getEndNodeId());
  EXPECT_EQ(dump(static_cast<const KiMesh&>(*clone)), dump(static_cast<const KiMesh&>(mesh)));

  // Empty input, then a null application cell.
  input.m_cells.clear();
  // Tessellating again replaces the earlier result, so an empty input leaves neither cells nor
  // nodes.
  mesh.tessellate(*basic, input, nullptr);
  EXPECT_EQ(mesh.getTopology().getNumCells(), 0u);
  EXPECT_EQ(mesh.getGeometrySize(), 0u);
  input.m_cells.push_back(nullptr);
  EXPECT_THROW(mesh.tessellate(*basic, input, nullptr), std::logic_error);
}

}  // namespace

}  // namespace test_ke_x_tessellation_line_topology_i
