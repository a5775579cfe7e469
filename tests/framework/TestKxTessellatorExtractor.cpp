// Extractor base: callbacks around recomputations, module start, borrowed and shared tessellators.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FrameworkTestMeshes.h"
#include "framework/KxCellIterator.h"
#include "framework/KxChangeTracker.h"
#include "framework/KxDeadCellFilter.h"
#include "framework/KxTessellatorExtractor.h"
#include "gridlux/KiGridlux.h"

namespace test_kx_tessellator_extractor {

namespace {

using CallbackCall = app::RecordingCallback::Call;

// A minimal extractor in the shape of the library's: rebuild when the topology, the filter or the
// tessellator changed, update coordinates when only the geometry changed, nothing otherwise.
class TestExtractor : public KxTessellatorExtractor {
 public:
  // The base constructor runs first, so getTessellator() can already be used in the body below.
  // The mesh is held by reference and has to outlive the extractor.
  TestExtractor(const fwtest::Mesh& mesh, KiTessellator* tessellator)
      : KxTessellatorExtractor(mesh, tessellator), m_mesh(mesh) {
    m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
    // The tessellator is registered as an input whose change calls for a rebuild. A new stamp on
    // it therefore regenerates cells even when the mesh is untouched.
    m_changes.watch(KxInput::Tessellator, static_cast<const KiTessellator*>(getTessellator()),
                    KxChange::Rebuild);
  }

  int rebuilds = 0;
  int geometryUpdates = 0;

  // Each call combines the filter, asks the tracker what changed since the last run, and then
  // rebuilds, moves nodes or does nothing. The work runs inside runUpdate, which is where the
  // callback's begin and end calls come from.
  void extract(const KiCellFilterI* userFilter) {
    const KiSurfaceTopologyExplicitI& topology = m_mesh.getTopology();
    // The scope merges the dead cells of the topology with the user's filter. It has to stay alive
    // until the iteration below is done, because filter comes from it.
    KxDeadCellFilterScopeI scope(topology, userFilter);
    const KiCellFilterI* filter = scope.get();
    // The filter is handed over before classify, so that a different filter counts as a change in
    // this same call.
    m_changes.setInput(KxInput::CellFilter, filter);
    const KxChange change = m_changes.classify();
    if (change == KxChange::Rebuild) {
      runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
        // The tessellator may be shared and may still point at another extractor's mesh, so it is
        // re-targeted before any cell is tessellated.
        setTessellatorInput();
        KxSurfaceCellFilterIterator it(topology, filter), last(topology, filter);
        last.toEnd();
        for (it.begin(); it != last; it.increment()) {
          getTessellator()->tessellateSurfaceCell(it.getCell(), it.getCell());
        }
        ++rebuilds;
      });
    } else if (change == KxChange::MoveNodes) {
      // Moved nodes leave the cells valid, so the tessellator is not called on this path.
      runUpdate(&m_changes, KxCallbackFlags::nodesMoved(), [&] { ++geometryUpdates; });
    }
  }

 private:
  const fwtest::Mesh& m_mesh;
  KxChangeTracker m_changes;
};

// The first flag separates the begin call from the end call. The third is true only for a rebuild,
// while the second is true for both kinds of update.
const CallbackCall kRebuildBegin{true, true, true, false};
const CallbackCall kRebuildEnd{false, true, true, false};
const CallbackCall kGeometryBegin{true, true, false, false};
const CallbackCall kGeometryEnd{false, true, false, false};

TEST(KxTessellatorExtractor, CallbackFlagsFollowWhatChanged) {
  fwtest::Mesh mesh;
  fwtest::CountingTessellator tessellator;
  TestExtractor extractor(mesh, &tessellator);
  app::RecordingCallback callback;
  extractor.setExtractorCallback(&callback);

  extractor.extract(nullptr);
  EXPECT_EQ(callback.calls, (std::vector<CallbackCall>{kRebuildBegin, kRebuildEnd}));
  EXPECT_EQ(tessellator.cells.size(), 5u);

  callback.calls.clear();
  // Nothing changed since the first run, so neither callback call is made and the rebuild count
  // stays at 1.
  extractor.extract(nullptr);
  EXPECT_TRUE(callback.calls.empty());
  EXPECT_EQ(extractor.rebuilds, 1);

  // The calls list is still empty from the clear above, so the comparison below sees only the
  // geometry update.
  mesh.geometry.touch();
  extractor.extract(nullptr);
  EXPECT_EQ(callback.calls, (std::vector<CallbackCall>{kGeometryBegin, kGeometryEnd}));
  EXPECT_EQ(extractor.rebuilds, 1);
  EXPECT_EQ(extractor.geometryUpdates, 1);

  callback.calls.clear();
  tessellator.stamp = 99;  // new tessellator settings: cells are rebuilt
  extractor.extract(nullptr);
  EXPECT_EQ(callback.calls, (std::vector<CallbackCall>{kRebuildBegin, kRebuildEnd}));

  // Back to the built-in callback: c hears nothing more.
  callback.calls.clear();
  extractor.setExtractorCallback(nullptr);
  mesh.topology.touch();
  extractor.extract(nullptr);
  EXPECT_TRUE(callback.calls.empty());
  // The three rebuilds are the first extraction, the new tessellator stamp and the touched
  // topology.
  EXPECT_EQ(extractor.rebuilds, 3);
  EXPECT_NE(extractor.getCallback(), nullptr);
}

