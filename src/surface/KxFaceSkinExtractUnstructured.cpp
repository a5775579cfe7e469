// Face result of the skin and the carrying of data sets onto it.
#include "surface/KxFaceSkinExtractUnstructured.h"

KxFaceSkinExtractUnstructured::KxFaceSkinExtractUnstructured(const KiVolumeMeshUnstructured& mesh,
                                                             bool parallel,
                                                             KiTessellator* tessellator)
    : KxSkinExtractUnstructuredBase(mesh, parallel), KxSurfaceExtractor(mesh, tessellator) {}

KxFaceSkinExtractUnstructured::~KxFaceSkinExtractUnstructured() = default;

void KxFaceSkinExtractUnstructured::buildResult(
    const KeSkinTopologyBeforeTessellationI& skinTopology) {
  setTessellatorInput();
  m_result.tessellate(*getTessellator(), skinTopology);
}

void KxFaceSkinExtractUnstructured::updateResultGeometry() {
  m_result.updateGeometry(getMesh().getGeometry());
}

const KiScalardSetI& KxFaceSkinExtractUnstructured::mapScalarSet(const KiScalardSetI& dataSet) {
  return m_result.mapScalarSet(dataSet);
}

const KiVec3dSetI& KxFaceSkinExtractUnstructured::mapVec3Set(const KiVec3dSetI& dataSet) {
  return m_result.mapVec3Set(dataSet);
}
