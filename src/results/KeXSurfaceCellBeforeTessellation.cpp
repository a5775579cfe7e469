// Surface cells before tessellation: node lists plus answers through the parent cell.
#include "results/KeXSurfaceCellBeforeTessellation.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>

#include "results/KeInterpolatedGeometryI.h"
#include "results/KxIdListDump.h"

std::size_t KeXSurfaceCellBeforeTessellationFromVolume::getNodeIndex(std::size_t i) const {
  assert(i < m_nodeIds.size());
  return m_nodeIds.at(i);
}

void KeXSurfaceCellBeforeTessellationFromVolume::getWeight(const KbVec3<double>& isoCoord,
                                                           std::vector<double>& weights) const {
  parent()->getWeight(isoCoord, weights);
}

KbVec3<double> KeXSurfaceCellBeforeTessellationFromVolume::getIsoParametricCoord(
    std::size_t nodeIndex) const {
  return parent()->getIsoParametricCoord(nodeIndex);
}

const KiCell* KeXSurfaceCellBeforeTessellationFromVolume::getParentCell() const { return parent(); }

const KiVolumeCell* KeXSurfaceCellBeforeTessellationFromVolume::parent() const {
  if (m_sourceTopology == nullptr) return m_parent;
  const KiVolumeCell* cell = m_sourceTopology->getCell(m_parentCellIndex);
  if (cell == nullptr) {
    throw std::logic_error("KeXSurfaceCellBeforeTessellation: the input topology lost cell " +
                           std::to_string(m_parentCellIndex));
  }
  return cell;
}

std::ostream& KeXSurfaceCellBeforeTessellationFromVolume::toStream(std::ostream& os) const {
  return writeIdList(os, "Polygon Cell (", m_nodeIds.data(), m_nodeIds.size());
}

// Isosurface cell.

KeXIsosurfaceCellBeforeTessellation::KeXIsosurfaceCellBeforeTessellation(
    const KiVolumeCell* parent, std::size_t parentCellIndex,
    const std::vector<std::size_t>& nodeIds, const std::vector<std::size_t>& firstLocalNodes,
    const std::vector<std::size_t>& secondLocalNodes, const KeInterpolatedGeometryI* geometry)
    : KeXSurfaceCellBeforeTessellationFromVolume(parent, parentCellIndex, nodeIds),
      m_geometry(geometry),
      m_firstLocalNodes(firstLocalNodes),
      m_secondLocalNodes(secondLocalNodes) {}

KeXIsosurfaceCellBeforeTessellation::KeXIsosurfaceCellBeforeTessellation(
    const KeXIsosurfaceCellBeforeTessellation& model, const std::vector<std::size_t>& nodeIds,
    const KeInterpolatedGeometryI* geometry)
    : KeXSurfaceCellBeforeTessellationFromVolume(model.m_parent, model.m_parentCellIndex, nodeIds),
      m_geometry(geometry),
      m_firstLocalNodes(model.m_firstLocalNodes),
      m_secondLocalNodes(model.m_secondLocalNodes) {}

void KeXIsosurfaceCellBeforeTessellation::assign(const KiVolumeCell* parent,
                                                 std::size_t parentCellIndex,
                                                 const std::vector<std::size_t>& nodeIds,
                                                 const std::vector<std::size_t>& firstLocalNodes,
                                                 const std::vector<std::size_t>& secondLocalNodes,
                                                 const KeInterpolatedGeometryI* geometry) {
  m_parent = parent;
  m_parentCellIndex = parentCellIndex;
  m_nodeIds.assign(nodeIds.begin(), nodeIds.end());
  m_geometry = geometry;
  m_firstLocalNodes.assign(firstLocalNodes.begin(), firstLocalNodes.end());
  m_secondLocalNodes.assign(secondLocalNodes.begin(), secondLocalNodes.end());
}

void KeXIsosurfaceCellBeforeTessellation::assign(
    const KiVolumeCell* parent, std::size_t parentCellIndex, const std::size_t* nodeIds,
    const std::size_t* firstLocalNodes, const std::size_t* secondLocalNodes, std::size_t numNodes,
    const KeInterpolatedGeometryI* geometry) {
  m_parent = parent;
  m_parentCellIndex = parentCellIndex;
  m_nodeIds.assign(nodeIds, nodeIds + numNodes);
  m_geometry = geometry;
  m_firstLocalNodes.assign(firstLocalNodes, firstLocalNodes + numNodes);
  m_secondLocalNodes.assign(secondLocalNodes, secondLocalNodes + numNodes);
}

