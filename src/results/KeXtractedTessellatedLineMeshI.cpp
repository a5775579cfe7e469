// Tessellated line mesh: filling through a tessellator.
#include "gridlux/KeXtractedTessellatedLineMeshI.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "gridlux/KiTessellator.h"
#include "gridlux/KxTimeStamp.h"
#include "results/KeLineTopologyBeforeTessellationI.h"

// Fills a line mesh either by running a tessellator over input cells or by taking over finished
// lists. Both tessellate versions clear the mesh, open the tessellation, send each accepted cell
// through tessellateCell and close it. The tessellator writes straight into m_topology and the
// geometry, while this class records which source cell each new node and output cell came from.
// Those records rely on output being appended in order.
KeXtractedTessellatedLineMeshI::KeXtractedTessellatedLineMeshI(
    const KiTopologyExplicitI& sourceTopology)
    : KeXtractedTessellatedMeshI(sourceTopology) {}

KeXtractedTessellatedLineMeshI::KeXtractedTessellatedLineMeshI(
    const KeXtractedTessellatedLineMeshI& other)
    : KeXtractedTessellatedMeshI(other), m_topology(other.m_topology) {}

KeXtractedTessellatedLineMeshI::~KeXtractedTessellatedLineMeshI() = default;

const KiLineTopologyExplicitI& KeXtractedTessellatedLineMeshI::getTopology() const {
  return m_topology;
}

const KiGeometryI& KeXtractedTessellatedLineMeshI::getGeometry() const {
  return KeXtractedTessellatedMeshI::getGeometry();
}

KeXtractedTessellatedLineMeshI* KeXtractedTessellatedLineMeshI::getNewClone() const {
  return new KeXtractedTessellatedLineMeshI(*this);
}

void KeXtractedTessellatedLineMeshI::clear() {
  clearScalarSets();
  clearVec3Sets();
  m_geometry->clear();
  m_nodeSourceCells.clear();
  m_cellSourceCells.clear();
  m_topology.reset();
}

void KeXtractedTessellatedLineMeshI::tessellate(KiTessellator& tessellator,
                                                const KeLineTopologyBeforeTessellationI& cells) {
  clear();
  tessellator.beginLineTessellation(m_topology, *m_geometry);
  const std::size_t numCells = cells.getNumCells();
  for (std::size_t i = 0; i < numCells; ++i) {
    const KeLineCellBeforeTessellation* cell = cells.getCellBeforeTessellation(i);
    // Records the parent's index, not i: if cell 4 was cut from parent 17, its nodes and lines are
    // traced back to 17.
    tessellateCell(tessellator, cell, cell->getParentCell(), cell->getParentCellIndex());
  }
  tessellator.endLineTessellation();
}

void KeXtractedTessellatedLineMeshI::tessellate(KiTessellator& tessellator,
                                                const KiLineTopologyExplicitI& cells,
                                                const KiCellFilterI* cellFilter) {
  clear();
  tessellator.beginLineTessellation(m_topology, *m_geometry);
  const std::size_t numCells = cells.getNumCells();
  for (std::size_t i = 0; i < numCells; ++i) {
    // Without a filter every cell is taken. A rejected cell still uses up its index, so with cells
    // 0 to 2 and cell 1 rejected the recorded sources are 0 and 2.
    if (cellFilter && !cellFilter->acceptCell(i)) continue;
    const KiLineCell* cell = cells.getCell(i);
    if (cell == nullptr) {
      throw std::logic_error("KeXtractedTessellatedLineMeshI: the input topology has no cell " +
                             std::to_string(i));
    }
    // The cell has no separate parent here, so it is passed as its own.
    tessellateCell(tessellator, cell, cell, i);
  }
  tessellator.endLineTessellation();
}

void KeXtractedTessellatedLineMeshI::assignTessellation(std::vector<std::size_t> nodeIds,
                                                        std::vector<std::size_t> cellOffsets,
                                                        std::vector<std::size_t> cellSourceCells,
                                                        std::vector<KbVec3<double>> coords,
                                                        std::vector<std::size_t> sourceNodes) {
  // There is one offset per cell with no closing entry, so three offsets need three source cells;
  // likewise each coordinate needs one source node. Checked before any list is moved, so a refused
  // call leaves the mesh as it was.
  if (cellSourceCells.size() != cellOffsets.size() || sourceNodes.size() != coords.size()) {
    throw std::invalid_argument(
        "KeXtractedTessellatedLineMeshI::assignTessellation: list sizes disagree");
  }
  // The topology checks the records before anything changes; then the rest is emptied as by
  // clear.
  m_topology.assignCells(std::move(nodeIds), std::move(cellOffsets), KxTimeStamp::getTimeStamp());
  clearScalarSets();
  clearVec3Sets();
  m_geometry->assignNodes(std::move(coords), std::move(sourceNodes));
  // Stays empty on this path, since the geometry receives a source node for each point instead.
  // Readers must not expect an entry per node here.
  m_nodeSourceCells.clear();
  m_cellSourceCells = std::move(cellSourceCells);
}

void KeXtractedTessellatedLineMeshI::tessellateCell(KiTessellator& tessellator,
                                                    const KiLineCell* cell, const KiCell* parent,
                                                    std::size_t source) {
  // The size difference tells how many nodes this cell added: growth from 10 to 13 nodes with two
  // output lines appends the source three times to the node list and twice to the cell list. A
  // node reused from an earlier cell keeps that cell as its source. The tessellator must not
  // remove nodes, or the unsigned difference would wrap.
  const std::size_t before = m_geometry->getSize();
  const std::size_t numOutput = tessellator.tessellateLineCell(cell, parent);
  m_nodeSourceCells.insert(m_nodeSourceCells.end(), m_geometry->getSize() - before, source);
  m_cellSourceCells.insert(m_cellSourceCells.end(), numOutput, source);
}

std::ostream& KeXtractedTessellatedLineMeshI::toStream(std::ostream& os) const {
  return KeXtractedTessellatedMeshI::toStream(os);
}
