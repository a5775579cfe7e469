// The curvilinear result surface.
#include "gridlux/KeXtractedSurfaceMeshCurvilinear.h"

#include <limits>
#include <stdexcept>

// Joins the cell flags of the structured surface to a point grid with one more point than cells in
// each direction. setDimensions sizes both together, so 3 x 2 cells get 4 x 3 points. clear
// empties the points but keeps the cell counts, so call setDimensions again before setting points.
KeXtractedSurfaceMeshCurvilinear* KeXtractedSurfaceMeshCurvilinear::getNewClone() const {
  return new KeXtractedSurfaceMeshCurvilinear(*this);
}

void KeXtractedSurfaceMeshCurvilinear::clear() {
  KeXtractedSurfaceMeshIj::clear();
  m_points.clear();
}

void KeXtractedSurfaceMeshCurvilinear::setDimensions(std::size_t ni, std::size_t nj) {
  // Checked before anything changes, so that a refused size leaves cells and points alike.
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  // Adding one to the largest size_t would wrap to zero and make the point grid look empty.
  if (ni == kMax || nj == kMax)
    throw std::length_error("KeXtractedSurfaceMeshCurvilinear: point count overflows size_t");
  // Called for its check alone; the count is dropped.
  KxIjToI::getCount(ni + 1, nj + 1);
  KeXtractedSurfaceMeshIj::setDimensions(ni, nj);
  m_points.setDimension(ni + 1, nj + 1);
}

std::ostream& KeXtractedSurfaceMeshCurvilinear::toStream(std::ostream& os) const {
  KiTopologyIj::toStream(os);
  os << static_cast<const KiGeometry&>(m_points) << std::endl;
  return toStreamDataSets(os);
}
