// Face result of the skin and the carrying of data sets onto it.
#include "surface/KxFaceSkinExtractUnstructured.h"

#include <typeinfo>

#include "results/KxBasicTessellation.h"
#include "results/KxTessellatorBasic.h"

KxFaceSkinExtractUnstructured::KxFaceSkinExtractUnstructured(const KiVolumeMeshUnstructured& mesh,
                                                             bool parallel,
                                                             KiTessellator* tessellator)
    : KxSkinExtractUnstructuredBase(mesh, parallel), KxSurfaceExtractor(mesh, tessellator) {}

KxFaceSkinExtractUnstructured::~KxFaceSkinExtractUnstructured() = default;

void KxFaceSkinExtractUnstructured::buildResult(
    const KeSkinTopologyBeforeTessellationI& skinTopology) {
  setTessellatorInput();
  // The basic tessellator's result is built in bulk (in parallel for a parallel extractor);
  // any other tessellator, or ids the bulk form does not cover, go through the tessellator.
  KiTessellator& tessellator = *getTessellator();
  if (typeid(tessellator) == typeid(KxTessellatorBasic) &&
      KxBasicTessellation::tessellate(m_result, skinTopology, getMesh().getTopology(),
                                      getMesh().getGeometry(), isParallel())) {
    return;
  }
  m_result.tessellate(tessellator, skinTopology);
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
