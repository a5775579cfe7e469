// The point grid of the curvilinear result surface.
#include "gridlux/KeXtractedGeometryIj.h"

#include <cassert>
#include <stdexcept>
#include <string>

std::size_t KeXtractedGeometryIj::pointIndex(std::size_t i, std::size_t j) const {
  // The points hold ni x nj entries, so both bounds keep i + j x ni inside them.
  const bool inside = i < m_sizeI && j < m_sizeJ;
  assert(inside && "KeXtractedGeometryIj: point outside the grid");
  if (!inside)
    throw std::out_of_range("KeXtractedGeometryIj: point (" + std::to_string(i) + "," +
                            std::to_string(j) + ") outside the " + std::to_string(m_sizeI) + " x " +
                            std::to_string(m_sizeJ) + " points");
  return getIndex(i, j);
}

KbVec3<double> KeXtractedGeometryIj::getCoord(std::size_t i, std::size_t j) const {
  return m_coords[pointIndex(i, j)];
}

void KeXtractedGeometryIj::setCoord(std::size_t i, std::size_t j, const KbVec3<double>& point) {
  m_coords[pointIndex(i, j)] = point;
  // Written only when set, so that threads filling distinct points after setDimension (which
  // already invalidated the box) never write the flag concurrently.
  if (m_bboxValid) m_bboxValid = false;
}

void KeXtractedGeometryIj::setDimension(std::size_t ni, std::size_t nj) {
  const std::size_t count = KxIjToI::getCount(ni, nj);
  resizeCoords(count);
  m_sizeI = ni;
  m_sizeJ = nj;
}

void KeXtractedGeometryIj::setLattice(std::size_t ni, std::size_t nj, const KbVec3<double>* along,
                                      const KbVec3<double>& step) {
  const std::size_t count = KxIjToI::getCount(ni, nj);
  growCoords(count);
  m_coords.reserve(count);
  m_coords.clear();
  for (std::size_t j = 0; j < nj; ++j) {
    const KbVec3<double> up = step * double(j);
    for (std::size_t i = 0; i < ni; ++i) m_coords.push_back(along[i] + up);
  }
  m_sizeI = ni;
  m_sizeJ = nj;
  updateTimeStamp();
}

void KeXtractedGeometryIj::clear() {
  eraseCoords();
  m_sizeI = 0;
  m_sizeJ = 0;
}

std::ostream& KeXtractedGeometryIj::toStream(std::ostream& os) const {
  os << "#Geometry IJ" << std::endl;
  os << "# dataset size I" << std::endl << m_sizeI << std::endl;
  os << "# dataset size J" << std::endl << m_sizeJ << std::endl;
  for (std::size_t i = 0; i < m_sizeI; ++i)
    for (std::size_t j = 0; j < m_sizeJ; ++j) os << m_coords[i + j * m_sizeI] << std::endl;
  return os;
}
