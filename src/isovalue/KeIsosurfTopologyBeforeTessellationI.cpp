// Isosurface polygons before tessellation.
#include "isovalue/KeIsosurfTopologyBeforeTessellationI.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "framework/KxParallel.h"

namespace {

// Cell objects per task when they are made or moved in parallel.
constexpr std::size_t kCellGrain = 4096;

}  // namespace

// Only the address of geometry is kept and handed to each cell object made, so geometry must
// outlive this topology. Room, constructed objects and cells in use are counted apart, with
// m_numCells <= m_numMade <= m_capacity; no room is taken before a cell is needed or reserved.
KeIsosurfTopologyBeforeTessellationI::KeIsosurfTopologyBeforeTessellationI(
    const KeInterpolatedGeometryI& geometry)
    : m_geometry(&geometry) {}

KeIsosurfTopologyBeforeTessellationI::~KeIsosurfTopologyBeforeTessellationI() { releaseCells(); }

void KeIsosurfTopologyBeforeTessellationI::releaseCells() {
  std::destroy_n(m_cells, m_numMade);
  kxReleaseLarge(m_cells, m_capacity * sizeof(Cell));
  m_cells = nullptr;
  m_numMade = 0;
  m_capacity = 0;
}

// Callers pass at least m_numMade, since that many objects are moved across. The new room is
// requested before any member changes and the moves cannot throw, so the members never describe a
// half-filled array.
void KeIsosurfTopologyBeforeTessellationI::growCells(std::size_t numCells, bool parallel) {
  static_assert(std::is_nothrow_move_constructible<Cell>::value, "cells move without throwing");
  if (numCells > SIZE_MAX / sizeof(Cell)) throw std::bad_alloc();
  auto* cells = static_cast<Cell*>(kxAllocateLarge(numCells * sizeof(Cell)));
  Cell* old = m_cells;
  KxParallel::forRanges(m_numMade, kCellGrain, parallel, [&](std::size_t first, std::size_t end) {
    for (std::size_t k = first; k < end; ++k) {
      ::new (static_cast<void*>(cells + k)) Cell(std::move(old[k]));
      // Ends the old object's life right after its move, so the old block holds no live cells when
      // its bytes are released.
      old[k].~Cell();
    }
  });
  kxReleaseLarge(old, m_capacity * sizeof(Cell));
  m_cells = cells;
  m_capacity = numCells;
}

void KeIsosurfTopologyBeforeTessellationI::makeCells(std::size_t numCells, bool parallel) {
  if (numCells <= m_numMade) return;
  if (numCells > m_capacity) growCells(numCells, parallel);
  static_assert(std::is_nothrow_constructible<Cell, const KiVolumeCell*, std::size_t,
                                              const VertexLists*, std::size_t, std::size_t,
                                              const KeInterpolatedGeometryI*>::value,
                "cells are made without throwing");
  // Objects already made are left alone: with 100 made and 250 wanted, range indices 0 to 149
  // become cells 100 to 249.
  const std::size_t begin = m_numMade;
  KxParallel::forRanges(
      numCells - begin, kCellGrain, parallel, [&](std::size_t first, std::size_t end) {
        for (std::size_t k = begin + first; k < begin + end; ++k) {
          ::new (static_cast<void*>(m_cells + k)) Cell(nullptr, 0, &m_vertices, 0, 0, m_geometry);
        }
      });
  // Raised only once the objects exist, because growCells and releaseCells touch exactly this
  // many.
  m_numMade = numCells;
}

void KeIsosurfTopologyBeforeTessellationI::clear() {
  m_numCells = 0;
  m_vertices.clear();
  m_pendingBegin = 0;
  m_endNodeId = 0;
  KeSurfaceTopologyBeforeTessellationI::clear();
}

void KeIsosurfTopologyBeforeTessellationI::addPendingCell(const KiVolumeCell* parent,
                                                          std::size_t parentCellIndex) {
  const std::size_t end = m_vertices.size();
  if (m_numCells == m_numMade) {
    // Capacity goes 0, 64, 128, 256 and so on; makeCells alone would grow the room by a single
    // cell at each append.
    if (m_numMade == m_capacity) growCells(std::max<std::size_t>(64, 2 * m_capacity), false);
    makeCells(m_numMade + 1, false);
  }
  // With m_pendingBegin at 12 and 16 vertices held, the cell views 4 vertices from 12 and the next
  // polygon starts at 16.
  m_cells[m_numCells++].setRun(parent, parentCellIndex, m_pendingBegin, end - m_pendingBegin);
  m_pendingBegin = end;
}

void KeIsosurfTopologyBeforeTessellationI::addCellLike(const Cell& model,
                                                       const std::vector<std::size_t>& nodeIds) {
  // Fewer ids than model has nodes are accepted and pair with its first edges. The check comes
  // before the pending polygon is dropped, so a throw here changes nothing.
  if (nodeIds.size() > model.getNumNodes()) {
    throw std::invalid_argument(
        "KeIsosurfTopologyBeforeTessellationI: " + std::to_string(nodeIds.size()) +
        " node ids for a cell of " + std::to_string(model.getNumNodes()));
  }
  clearPendingNodes();
  const Cell::Ids first = model.getFirstLocalNodes();
  const Cell::Ids second = model.getSecondLocalNodes();
  for (std::size_t i = 0; i < nodeIds.size(); ++i) {
    appendPendingVertex(nodeIds[i], first[i], second[i]);
  }
  addPendingCell(model.getParentVolumeCell(), model.getParentCellIndex());
}

void KeIsosurfTopologyBeforeTessellationI::resizeCells(std::size_t numCells,
                                                       std::size_t numVertices,
                                                       std::size_t endNodeId, bool parallel) {
  // Only the base part is cleared, since this class's own clear would also empty the vertex lists
  // that are to be reused.
  KeSurfaceTopologyBeforeTessellationI::clear();
  m_vertices.resize(numVertices);
  m_pendingBegin = numVertices;
  makeCells(numCells, parallel);
  m_numCells = numCells;
  // Taken from the caller, because ids written through getVertexLists bypass the maximum kept by
  // appendPendingVertex.
  m_endNodeId = endNodeId;
}
