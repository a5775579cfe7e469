// Basic tessellator and the factory that hands one out.
#include "results/KxTessellatorBasic.h"

#include <algorithm>
#include <stdexcept>

#include "gridlux/KeWGeometryI.h"
#include "gridlux/KeWLineTopologyExplicitI.h"
#include "gridlux/KeWSurfaceTopologyExplicitI.h"

std::atomic<std::size_t> KxTessellatorBasic::s_created{0};
std::atomic<std::size_t> KxTessellatorBasic::s_destroyed{0};

KiTessellator* KiTessellator::getNewTessellatorBasic() { return new KxTessellatorBasic(); }

KxTessellatorBasic::KxTessellatorBasic() { ++s_created; }

KxTessellatorBasic::KxTessellatorBasic(const KxTessellatorBasic& other)
    : KxTessellatorBase(other), m_nodeMap(other.m_nodeMap) {
  ++s_created;
}

KxTessellatorBasic::~KxTessellatorBasic() { ++s_destroyed; }

void KxTessellatorBasic::beginSurfaceTessellation(KeWSurfaceTopologyExplicitI& topology,
                                                  KeWGeometryI& geometry) {
  KxTessellatorBase::beginSurfaceTessellation(topology, geometry);
  m_nodeMap.clear();
}

void KxTessellatorBasic::beginLineTessellation(KeWLineTopologyExplicitI& topology,
                                               KeWGeometryI& geometry) {
  KxTessellatorBase::beginLineTessellation(topology, geometry);
  m_nodeMap.clear();
}

std::size_t KxTessellatorBasic::mapNode(std::size_t inputNodeId) {
  const auto inserted = m_nodeMap.emplace(inputNodeId, m_nodeMap.size());
  if (inserted.second) m_outputGeometry->addSourceNodeIndex(inputNodeId);
  return inserted.first->second;
}

std::size_t KxTessellatorBasic::tessellateSurfaceCell(const KiSurfaceCell* cell, const KiCell*) {
  if (!m_outputSurfaceTopology || !m_outputGeometry) {
    throw std::logic_error("KxTessellatorBasic: tessellateSurfaceCell before a begin");
  }
  const std::size_t n = cell->getNumNodes();
  // A planar triangulation of n nodes has fewer than 2n triangles: room for any honest cell.
  m_subCellNodes.assign(std::max<std::size_t>(24, 6 * n), 0);
  const std::size_t numTriangles = cell->getSubTriangleNodesIndex(m_subCellNodes);
  if (numTriangles > 0) {
    if (3 * numTriangles > m_subCellNodes.size()) {
      throw std::out_of_range(
          "KxTessellatorBasic: a cell reported more sub-triangles than it wrote");
    }
    for (std::size_t t = 0; t < numTriangles; ++t) {
      std::size_t ids[3];
      for (std::size_t j = 0; j < 3; ++j) {
        ids[j] = mapNode(cell->getNodeIndex(m_subCellNodes[3 * t + j]));
      }
      m_outputSurfaceTopology->addCell(3, ids);
    }
    return numTriangles;
  }
  m_outputIds.resize(n);
  for (std::size_t i = 0; i < n; ++i) m_outputIds[i] = mapNode(cell->getNodeIndex(i));
  m_outputSurfaceTopology->addCell(n, m_outputIds.data());
  return 1;
}

std::size_t KxTessellatorBasic::tessellateLineCell(const KiLineCell* cell, const KiCell*) {
  if (!m_outputLineTopology || !m_outputGeometry) {
    throw std::logic_error("KxTessellatorBasic: tessellateLineCell before a begin");
  }
  const std::size_t n = cell->getNumNodes();
  // A chain of n nodes has at most n - 1 edges of two indices each.
  m_subCellNodes.assign(std::max<std::size_t>(24, 2 * n), 0);
  const std::size_t numEdges = cell->getSubEdgeNodesIndex(m_subCellNodes);
  if (numEdges > 0) {
    if (2 * numEdges > m_subCellNodes.size()) {
      throw std::out_of_range("KxTessellatorBasic: a cell reported more sub-edges than it wrote");
    }
    for (std::size_t e = 0; e < numEdges; ++e) {
      std::size_t ids[2];
      for (std::size_t j = 0; j < 2; ++j) {
        ids[j] = mapNode(cell->getNodeIndex(m_subCellNodes[2 * e + j]));
      }
      m_outputLineTopology->addCell(2, ids);
    }
    return numEdges;
  }
  m_outputIds.resize(n);
  for (std::size_t i = 0; i < n; ++i) m_outputIds[i] = mapNode(cell->getNodeIndex(i));
  m_outputLineTopology->addCell(n, m_outputIds.data());
  return 1;
}

void KxTessellatorBasic::writeCoords() {
  if (!m_outputGeometry) return;
  if (!m_nodeMap.empty() && !m_inputGeometry) {
    throw std::logic_error("KxTessellatorBasic: no input geometry (setInput was not called)");
  }
  m_outputGeometry->resizeCoords(m_nodeMap.size());
  for (const auto& entry : m_nodeMap) {
    m_outputGeometry->setCoord(entry.second, m_inputGeometry->getCoord(entry.first));
  }
}

void KxTessellatorBasic::endSurfaceTessellation() {
  writeCoords();
  KxTessellatorBase::endSurfaceTessellation();
}

void KxTessellatorBasic::endLineTessellation() {
  writeCoords();
  KxTessellatorBase::endLineTessellation();
}
