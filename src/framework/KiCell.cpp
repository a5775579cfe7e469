// Defaults and dumps of the cell interfaces.
#include "gridlux/KiCell.h"

#include "gridlux/KiAbstractMethodError.h"

// Supplies the fallback behavior of cells: neutral answers where one exists, such as a relative
// size of 1 or zero sub-elements, and KiAbstractMethodError where a derived class has to provide
// the method. The center, the marching case id and the dumps are computed in full from the derived
// class's node and facet queries.
double KiCell::getRelativeSize(const KiGeometryI*) const { return 1.0; }

void KiCell::getWeight(const KbVec3<double>&, std::vector<double>&) const {
  throw KiAbstractMethodError("KiCell::getWeight(const KbVec3d &, std::vector<double>&)");
}

KbVec3<double> KiCell::getIsoParametricCoord(std::size_t) const {
  throw KiAbstractMethodError("KiCell::getIsoParametricCoord(size_t nodeIndex)");
}

KbVec3<double> KiCell::getCenter(const KiGeometryI& geometry) const {
  const std::size_t n = getNumNodes();
  // A cell without nodes gets the origin, which also avoids dividing by zero.
  if (n == 0) return KbVec3<double>(0, 0, 0);
  double sx = 0, sy = 0, sz = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const KbVec3<double> p = geometry.getCoord(getNodeIndex(i));
    sx += p.x;
    sy += p.y;
    sz += p.z;
  }
  // Plain mean of the nodes, mid-edge nodes counted like corners, so it need not be the centroid
  // of the volume.
  const double dn = static_cast<double>(n);
  return KbVec3<double>(sx / dn, sy / dn, sz / dn);
}

bool KiCell::isPointInsideCell(const KiGeometryI&, const KbVec3<double>&,
                               std::vector<double>&) const {
  throw KiAbstractMethodError("KiCell::isPointInsideCell(const KbVec3d &point)");
}

std::ostream& KiCell::toStream(std::ostream& os) const {
  const std::size_t n = getNumNodes();
  os << "# num cell's nodes" << std::endl << n << std::endl << "[";
  for (std::size_t i = 0; i < n; ++i) os << getNodeIndex(i) << " ";
  os << "]";
  return os;
}

std::ostream& operator<<(std::ostream& os, const KiCell& c) { return c.toStream(os); }

// Zero means no subdivision is offered; the vector is left as it came.
std::size_t KiSurfaceCell::getSubTriangleNodesIndex(std::vector<std::size_t>&) const { return 0; }

std::size_t KiLineCell::getSubEdgeNodesIndex(std::vector<std::size_t>&) const { return 0; }

std::size_t KiVolumeCell::getSubTriangleNodesIndex(std::size_t, std::vector<std::size_t>&) const {
  return 0;
}

std::size_t KiVolumeCell::getSubTetrahedronNodesIndex(std::vector<std::size_t>&) const {
  return 0;
}

std::size_t KiVolumeCell::appendLocalNodesIndexOfFacet(std::size_t, std::vector<std::size_t>&) const {
  throw KiAbstractMethodError(
      "KiVolumeCell::appendLocalNodesIndexOfFacet(size_t facet, std::vector<size_t>& facetNodes)");
}

unsigned char KiVolumeCell::getMarchingCaseId(std::vector<bool>& nodeFlags,
                                              std::size_t beginNodeId) const {
  const std::size_t n = getNumNodes();
  if (n == 0) return 0;
  unsigned char caseId = 0;
  unsigned char mask = 0;
  // Bits beyond the eighth node fall outside the 8-bit case id.
  for (std::size_t i = 0; i < n && i < 8; ++i) {
    // Flags are indexed relative to beginNodeId, so no node id of the cell may lie below it: the
    // unsigned difference would wrap around.
    if (nodeFlags[getNodeIndex(i) - beginNodeId]) caseId |= static_cast<unsigned char>(1u << i);
    mask |= static_cast<unsigned char>(1u << i);
  }
  // All nodes set means no crossing, just like none set, so both give 0. With six nodes the mask
  // is 63: nodes 0 and 3 give 9, all six give 63 and thus 0.
  return caseId == mask ? 0 : caseId;
}

std::ostream& KiVolumeCell::toStream(std::ostream& os) const {
  const std::size_t nf = getNumFacets();
  os << "# num cell's facets" << std::endl << nf << std::endl;
  os << "# num cell's edges" << std::endl << getNumEdges() << std::endl;
  os << "# num cell's nodes" << std::endl << getNumNodes();
  std::vector<std::size_t> facetNodes;
  for (std::size_t f = 0; f < nf; ++f) {
    // Facet nodes are appended, so without clearing each line would repeat the earlier facets.
    facetNodes.clear();
    appendNodesIndexOfFacet(f, facetNodes);
    os << std::endl << "[";
    for (std::size_t id : facetNodes) os << id << " ";
    os << "]";
  }
  return os;
}
