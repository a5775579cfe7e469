// The polygon cell of result surfaces.
#include "gridlux/KePolygonCell.h"

#include <cassert>
#include <utility>

#include "gridlux/KxPolygonCellExtract.h"
#include "results/KxIdListDump.h"

// Holds a polygon as an ordered list of node ids, which the constructors take from a volume cell's
// facet, a run of consecutive ids or a ready list. Normal and area are left to the polygon kernel,
// which reads this cell together with the geometry it is given.
KePolygonCell::KePolygonCell(const KiVolumeCell* cell, std::size_t facet) {
  assert(cell != nullptr);
  cell->appendNodesIndexOfFacet(facet, m_nodeIndices);
}

KePolygonCell::KePolygonCell(std::size_t firstNodeId, std::size_t nodeCount) {
  m_nodeIndices.reserve(nodeCount);
  // Ids run upwards: firstNodeId 10 with nodeCount 4 gives 10, 11, 12, 13.
  for (std::size_t i = 0; i < nodeCount; ++i) m_nodeIndices.push_back(firstNodeId + i);
}

KePolygonCell::KePolygonCell(std::vector<std::size_t> nodeIds)
    : m_nodeIndices(std::move(nodeIds)) {}

std::size_t KePolygonCell::getNodeIndex(std::size_t i) const {
  assert(i < m_nodeIndices.size());
  // Where assertions are compiled out, at() still throws std::out_of_range.
  return m_nodeIndices.at(i);
}

KbVec3<double> KePolygonCell::getNormal(const KiGeometryI* meshGeometry) const {
  return KxPolygonCellExtract::getNormal(*meshGeometry, this);
}

double KePolygonCell::getArea(const KiGeometryI* meshGeometry) const {
  return KxPolygonCellExtract::getArea(*meshGeometry, this);
}

std::ostream& KePolygonCell::toStream(std::ostream& os) const {
  return writeIdList(os, "KePolygonCell (", m_nodeIndices.data(), m_nodeIndices.size());
}
