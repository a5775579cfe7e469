// The result wedge: node ids answered through the wedge kernel.
#include "gridlux/KeWedgeCell.h"

#include <algorithm>
#include <stdexcept>

#include "gridlux/KxWedgeCellExtract.h"
#include "results/KxIdListDump.h"
#include "results/KxResultVolumeCellTools.h"

namespace {
// Holds the six node ids of a wedge and answers geometric questions by handing itself, with the
// caller's geometry, to the static functions of KxWedgeCellExtract. Nodes 0 to 2 and 3 to 5 form
// the two triangles, joined by the edges 0-3, 1-4 and 2-5. The result_cell helpers receive local
// indices, weight vectors and facet rows first, so the constants here must agree with the id array
// and the facet table.
constexpr const char* kType = "KeWedgeCell";
constexpr std::size_t kNodes = 6;
// Fills the fourth place of the triangular facets, so that triangles and quadrangles fit in one
// table.
constexpr std::size_t x = result_cell::kNoNode;
}  // namespace

// Two triangles come first, then three quadrangles. Facets that share an edge run along it in
// opposite directions, for example 2 to 5 in the third row and 5 to 2 in the fourth; edits must
// keep this.
const std::size_t KeWedgeCell::s_facetNode[5][4] = {
    {0, 1, 2, x}, {3, 5, 4, x}, {0, 2, 5, 3}, {1, 4, 5, 2}, {0, 3, 4, 1}};

KeWedgeCell::KeWedgeCell(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3,
                         std::size_t id4, std::size_t id5)
    : m_nodeIds{id0, id1, id2, id3, id4, id5} {}

KeWedgeCell::KeWedgeCell(const std::size_t* first, const std::size_t* last) {
  result_cell::copyRange(first, last, m_nodeIds, kNodes, kType);
}

KeWedgeCell::KeWedgeCell(const KiVolumeCell* cell) { result_cell::wedgeFromCell(cell, m_nodeIds); }

KeWedgeCell::KeWedgeCell(const KeWedgeCell& other) : KeXVolumeCell(other) {
  std::copy(other.m_nodeIds, other.m_nodeIds + kNodes, m_nodeIds);
}

KeWedgeCell& KeWedgeCell::operator=(const KeWedgeCell& other) {
  std::copy(other.m_nodeIds, other.m_nodeIds + kNodes, m_nodeIds);
  return *this;
}

std::size_t KeWedgeCell::getNodeIndex(std::size_t i) const {
  result_cell::checkIndex(i, kNodes, kType, "local node");
  return m_nodeIds[i];
}

double KeWedgeCell::getRelativeSize(const KiGeometryI* geometry) const {
  // With no geometry to measure the longest edge in, the base class answers.
  if (!geometry) return KeXVolumeCell::getRelativeSize(geometry);
  return KxWedgeCellExtract::getLongestEdgeLength(*geometry, this);
}

void KeWedgeCell::getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const {
  result_cell::checkWeights(weights, kNodes, kType);
  KxWedgeCellExtract::getWeight(isoCoord, weights);
}

bool KeWedgeCell::isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                                    std::vector<double>& weights) const {
  result_cell::checkWeights(weights, kNodes, kType);
  return KxWedgeCellExtract::isPointInsideCell(geometry, this, point, weights);
}

std::size_t KeWedgeCell::appendNodesIndexOfFacet(std::size_t facet,
                                                 std::vector<std::size_t>& facetNodes) const {
  // The literal 5 is the number of rows in s_facetNode; the check guards the row access on the
  // next line.
  result_cell::checkIndex(facet, 5, kType, "facet");
  // The full row width of 4 is passed even for a triangle, whose last entry is kNoNode rather than
  // a local node.
  return result_cell::appendFacet(m_nodeIds, s_facetNode[facet], 4, facetNodes);
}

void KeWedgeCell::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) const {
  KxWedgeCellExtract::getIsosurfTopology(caseId, edges);
}

unsigned char KeWedgeCell::getMarchingCaseId(std::vector<bool>& nodeFlags,
                                             std::size_t beginNodeId) const {
  return result_cell::marchingCaseId(m_nodeIds, kNodes, nodeFlags, beginNodeId, kType);
}

double KeWedgeCell::getVolume(const KiGeometryI* meshGeometry) const {
  // The kernel takes a reference, so a null pointer has to be refused before it is dereferenced.
  if (!meshGeometry) throw std::invalid_argument("KeWedgeCell::getVolume: null geometry");
  return KxWedgeCellExtract::getVolume(*meshGeometry, this);
}

KbVec3<double> KeWedgeCell::getIsoParametricCoord(const KiGeometryI& geometry,
                                                  const KbVec3<double>& point) const {
  return KxWedgeCellExtract::getIsoParametricCoord(geometry, this, point);
}

void KeWedgeCell::getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                            std::vector<double>& weights) const {
  // The overload called here makes the check on the weights, after the parametric coordinate has
  // been found.
  getWeight(getIsoParametricCoord(geometry, point), weights);
}

std::ostream& KeWedgeCell::toStream(std::ostream& os) const {
  return writeIdList(os, "KeWedgeCell (", m_nodeIds, kNodes);
}
