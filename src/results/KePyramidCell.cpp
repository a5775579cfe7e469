// The result pyramid: node ids answered through the pyramid kernel.
#include "gridlux/KePyramidCell.h"

#include <algorithm>
#include <stdexcept>

#include "gridlux/KxPyramidCellExtract.h"
#include "results/KxIdListDump.h"
#include "results/KxResultVolumeCellTools.h"

namespace {
constexpr const char* kType = "KePyramidCell";
constexpr std::size_t kNodes = 5;
// Pads the rows of three-node facets to four entries.
constexpr std::size_t x = result_cell::kNoNode;
}  // namespace

// Local nodes 0 to 3 form the base and node 4 is the apex; facets 1 to 4 each join one base edge
// to it. Two facets sharing an edge run along it in opposite directions: the base goes 0 to 1,
// while facet 1 (0, 4, 1) closes from 1 to 0. Reordering a row can turn its facet over against its
// neighbours.
const std::size_t KePyramidCell::s_facetNode[5][4] = {
    {0, 1, 2, 3}, {0, 4, 1, x}, {1, 4, 2, x}, {2, 4, 3, x}, {3, 4, 0, x}};

KePyramidCell::KePyramidCell(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3,
                             std::size_t id4)
    : m_nodeIds{id0, id1, id2, id3, id4} {}

KePyramidCell::KePyramidCell(const std::size_t* first, const std::size_t* last) {
  result_cell::copyRange(first, last, m_nodeIds, kNodes, kType);
}

KePyramidCell::KePyramidCell(const KiVolumeCell* cell) {
  result_cell::pyramidFromCell(cell, m_nodeIds);
}

KePyramidCell::KePyramidCell(const KePyramidCell& other) : KeXVolumeCell(other) {
  std::copy(other.m_nodeIds, other.m_nodeIds + kNodes, m_nodeIds);
}

KePyramidCell& KePyramidCell::operator=(const KePyramidCell& other) {
  std::copy(other.m_nodeIds, other.m_nodeIds + kNodes, m_nodeIds);
  return *this;
}

std::size_t KePyramidCell::getNodeIndex(std::size_t i) const {
  // The array read below has no bounds test of its own, so the index is checked first.
  result_cell::checkIndex(i, kNodes, kType, "local node");
  return m_nodeIds[i];
}

double KePyramidCell::getRelativeSize(const KiGeometryI* geometry) const {
  // Without a geometry no edge can be measured, so the base class answers; otherwise the size is
  // the longest edge length.
  if (!geometry) return KeXVolumeCell::getRelativeSize(geometry);
  return KxPyramidCellExtract::getLongestEdgeLength(*geometry, this);
}

void KePyramidCell::getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const {
  result_cell::checkWeights(weights, kNodes, kType);
  KxPyramidCellExtract::getWeight(isoCoord, weights);
}

bool KePyramidCell::isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                                      std::vector<double>& weights) const {
  result_cell::checkWeights(weights, kNodes, kType);
  return KxPyramidCellExtract::isPointInsideCell(geometry, this, point, weights);
}

std::size_t KePyramidCell::appendNodesIndexOfFacet(std::size_t facet,
                                                   std::vector<std::size_t>& facetNodes) const {
  // Must come before the table is indexed: only rows 0 to 4 exist.
  result_cell::checkIndex(facet, 5, kType, "facet");
  // All four slots of the row are handed over; for facets 1 to 4 the last one is kNoNode, not a
  // local node.
  return result_cell::appendFacet(m_nodeIds, s_facetNode[facet], 4, facetNodes);
}

void KePyramidCell::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) const {
  // Depends on caseId alone; this cell's node ids play no part.
  KxPyramidCellExtract::getIsosurfTopology(caseId, edges);
}

unsigned char KePyramidCell::getMarchingCaseId(std::vector<bool>& nodeFlags,
                                               std::size_t beginNodeId) const {
  return result_cell::marchingCaseId(m_nodeIds, kNodes, nodeFlags, beginNodeId, kType);
}

double KePyramidCell::getVolume(const KiGeometryI* meshGeometry) const {
  // Unlike getRelativeSize, there is no fallback for a null geometry, and the kernel call below
  // dereferences it.
  if (!meshGeometry) throw std::invalid_argument("KePyramidCell::getVolume: null geometry");
  return KxPyramidCellExtract::getVolume(*meshGeometry, this);
}

KbVec3<double> KePyramidCell::getIsoParametricCoord(const KiGeometryI& geometry,
                                                    const KbVec3<double>& point) const {
  return KxPyramidCellExtract::getIsoParametricCoord(geometry, this, point);
}

void KePyramidCell::getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                              std::vector<double>& weights) const {
  // Goes through the parametric coordinates of the point. The size of weights is checked in the
  // other overload, hence only after those coordinates are computed.
  getWeight(getIsoParametricCoord(geometry, point), weights);
}

std::ostream& KePyramidCell::toStream(std::ostream& os) const {
  return writeIdList(os, "KePyramidCell (", m_nodeIds, kNodes);
}
