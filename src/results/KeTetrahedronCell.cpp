// The result tetrahedron: node ids answered through the tetrahedron kernel.
#include "gridlux/KeTetrahedronCell.h"

#include <algorithm>
#include <stdexcept>

#include "gridlux/KxTetrahedronCellExtract.h"
#include "results/KxIdListDump.h"
#include "results/KxResultVolumeCellTools.h"

namespace {
// Holds the four node ids of a tetrahedron and answers geometric questions by handing itself, with
// the caller's geometry, to the static functions of KxTetrahedronCellExtract. No coordinates are
// stored, so results follow whatever geometry is passed in. Local indices and weight vectors go
// through the result_cell helpers before the id array, the facet table or the kernel is used, and
// the two constants here tell those helpers the node count and the type name.
constexpr const char* kType = "KeTetrahedronCell";
constexpr std::size_t kNodes = 4;
}  // namespace

// Each facet leaves out one node: 3, 1, 2 and 0 in turn. Neighbouring facets run along their
// shared edge in opposite directions, for example 0 to 1 in the first and 1 to 0 in the third, so
// a change to one row must keep this winding.
const std::size_t KeTetrahedronCell::s_facetNode[4][3] = {
    {0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};

KeTetrahedronCell::KeTetrahedronCell(std::size_t id0, std::size_t id1, std::size_t id2,
                                     std::size_t id3)
    : m_nodeIds{id0, id1, id2, id3} {}

KeTetrahedronCell::KeTetrahedronCell(const std::size_t* first, const std::size_t* last) {
  result_cell::copyRange(first, last, m_nodeIds, kNodes, kType);
}

KeTetrahedronCell::KeTetrahedronCell(const KiVolumeCell* cell) {
  result_cell::tetrahedronFromCell(cell, m_nodeIds);
}

KeTetrahedronCell::KeTetrahedronCell(const KeTetrahedronCell& other) : KeXVolumeCell(other) {
  std::copy(other.m_nodeIds, other.m_nodeIds + kNodes, m_nodeIds);
}

// Assigns the ids only; the base class assignment is not called.
KeTetrahedronCell& KeTetrahedronCell::operator=(const KeTetrahedronCell& other) {
  std::copy(other.m_nodeIds, other.m_nodeIds + kNodes, m_nodeIds);
  return *this;
}

std::size_t KeTetrahedronCell::getNodeIndex(std::size_t i) const {
  result_cell::checkIndex(i, kNodes, kType, "local node");
  return m_nodeIds[i];
}

double KeTetrahedronCell::getRelativeSize(const KiGeometryI* geometry) const {
  // Without a geometry there are no edges to measure, so the base class decides the answer.
  if (!geometry) return KeXVolumeCell::getRelativeSize(geometry);
  return KxTetrahedronCellExtract::getLongestEdgeLength(*geometry, this);
}

void KeTetrahedronCell::getWeight(const KbVec3<double>& isoCoord,
                                  std::vector<double>& weights) const {
  // The check comes before the kernel receives the vector.
  result_cell::checkWeights(weights, kNodes, kType);
  KxTetrahedronCellExtract::getWeight(isoCoord, weights);
}

bool KeTetrahedronCell::isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                                          std::vector<double>& weights) const {
  result_cell::checkWeights(weights, kNodes, kType);
  return KxTetrahedronCellExtract::isPointInsideCell(geometry, this, point, weights);
}

std::size_t KeTetrahedronCell::appendNodesIndexOfFacet(std::size_t facet,
                                                       std::vector<std::size_t>& facetNodes) const {
  // The literal 4 is the number of rows in s_facetNode, and the check must come before the row is
  // picked.
  result_cell::checkIndex(facet, 4, kType, "facet");
  // With node ids 10, 11, 12, 13, facet 2 has the row 0, 3, 1 and so refers to ids 10, 13, 11.
  return result_cell::appendFacet(m_nodeIds, s_facetNode[facet], 3, facetNodes);
}

void KeTetrahedronCell::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) const {
  KxTetrahedronCellExtract::getIsosurfTopology(caseId, edges);
}

unsigned char KeTetrahedronCell::getMarchingCaseId(std::vector<bool>& nodeFlags,
                                                   std::size_t beginNodeId) const {
  return result_cell::marchingCaseId(m_nodeIds, kNodes, nodeFlags, beginNodeId, kType);
}

double KeTetrahedronCell::getVolume(const KiGeometryI* meshGeometry) const {
  // A null geometry is an error here, whereas getRelativeSize falls back to its base class.
  if (!meshGeometry) throw std::invalid_argument("KeTetrahedronCell::getVolume: null geometry");
  return KxTetrahedronCellExtract::getVolume(*meshGeometry, this);
}

KbVec3<double> KeTetrahedronCell::getIsoParametricCoord(const KiGeometryI& geometry,
                                                        const KbVec3<double>& point) const {
  return KxTetrahedronCellExtract::getIsoParametricCoord(geometry, this, point);
}

void KeTetrahedronCell::getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                                  std::vector<double>& weights) const {
  // Works in two steps: the point is turned into a parametric coordinate, then the other overload
  // checks the vector and computes the weights.
  getWeight(getIsoParametricCoord(geometry, point), weights);
}

std::ostream& KeTetrahedronCell::toStream(std::ostream& os) const {
  return writeIdList(os, "KeTetrahedronCell (", m_nodeIds, kNodes);
}
