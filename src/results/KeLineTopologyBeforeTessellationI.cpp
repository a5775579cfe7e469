// Line topologies before tessellation: edge gathering and cell building.
#include "results/KeLineTopologyBeforeTessellationI.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>

#include "gridlux/KxTimeStamp.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"

KeLineTopologyBeforeTessellationI::KeLineTopologyBeforeTessellationI()
    : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

KeLineTopologyBeforeTessellationI::~KeLineTopologyBeforeTessellationI() = default;

const KiLineCell* KeLineTopologyBeforeTessellationI::getCell(std::size_t cellId) const {
  return getCellBeforeTessellation(cellId);
}

const KeLineCellBeforeTessellation* KeLineTopologyBeforeTessellationI::getCellBeforeTessellation(
    std::size_t cellId) const {
  assert(cellId < m_cells.size() && "line cell index out of range");
  if (cellId >= m_cells.size()) {
    throw std::out_of_range("line topology before tessellation: cell " + std::to_string(cellId) +
                            " of " + std::to_string(m_cells.size()));
  }
  return m_cells[cellId];
}

std::size_t KeLineTopologyBeforeTessellationI::clear() {
  m_cells.clear();
  m_owned.clear();
  m_straightFromVolume.clear();
  m_straightFromSurface.clear();
  m_timeStamp = KxTimeStamp::getTimeStamp();
  return m_timeStamp;
}

namespace {

// Adds the edges of a surface cell: of its sub-triangles (as subTriangles reads them), else of
// its node ring.
template <typename SubTriangles, typename AddEdge>
void addSurfaceCellEdges(const KiSurfaceCell& cell, std::vector<std::size_t>& scratch,
                         SubTriangles subTriangles, AddEdge addEdge) {
  const std::size_t n = cell.getNumNodes();
  scratch.assign(std::max<std::size_t>(24, 6 * n), 0);
  const std::size_t numTriangles = subTriangles(scratch);
  if (3 * numTriangles > scratch.size()) {
    throw std::out_of_range("line topology: a cell reported more sub-triangles than it wrote");
  }
  if (numTriangles > 0) {
    for (std::size_t t = 0; t < numTriangles; ++t) {
      const std::size_t l[3] = {scratch[3 * t], scratch[3 * t + 1], scratch[3 * t + 2]};
      for (std::size_t k = 0; k < 3; ++k) {
        addEdge(cell.getNodeIndex(l[k]), cell.getNodeIndex(l[(k + 1) % 3]));
      }
    }
    return;
  }
  for (std::size_t j = 0; j < n; ++j) addEdge(cell.getNodeIndex(j), cell.getNodeIndex((j + 1) % n));
}

// One past the largest node id of the cell.
std::size_t endOf(const KiCell& cell) {
  std::size_t end = 0;
  const std::size_t n = cell.getNumNodes();
  for (std::size_t i = 0; i < n; ++i) end = std::max(end, cell.getNodeIndex(i) + 1);
  return end;
}

}  // namespace

void KeLineTopologyBeforeTessellationIFromVolume::addCellEdges(const KiSurfaceCell& cell,
                                                               std::size_t owner,
                                                               std::size_t facet) {
  addSurfaceCellEdges(
      cell, m_scratch,
      [&](std::vector<std::size_t>& out) { return cell.getSubTriangleNodesIndex(out); },
      [&](std::size_t a, std::size_t b) { addEdge(a, b, owner, facet); });
}

void KeLineTopologyBeforeTessellationIFromVolume::addCellEdges(
    const KeXSkinCellBeforeTessellation& face, std::size_t owner, std::size_t facet) {
  if (face.isKnownWhole()) {
    // The parent gave this facet no sub-triangles when the face was read: its node ring, from
    // the ids the face stores, without fetching the parent again.
    const std::size_t n = face.getNumNodes();
    for (std::size_t j = 0; j < n; ++j) {
      addEdge(face.getNodeIndex(j), face.getNodeIndex((j + 1) % n), owner, facet);
    }
    return;
  }
  addSurfaceCellEdges(
      face, m_scratch,
      [&](std::vector<std::size_t>& out) { return face.getParentSubTriangleNodesIndex(out); },
      [&](std::size_t a, std::size_t b) { addEdge(a, b, owner, facet); });
}

