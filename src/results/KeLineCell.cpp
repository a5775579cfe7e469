// The two-node line cell of line results.
#include "gridlux/KeLineCell.h"

#include <cassert>
#include <cmath>

// Answers node lookup, Euclidean length and text output from two stored node indices; no
// coordinates are kept, so getLength reads both from the geometry it is given, in that geometry's
// units.
std::size_t KeLineCell::getNodeIndex(std::size_t i) const {
  assert(i < 2 && "a line cell has two nodes");
  return i == 0 ? m_node0 : m_node1;
}

double KeLineCell::getLength(const KiGeometryI* meshGeometry) const {
  const KbVec3<double> a = meshGeometry->getCoord(m_node1);
  const KbVec3<double> b = meshGeometry->getCoord(m_node0);
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::ostream& KeLineCell::toStream(std::ostream& os) const {
  os << "KeLineCell (" << m_node0 << "," << m_node1 << ")";
  return os;
}
