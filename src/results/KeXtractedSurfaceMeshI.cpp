// The polygon surface result.
#include "gridlux/KeXtractedSurfaceMeshI.h"

// Is points and polygons in one object by inheriting both, so getGeometry and getTopology return
// this same object under another type, and those references end with it. clear empties the data
// sets, the polygons and the points together.
KeXtractedSurfaceMeshI* KeXtractedSurfaceMeshI::getNewClone() const {
  return new KeXtractedSurfaceMeshI(*this);
}

const KiGeometryI& KeXtractedSurfaceMeshI::getGeometry() const {
  return static_cast<const KeXtractedGeometryI&>(*this);
}

const KiSurfaceTopologyExplicitI& KeXtractedSurfaceMeshI::getTopology() const {
  return static_cast<const KePolygonsSetI&>(*this);
}

void KeXtractedSurfaceMeshI::clear() {
  clearScalarSets();
  clearVec3Sets();
  KePolygonsSetI::clear();
  KeXtractedGeometry::clear();
}

std::ostream& KeXtractedSurfaceMeshI::toStream(std::ostream& os) const {
  KeXtractedGeometryI::toStream(os);
  os << std::endl;
  KePolygonsSetI::toStream(os);
  os << std::endl;
  return toStreamDataSets(os);
}
