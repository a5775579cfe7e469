// Line skin: edges of the skin faces, one line cell each, tessellated into the line result.
#include "surface/KxLineSkinExtractUnstructured.h"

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
    const std::size_t numFaces = skinTopology.getNumCells();
    m_lineTopology->reset(2 * numFaces);
    for (std::size_t i = 0; i < numFaces; ++i) {
      const KeXSkinCellBeforeTessellation* face = skinTopology.getCell(i);
      m_lineTopology->addCellEdges(*face, face->getParentCellIndex(), face->getFacet());
    }
    m_lineTopology->buildCells();
    m_edgeChanges.record();
  }
  setTessellatorInput();
  m_lineResult.tessellate(*getTessellator(), *m_lineTopology);
}

void KxLineSkinExtractUnstructured::updateResultGeometry() {
  m_lineResult.updateGeometry(getMesh().getGeometry());
}
