// Skin of vertex-hexahedron meshes: numbering by position, faces between cells that do not meet,
// collapsed corners, one corner read per cell, NaN corners, rebuilds and data-set refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "IjkSkinTestMeshes.h"
#include "RecordingCallback.h"
#include "gridlux/KiSkinExtractIjk.h"
#include "results/KeSurfaceMeshUnstructured.h"
#include "surface/KxSkinExtractHexahedronIjkFromVertices.h"

namespace test_kx_skin_extract_hexahedron_ijk_from_vertices {

namespace {

using namespace ijkskin;
using Ids = std::vector<std::size_t>;
using C = app::RecordingCallback::Call;

// The mesh refers to the two members declared before it, so they are built first, and the block
// must stay in place while a skin made from it is in use.
struct VertexBlock {
  stubs::TopologyIjk topology;
  VertexGeometry geometry;
  VertexMesh mesh{geometry, topology};
  VertexBlock(std::size_t ni, std::size_t nj, std::size_t nk, const Position& p = identity)
      : topology(ni, nj, nk), geometry(p) {}
  std::unique_ptr<KxSkinExtractHexahedronIjkFromVertices> make() const {
    KiSkinExtractIjk* skin = KiSkinExtractIjk::getNewInstance(mesh, true, nullptr);
    return std::unique_ptr<KxSkinExtractHexahedronIjkFromVertices>(
        dynamic_cast<KxSkinExtractHexahedronIjkFromVertices*>(skin));
  }
};

const KeSurfaceMeshUnstructuredFromVertices& resultOf(const KiSurfaceMeshUnstructured& m) {
  return dynamic_cast<const KeSurfaceMeshUnstructuredFromVertices&>(m);
}

TEST(KxSkinExtractHexahedronIjkFromVertices, OneCellNumbersCornersByFirstMeeting) {
  VertexBlock block(1, 1, 1);
  auto skin = block.make();
  const auto& result = resultOf(skin->extractSkin(nullptr));
  // A corner gets the next free id when a facet first names it. Facet 0 gives 0 to 3, facet 1
  // names corners 4, 7, 6, 5 and gives 4 to 7, and facet 2 meets only known corners: 0, 3, 7, 4
  // read back as 0, 3, 5, 4.
  const std::vector<Ids> expected = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 3, 5, 4},
                                     {1, 7, 6, 2}, {0, 4, 7, 1}, {3, 2, 6, 5}};
  EXPECT_EQ(polygons(result), expected);
  EXPECT_EQ(result.getSourceCells(), Ids(6, 0));
  // Corners 4, 7, 6, 5 got ids 4, 5, 6, 7.
  const std::size_t corner[8] = {0, 1, 2, 3, 4, 7, 6, 5};
  for (std::size_t n = 0; n < 8; ++n) {
    const auto& c = kCorner[corner[n]];
    EXPECT_EQ(result.getCoord(n), identity(c[0], c[1], c[2])) << n;
  }
}

