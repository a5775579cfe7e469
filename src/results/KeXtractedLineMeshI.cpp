// Line result meshes: the data-set base, the line cell list and the outline meshes.
#include "gridlux/KeXtractedLineMeshI.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "gridlux/KxTimeStamp.h"
#include "results/KeOutlineMesh.h"

// Holds lines as two-node cells over explicit points, with data sets beside them. The outline mesh
// keeps the edges met from a single owner: call reset, then toggleEdge for the edges of each
// owner, then buildLines, which numbers the used nodes densely. Both meshes remember the input
// node behind each output point, so updateCoords can fetch moved coordinates without touching the
// lines.
void KeXtractedLineMeshI::clearDataSets() {
  clearScalarSets();
  clearVec3Sets();
}

std::ostream& KeXtractedLineMeshI::toStream(std::ostream& os) const {
  os << getGeometry() << std::endl;
  os << getTopology() << std::endl;
  return toStreamDataSets(os);
}

KeLineCellsSet::KeLineCellsSet() : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

const KiLineCell* KeLineCellsSet::getCell(std::size_t cellId) const {
  assert(cellId < m_cells.size() && "line cell index out of range");
  if (cellId >= m_cells.size()) {
    throw std::out_of_range("KeLineCellsSet::getCell: cell " + std::to_string(cellId) + " of " +
                            std::to_string(m_cells.size()));
  }
  return &m_cells[cellId];
}

// Keeps m_endNodeId one past the highest node used, so that zero can mean no cells: adding (4,7)
// to an empty set makes it 8. The stamp is not renewed here, unlike in clear and reserve.
bool KeLineCellsSet::addCell(std::size_t node0, std::size_t node1) {
  m_cells.emplace_back(node0, node1);
  m_endNodeId = std::max({m_endNodeId, node0 + 1, node1 + 1});
  return true;
}

void KeLineCellsSet::clear() {
  m_cells.clear();
  m_endNodeId = 0;
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

void KeLineCellsSet::reserve(std::size_t n) {
  m_cells.reserve(n);
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

namespace {

// Output point i takes the input node nodeIds[i]: with ids 7 and 3, point 0 is node 7 and point 1
// is node 3. Each id must be valid in the input geometry.
void copyNodes(const std::vector<std::size_t>& nodeIds, const KiGeometryI& input,
               KeXtractedGeometryI& geometry) {
  geometry.resize(nodeIds.size());
  for (std::size_t i = 0; i < nodeIds.size(); ++i) {
    geometry.setCoord(i, input.getCoord(nodeIds[i]));
  }
}

}  // namespace

KeLineMeshUnstructured* KeLineMeshUnstructured::getNewClone() const {
  return new KeLineMeshUnstructured(*this);
}

std::ostream& KeLineMeshUnstructured::toStream(std::ostream& os) const {
  os << "# KeLineMeshUnstructured" << std::endl;
  return KeXtractedLineMeshI::toStream(os);
}

void KeLineMeshUnstructured::clear() {
  clearDataSets();
  m_topology.clear();
  m_geometry.clear();
  m_nodeIds.clear();
  m_cellIds.clear();
}

void KeLineMeshUnstructured::updateCoords(const KiGeometryI& input) {
  copyNodes(m_nodeIds, input, m_geometry);
}

KeOutlineMesh::KeOutlineMesh() : m_edges(1.0f, 0.33f) {}

// Copies the finished lines but not the edge table, which starts out empty. A clone can be read
// and updated from new coordinates, but needs its edges toggled again before buildLines finds any.
KeOutlineMesh::KeOutlineMesh(const KeOutlineMesh& other)
    : KeXtractedLineMeshI(other),
      m_edges(1.0f, 0.33f),
      m_topology(other.m_topology),
      m_geometry(other.m_geometry),
      m_nodeIds(other.m_nodeIds),
      m_cellIds(other.m_cellIds) {}

KeOutlineMesh::~KeOutlineMesh() = default;

KeOutlineMesh* KeOutlineMesh::getNewClone() const { return new KeOutlineMesh(*this); }

std::ostream& KeOutlineMesh::toStream(std::ostream& os) const {
  os << "# KeOutlineMesh" << std::endl;
  return KeXtractedLineMeshI::toStream(os);
}

void KeOutlineMesh::reset(std::size_t expectedEdges) {
  clearDataSets();
  m_edges.reset(expectedEdges);
  m_topology.clear();
  m_geometry.clear();
  m_cellIds.clear();
  m_nodeIds.clear();
}

// If edge (2,5) comes from owner 1, it stores 1, and a repeat from owner 1 changes nothing; owner
// 2 then turns it into kRemoved, and a third owner cannot bring it back. An owner id must
// therefore never equal kRemoved, or buildLines would skip its edges.
void KeOutlineMesh::toggleEdge(std::size_t node0, std::size_t node1, std::size_t owner) {
  KxEdge edge(node0, node1);
  edge.value = owner;
  const auto found = m_edges.insert(edge);
  // Met from a second owner: kept as a marker until the next reset, whatever comes later.
  if (!found.second && found.first->value != owner) found.first->value = kRemoved;
}

// Appends to the lists without emptying them, so a new outline has to begin with reset. The count
// pass lets cells be reserved exactly; 2 * n is the upper bound for points, reached when no two
// lines share a node.
void KeOutlineMesh::buildLines(const KiGeometryI& input) {
  std::size_t n = 0;
  for (const KxEdge& edge : m_edges) n += edge.value == kRemoved ? 0 : 1;
  std::unordered_map<std::size_t, std::size_t> outputOf;
  m_geometry.reserve(2 * n);
  m_topology.reserve(n);
  m_cellIds.reserve(n);
  // Gives each input node its output index on first use. Edges (3,8) and (3,9) map 3 to 0, 8 to 1
  // and 9 to 2, which yields the cells (0,1) and (0,2). The coordinate is read before the id is
  // entered, so a failing read leaves no index without a point.
  auto map = [&](std::size_t id) {
    const KbVec3<double> p = input.getCoord(id);
    const auto inserted = outputOf.emplace(id, m_nodeIds.size());
    if (inserted.second) {
      m_nodeIds.push_back(id);
      m_geometry.addCoord(p);
    }
    return inserted.first->second;
  };
  for (const KxEdge& edge : m_edges) {
    if (edge.value == kRemoved) continue;
    const std::size_t a = map(edge.id0);
    const std::size_t b = map(edge.id1);
    m_topology.addCell(a, b);
    m_cellIds.push_back(edge.value);
  }
}

void KeOutlineMesh::updateCoords(const KiGeometryI& input) {
  copyNodes(m_nodeIds, input, m_geometry);
}