namespace {

// The answer of ask() for cellId, asked once: known[cellId] is 0 until asked, then 1 (false) or
// 2 (true). Ids past known are asked every time.
template <typename Ask>
bool askOnce(std::vector<unsigned char>& known, std::size_t cellId, Ask&& ask) {
  if (cellId < known.size() && known[cellId] != 0) return known[cellId] == 2;
  const bool answer = ask();
  if (cellId < known.size()) known[cellId] = answer ? 2 : 1;
  return answer;
}

}  // namespace

template <typename Topology, typename MakeCurved>
void KeLineTopologyBeforeTessellationI::appendEdgeCell(const Topology* topology, std::size_t parent,
                                                       std::size_t a, std::size_t b, bool splits,
                                                       MakeCurved&& makeCurved) {
  raiseEndNodeId(b + 1);
  if (splits) {
    auto cell = makeCurved();
    if (cell->isValid()) {
      if (const KiCell* parentCell = topology->getCell(parent)) {
        raiseEndNodeId(endOf(*parentCell));
      }
      appendCell(std::move(cell));
      return;
    }
  }
  appendStraightCell(topology, parent, a, b);
}

void KeLineTopologyBeforeTessellationIFromVolume::buildCells() {
  reserveCells(m_edges.size());
  // Whether a parent splits into sub-tetrahedra is asked once per cell, not once per edge.
  m_splits.assign(m_topology->getNumCells(), 0);
  auto splits = [&](std::size_t cellId) {
    return askOnce(m_splits, cellId, [&] {
      const KiVolumeCell* parent = m_topology->getCell(cellId);
      if (parent == nullptr) return false;
      m_scratch.assign(std::max<std::size_t>(24, 4 * parent->getNumNodes()), 0);
      return parent->getSubTetrahedronNodesIndex(m_scratch) > 0;
    });
  };
  for (const KxVCellEdge& e : m_edges) {
    if (!isLine(e)) continue;
    appendEdgeCell(m_topology, e.value, e.id0, e.id1, splits(e.value), [&] {
      return std::make_unique<KeQLineCellBeforeTessellationFromVolume>(m_topology, e.value, e.facet,
                                                                       e.id0, e.id1);
    });
  }
  std::vector<unsigned char>().swap(m_splits);
}

void KeLineTopologyBeforeTessellationIFromSurface::addCellEdges(const KiSurfaceCell& cell,
                                                                std::size_t owner) {
  addSurfaceCellEdges(
      cell, m_scratch,
      [&](std::vector<std::size_t>& out) { return cell.getSubTriangleNodesIndex(out); },
      [&](std::size_t a, std::size_t b) { addEdge(a, b, owner); });
}

void KeLineTopologyBeforeTessellationIFromSurface::buildCells() {
  reserveCells(m_edges.size());
  // Whether a parent splits into sub-triangles is asked once per cell, not once per edge.
  m_splits.assign(m_topology->getNumCells(), 0);
  auto splits = [&](std::size_t cellId) {
    return askOnce(m_splits, cellId, [&] {
      const KiSurfaceCell* parent = m_topology->getCell(cellId);
      if (parent == nullptr) return false;
      m_scratch.assign(std::max<std::size_t>(24, 6 * parent->getNumNodes()), 0);
      return parent->getSubTriangleNodesIndex(m_scratch) > 0;
    });
  };
  for (const KxEdge& e : m_edges) {
    appendEdgeCell(m_topology, e.value, e.id0, e.id1, splits(e.value), [&] {
      return std::make_unique<KeQLineCellBeforeTessellationFromSurface>(m_topology, e.value, e.id0,
                                                                        e.id1);
    });
  }
  std::vector<unsigned char>().swap(m_splits);
}
