// Skin cells before tessellation from a face table.
#include "surface/KeSkinTopologyBeforeTessellationI.h"

void KeSkinTopologyBeforeTessellationI::clear() {
  KeSurfaceTopologyBeforeTessellationI::clear();
  m_cells.clear();
  m_endNodeId = 0;
}

void KeSkinTopologyBeforeTessellationI::addFaces(const KxSkinFaces& faces) {
  clear();
  m_cells.reserve(faces.size());
  const KiVolumeTopologyExplicitI& topology = m_mesh->getTopology();
  faces.forEach([&](const KxSkinFace& face) {
    const KiVolumeCell* parent = topology.getCell(face.getOwnerCell());
    // The pass only keeps faces of cells it was given; a topology that changed since then and
    // no longer has the cell contributes nothing.
    if (parent == nullptr) return;
    m_cells.emplace_back(topology, parent, face.getOwnerCell(), face.facetIndex);
  });
}
