// Curvilinear surface geometry seen through one node id.
#include "structured/KxGeometryIFromIj.h"

// Turns a node id into (i, j) with the stride held by KxIToIj, then calls the virtual getCoord (i,
// j), which here asks the wrapped geometry. The protected constructor leaves m_ij null, so a view
// built through it must override getCoord (i, j).
KxGeometryIFromIj::KxGeometryIFromIj(const KiGeometryIj& geometry, std::size_t ni,
                                     std::size_t /*nj*/)
    : KxGeometryIAdaptor(geometry), KxIToIj(ni, false), m_ij(&geometry) {}

KxGeometryIFromIj::KxGeometryIFromIj(const KiGeometry& adapted, std::size_t ni, std::size_t /*nj*/)
    : KxGeometryIAdaptor(adapted), KxIToIj(ni, false), m_ij(nullptr) {}

void KxGeometryIFromIj::update(std::size_t ni, std::size_t /*nj*/) { KxIToIj::update(ni); }

KbVec3<double> KxGeometryIFromIj::getCoord(std::size_t nodeId) const {
  std::size_t i, j;
  // With ni = 3 the stride is 4, so id 6 gives i = 2, j = 1.
  getIj(nodeId, i, j);
  return getCoord(i, j);
}

KbVec3<double> KxGeometryIFromIj::getCoord(std::size_t i, std::size_t j) const {
  return m_ij->getCoord(i, j);
}
