// Sub-tetrahedron cell answered through the tetrahedron kernel and its marching table.
#include "isovalue/KxSubTetrahedronCell.h"

#include <cassert>

#include "gridlux/KxTetrahedronCellExtract.h"

namespace {

// Lets four stored node ids act as a linear tetrahedron: geometry, weights and cut edges are
// delegated to the tetrahedron kernel, while facets and the marching case are worked out here from
// the ids. In this table facet 0 lies opposite node 3, facet 1 opposite node 1, facet 2 opposite
// node 2 and facet 3 opposite node 0. Two facets sharing an edge run along it in opposite
// directions, so reordering a row would break the consistent orientation.
constexpr std::size_t kFacetNodes[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};

}  // namespace

std::size_t KxSubTetrahedronCell::getNodeIndex(std::size_t i) const {
  assert(i < 4);
  return m_nodeIds[i];
}

double KxSubTetrahedronCell::getRelativeSize(const KiGeometryI* geometry) const {
  if (!geometry) return KiVolumeCell::getRelativeSize(geometry);
  return KxTetrahedronCellExtract::getLongestEdgeLength(*geometry, this);
}

void KxSubTetrahedronCell::getWeight(const KbVec3<double>& isoCoord,
                                     std::vector<double>& weights) const {
  KxTetrahedronCellExtract::getWeight(isoCoord, weights);
}

bool KxSubTetrahedronCell::isPointInsideCell(const KiGeometryI& geometry,
                                             const KbVec3<double>& point,
                                             std::vector<double>& weights) const {
  return KxTetrahedronCellExtract::isPointInsideCell(geometry, this, point, weights);
}

std::size_t KxSubTetrahedronCell::appendNodesIndexOfFacet(
    std::size_t facet, std::vector<std::size_t>& facetNodes) const {
  if (facet >= 4) return 0;
  // With ids {10, 11, 12, 13}, facet 3 appends 11, 13, 12 after whatever facetNodes already holds.
  for (std::size_t n : kFacetNodes[facet]) facetNodes.push_back(m_nodeIds[n]);
  return 3;
}

void KxSubTetrahedronCell::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) const {
  KxTetrahedronCellExtract::getIsosurfTopology(caseId, edges);
}

unsigned char KxSubTetrahedronCell::getMarchingCaseId(std::vector<bool>& nodeFlags,
                                                      std::size_t beginNodeId) const {
  unsigned caseId = 0;
  for (unsigned k = 0; k < 4; ++k) {
    // The first half guards the unsigned subtraction, which would wrap to a huge index for an id
    // below beginNodeId; neither half is checked when NDEBUG is defined.
    assert(m_nodeIds[k] >= beginNodeId && m_nodeIds[k] - beginNodeId < nodeFlags.size());
    // With beginNodeId 100, ids 100 to 103 and flags set for 100 and 102, the case is 1 + 4 = 5.
    if (nodeFlags[m_nodeIds[k] - beginNodeId]) caseId |= 1u << k;
  }
  // All four flags set means no edge is cut, the same as none set, so 15 is folded into 0.
  return caseId == 15 ? 0 : static_cast<unsigned char>(caseId);
}

KbVec3<double> KxSubTetrahedronCell::getIsoParametricCoord(const KiGeometryI& geometry,
                                                           const KbVec3<double>& point) const {
  return KxTetrahedronCellExtract::getIsoParametricCoord(geometry, this, point);
}

void KxSubTetrahedronCell::getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                                     std::vector<double>& weights) const {
  // The coordinate call is virtual, so an override of it changes these weights too.
  KxTetrahedronCellExtract::getWeight(getIsoParametricCoord(geometry, point), weights);
}
