// Topology of the isosurface polygons before tessellation.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/KxLargeArray.h"
#include "results/KeSurfaceTopologyBeforeTessellationI.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"

class KeInterpolatedGeometryI;

// Polygons in creation order; their node ids are node indices of the interpolated geometry they
// are built on (borrowed from the owning mesh). The vertices of all polygons sit in one set of
// lists, polygon after polygon, and each cell views its run of them, so a rebuild allocates
// nothing per polygon. The vertices of the polygon being built follow those of the last closed
// polygon until the polygon is closed or dropped.
//
// The cell objects outlive clear and rebuilds: a rebuild points the objects it finds at their new
// runs and makes only those it lacks (in parallel for resizeCells), so a repeated extraction of a
// similar size makes none.
class KeIsosurfTopologyBeforeTessellationI : public KeSurfaceTopologyBeforeTessellationI {
 public:
  using VertexLists = KeXIsosurfaceCellBeforeTessellation::VertexLists;
  using Cell = KeXIsosurfaceCellBeforeTessellation;

  explicit KeIsosurfTopologyBeforeTessellationI(const KeInterpolatedGeometryI& geometry);
  KeIsosurfTopologyBeforeTessellationI(const KeIsosurfTopologyBeforeTessellationI&) = delete;
  KeIsosurfTopologyBeforeTessellationI& operator=(const KeIsosurfTopologyBeforeTessellationI&) =
      delete;
  ~KeIsosurfTopologyBeforeTessellationI() override;

  // Valid until the next clear or rebuild.
  const Cell* getCell(std::size_t cellId) const override { return &m_cells[cellId]; }
  std::size_t getNumCells() const override { return m_numCells; }
  // One past the largest node index used by a cell (0 without cells).
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  // Drops every cell and the pending polygon; new stamp. The storage is kept for reuse.
  void clear() override;

  // Makes room for numCells cells over numVertices vertices (never shrinks).
  void reserve(std::size_t numCells, std::size_t numVertices) {
    if (numCells > m_capacity) growCells(numCells, false);
    m_vertices.nodeIds.reserve(numVertices);
    m_vertices.firstLocal.reserve(numVertices);
    m_vertices.secondLocal.reserve(numVertices);
  }
  // Appends a vertex to the pending polygon: node, and the parent's local ends of its edge
  // (smaller input id first).
  void appendPendingVertex(std::size_t node, std::size_t firstLocal, std::size_t secondLocal) {
    m_vertices.nodeIds.push_back(node);
    m_vertices.firstLocal.push_back(firstLocal);
    m_vertices.secondLocal.push_back(secondLocal);
    if (node + 1 > m_endNodeId) m_endNodeId = node + 1;
  }
  std::size_t getNumPendingNodes() const { return m_vertices.size() - m_pendingBegin; }
  // Drops the pending polygon.
  void clearPendingNodes() { m_vertices.resize(m_pendingBegin); }
  // Closes the pending polygon into a cell of parent (index parentCellIndex in the input
  // topology).
  void addPendingCell(const KiVolumeCell* parent, std::size_t parentCellIndex);
  // Holds numCells cells over numVertices vertices from now on, to be filled by assignCell and
  // through getVertexLists, and reports endNodeId; the pending polygon is dropped. New stamp, as
  // by clear; the cells and vertices held are reused, not cleared first, and the cell objects
  // lacking are made on the module's arena when parallel.
  void resizeCells(std::size_t numCells, std::size_t numVertices, std::size_t endNodeId,
                   bool parallel = false);
  // Cell k (below the count of resizeCells) of parent over vertices [firstVertex, firstVertex +
  // numVertices). Distinct cells may be set from several threads at once.
  void assignCell(std::size_t k, const KiVolumeCell* parent, std::size_t parentCellIndex,
                  std::size_t firstVertex, std::size_t numVertices) {
    m_cells[k].setRun(parent, parentCellIndex, firstVertex, numVertices);
  }
  // The vertex lists, for builders that write them in place after resizeCells.
  VertexLists& getVertexLists() { return m_vertices; }
  // Appends a copy of model with other node ids (used when the mesh is copied).
  void addCellLike(const Cell& model, const std::vector<std::size_t>& nodeIds);

 private:
  // Destroys the cell objects and frees their room.
  void releaseCells();
  // Room for at least numCells cell objects; all objects made are kept (moved to new storage).
  void growCells(std::size_t numCells, bool parallel);
  // Makes cell objects until numCells exist.
  void makeCells(std::size_t numCells, bool parallel);

  const KeInterpolatedGeometryI* m_geometry;
  VertexLists m_vertices;
  // First vertex of the pending polygon.
  std::size_t m_pendingBegin = 0;
  // The cells are the first m_numCells of the m_numMade objects in room for m_capacity; every
  // object views m_vertices.
  Cell* m_cells = nullptr;
  std::size_t m_numCells = 0;
  std::size_t m_numMade = 0;
  std::size_t m_capacity = 0;
  std::size_t m_endNodeId = 0;
};
