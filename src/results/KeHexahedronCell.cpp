// The result hexahedron: node ids answered through the hexahedron kernel.
#include "gridlux/KeHexahedronCell.h"

#include <algorithm>
#include <stdexcept>

#include "gridlux/KxHexahedronCellExtract.h"
#include "results/KxIdListDump.h"
#include "results/KxResultVolumeCellTools.h"

namespace {
// Holds the eight node ids of a hexahedron and answers questions about the cell. Shape work such
// as weights, volume, the inside test and isosurface edges goes to the hexahedron kernel, which
// gets this cell and a geometry and reads no stored coordinates. Work on ids alone, such as
// copying, facets and marching cases, goes to the shared result cell helpers. Indexes and weight
// vectors pass through a check first, which receives the type name.
constexpr const char* kType = "KeHexahedronCell";
constexpr std::size_t kNodes = 8;
}  // namespace

// Rows hold local node numbers, not mesh ids. Rows 0 and 1, 2 and 3, 4 and 5 are opposite facets.
// Two facets that share an edge run along it in opposite directions: row 0 goes from 0 to 1, row 4
// closes from 1 to 0. Reordering the nodes of one row would break this common orientation.
const std::size_t KeHexahedronCell::s_facetNode[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4},
                                                         {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};

KeHexahedronCell::KeHexahedronCell(std::size_t id0, std::size_t id1, std::size_t id2,
                                   std::size_t id3, std::size_t id4, std::size_t id5,
                                   std::size_t id6, std::size_t id7)
    : m_nodeIds{id0, id1, id2, id3, id4, id5, id6, id7} {}

KeHexahedronCell::KeHexahedronCell(const std::size_t* first, const std::size_t* last) {
  result_cell::copyRange(first, last, m_nodeIds, kNodes, kType);
}

KeHexahedronCell::KeHexahedronCell(const KiVolumeCell* cell) {
  result_cell::hexahedronFromCell(cell, m_nodeIds);
}

KeHexahedronCell::KeHexahedronCell(const KeHexahedronCell& other) : KeXVolumeCell(other) {
  std::copy(other.m_nodeIds, other.m_nodeIds + kNodes, m_nodeIds);
}

KeHexahedronCell& KeHexahedronCell::operator=(const KeHexahedronCell& other) {
  std::copy(other.m_nodeIds, other.m_nodeIds + kNodes, m_nodeIds);
  return *this;
}

std::size_t KeHexahedronCell::getNodeIndex(std::size_t i) const {
  result_cell::checkIndex(i, kNodes, kType, "local node");
  return m_nodeIds[i];
}

// The longest edge is the cell's size, which the streamline extractors scale into a step length.
// Without a geometry there are no coordinates to measure, so the base class answers.
double KeHexahedronCell::getRelativeSize(const KiGeometryI* geometry) const {
  if (!geometry) return KeXVolumeCell::getRelativeSize(geometry);
  return KxHexahedronCellExtract::getLongestEdgeLength(*geometry, this);
}

void KeHexahedronCell::getWeight(const KbVec3<double>& isoCoord,
                                 std::vector<double>& weights) const {
  result_cell::checkWeights(weights, kNodes, kType);
  KxHexahedronCellExtract::getWeight(isoCoord, weights);
}

KbVec3<double> KeHexahedronCell::getIsoParametricCoord(std::size_t nodeIndex) const {
  result_cell::checkIndex(nodeIndex, kNodes, kType, "local node");
  return KxHexahedronCellExtract::getIsoParametricCoord(nodeIndex);
}

bool KeHexahedronCell::isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                                         std::vector<double>& weights) const {
  result_cell::checkWeights(weights, kNodes, kType);
  return KxHexahedronCellExtract::isPointInsideCell(geometry, this, point, weights);
}

std::size_t KeHexahedronCell::appendNodesIndexOfFacet(std::size_t facet,
                                                      std::vector<std::size_t>& facetNodes) const {
  // The bound 6 is the number of rows in s_facetNode and has to change together with it.
  result_cell::checkIndex(facet, 6, kType, "facet");
  return result_cell::appendFacet(m_nodeIds, s_facetNode[facet], 4, facetNodes);
}

void KeHexahedronCell::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) const {
  // An unsigned char has 256 values, one for each way of flagging eight nodes.
  KxHexahedronCellExtract::getIsosurfTopology(caseId, edges);
}

unsigned char KeHexahedronCell::getMarchingCaseId(std::vector<bool>& nodeFlags,
                                                  std::size_t beginNodeId) const {
  return result_cell::marchingCaseId(m_nodeIds, kNodes, nodeFlags, beginNodeId, kType);
}

double KeHexahedronCell::getVolume(const KiGeometryI* meshGeometry) const {
  // Unlike getRelativeSize, there is no fallback for a null geometry here.
  if (!meshGeometry) throw std::invalid_argument("KeHexahedronCell::getVolume: null geometry");
  return KxHexahedronCellExtract::getVolume(*meshGeometry, this);
}

KbVec3<double> KeHexahedronCell::getIsoParametricCoord(const KiGeometryI& geometry,
                                                       const KbVec3<double>& point) const {
  return KxHexahedronCellExtract::getIsoParametricCoord(geometry, this, point);
}

// Works in two steps: the point is first turned into the cell's parametric coordinates, then the
// overload above turns those into node weights. That overload also checks the vector, so the check
// comes after the coordinate search.
void KeHexahedronCell::getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                                 std::vector<double>& weights) const {
  getWeight(getIsoParametricCoord(geometry, point), weights);
}

std::ostream& KeHexahedronCell::toStream(std::ostream& os) const {
  return writeIdList(os, "KeHexahedronCell (", m_nodeIds, kNodes);
}
