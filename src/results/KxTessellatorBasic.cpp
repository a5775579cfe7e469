// Basic tessellator and the factory that hands one out.
#include "results/KxTessellatorBasic.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "gridlux/KeWGeometryI.h"
#include "gridlux/KeWLineTopologyExplicitI.h"
#include "gridlux/KeWSurfaceTopologyExplicitI.h"

// Copies cells into an output topology, split into triangles or edges where a cell supplies them,
// and numbers the nodes densely in order of first use. A run is setInput, a begin call that
// empties the node map, the cells, then an end call that writes the coordinates and finishes the
// topology. Low input ids are mapped in an array, the others in m_farNodes. Two atomic counters
// shared by the instances count constructions and destructions.
std::atomic<std::size_t> KxTessellatorBasic::s_created{0};
std::atomic<std::size_t> KxTessellatorBasic::s_destroyed{0};

KiTessellator* KiTessellator::getNewTessellatorBasic() { return new KxTessellatorBasic(); }

KxTessellatorBasic::KxTessellatorBasic() { ++s_created; }

// The scratch vectors m_subCellNodes and m_cellIds are left out, since they are refilled before
// each use. The copy counts as a creation because its destructor will count too.
KxTessellatorBasic::KxTessellatorBasic(const KxTessellatorBasic& other)
    : KxTessellatorBase(other),
      m_outputIds(other.m_outputIds),
      m_usedInputs(other.m_usedInputs),
      m_farNodes(other.m_farNodes),
      m_numMapped(other.m_numMapped),
      m_arrayIds(other.m_arrayIds) {
  ++s_created;
}

KxTessellatorBasic::~KxTessellatorBasic() { ++s_destroyed; }

void KxTessellatorBasic::setInput(const KiTopologyExplicitI& topology,
                                  const KiGeometryI& geometry) {
  KxTessellatorBase::setInput(topology, geometry);
  // Only the wanted size is noted here. The cap bounds the array's memory; ids from it upwards go
  // to m_farNodes.
  m_arrayIds = std::min(topology.getEndNodeId(), kMaxArrayIds);
}

void KxTessellatorBasic::beginSurfaceTessellation(KeWSurfaceTopologyExplicitI& topology,
                                                  KeWGeometryI& geometry) {
  KxTessellatorBase::beginSurfaceTessellation(topology, geometry);
  clearNodeMap();
}

void KxTessellatorBasic::beginLineTessellation(KeWLineTopologyExplicitI& topology,
                                               KeWGeometryI& geometry) {
  KxTessellatorBase::beginLineTessellation(topology, geometry);
  clearNodeMap();
}

void KxTessellatorBasic::clearNodeMap() {
  // Resets just the entries the last run used, so the cost follows the nodes used rather than the
  // array size. This must precede both the clearing of the list and any resizing of the array.
  for (std::uint32_t id : m_usedInputs) m_outputIds[id] = kUnmapped;
  m_usedInputs.clear();
  m_farNodes.clear();
  m_numMapped = 0;
  // Sized at the first run after setInput, so that an extractor that never tessellates
  // allocates nothing.
  if (m_outputIds.size() != m_arrayIds) m_outputIds.assign(m_arrayIds, kUnmapped);
}

// Inputs 7, 3, 7 in a fresh run return 0, 1, 0. addSourceNodeIndex is called once per new node, in
// output id order, so the source list lines up with the numbering.
std::size_t KxTessellatorBasic::mapNode(std::size_t inputNodeId) {
  if (inputNodeId < m_outputIds.size()) {
    std::uint32_t& output = m_outputIds[inputNodeId];
    if (output != kUnmapped) return output;
    // kUnmapped marks a free entry and so cannot serve as an output id; once the count reaches it,
    // new nodes go to m_farNodes.
    if (m_numMapped < kUnmapped) {
      output = static_cast<std::uint32_t>(m_numMapped++);
      m_usedInputs.push_back(static_cast<std::uint32_t>(inputNodeId));
      m_outputGeometry->addSourceNodeIndex(inputNodeId);
      return output;
    }
  }
  // emplace leaves an existing entry alone, so inserted.second is true only for a node not met
  // before.
  const auto inserted = m_farNodes.emplace(inputNodeId, m_numMapped);
  if (inserted.second) {
    ++m_numMapped;
    m_outputGeometry->addSourceNodeIndex(inputNodeId);
  }
  return inserted.first->second;
}

