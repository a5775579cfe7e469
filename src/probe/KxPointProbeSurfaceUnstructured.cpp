// Point probe of unstructured surface meshes.
#include "probe/KxPointProbeSurfaceUnstructured.h"

#include "framework/KxDeadCellFilter.h"
#include "probe/KxUndefinedId.h"

// Adapts the shared linear search to surface meshes by supplying their cells and a filter that
// also refuses dead ones. The typed mesh pointer is kept beside the base's so that getCell can
// return a surface cell. The mesh is not owned and must outlive the probe.
KxPointProbeSurfaceUnstructured::KxPointProbeSurfaceUnstructured(
    const KiSurfaceMeshUnstructured& mesh)
    : KxPointProbeUnstructured(mesh), m_surfaceMesh(&mesh) {}

KxPointProbeSurfaceUnstructured::~KxPointProbeSurfaceUnstructured() = default;

bool KxPointProbeSurfaceUnstructured::probe(const KbVec3<double>& point,
                                            const KiCellFilterI* cellFilter) {
  // Must stay in scope until probeLinear returns, as the search uses the filter it hands out.
  const KxDeadCellFilterScopeI filter(m_surfaceMesh->getTopology(), cellFilter);
  return probeLinear(point, filter.get());
}

const KiSurfaceCell* KxPointProbeSurfaceUnstructured::getCell() const {
  if (m_cellId == UNDEFINED_ID) return nullptr;
  return m_surfaceMesh->getTopology().getCell(m_cellId);
}

const KiCell* KxPointProbeSurfaceUnstructured::getCellOf(std::size_t id) const {
  return m_surfaceMesh->getTopology().getCell(id);
}
