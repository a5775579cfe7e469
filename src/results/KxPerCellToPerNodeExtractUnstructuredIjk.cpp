// Per-cell-to-per-node conversion of hexahedron-ijk meshes through an unstructured view.
#include "results/KxPerCellToPerNodeExtractUnstructuredIjk.h"

#include "structured/KxDataSetIFromIjk.h"

KiPerCellToPerNodeExtractUnstructuredIjk* KiPerCellToPerNodeExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool) {
  return new KxPerCellToPerNodeExtractUnstructuredIjk(mesh);
}

KxPerCellToPerNodeExtractUnstructuredIjk::KxPerCellToPerNodeExtractUnstructuredIjk(
    const KiVolumeMeshHexahedronIjk& mesh)
    : m_topology(mesh.getTopology()), m_view(mesh), m_inner(m_view) {
  // The view is built for the topology of this moment.
  m_viewChanges.watch(KxInput::Topology, &m_topology, KxChange::Rebuild);
  m_viewChanges.record();
}

KxPerCellToPerNodeExtractUnstructuredIjk::~KxPerCellToPerNodeExtractUnstructuredIjk() = default;

void KxPerCellToPerNodeExtractUnstructuredIjk::setExtractorCallback(KiExtractorCallback* callback) {
  m_inner.setExtractorCallback(callback);
}

void KxPerCellToPerNodeExtractUnstructuredIjk::refreshView() {
  if (m_viewChanges.classify() == KxChange::None) return;
  m_view.update();
  m_viewChanges.record();
}

const KiScalardSetI& KxPerCellToPerNodeExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetIjk& scalarSet) {
  refreshView();
  const KxDataSetIFromIjk<double> view(scalarSet, m_topology.getNumCellsI(),
                                       m_topology.getNumCellsJ(), m_topology.getNumCellsK());
  return m_inner.extractScalarSet(view);
}

const KiVec3dSetI& KxPerCellToPerNodeExtractUnstructuredIjk::extractVec3Set(
    const KiVec3dSetIjk& vec3Set) {
  refreshView();
  const KxDataSetIFromIjk<KbVec3<double>> view(
      vec3Set, m_topology.getNumCellsI(), m_topology.getNumCellsJ(), m_topology.getNumCellsK());
  return m_inner.extractVec3Set(view);
}
