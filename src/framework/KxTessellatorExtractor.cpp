// Tessellating extractor base: borrowed or owned tessellator, re-targeted at the mesh.
#include "framework/KxTessellatorExtractor.h"

// Chooses one tessellator for the extractor's lifetime and aims it at the mesh straight away.
// m_tessellator is the pointer in use either way, while m_ownTessellator holds only one created
// here, so destruction never deletes a borrowed one.
KxTessellatorExtractor::KxTessellatorExtractor(const KiMeshUnstructuredI& mesh,
                                               KiTessellator* tessellator)
    : m_tessellator(tessellator), m_userTessellator(tessellator != nullptr), m_mesh(&mesh) {
  // The user flag was already taken from the argument, so it stays false here.
  if (m_tessellator == nullptr) {
    m_ownTessellator = createBasicTessellator();
    m_tessellator = m_ownTessellator.get();
  }
  setTessellatorInput();
}

KxTessellatorExtractor::~KxTessellatorExtractor() = default;

void KxTessellatorExtractor::setTessellatorInput() const {
  const KiGeometryI& geometry = m_mesh->getGeometry();
  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  m_tessellator->setInput(topology, geometry);
}

std::unique_ptr<KiTessellator> KxTessellatorExtractor::createBasicTessellator() {
  return std::unique_ptr<KiTessellator>(KiTessellator::getNewTessellatorBasic());
}
