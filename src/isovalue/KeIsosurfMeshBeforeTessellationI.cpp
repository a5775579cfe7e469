// Isosurface result before tessellation: reset, polygon building, copy and dump.
#include "isovalue/KeIsosurfMeshBeforeTessellationI.h"

#include <cmath>

// The edge hash starts at its smallest size: every build resets it for its own expected count,
// so a larger start would only cost a new extractor the writing of a table it never uses.
KeIsosurfMeshBeforeTessellationI::KeIsosurfMeshBeforeTessellationI()
    : m_geometry(0), m_topology(m_geometry) {}

KeIsosurfMeshBeforeTessellationI::KeIsosurfMeshBeforeTessellationI(
    const KeIsosurfMeshBeforeTessellationI& other)
    : KiMesh(other),
      KiMeshUnstructured(other),
      KiMeshUnstructuredI(other),
      KeXMeshUnstructured(other),
      KeXSurfaceMeshUnstructured(other),
      KeXtractedMeshUnstructured<double, KbVec3<double>>(other),
      m_geometry(0),
      m_topology(m_geometry) {
  const KeInterpolatedGeometryI& source = other.m_geometry;
  m_geometry.reset(source.getNumEdges());
  const KeIsosurfTopologyBeforeTessellationI& cells = other.m_topology;
  std::vector<std::size_t> nodes;
  // Source node of every copied node. It is the identity unless the source holds edges that no
  // polygon uses (a polygon dropped for having fewer than three vertices).
  std::vector<std::size_t> sourceNode;
  for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
    const KeXIsosurfaceCellBeforeTessellation* cell = cells.getCell(c);
    nodes.clear();
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) {
      const std::size_t from = cell->getNodeIndex(i);
      const std::size_t to = m_geometry.insertEdge(source.getEdge(from));
      if (to == sourceNode.size()) sourceNode.push_back(from);
      nodes.push_back(to);
    }
    m_topology.addCellLike(*cell, nodes);
  }
  // Coordinates exist only once computed; a source without them gives a copy without them.
  if (source.getSize() >= source.getNumEdges()) {
    m_geometry.reserve(sourceNode.size());
    for (std::size_t from : sourceNode) m_geometry.addCoord(source.getCoord(from));
  }
}

KeIsosurfMeshBeforeTessellationI::~KeIsosurfMeshBeforeTessellationI() = default;

KeIsosurfMeshBeforeTessellationI* KeIsosurfMeshBeforeTessellationI::getNewClone() const {
  return new KeIsosurfMeshBeforeTessellationI(*this);
}

void KeIsosurfMeshBeforeTessellationI::reset(std::size_t numInputCells) {
  const auto expected =
      static_cast<std::size_t>(std::pow(static_cast<double>(numInputCells), 2.0 / 3.0));
  m_topology.clear();
  // About one polygon per node on a surface, of about four vertices each.
  m_topology.reserve(expected, 4 * expected);
  m_geometry.reset(expected);
}

void KeIsosurfMeshBeforeTessellationI::reserveForCutCells(std::size_t numCutCells) {
  m_topology.reserve(numCutCells, 6 * numCutCells);
  m_geometry.expectEdges(numCutCells);
}

std::ostream& KeIsosurfMeshBeforeTessellationI::toStream(std::ostream& os) const {
  os << static_cast<const KiTopology&>(m_topology) << std::endl;
  os << static_cast<const KiGeometry&>(m_geometry) << std::endl;
  return toStreamDataSets(os);
}
