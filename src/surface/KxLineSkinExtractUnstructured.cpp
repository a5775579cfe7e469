// Line skin: edges of the skin faces, one line cell each, tessellated into the line result.
#include "surface/KxLineSkinExtractUnstructured.h"

#include <typeinfo>

#include "results/KxBasicTessellation.h"
#include "results/KxTessellatorBasic.h"

KxLineSkinExtractUnstructured::KxLineSkinExtractUnstructured(const KiVolumeMeshUnstructured& mesh,
                                                             bool parallel,
                                                             KiTessellator* tessellator,
                                                             bool withTopology)
    : KxSkinExtractUnstructuredBase(mesh, parallel, tessellator),
      KxLineExtractor(mesh, tessellator) {
  if (withTopology) {
    m_lineTopology = std::make_unique<KeLineSkinTopologyBeforeTessellationI>(mesh.getTopology());
  }
}

KxLineSkinExtractUnstructured::~KxLineSkinExtractUnstructured() = default;

const KeXtractedTessellatedLineMeshI& KxLineSkinExtractUnstructured::extractLineSkin(
    const KiCellFilterI* cellFilter) {
  extract(cellFilter);
  return m_lineResult;
}

void KxLineSkinExtractUnstructured::buildResult(
    const KeSkinTopologyBeforeTessellationI& skinTopology) {
  if (!m_lineTopology) return;
  m_edgeChanges.setInput(KxInput::Topology, &skinTopology);
  if (m_edgeChanges.classify() != KxChange::None) {
    m_lineTopology->buildFromFaces(
        skinTopology.getNumCells(), [&](std::size_t i) { return skinTopology.getCell(i); },
        isParallel());
    m_edgeChanges.record();
  }
  setTessellatorInput();
  // The basic tessellator's result is built in bulk (in parallel for a parallel extractor); any
  // other tessellator, or cells the bulk form does not cover, go through the tessellator.
  KiTessellator& tessellator = *getTessellator();
  if (typeid(tessellator) == typeid(KxTessellatorBasic) &&
      KxBasicTessellation::tessellate(m_lineResult, *m_lineTopology, getMesh().getTopology(),
                                      getMesh().getGeometry(), isParallel())) {
    return;
  }
  m_lineResult.tessellate(tessellator, *m_lineTopology);
}

void KxLineSkinExtractUnstructured::updateResultGeometry() {
  m_lineResult.updateGeometry(getMesh().getGeometry());
}
