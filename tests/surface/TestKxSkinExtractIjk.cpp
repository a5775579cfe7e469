// Skins of regular, rectilinear and curvilinear meshes: face order and corners, filtered faces
// and their parents, change detection with the coordinate-only path, carried sets, empty blocks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "IjkSkinTestMeshes.h"
#include "RecordingCallback.h"
#include "gridlux/KiSkinExtractIjk.h"
#include "structured/KxGeometryIjkFromVolumeRectilinear.h"
#include "surface/KxSkinExtractIjk.h"

namespace test_kx_skin_extract_ijk {

namespace {

using namespace ijkskin;
using Extractor = std::unique_ptr<KiSkinExtractIjk>;
using Ids = std::vector<std::size_t>;
using C = app::RecordingCallback::Call;

// The three structured forms of one block whose node (i, j, k) lies at (i, j, k).
struct Structured {
  stubs::TopologyIjk topology;
  stubs::GeometryRegular regular;
  app::UnitAxes rectilinear;
  app::GeometryIjk curvilinear{identity};
  // All three meshes refer to the one topology above, so a change to it reaches each form. The
  // references need those members declared first and the block kept in place while a skin uses it.
  app::RegularMesh regularMesh{regular, topology};
  app::RectilinearMesh rectilinearMesh{rectilinear, topology};
  app::CurvilinearMesh curvilinearMesh{curvilinear, topology};
  Structured(std::size_t ni, std::size_t nj, std::size_t nk)
      : topology(ni, nj, nk),
        regular(KbVec3d(0, 0, 0), KbVec3d(static_cast<double>(ni), static_cast<double>(nj),
                                          static_cast<double>(nk))) {}
  Extractor make(int form) const {
    switch (form) {
      case 0:
        return Extractor(KiSkinExtractIjk::getNewInstance(regularMesh, true, nullptr));
      case 1:
        return Extractor(KiSkinExtractIjk::getNewInstance(rectilinearMesh));
      default:
        return Extractor(KiSkinExtractIjk::getNewInstance(curvilinearMesh));
    }
  }
};

const KeSkinMesh& skinOf(const KiSurfaceMeshUnstructured& m) {
  return dynamic_cast<const KeSkinMesh&>(m);
}

// The lattice corners (i, j, k) of every face, from its input node ids.
std::vector<std::vector<Ijk>> inputCorners(const KeSkinMesh& skin, std::size_t ni, std::size_t nj) {
  std::vector<std::vector<Ijk>> out;
  // getSkinFaces() holds the faces with the node ids of the input mesh, while getCells() uses the
  // skin's own numbering, so the lattice position can be worked out only from the former.
  for (const KePolygonCell& f : skin.getSkinFaces().getCells()) {
    std::vector<Ijk> corners;
    for (std::size_t id : f.getNodeIndices()) {
      // Undoes id = i + (ni + 1) * (j + (nj + 1) * k). With ni = 2 and nj = 1, id 10 gives 10 % 3
      // = 1, 10 / 3 % 2 = 1 and 10 / 6 = 1, so (1, 1, 1).
      corners.push_back({id % (ni + 1), (id / (ni + 1)) % (nj + 1), id / ((ni + 1) * (nj + 1))});
    }
    out.push_back(corners);
  }
  return out;
}

const Ijk kSideI0[4] = {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};

// Every side wound with its normal into the cell.
TEST(KxSkinExtractIjk, OneCellFacesInBlockOrderOrFilteredOrder) {
  // Low and high side in turn along i, j and k. The first side turns from +j to +k, whose cross
  // product points along +i, that is into the cell.
  const std::vector<std::vector<Ijk>> sides = {
      {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}}};
  const FunctionFilterIjk all([](std::size_t, std::size_t, std::size_t) { return true; });
  for (int form = 0; form < 3; ++form) {
    for (bool filtered : {false, true}) {
      SCOPED_TRACE(std::to_string(form) + (filtered ? " filtered" : ""));
      Structured block(1, 1, 1);
      Extractor skin = block.make(form);
      const KeSkinMesh& result = skinOf(skin->extractSkin(filtered ? &all : nullptr));
      ASSERT_EQ(result.getNumCells(), 6u);
      // Faces do not share nodes, even at a common corner: 6 * 4 = 24, and face q owns the ids 4q
      // to 4q + 3.
      EXPECT_EQ(result.getSize(), 24u);
      EXPECT_EQ(result.getEndNodeId(), 24u);
      EXPECT_EQ(result.getSkinSourceCells(), Ids(6, 0));
      // Without a filter the sides come as i low, i high, j low, j high, k low, k high; with one,
      // the three low sides come before the three high ones. The bool picks the row.
      const std::size_t order[2][6] = {{0, 1, 2, 3, 4, 5}, {0, 2, 4, 1, 3, 5}};
      const auto corners = inputCorners(result, 1, 1);
      for (std::size_t q = 0; q < 6; ++q) {
        EXPECT_EQ(corners[q], sides[order[filtered][q]]) << q;
        EXPECT_EQ(result.getCells()[q].getNodeIndices(),
                  (Ids{4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3}));
      }
      for (std::size_t n = 0; n < 4; ++n) {
        EXPECT_EQ(result.getCoord(n), identity(kSideI0[n][0], kSideI0[n][1], kSideI0[n][2]));
      }
    }
  }
}

TEST(KxSkinExtractIjk, FilteredFacesBelongToTheAcceptedCell) {
  struct Case {
    std::size_t accepted;
    std::vector<std::size_t> iFaces;  // i of the faces across i
  };
  // The face between the two cells lies at i = 1 in both cases, once as the low side of accepted
  // cell 1 and once as the high side of accepted cell 0. Its parent has to be the accepted cell
  // each time.
  for (const Case& c : {Case{1, {1, 2}}, Case{0, {0, 1}}}) {
    SCOPED_TRACE(c.accepted);
    Structured block(2, 1, 1);
    Extractor skin = block.make(2);
    const FunctionFilterIjk only(
        [&](std::size_t i, std::size_t, std::size_t) { return i == c.accepted; });
    const KeSkinMesh& result = skinOf(skin->extractSkin(&only));
    EXPECT_EQ(result.getNumCells(), 6u);
    EXPECT_EQ(result.getSkinSourceCells(), Ids(6, c.accepted));
    std::vector<std::size_t> iFaces;
    for (const auto& f : inputCorners(result, 2, 1)) {
      if (f[0][0] == f[1][0] && f[1][0] == f[2][0] && f[2][0] == f[3][0]) iFaces.push_back(f[0][0]);
    }
    std::sort(iFaces.begin(), iFaces.end());
    EXPECT_EQ(iFaces, c.iFaces);
  }
}

TEST(KxSkinExtractIjk, GeometryAloneMovesTheSameFacesAndKeepsTheirSets) {
  Structured block(1, 1, 1);
  Extractor skin = block.make(2);
  app::RecordingCallback calls;
  skin->setExtractorCallback(&calls);
  const KeSkinMesh& result = skinOf(skin->extractSkin(nullptr));
  const stubs::DataSetIjk<double> perNode(KiDataSet::PER_NODE), perCell(KiDataSet::PER_CELL);
  const KiScalardSetI& nodes = skin->extractScalarSet(perNode);
  const KiScalardSetI& cells = skin->extractScalarSet(perCell);
  ASSERT_EQ(dynamic_cast<const KeXDataSetI<double>&>(nodes).getSize(), 24u);
  ASSERT_EQ(dynamic_cast<const KeXDataSetI<double>&>(cells).getSize(), 6u);
  for (std::size_t q = 0; q < 6; ++q) {
    const Ids& in = result.getSkinFaces().getCells()[q].getNodeIndices();
    for (std::size_t c = 0; c < 4; ++c) {
      const std::size_t id = in[c];
      // A node at (i, j, k) has the value 100 i + 10 j + k, and a block of one cell has two nodes
      // per axis. Id 6 splits into (0, 1, 1), value 11.
      EXPECT_EQ(nodes.get(4 * q + c), 100.0 * (id % 2) + 10.0 * (id / 2 % 2) + id / 4);
    }
    EXPECT_EQ(cells.get(q), 0.0);
  }
  // Kept to prove that the move below leaves the faces and the carried sets alone. The qualified
  // call asks the polygon part for its own stamp.
  const std::size_t nodeStamp = nodes.getTimeStamp(),
                    topoStamp = result.KePolygonsSetI::getTimeStamp();
  skin->extractSkin(nullptr);
  calls.calls.clear();
  block.curvilinear.f = [](std::size_t i, std::size_t j, std::size_t k) {
    return KbVec3d(i + 5.0, j, k);
  };
  // Replacing the function is not noticed by itself; the new stamp is what makes the extractor
  // read the coordinates again.
  block.curvilinear.stamp = KxTimeStamp::getTimeStamp();
  skin->extractSkin(nullptr);
  EXPECT_EQ(calls.calls, (std::vector<C>{{true, true, false, false}, {false, true, false, false}}));
  EXPECT_EQ(result.getSize(), 24u);
  EXPECT_EQ(result.getEndNodeId(), 24u);
  EXPECT_EQ(result.getCoord(0), KbVec3d(5, 0, 0));
  EXPECT_EQ(result.KePolygonsSetI::getTimeStamp(), topoStamp);
  EXPECT_EQ(&skin->extractScalarSet(perNode), &nodes);
  EXPECT_EQ(nodes.getTimeStamp(), nodeStamp);

  // A filter after none, and dead cells without a filter: rebuilds through the filtered walk.
  calls.calls.clear();
  const FunctionFilterIjk all([](std::size_t, std::size_t, std::size_t) { return true; });
  skin->extractSkin(&all);
  EXPECT_EQ(calls.calls, (std::vector<C>{{true, true, true, false}, {false, true, true, false}}));
  // The flag sends the unfiltered call through the filtered walk, though the only cell is still
  // there. In filtered order the second face is j = 0, starting at (0, 0, 0); the unfiltered
  // second face, i = 1, would start at (1, 0, 0).
  block.topology.deadFlag = true;
  block.topology.stamp = KxTimeStamp::getTimeStamp();
  skin->extractSkin(nullptr);
  // The dead-cell filter carries the topology's stamp: a repeat redoes nothing.
  calls.calls.clear();
  skin->extractSkin(nullptr);
  EXPECT_TRUE(calls.calls.empty());
  EXPECT_EQ(inputCorners(result, 1, 1)[1][0], (Ijk{0, 0, 0}));  // filtered order: j = 0 second
}

// The regular view reads the box only when the mesh changed: not for a repeat after a filtered
// extraction, nor for a new filter; a resized block and a moved box are followed.
TEST(KxSkinExtractIjk, RegularBoxIsReadOnlyWhenTheMeshChanged) {
  stubs::TopologyIjk topology(2, 1, 1);
  stubs::CountingRegular box(KbVec3d(0, 0, 0), KbVec3d(2, 1, 1));
  const app::RegularMesh mesh(box, topology);
  Extractor skin(KiSkinExtractIjk::getNewInstance(mesh));
  const FunctionFilterIjk first([](std::size_t i, std::size_t, std::size_t) { return i == 0; });
  const KiSurfaceMeshUnstructured& result = skin->extractSkin(&first);
  ASSERT_EQ(result.getTopology().getNumCells(), 6u);
  const std::size_t reads = box.boxCalls;
  EXPECT_GT(reads, 0u);
  skin->extractSkin(&first);
  EXPECT_EQ(box.boxCalls, reads);
  // A new filter selects other faces, but box and topology are as before, so cell 1 is placed,
  // with its lowest x at 1, from what was read earlier.
  const FunctionFilterIjk second([](std::size_t i, std::size_t, std::size_t) { return i == 1; });
  skin->extractSkin(&second);
  EXPECT_EQ(box.boxCalls, reads);
  EXPECT_EQ(result.getGeometry().getMin().x, 1.0);

  // Four cells over a box twice as long: cell 3 spans x in [6, 8].
  topology.ni = 4;
  topology.stamp = KxTimeStamp::getTimeStamp();
  box.max = KbVec3d(8, 1, 1);
  box.stamp = KxTimeStamp::getTimeStamp();
  // Extent and box have both changed, each with its own stamp. The spacing becomes 8 / 4 = 2, so
  // cell 3 starts at 3 * 2 = 6; with the old spacing of 1 it would start at 3.
  const FunctionFilterIjk last([](std::size_t i, std::size_t, std::size_t) { return i == 3; });
  skin->extractSkin(&last);
  EXPECT_GT(box.boxCalls, reads);
  const KbVec3d low = result.getGeometry().getMin(), high = result.getGeometry().getMax();
  EXPECT_EQ(low.x, 6.0);
  EXPECT_EQ(high.x, 8.0);
}

TEST(KxSkinExtractIjk, EmptyExtentsGiveAnEmptySkinWithoutReadingAnything) {
  // One zero extent is enough to leave no cells, even where the sides across it would still count
  // 2 * 2 faces, as for {0, 2, 2}.
  for (const Ijk& n : {Ijk{0, 2, 2}, Ijk{2, 0, 2}, Ijk{2, 2, 0}}) {
    for (int form = 0; form < 3; ++form) {
      for (bool filtered : {false, true}) {
        SCOPED_TRACE(std::to_string(n[0]) + std::to_string(n[1]) + std::to_string(n[2]) +
                     std::to_string(form) + (filtered ? " filtered" : ""));
        Structured block(n[0], n[1], n[2]);
        const FunctionFilterIjk all([](std::size_t, std::size_t, std::size_t) { return true; });
        Extractor skin = block.make(form);
        const KiSurfaceMeshUnstructured& result = skin->extractSkin(filtered ? &all : nullptr);
        EXPECT_EQ(result.getTopology().getNumCells(), 0u);
        EXPECT_EQ(result.getTopology().getEndNodeId(), 0u);
        EXPECT_EQ(block.curvilinear.calls, 0u);
        // The filter must not be asked either, because there is no cell to ask about.
        EXPECT_EQ(all.calls, 0u);
      }
    }
  }
}

TEST(KxGeometryIjkFromVolumeRectilinear, AsksZThenYThenX) {
  struct Recording : KiGeometryRectilinear {
    mutable std::string asked;
    double getX(std::size_t i) const override { return asked += 'x', i + 0.5; }
    double getY(std::size_t j) const override { return asked += 'y', 2.0 * j; }
    double getZ(std::size_t k) const override { return asked += 'z', -1.0 * k; }
    KbVec3d getMin() const override { return KbVec3d(-1, -2, -3); }
    std::size_t getTimeStamp() const override { return 42; }
  } rect;
  const KxGeometryIjkFromVolumeRectilinear view(rect);
  EXPECT_EQ(view.getCoord(1, 2, 3), KbVec3d(1.5, 4, -3));
  // C++ does not fix the order in which function arguments are evaluated, so getters written as
  // plain constructor arguments could be called in another order by another compiler.
  EXPECT_EQ(rect.asked, "zyx");
  EXPECT_EQ(view.getTimeStamp(), 42u);
  EXPECT_EQ(view.getMin(), KbVec3d(-1, -2, -3));
}

}  // namespace

}  // namespace test_kx_skin_extract_ijk