template <typename Topology>
std::size_t KxTessellatorBasic::addMappedCells(Topology& topology, const KiCell* cell,
                                               std::size_t numNodes, std::size_t arity,
                                               std::size_t numSubCells) {
  if (numSubCells > 0) {
    for (std::size_t s = 0; s < numSubCells; ++s) {
      std::size_t ids[3];
      for (std::size_t j = 0; j < arity; ++j) {
        // The list holds local places, arity per sub-cell: with arity 3, sub-cell 1 reads entries
        // 3, 4 and 5. The arity must not exceed the three places of ids.
        ids[j] = mapNode(cell->getNodeIndex(m_subCellNodes[arity * s + j]));
      }
      topology.addCell(arity, ids);
    }
    return numSubCells;
  }
  // A cell that reports no sub-cells is copied whole as one output cell.
  m_cellIds.resize(numNodes);
  for (std::size_t i = 0; i < numNodes; ++i) m_cellIds[i] = mapNode(cell->getNodeIndex(i));
  topology.addCell(numNodes, m_cellIds.data());
  return 1;
}

std::size_t KxTessellatorBasic::tessellateSurfaceCell(const KiSurfaceCell* cell, const KiCell*) {
  if (!m_outputSurfaceTopology || !m_outputGeometry) {
    throw std::logic_error("KxTessellatorBasic: tessellateSurfaceCell before a begin");
  }
  const std::size_t n = cell->getNumNodes();
  // A planar triangulation of n nodes has fewer than 2n triangles: room for any honest cell.
  m_subCellNodes.assign(std::max<std::size_t>(24, 6 * n), 0);
  const std::size_t numTriangles = cell->getSubTriangleNodesIndex(m_subCellNodes);
  // addMappedCells will read three entries per triangle, so the count is checked first. For 5
  // nodes the list starts with 30 entries, room for 10 triangles.
  if (3 * numTriangles > m_subCellNodes.size()) {
    throw std::out_of_range("KxTessellatorBasic: a cell reported more sub-triangles than it wrote");
  }
  return addMappedCells(*m_outputSurfaceTopology, cell, n, 3, numTriangles);
}

std::size_t KxTessellatorBasic::tessellateLineCell(const KiLineCell* cell, const KiCell*) {
  if (!m_outputLineTopology || !m_outputGeometry) {
    throw std::logic_error("KxTessellatorBasic: tessellateLineCell before a begin");
  }
  const std::size_t n = cell->getNumNodes();
  // A chain of n nodes has at most n - 1 edges of two indices each.
  m_subCellNodes.assign(std::max<std::size_t>(24, 2 * n), 0);
  const std::size_t numEdges = cell->getSubEdgeNodesIndex(m_subCellNodes);
  // Same check with two entries per edge: 20 nodes give 40 entries, room for 20 edges.
  if (2 * numEdges > m_subCellNodes.size()) {
    throw std::out_of_range("KxTessellatorBasic: a cell reported more sub-edges than it wrote");
  }
  return addMappedCells(*m_outputLineTopology, cell, n, 2, numEdges);
}

void KxTessellatorBasic::writeCoords() {
  if (!m_outputGeometry) return;
  // A run that mapped no node needs no input geometry.
  if (m_numMapped != 0 && !m_inputGeometry) {
    throw std::logic_error("KxTessellatorBasic: no input geometry (setInput was not called)");
  }
  m_outputGeometry->resizeCoords(m_numMapped);
  // In increasing input id: a scan of the array when most of it is used, else the used ids sorted.
  auto write = [this](std::size_t inputId) {
    // Each coordinate goes to its node's output id, so the writing order does not affect the
    // result.
    m_outputGeometry->setCoord(m_outputIds[inputId], m_inputGeometry->getCoord(inputId));
  };
  // The scan is chosen from one used entry in eight: of 1000 entries, 125 used ones are scanned
  // for, 124 are sorted.
  if (8 * m_usedInputs.size() >= m_outputIds.size()) {
    for (std::size_t id = 0; id < m_outputIds.size(); ++id) {
      if (m_outputIds[id] != kUnmapped) write(id);
    }
  } else {
    std::vector<std::uint32_t> sorted(m_usedInputs);
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t id : sorted) write(id);
  }
  for (const auto& entry : m_farNodes) {
    m_outputGeometry->setCoord(entry.second, m_inputGeometry->getCoord(entry.first));
  }
}

void KxTessellatorBasic::endSurfaceTessellation() {
  // The number of output nodes is final only now, so the coordinates are sized and written here.
  writeCoords();
  KxTessellatorBase::endSurfaceTessellation();
}

void KxTessellatorBasic::endLineTessellation() {
  writeCoords();
  KxTessellatorBase::endLineTessellation();
}
