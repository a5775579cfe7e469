// Defaults of the volume-cell extension interface.
#include "gridlux/KeXVolumeCell.h"

#include "gridlux/KiAbstractMethodError.h"

// Gives both extension calls a body that throws KiAbstractMethodError, so a volume cell without
// its own version fails when the call is made.
KbVec3<double> KeXVolumeCell::getFacetNormal(std::size_t, const KiGeometryI*) {
  throw KiAbstractMethodError(
      "KeXVolumeCell::getFacetNormal(size_t facet, const KiGeometryI* meshGeometry)");
}

double KeXVolumeCell::getVolume(const KiGeometryI*) const {
  throw KiAbstractMethodError("KeXVolumeCell::getVolume(const KiGeometryI* meshGeometry)");
}
