// The regular result surface.
#include "gridlux/KeXtractedSurfaceMeshRegular.h"

#include "gridlux/KxTimeStamp.h"

// Fixes the surface by a minimum and a maximum corner in place of stored points. setMin and setMax
// take each corner as given, without comparing the two, and renew the stamp so that the change can
// be noticed.
KeXtractedSurfaceMeshRegular* KeXtractedSurfaceMeshRegular::getNewClone() const {
  return new KeXtractedSurfaceMeshRegular(*this);
}

void KeXtractedSurfaceMeshRegular::setMin(const KbVec3<double>& corner) {
  m_minCorner = corner;
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

void KeXtractedSurfaceMeshRegular::setMax(const KbVec3<double>& corner) {
  m_maxCorner = corner;
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

std::ostream& KeXtractedSurfaceMeshRegular::toStream(std::ostream& os) const {
  os << "#SurfaceMeshRegular" << std::endl;
  KiTopologyIj::toStream(os);
  KiGeometryRegular::toStream(os);
  return toStreamDataSets(os);
}
