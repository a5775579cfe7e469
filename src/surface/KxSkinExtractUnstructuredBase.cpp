// Change detection and rebuild of the skin extractors.
#include "surface/KxSkinExtractUnstructuredBase.h"

#include <cassert>

#include "framework/KxDeadCellFilter.h"
#include "surface/KxSkinExtractToolTBB.h"

namespace {

std::unique_ptr<KxSkinExtractTool> makeTool(const KiVolumeMeshUnstructured& mesh, bool parallel) {
  if (parallel) {
    return std::make_unique<KxSkinExtractToolTBB>(mesh.getTopology(), mesh.getGeometry());
  }
  return std::make_unique<KxSkinExtractTool>(mesh.getTopology(), mesh.getGeometry());
}

}  // namespace

KxSkinExtractUnstructuredBase::KxSkinExtractUnstructuredBase(const KiVolumeMeshUnstructured& mesh,
                                                             bool parallel)
    : m_mesh(&mesh), m_parallel(parallel), m_tool(makeTool(mesh, parallel)), m_skinTopology(mesh) {}

KxSkinExtractUnstructuredBase::KxSkinExtractUnstructuredBase(const KiVolumeMeshUnstructured& mesh,
                                                             bool parallel,
                                                             KiTessellator* tessellator)
    : KxSkinExtractUnstructuredBase(mesh, parallel) {
  m_ownChanges = std::make_unique<KxChangeTracker>();
  watchInputs(*m_ownChanges, mesh, tessellator);
  m_changes = m_ownChanges.get();
}

void KxSkinExtractUnstructuredBase::watchInputs(KxChangeTracker& changes,
                                                const KiVolumeMeshUnstructured& mesh,
                                                const KiTessellator* tessellator) {
  changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
  changes.watch(KxInput::Tessellator, tessellator, KxChange::Rebuild);
}

KxSkinExtractUnstructuredBase::~KxSkinExtractUnstructuredBase() = default;

void KxSkinExtractUnstructuredBase::extract(const KiCellFilterI* cellFilter) {
  const KiVolumeTopologyExplicitI& topology = m_mesh->getTopology();
  const KxDeadCellFilterScopeI filterScope(topology, cellFilter);
  const KiCellFilterI* filter = filterScope.get();
  assert(m_changes != nullptr && "the derived extractor sets the tracker before extracting");
  KxChangeTracker& changes = *m_changes;
  changes.setInput(KxInput::CellFilter, filter);

  const KxChange change = changes.classify();
  if (change == KxChange::MoveNodes) {
    runUpdate(&changes, KxCallbackFlags::nodesMoved(), [&] { updateResultGeometry(); });
  } else if (change != KxChange::None) {
    // The face pass runs only when topology or filter changed since the last one: a new
    // tessellator or another result re-tessellates the same faces. It reads every node id of the
    // accepted cells and throws at one outside the topology's range, before anything changes.
    // The faces are given back once the skin cells are built, before the result grows.
    const bool facePass = m_tool->needsFacePass(filter);
    std::unique_ptr<KxSkinFaceOrder> faces;
    if (facePass) faces = m_tool->buildFaceOrder(filter);
    runUpdate(&changes, KxCallbackFlags::cellsChanged(), [&] {
      if (facePass) {
        m_tool->store(m_skinTopology, faces.get(), filter);
        faces.reset();
      }
      buildResult(m_skinTopology);
    });
  }
}