KbVec3<double> KeXIsosurfaceCellBeforeTessellation::getIsoParametricCoord(
    std::size_t nodeIndex) const {
  assert(nodeIndex < m_firstLocalNodes.size() && nodeIndex < m_secondLocalNodes.size());
  const KbVec3<double> a = m_parent->getIsoParametricCoord(m_firstLocalNodes.at(nodeIndex));
  const KbVec3<double> b = m_parent->getIsoParametricCoord(m_secondLocalNodes.at(nodeIndex));
  const double t = m_geometry->getEdgeFactor(getNodeIndex(nodeIndex));
  return KbVec3<double>(a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t, a.z * (1 - t) + b.z * t);
}

std::size_t KeXIsosurfaceCellBeforeTessellation::getSubTriangleNodesIndex(
    std::vector<std::size_t>& triangleNodes) const {
  // Only whether the parent splits matters; a buffer per thread spares an allocation per cell.
  thread_local std::vector<std::size_t> tetrahedra;
  tetrahedra.clear();
  if (m_parent->getSubTetrahedronNodesIndex(tetrahedra) == 0) return 0;
  triangleNodes.clear();
  switch (m_nodeIds.size()) {
    case 3:
      triangleNodes = {0, 1, 2};
      return 1;
    case 4:
      triangleNodes = {0, 1, 2, 0, 2, 3};
      return 2;
    default:
      return 0;
  }
}

// Skin cell.

KeXSkinCellBeforeTessellation::KeXSkinCellBeforeTessellation(const KiVolumeCell* parent,
                                                             std::size_t parentCellIndex,
                                                             std::size_t facet)
    : KeXSurfaceCellBeforeTessellationFromVolume(parent, parentCellIndex), m_facet(facet) {
  readFacet();
}

void KeXSkinCellBeforeTessellation::readFacet() {
  // Sized for the parent, in case it writes its facet triangulation by index. One buffer per
  // thread: a skin builds one such cell per face.
  thread_local std::vector<std::size_t> triangles;
  triangles.assign(std::max<std::size_t>(24, 6 * m_parent->getNumNodes()), 0);
  if (m_parent->getSubTriangleNodesIndex(m_facet, triangles) == 0) {
    m_parent->appendNodesIndexOfFacet(m_facet, m_nodeIds);
  }
}

KeXSkinCellBeforeTessellation::KeXSkinCellBeforeTessellation(
    const KiVolumeTopologyExplicitI& topology, const KiVolumeCell* parent,
    std::size_t parentCellIndex, std::size_t facet)
    : KeXSkinCellBeforeTessellation(parent, parentCellIndex, facet) {
  m_sourceTopology = &topology;
}

std::size_t KeXSkinCellBeforeTessellation::getNumNodes() const {
  return m_nodeIds.empty() ? parent()->getNumNodes() : m_nodeIds.size();
}

std::size_t KeXSkinCellBeforeTessellation::getNodeIndex(std::size_t i) const {
  if (m_nodeIds.empty()) return parent()->getNodeIndex(i);
  assert(i < m_nodeIds.size());
  return m_nodeIds.at(i);
}

KbVec3<double> KeXSkinCellBeforeTessellation::getIsoParametricCoord(std::size_t nodeIndex) const {
  const KiVolumeCell* cell = parent();
  // With an empty list positions are already the parent's local numbers.
  if (m_nodeIds.empty()) return cell->getIsoParametricCoord(nodeIndex);
  assert(nodeIndex < m_nodeIds.size());
  const std::size_t nodeId = m_nodeIds.at(nodeIndex);
  const std::size_t n = cell->getNumNodes();
  for (std::size_t local = 0; local < n; ++local) {
    if (cell->getNodeIndex(local) == nodeId) return cell->getIsoParametricCoord(local);
  }
  throw std::logic_error("KeXSkinCellBeforeTessellation: facet node is not a node of its parent");
}

std::size_t KeXSkinCellBeforeTessellation::getSubTriangleNodesIndex(
    std::vector<std::size_t>& triangleNodes) const {
  return parent()->getSubTriangleNodesIndex(m_facet, triangleNodes);
}
