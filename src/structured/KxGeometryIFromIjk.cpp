// Curvilinear volume geometry seen through one node id.
#include "structured/KxGeometryIFromIjk.h"

// Splits a node id, or a run of ids, into (i, j, k) with the strides held by KxIToIjk and passes
// each triple to the virtual getCoord (i, j, k). Views built by the protected constructor have a
// null m_ijk and must override that method.
KxGeometryIFromIjk::KxGeometryIFromIjk(const KiGeometryIjk& geometry, std::size_t ni,
                                       std::size_t nj, std::size_t /*nk*/)
    : KxGeometryIAdaptor(geometry), KxIToIjk(ni, nj, false), m_ijk(&geometry) {}

KxGeometryIFromIjk::KxGeometryIFromIjk(const KiGeometry& adapted, std::size_t ni, std::size_t nj,
                                       std::size_t /*nk*/)
    : KxGeometryIAdaptor(adapted), KxIToIjk(ni, nj, false), m_ijk(nullptr) {}

// The virtual bases are initialised by the most derived class, so they are named here; left out,
// they would be default-constructed instead of copied.
KxGeometryIFromIjk::KxGeometryIFromIjk(const KxGeometryIFromIjk& other)
    : KiGeometry(other),
      KiGeometryIjk(other),
      KiGeometryI(other),
      KxGeometryIAdaptor(other),
      KxIToIjk(other),
      m_ijk(other.m_ijk) {}

void KxGeometryIFromIjk::update(std::size_t ni, std::size_t nj, std::size_t /*nk*/) {
  KxIToIjk::update(ni, nj);
}

KbVec3<double> KxGeometryIFromIjk::getCoord(std::size_t nodeId) const {
  std::size_t i, j, k;
  getIjk(nodeId, i, j, k);
  return getCoord(i, j, k);
}

void KxGeometryIFromIjk::getCoordRun(std::size_t first, std::size_t count,
                                     KbVec3<double>* coords) const {
  // The call is virtual, so a view that overrides only getCoord (i, j, k) also gets correct runs.
  // coords needs room for count entries.
  forIjkRun(*this, first, count, [&](std::size_t n, std::size_t i, std::size_t j, std::size_t k) {
    coords[n] = getCoord(i, j, k);
  });
}

KbVec3<double> KxGeometryIFromIjk::getCoord(std::size_t i, std::size_t j, std::size_t k) const {
  return m_ijk->getCoord(i, j, k);
}