TEST(KxSkinExtractHexahedronIjkFromVertices, CellsThatDoNotMeetKeepBothFaces) {
  VertexBlock meet(2, 1, 1);
  auto skin = meet.make();
  const auto& joined = resultOf(skin->extractSkin(nullptr));
  // Two cells have 12 facets, and the pair between them drops out, leaving 10. Nodes are joined by
  // position: 3 * 2 * 2 = 12 rather than 16 corners.
  EXPECT_EQ(joined.getNumCells(), 10u);
  EXPECT_EQ(joined.getSize(), 12u);

  VertexBlock apart(2, 1, 1);
  // Cell 1 is lifted by 0.5 in z, so its facet at x = 1 no longer has the corners of cell 0's
  // facet there. Being neighbours in the lattice does not cancel a face; the positions have to
  // agree.
  apart.geometry.corner = [](std::size_t i, std::size_t j, std::size_t k, std::size_t c) {
    return KbVec3d(i + kCorner[c][0] + 0.0, j + kCorner[c][1] + 0.0,
                   k + kCorner[c][2] + (i == 1 ? 0.5 : 0.0));
  };
  auto split = apart.make();
  const auto& result = resultOf(split->extractSkin(nullptr));
  EXPECT_EQ(result.getNumCells(), 12u);
  // Cell 0's facet 3 then cell 1's facet 2, after cell 0's facets 0, 1, 2.
  EXPECT_EQ(result.getSourceCells(), (Ids{0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(faceOf(result, 4), (Face{{1, 0, 0.5}, {1, 0, 1.5}, {1, 1, 0.5}, {1, 1, 1.5}}));
}

TEST(KxSkinExtractHexahedronIjkFromVertices, CollapsedCornersShrinkOrDropFaces) {
  VertexBlock wedge(1, 1, 1);
  wedge.geometry.corner = [](std::size_t, std::size_t, std::size_t, std::size_t c) {
    // Corner 5 is put on corner 4, which leaves 7 distinct positions. Facets 1 and 4 name both
    // corners and shrink to triangles; facet 3 holds 5 without 4 and keeps four nodes.
    const std::size_t e = c == 5 ? 4 : c;
    return identity(kCorner[e][0], kCorner[e][1], kCorner[e][2]);
  };
  auto skin = wedge.make();
  const auto& result = resultOf(skin->extractSkin(nullptr));
  EXPECT_EQ(result.getNumCells(), 6u);
  EXPECT_EQ(result.getSize(), 7u);
  EXPECT_EQ(polygons(result)[1].size(), 3u);  // facet 1: 4, 7, 6, (5 = 4)
  EXPECT_EQ(polygons(result)[4].size(), 3u);  // facet 4: 0, 4, (5 = 4), 1

  VertexBlock point(1, 1, 1,
                    [](std::size_t, std::size_t, std::size_t) { return KbVec3d(1, 2, 3); });
  auto none = point.make();
  // With all eight corners in one point no facet has three distinct nodes, so all six are dropped,
  // and no node without a face remains.
  EXPECT_EQ(none->extractSkin(nullptr).getTopology().getNumCells(), 0u);
  EXPECT_EQ(resultOf(none->getExtract()).getSize(), 0u);
}

TEST(KxSkinExtractHexahedronIjkFromVertices, ReadsEachCellOnceAndMatchesTheUnstructuredSkin) {
  const Position bent = [](std::size_t i, std::size_t j, std::size_t k) {
    return KbVec3d(i + 0.25 * j, j * 1.5, k - 0.125 * i);
  };
  for (bool filtered : {false, true}) {
    SCOPED_TRACE(filtered);
    VertexBlock block(4, 3, 2, bent);
    const FunctionFilterIjk notCorner(
        [](std::size_t i, std::size_t j, std::size_t k) { return i + j + k != 0; });
    auto skin = block.make();
    const KiSurfaceMeshUnstructured& result = skin->extractSkin(filtered ? &notCorner : nullptr);
    // One read per accepted cell: 4 * 3 * 2 = 24, or 23 when the filter refuses cell (0, 0, 0),
    // whose corners are then not read.
    EXPECT_EQ(block.geometry.calls, filtered ? 23u : 24u);
    EXPECT_EQ(faces(result),
              unstructuredSkin(4, 3, 2, bent, [&](std::size_t i, std::size_t j, std::size_t k) {
                return !filtered || notCorner.accept(i, j, k);
              }));
    EXPECT_EQ(skin->getCellSet().getRingSize() != 0, filtered);
  }
}

TEST(KxSkinExtractHexahedronIjkFromVertices, NaNCornerThrowsNamingTheCellAndLeavesTheSkinEmpty) {
  VertexBlock block(2, 2, 1);
  auto skin = block.make();
  EXPECT_EQ(skin->extractSkin(nullptr).getTopology().getNumCells(), 16u);
  // A copy, because the new function still calls the old one after the member has been
  // overwritten.
  const auto lattice = block.geometry.corner;
  block.geometry.corner = [lattice](std::size_t i, std::size_t j, std::size_t k, std::size_t c) {
    KbVec3d p = lattice(i, j, k, c);
    // A NaN is unequal even to itself, so it cannot be matched by position. One bad coordinate in
    // cell (1, 1, 0) must stop the extraction and have its cell named in the message.
    if (i == 1 && j == 1 && c == 6) p.y = std::numeric_limits<double>::quiet_NaN();
    return p;
  };
  block.geometry.stamp = KxTimeStamp::getTimeStamp();
  try {
    skin->extractSkin(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("(1,1,0)"), std::string::npos) << e.what();
  }
  EXPECT_EQ(skin->getExtract().getTopology().getNumCells(), 0u);
  EXPECT_EQ(resultOf(skin->getExtract()).getSize(), 0u);
  // The lattice comes back without a new geometry stamp, so the 16 faces show that a failed
  // extraction is not taken for an up-to-date one.
  block.geometry.corner = lattice;
  EXPECT_EQ(skin->extractSkin(nullptr).getTopology().getNumCells(), 16u);
}

TEST(KxSkinExtractHexahedronIjkFromVertices, RebuildsOnAnyChangeAndCarriesPerCellSetsOnly) {
  VertexBlock block(2, 1, 1);
  auto skin = block.make();
  app::RecordingCallback calls;
  skin->setExtractorCallback(&calls);
  KiSkinExtractIjk& ijk = *skin;
  ijk.extractSkin(nullptr);
  ijk.extractSkin(nullptr);
  const std::vector<C> rebuild{{true, true, true, false}, {false, true, true, false}};
  EXPECT_EQ(calls.calls, rebuild);
  calls.calls.clear();
  // Only the geometry stamp moves, yet the topology flag is reported too: positions decide which
  // facets meet and how nodes are numbered, so the old faces cannot simply be kept.
  block.geometry.stamp = KxTimeStamp::getTimeStamp();
  ijk.extractSkin(nullptr);
  EXPECT_EQ(calls.calls, rebuild);

  const stubs::DataSetIjk<double> perCell(KiDataSet::PER_CELL);
  const KiScalardSetI& values = ijk.extractScalarSet(perCell);
  const auto& result = resultOf(ijk.getExtract());
  for (std::size_t c = 0; c < result.getNumCells(); ++c) {
    // The data set gives 100 i for the cells of this row, and the source cell id is i, so a face
    // of cell 1 reads 100.
    EXPECT_EQ(values.get(c), 100.0 * result.getSourceCells()[c]);
  }
  const stubs::DataSetIjk<double> perNode(KiDataSet::PER_NODE);
  const stubs::DataSetIjk<KbVec3d> perNodeVec(KiDataSet::PER_NODE);
  const stubs::DataSetI<double> indexed("s", KiDataSet::PER_NODE, 0, 1);
  const stubs::DataSetI<KbVec3d> indexedVec("v", KiDataSet::PER_NODE, {}, {});
  KiSkinExtractUnstructuredIjk& unst = *skin;
  const std::pair<std::function<void()>, std::string> refusals[] = {
      {[&] { ijk.extractScalarSet(perNode); },
       "Extraction of dataset of type KiScalardSetIjk must have a binding PER_CELL\n"},
      {[&] { ijk.extractVec3Set(perNodeVec); },
       "Extraction of dataset of type KiVec3dSetIjk must have a binding PER_CELL\n"},
      {[&] { unst.extractScalarSet(indexed); },
       "Extraction of dataset of type KiScalardSetI not possible\n"},
      {[&] { unst.extractVec3Set(indexedVec); },
       "Extraction of dataset of type KiVec3dSetI not possible\n"},
  };
  for (const auto& r : refusals) {
    // The message goes to stdout besides the exception, so output is captured around each call,
    // and the two capture calls have to stay paired.
    testing::internal::CaptureStdout();
    EXPECT_THROW(r.first(), KxExtractError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), r.second);
  }
  // Only the per-cell set was accepted; the four refusals must leave no half-made set on the skin.
  EXPECT_EQ(result.getNumScalarSets() + result.getNumVec3Sets(), 1u);
}

}  // namespace

}  // namespace test_kx_skin_extract_hexahedron_ijk_from_vertices
