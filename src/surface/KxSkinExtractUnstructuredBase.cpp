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
  m_ownStamps = std::make_unique<KxInputTimeStamps>(&mesh.getTopology(), &mesh.getGeometry(),
                                                    static_cast<const KiTessellator*>(tessellator));
  m_stamps = m_ownStamps.get();
}

KxSkinExtractUnstructuredBase::~KxSkinExtractUnstructuredBase() = default;

void KxSkinExtractUnstructuredBase::extract(const KiCellFilterI* cellFilter) {
  const KiVolumeTopologyExplicitI& topology = m_mesh->getTopology();
  const KxDeadCellFilterScopeI filterScope(topology, cellFilter);
  const KiCellFilterI* filter = filterScope.get();
  assert(m_stamps != nullptr && "the derived extractor sets the record before extracting");
  KxInputTimeStamps& stamps = *m_stamps;

  const bool rebuild = topology.getTimeStamp() != stamps.topologyStamp ||
                       KxInputTimeStamps::stampOf(filter) != stamps.cellFilterStamp ||
                       (stamps.hasThirdInput() && stamps.isThirdInputChanged());
  if (rebuild) {
    // The face pass runs only when topology or filter changed since the last one: a new
    // tessellator or another result re-tessellates the same faces. It reads every node id of the
    // accepted cells and throws at one outside the topology's range, before anything changes.
    const bool facePass = m_tool->needsFacePass(filter);
    std::unique_ptr<KxSkinFaces> faces;
    if (facePass) faces = m_tool->buildFaceTable(filter);
    beginCallback(true, true, false);
    if (facePass) m_tool->store(m_skinTopology, faces.get(), filter);
    buildResult(m_skinTopology);
    stamps.update(filter);
    endCallback(true, true, false);
  } else if (m_mesh->getGeometry().getTimeStamp() != stamps.geometryStamp) {
    beginCallback(true, false, false);
    updateResultGeometry();
    stamps.update(filter);
    endCallback(true, false, false);
  }
}