TEST(KxTessellatorExtractor, ExtractionWalksOnlyAcceptedLiveCells) {
  fwtest::Mesh mesh;
  mesh.topology.dead = {2};
  fwtest::CountingTessellator tessellator;
  TestExtractor extractor(mesh, &tessellator);
  // The filter accepts 0, 2 and 3, but cell 2 is dead, which leaves cells 0 and 3 in that order.
  fwtest::Filter filter({0, 2, 3});
  extractor.extract(&filter);
  ASSERT_EQ(tessellator.cells.size(), 2u);
  EXPECT_EQ(tessellator.cells[0].second, 0u);
  EXPECT_EQ(tessellator.cells[1].second, 3u);
}

TEST(KxTessellatorExtractor, UserTessellatorIsBorrowedAndSurvives) {
  bool destroyed = false;
  fwtest::Mesh mesh;
  // The flag is set when the tessellator is destroyed, which shows who ends its life.
  auto tessellator = std::make_unique<fwtest::CountingTessellator>(&destroyed);
  {
    TestExtractor extractor(mesh, tessellator.get());
    EXPECT_TRUE(extractor.isUserTessellator());
    EXPECT_EQ(extractor.getTessellator(), tessellator.get());
    // The constructor targets the tessellator at the mesh, geometry fetched before topology.
    EXPECT_EQ(tessellator->setInputCalls, 1u);
    EXPECT_EQ(tessellator->inputTopology, &mesh.topology);
    EXPECT_EQ(tessellator->inputGeometry, &mesh.geometry);
    // Only the first two calls have a fixed order. The later ones come from the watchMesh
    // arguments in TestExtractor, and C++ leaves the evaluation order of arguments open.
    ASSERT_GE(mesh.calls.size(), 2u);
    EXPECT_EQ(mesh.calls[0], "getGeometry");
    EXPECT_EQ(mesh.calls[1], "getTopology");
    extractor.extract(nullptr);
  }
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(tessellator->getTimeStamp(), 0u);  // still usable
  tessellator.reset();
  EXPECT_TRUE(destroyed);
}

TEST(KxTessellatorExtractor, SharedTessellatorReadsTheMeshBeingExtracted) {
  fwtest::Mesh meshA(3), meshB(2);
  fwtest::CountingTessellator tessellator;
  TestExtractor a(meshA, &tessellator);
  TestExtractor b(meshB, &tessellator);  // re-targets the shared tessellator at meshB
  EXPECT_EQ(tessellator.inputTopology, &meshB.topology);

  // Extractor a was built first, so the tessellator now points at meshB. The three cells of meshA
  // appear only because the rebuild sets the input again.
  a.extract(nullptr);
  ASSERT_EQ(tessellator.cells.size(), 3u);
  for (const auto& cell : tessellator.cells) EXPECT_EQ(cell.first, &meshA.topology);
  EXPECT_EQ(tessellator.inputGeometry, &meshA.geometry);

  tessellator.cells.clear();
  b.extract(nullptr);
  ASSERT_EQ(tessellator.cells.size(), 2u);
  for (const auto& cell : tessellator.cells) EXPECT_EQ(cell.first, &meshB.topology);
}

TEST(KxExtractor, ConstructionStartsAStoppedModule) {
  int stops = 0;
  // Starts are counted, so finish is repeated until the module is really stopped. The number is
  // kept to restore the same state at the end.
  while (KiGridlux::isInitialized()) {
    KiGridlux::finish();
    ++stops;
  }
  {
    fwtest::Mesh mesh;
    fwtest::CountingTessellator tessellator;
    TestExtractor extractor(mesh, &tessellator);
    EXPECT_TRUE(KiGridlux::isInitialized());
  }
  EXPECT_TRUE(KiGridlux::isInitialized());  // the implicit start is not undone by the extractor
  // One finish is enough, because the implicit start counts as a single init.
  KiGridlux::finish();
  EXPECT_FALSE(KiGridlux::isInitialized());
  for (int i = 0; i < stops; ++i) KiGridlux::init(nullptr);
}

}  // namespace

}  // namespace test_kx_tessellator_extractor
