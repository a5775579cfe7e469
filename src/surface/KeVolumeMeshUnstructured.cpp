// The volume result mesh of the polyhedral conversion.
#include "gridlux/KeVolumeMeshUnstructured.h"

// Copies, empties and prints a mesh kept as separate geometry and cell members plus attached data
// sets; the caller owns the clone, which is made with new.
KeVolumeMeshUnstructured* KeVolumeMeshUnstructured::getNewClone() const {
  return new KeVolumeMeshUnstructured(*this);
}

void KeVolumeMeshUnstructured::clear() {
  clearScalarSets();
  clearVec3Sets();
  m_cells.clear();
  m_geometry.clear();
}

std::ostream& KeVolumeMeshUnstructured::toStream(std::ostream& os) const {
  os << static_cast<const KiGeometry&>(m_geometry) << std::endl;
  os << static_cast<const KiTopology&>(m_cells) << std::endl;
  return toStreamDataSets(os);
}
