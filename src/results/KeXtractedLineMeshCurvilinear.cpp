// Polyline results: the line topology, the polyline with data sets and the streamline.
#include "gridlux/KeXtractedLineMeshCurvilinear.h"

#include "gridlux/KeStreamlineMesh.h"
#include "gridlux/KiAbstractMethodError.h"
#include "gridlux/KxTimeStamp.h"

// Builds polylines point by point and keeps the segment count in step with the points. The
// streamline extends addPoint and clear of the plain polyline to keep a list of cell ids parallel
// to the points, so points have to enter through its own addPoint. The interface's getNewClone
// throws, and the concrete lines replace it with a copy of themselves.
KeXLineMeshCurvilinear* KeXLineMeshCurvilinear::getNewClone() const {
  throw KiAbstractMethodError("KeXLineMeshCurvilinear::getNewClone()");
}

KeTopologyI::KeTopologyI() : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

void KeTopologyI::clear() {
  m_numCells = 0;
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

KeXtractedLineMeshCurvilinear* KeXtractedLineMeshCurvilinear::getNewClone() const {
  return new KeXtractedLineMeshCurvilinear(*this);
}

void KeXtractedLineMeshCurvilinear::clear() {
  clearScalarSets();
  clearVec3Sets();
  m_geometry.clear();
  m_topology.clear();
}

void KeXtractedLineMeshCurvilinear::addPoint(const KbVec3<double>& point, std::size_t) {
  // Read before the point is added, because the first point opens no segment: three calls on an
  // empty line give three points and two cells.
  const bool hadPoint = m_geometry.getSize() > 0;
  m_geometry.addCoord(point);
  if (hadPoint) m_topology.addCell();
}

std::ostream& KeXtractedLineMeshCurvilinear::toStream(std::ostream& os) const {
  KiLineMeshCurvilinear::toStream(os);
  return toStreamDataSets(os);
}

// Capacity is a hint for the number of points; the line still starts empty and may grow past it.
KeStreamlineMesh::KeStreamlineMesh(std::size_t capacity) {
  if (capacity == 0) return;
  m_geometry.reserve(capacity);
  m_cellIds.reserve(capacity);
}

KeStreamlineMesh* KeStreamlineMesh::getNewClone() const { return new KeStreamlineMesh(*this); }

void KeStreamlineMesh::clear() {
  KeXtractedLineMeshCurvilinear::clear();
  m_cellIds.clear();
}

void KeStreamlineMesh::addPoint(const KbVec3<double>& point, std::size_t cellId) {
  KeXtractedLineMeshCurvilinear::addPoint(point, cellId);
  m_cellIds.push_back(cellId);
}

std::ostream& KeStreamlineMesh::toStream(std::ostream& os) const {
  os << "# KeStreamlineMesh" << std::endl;
  return KeXtractedLineMeshCurvilinear::toStream(os);
}
