// Surface extractor base: own basic tessellator when given none, result over the input mesh.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TessellationFixtures.h"
#include "results/KxSurfaceExtractor.h"
#include "results/KxTessellatorBasic.h"

namespace test_kx_surface_extractor {

using namespace tess_test;

namespace {

// Tessellates the input surface directly, as the cell extraction of surfaces does.
class TestSurfaceExtractor : public KxSurfaceExtractor {
 public:
  TestSurfaceExtractor(const SurfaceMesh& mesh, KiTessellator* tessellator)
      : KxSurfaceExtractor(mesh, tessellator), m_mesh(mesh) {}

  // The returned reference is to the extractor's own result, so it stays valid only while the
  // extractor lives, and a further call refills the same object.
  const KiSurfaceMeshUnstructured& extract(const KiCellFilterI* filter) {
    runUpdate(nullptr, KxCallbackFlags::cellsChanged(), [&] {
      // The input has to be set before tessellating: the basic tessellator throws std::logic_error
      // at its end call when it has none.
      setTessellatorInput();
      m_result.tessellate(*getTessellator(), m_mesh.getTopology(), filter);
    });
    return m_result;
  }

 private:
  // Held by reference, so the mesh must outlive the extractor.
  const SurfaceMesh& m_mesh;
};

// Unit square cut along the diagonal 1-2; both triangles use nodes 1 and 2, so the result has four
// nodes, not six.
SurfaceMesh twoTriangles() {
  SurfaceMesh m;
  m.m_geometry = Geometry({Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(1, 1, 0)});
  m.m_topology.m_cells = {SurfaceCell({0, 1, 2}), SurfaceCell({1, 3, 2})};
  return m;
}

}  // namespace

TEST(KxSurfaceExtractor, WithoutTessellatorOwnsExactlyOneBasicOne) {
  const SurfaceMesh mesh = twoTriangles();
  // The counters cover the whole process and other tests change them too, so only differences from
  // these starting values are compared.
  const std::size_t created = KxTessellatorBasic::getCreationCount();
  const std::size_t destroyed = KxTessellatorBasic::getDestructionCount();
  {
    TestSurfaceExtractor extractor(mesh, nullptr);
    EXPECT_EQ(KxTessellatorBasic::getCreationCount(), created + 1);
    EXPECT_FALSE(extractor.isUserTessellator());
    EXPECT_NE(dynamic_cast<KxTessellatorBasic*>(extractor.getTessellator()), nullptr);
    const KiSurfaceMeshUnstructured& result = extractor.extract(nullptr);
    EXPECT_EQ(result.getTopology().getNumCells(), 2u);
    // Output ids follow first use: cell 0 takes ids 0, 1, 2, then input node 3 is the next new one
    // and keeps its number.
    EXPECT_EQ(result.getGeometry().getCoord(3), Vec(1, 1, 0));
    EXPECT_EQ(&extractor.getResultMesh().getSourceTopology(), &mesh.getTopology());
    EXPECT_EQ(KxTessellatorBasic::getDestructionCount(), destroyed);
  }
  EXPECT_EQ(KxTessellatorBasic::getCreationCount(), created + 1);
  EXPECT_EQ(KxTessellatorBasic::getDestructionCount(), destroyed + 1);
}

TEST(KxSurfaceExtractor, UserTessellatorIsBorrowed) {
  const SurfaceMesh mesh = twoTriangles();
  std::unique_ptr<KiTessellator> tessellator(KiTessellator::getNewTessellatorBasic());
  // Read after the factory call above, so the user's own tessellator is already counted and the
  // expected difference is zero.
  const std::size_t created = KxTessellatorBasic::getCreationCount();
  const std::size_t destroyed = KxTessellatorBasic::getDestructionCount();
  {
    TestSurfaceExtractor extractor(mesh, tessellator.get());
    EXPECT_TRUE(extractor.isUserTessellator());
    // One flag per input cell: cell 0 is refused and cell 1 kept, which leaves one output cell.
    Filter second({false, true});
    EXPECT_EQ(extractor.extract(&second).getTopology().getNumCells(), 1u);
  }
  EXPECT_EQ(KxTessellatorBasic::getCreationCount(), created);
  EXPECT_EQ(KxTessellatorBasic::getDestructionCount(), destroyed);
  // Still usable after the extractor is gone.
  EXPECT_EQ(tessellator->getTimeStamp(), 0u);
}

}  // namespace test_kx_surface_extractor
