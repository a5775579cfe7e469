// Default begin/end protocol shared by the tessellators.
#include "results/KxTessellatorBase.h"

#include "gridlux/KeWGeometryI.h"
#include "gridlux/KeWLineTopologyExplicitI.h"
#include "gridlux/KeWSurfaceTopologyExplicitI.h"

// Keeps the pointers a tessellation works with: setInput stores the geometry, a begin call stores
// the output writers and clears the topology, and the matching end call finishes that topology.
// The pointers stay set afterwards, so a later cell call cannot tell from them that the run has
// ended.
void KxTessellatorBase::setInput(const KiTopologyExplicitI&, const KiGeometryI& geometry) {
  m_inputGeometry = &geometry;
}

void KxTessellatorBase::beginSurfaceTessellation(KeWSurfaceTopologyExplicitI& topology,
                                                 KeWGeometryI& geometry) {
  m_outputSurfaceTopology = &topology;
  m_outputGeometry = &geometry;
  topology.clear();
}

void KxTessellatorBase::endSurfaceTessellation() {
  // Does nothing when no surface run was begun.
  if (m_outputSurfaceTopology) m_outputSurfaceTopology->finish();
}

void KxTessellatorBase::beginLineTessellation(KeWLineTopologyExplicitI& topology,
                                              KeWGeometryI& geometry) {
  m_outputLineTopology = &topology;
  m_outputGeometry = &geometry;
  topology.clear();
}

void KxTessellatorBase::endLineTessellation() {
  if (m_outputLineTopology) m_outputLineTopology->finish();
}
