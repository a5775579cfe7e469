// Tessellation geometry: coordinate store of the extracted geometry plus per-node provenance.
#include "gridlux/KeXTessellationGeometryI.h"

#include <cassert>
#include <utility>

KeXTessellationGeometryI::KeXTessellationGeometryI() = default;

KeXTessellationGeometryI::KeXTessellationGeometryI(const KeXTessellationGeometryI& other) = default;

KeXTessellationGeometryI& KeXTessellationGeometryI::operator=(
    const KeXTessellationGeometryI& other) {
  if (this != &other) {
    KeXtractedGeometry::operator=(other);
    m_parametricCoords = other.m_parametricCoords;
    m_sourceNodes = other.m_sourceNodes;
  }
  return *this;
}

KeXTessellationGeometryI::~KeXTessellationGeometryI() = default;

KbVec3<double> KeXTessellationGeometryI::getCoord(std::size_t i) const { return coordAt(i); }

std::size_t KeXTessellationGeometryI::getSize() const { return m_coords.size(); }

void KeXTessellationGeometryI::addCoord(const KbVec3<double>& point) { appendCoord(point); }

void KeXTessellationGeometryI::resizeCoords(std::size_t n) { KeXtractedGeometry::resizeCoords(n); }

void KeXTessellationGeometryI::setCoord(std::size_t i, const KbVec3<double>& point) {
  writeCoord(i, point);
}

void KeXTessellationGeometryI::addParametricCoord(const KbVec3<double>& point) {
  m_parametricCoords.push_back(point);
}

void KeXTessellationGeometryI::resizeParametricCoords(std::size_t n) {
  m_parametricCoords.resize(n, KbVec3<double>(0, 0, 0));
  // The stamp moves although no coordinate changed: carried data depends on these too.
  updateTimeStamp();
}

void KeXTessellationGeometryI::setParametricCoord(std::size_t i, const KbVec3<double>& point) {
  assert(i < m_parametricCoords.size());
  m_parametricCoords.at(i) = point;
}

void KeXTessellationGeometryI::addSourceNodeIndex(std::size_t inputNodeId) {
  m_sourceNodes.push_back(inputNodeId);
}

KbVec3<double> KeXTessellationGeometryI::getParametricCoord(std::size_t i) const {
  assert(i < m_parametricCoords.size());
  return m_parametricCoords.at(i);
}

std::size_t KeXTessellationGeometryI::getSourceNodeIndex(std::size_t i) const {
  assert(i < m_sourceNodes.size());
  return m_sourceNodes.at(i);
}

void KeXTessellationGeometryI::clear() {
  m_parametricCoords.clear();
  m_sourceNodes.clear();
  eraseCoords();
}

void KeXTessellationGeometryI::reserve(std::size_t n) {
  reserveCoords(n);
  m_parametricCoords.reserve(n);
  m_sourceNodes.reserve(n);
}

void KeXTessellationGeometryI::reserve(std::size_t n, bool parametric) {
  reserveCoords(n);
  if (parametric) m_parametricCoords.reserve(n);
  m_sourceNodes.reserve(n);
}

void KeXTessellationGeometryI::coordsChanged() { updateTimeStamp(); }

void KeXTessellationGeometryI::assignNodes(std::vector<KbVec3<double>> coords,
                                           std::vector<std::size_t> sourceNodes) {
  m_coords = std::move(coords);
  m_parametricCoords.clear();
  m_sourceNodes = std::move(sourceNodes);
  m_bboxValid = false;
  updateTimeStamp();
}

std::ostream& KeXTessellationGeometryI::toStream(std::ostream& os) const {
  os << "#Geometry I" << std::endl;
  os << "# coords size" << std::endl << m_coords.size() << std::endl;
  for (const KbVec3<double>& p : m_coords) os << p << std::endl;
  os << "# pcoords size" << std::endl << m_parametricCoords.size() << std::endl;
  for (const KbVec3<double>& p : m_parametricCoords) os << p << std::endl;
  return os;
}
