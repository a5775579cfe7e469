// Streamline extractors of unstructured-ijk and hexahedron-ijk volume meshes.
#include "probe/KxStreamlineExtractUnstructuredIjk.h"

#include <iostream>

#include "gridlux/KxExtractError.h"
#include "probe/KxPointProbeVolumeHexahedronIjk.h"

// Creates the streamline extractors of the two ijk meshes that have explicit cells. Both share one
// step length rule, which goes through m_mesh: that points at the application's mesh for the
// unstructured-ijk kind and at an owned adaptor for the hexahedron-ijk kind. The binding check is
// there for the vector sets that drive a trace.
KiStreamlineExtractUnstructuredIjk* KiStreamlineExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel) {
  return new KxStreamlineExtractUnstructuredIjk(mesh, parallel);
}

KiStreamlineExtractUnstructuredIjk* KiStreamlineExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel) {
  return new KxStreamlineExtractHexahedronIjk(mesh, parallel);
}

KxStreamlineExtractUnstructuredIjk::KxStreamlineExtractUnstructuredIjk(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel)
    : m_mesh(&mesh) {
  setUp<KxPointProbeVolumeUnstructuredIjk>(mesh, parallel);
}

void KxStreamlineExtractUnstructuredIjk::checkBinding(const KiDataSet& set,
                                                      KiDataSet::DataBinding required,
                                                      const char* typeName) {
  // The message goes to standard output before the throw, as the exception is built without a
  // text.
  if (set.getBinding() == required) return;
  std::cout << "Extraction of streamlines with vectorset of type " << typeName
            << " must have a binding "
            << (required == KiDataSet::PER_CELL ? "PER_CELL" : "PER_NODE") << std::endl;
  throw KxExtractError();
}

double KxStreamlineExtractUnstructuredIjk::computeStepLength() {
  std::size_t i, j, k;
  m_probe->getCellId(i, j, k);
  // The probe's current i, j, k pick the cell. If there is none, size 1 leaves the bare factor as
  // the step.
  const KiCell* cell = m_mesh->getTopology().getCell(i, j, k);
  const double size = cell != nullptr ? cell->getRelativeSize(&m_mesh->getGeometry()) : 1.0;
  return size * getStepLengthFactor();
}

KxStreamlineExtractHexahedronIjk::KxStreamlineExtractHexahedronIjk(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel)
    : m_adaptor(std::make_unique<KxVolumeMeshHexahedronIjk>(mesh)) {
  // The base's default constructor left m_mesh null, and computeStepLength dereferences it. The
  // adaptor lives on the heap and is held by this object, so the pointer stays good as long as the
  // extractor is in use.
  m_mesh = m_adaptor.get();
  setUp<KxPointProbeVolumeHexahedronIjk>(mesh, parallel);
}
