// Implicit hexahedron: node ids of a structured cell answered through the hexahedron kernel.
#include "gridlux/KxHexahedronCellImplicit.h"

#include <cassert>

#include "gridlux/KxHexahedronCellExtract.h"

namespace {

// Local nodes of each facet, listed so that the right-hand normal points into the cell.
constexpr std::size_t kFacetNodes[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4},
                                           {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};

}  // namespace

// With eight equal ids the cell is a placeholder: its nodes share one flag, so getMarchingCaseId
// yields 0 for it until setNodeIds is called.
KxHexahedronCellImplicit::KxHexahedronCellImplicit() : m_nodeIds{0, 0, 0, 0, 0, 0, 0, 0} {}

// The position of an argument is the local node number. kFacetNodes and the bits of the marching
// case id both count on this order, so permuted ids give wrong facets and wrong cases.
KxHexahedronCellImplicit::KxHexahedronCellImplicit(std::size_t id0, std::size_t id1,
                                                   std::size_t id2, std::size_t id3,
                                                   std::size_t id4, std::size_t id5,
                                                   std::size_t id6, std::size_t id7)
    : m_nodeIds{id0, id1, id2, id3, id4, id5, id6, id7} {}

KxHexahedronCellImplicit::KxHexahedronCellImplicit(const KxHexahedronCellImplicit& other)
    : KiVolumeCell(other) {
  for (int i = 0; i < 8; ++i) m_nodeIds[i] = other.m_nodeIds[i];
}

KxHexahedronCellImplicit& KxHexahedronCellImplicit::operator=(
    const KxHexahedronCellImplicit& other) {
  for (int i = 0; i < 8; ++i) m_nodeIds[i] = other.m_nodeIds[i];
  return *this;
}

// Replaces the eight ids together, in the same local order as the constructor, so one cell object
// can be pointed at other nodes.
void KxHexahedronCellImplicit::setNodeIds(std::size_t id0, std::size_t id1, std::size_t id2,
                                          std::size_t id3, std::size_t id4, std::size_t id5,
                                          std::size_t id6, std::size_t id7) {
  m_nodeIds[0] = id0;
  m_nodeIds[1] = id1;
  m_nodeIds[2] = id2;
  m_nodeIds[3] = id3;
  m_nodeIds[4] = id4;
  m_nodeIds[5] = id5;
  m_nodeIds[6] = id6;
  m_nodeIds[7] = id7;
}

std::size_t KxHexahedronCellImplicit::getNodeIndex(std::size_t i) const {
  // Callers must keep i below 8 themselves, since the assert vanishes when NDEBUG is defined.
  assert(i < 8);
  return m_nodeIds[i];
}

double KxHexahedronCellImplicit::getRelativeSize(const KiGeometryI* geometry) const {
  // The kernel takes the geometry by reference, so a null pointer must be answered by the base
  // class before it is dereferenced below.
  if (!geometry) return KiVolumeCell::getRelativeSize(geometry);
  return KxHexahedronCellExtract::getLongestEdgeLength(*geometry, this);
}

void KxHexahedronCellImplicit::getWeight(const KbVec3<double>& isoCoord,
                                         std::vector<double>& weights) const {
  // This overload expects a parametric coordinate. For a point in space, use the overload taking a
  // geometry, which converts first.
  KxHexahedronCellExtract::getWeight(isoCoord, weights);
}

KbVec3<double> KxHexahedronCellImplicit::getIsoParametricCoord(std::size_t nodeIndex) const {
  return KxHexahedronCellExtract::getIsoParametricCoord(nodeIndex);
}

bool KxHexahedronCellImplicit::isPointInsideCell(const KiGeometryI& geometry,
                                                 const KbVec3<double>& point,
                                                 std::vector<double>& weights) const {
  return KxHexahedronCellExtract::isPointInsideCell(geometry, this, point, weights);
}

std::size_t KxHexahedronCellImplicit::appendNodesIndexOfFacet(
    std::size_t facet, std::vector<std::size_t>& facetNodes) const {
  // An unknown facet leaves the vector untouched, and the 0 tells the caller that nothing was
  // appended.
  if (facet >= 6) return 0;
  // Ids go after whatever the vector already holds, in the inward-facing order. With ids 10 to 17,
  // facet 1 appends 14, 17, 16, 15.
  for (std::size_t n : kFacetNodes[facet]) facetNodes.push_back(m_nodeIds[n]);
  return 4;
}

void KxHexahedronCellImplicit::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) const {
  KxHexahedronCellExtract::getIsosurfTopology(caseId, edges);
}

// Builds the case id by setting bit k when local node k is flagged. nodeFlags may cover just a
// window of the nodes, its entry 0 standing for node beginNodeId. With beginNodeId 100, local
// nodes 0 and 2 flagged and the others not, the result is 1 + 4 = 5.
unsigned char KxHexahedronCellImplicit::getMarchingCaseId(std::vector<bool>& nodeFlags,
                                                          std::size_t beginNodeId) const {
  unsigned caseId = 0;
  for (unsigned k = 0; k < 8; ++k) {
    // The lower bound is tested first because the unsigned subtraction would wrap to a huge index
    // for an id below beginNodeId.
    assert(m_nodeIds[k] >= beginNodeId && m_nodeIds[k] - beginNodeId < nodeFlags.size());
    if (nodeFlags[m_nodeIds[k] - beginNodeId]) caseId |= 1u << k;
  }
  // A cell with every node on the flagged side is not crossed, like one with none.
  return caseId == 255 ? 0 : static_cast<unsigned char>(caseId);
}

KbVec3<double> KxHexahedronCellImplicit::getIsoParametricCoord(const KiGeometryI& geometry,
                                                               const KbVec3<double>& point) const {
  return KxHexahedronCellExtract::getIsoParametricCoord(geometry, this, point);
}

void KxHexahedronCellImplicit::getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                                         std::vector<double>& weights) const {
  // Works in two stages: the point is turned into a parametric coordinate, then the weights are
  // taken from that coordinate by the same kernel call as in the other overload.
  KxHexahedronCellExtract::getWeight(getIsoParametricCoord(geometry, point), weights);
}

std::ostream& KxHexahedronCellImplicit::toStream(std::ostream& os) const {
  os << "KxHexahedronCellImplicit (";
  // The comma is written before every id but the first, so none trails before the closing bracket.
  for (int i = 0; i < 8; ++i) os << (i ? "," : "") << m_nodeIds[i];
  return os << ")";
}
