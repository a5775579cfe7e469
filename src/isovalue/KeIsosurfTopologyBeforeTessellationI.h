// Topology of the isosurface polygons before tessellation.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "results/KeSurfaceTopologyBeforeTessellationI.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"

class KeInterpolatedGeometryI;

// Polygons stored by value in creation order; their node ids are node indices of the
// interpolated geometry they are built on (borrowed from the owning mesh). The node ids of the
// polygon being built wait in a pending list until the polygon is closed.
class KeIsosurfTopologyBeforeTessellationI : public KeSurfaceTopologyBeforeTessellationI {
 public:
  explicit KeIsosurfTopologyBeforeTessellationI(const KeInterpolatedGeometryI& geometry);
  KeIsosurfTopologyBeforeTessellationI(const KeIsosurfTopologyBeforeTessellationI&) = delete;
  KeIsosurfTopologyBeforeTessellationI& operator=(const KeIsosurfTopologyBeforeTessellationI&) =
      delete;
  ~KeIsosurfTopologyBeforeTessellationI() override;

  const KeXIsosurfaceCellBeforeTessellation* getCell(std::size_t cellId) const override {
    return &m_cells[cellId];
  }
  std::size_t getNumCells() const override { return m_numCells; }
  // One past the largest node index used by a cell (0 without cells).
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  // Drops every cell and the pending polygon; new stamp. The cell objects are kept for reuse.
  void clear() override;

  // Appends a node to the pending polygon.
  void appendPendingNode(std::size_t node) {
    m_pendingNodes.push_back(node);
    if (node + 1 > m_endNodeId) m_endNodeId = node + 1;
  }
  std::size_t getNumPendingNodes() const { return m_pendingNodes.size(); }
  void clearPendingNodes() { m_pendingNodes.clear(); }
  // Closes the pending polygon into a cell of parent (index parentCellIndex in the input
  // topology); firstLocal and secondLocal name, per node, the parent's local ends of its edge
  // (smaller input id first). The pending list is emptied.
  void addPendingCell(const KiVolumeCell* parent, std::size_t parentCellIndex,
                      const std::vector<std::size_t>& firstLocal,
                      const std::vector<std::size_t>& secondLocal);
  // Holds numCells cells from now on, to be filled by assignCell, and reports endNodeId; the
  // pending polygon is dropped. Cells beyond the stored ones are created here.
  void resizeCells(std::size_t numCells, std::size_t endNodeId);
  // Refills cell k (below the count of resizeCells) as addPendingCell would with numNodes nodes.
  // Distinct cells may be filled from several threads at once.
  void assignCell(std::size_t k, const KiVolumeCell* parent, std::size_t parentCellIndex,
                  const std::size_t* nodeIds, const std::size_t* firstLocal,
                  const std::size_t* secondLocal, std::size_t numNodes) {
    m_cells[k].assign(parent, parentCellIndex, nodeIds, firstLocal, secondLocal, numNodes,
                      m_geometry);
  }
  // Appends a copy of model with other node ids (used when the mesh is copied).
  void addCellLike(const KeXIsosurfaceCellBeforeTessellation& model,
                   const std::vector<std::size_t>& nodeIds);

 private:
  const KeInterpolatedGeometryI* m_geometry;
  std::vector<std::size_t> m_pendingNodes;
  // The first m_numCells are the cells; the others wait to be refilled by the next rebuild, so
  // that steady rebuilds allocate nothing per polygon. A deque never relocates its cells while it
  // grows (a cell owns three lists, which relocating would copy).
  std::deque<KeXIsosurfaceCellBeforeTessellation> m_cells;
  std::size_t m_numCells = 0;
  std::size_t m_endNodeId = 0;
};
