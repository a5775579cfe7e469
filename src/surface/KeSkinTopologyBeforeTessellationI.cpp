// Skin cells before tessellation from a face table.
#include "surface/KeSkinTopologyBeforeTessellationI.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"

namespace {

// Cells destroyed per task when they are destroyed in parallel.
constexpr std::size_t kCellsPerDestroyTask = 4096;

using Cell = KeXSkinCellBeforeTessellation;

// Uninitialised room for n cells.
Cell* allocateCells(std::size_t n) {
  if (n == 0) return nullptr;
  if (n > std::numeric_limits<std::size_t>::max() / sizeof(Cell)) throw std::bad_alloc();
  return static_cast<Cell*>(::operator new(n * sizeof(Cell)));
}

}  // namespace

KeSkinTopologyBeforeTessellationI::~KeSkinTopologyBeforeTessellationI() { release(); }

void KeSkinTopologyBeforeTessellationI::release() {
  if (m_builtInParallel && m_numCells > kCellsPerDestroyTask) {
    Cell* cells = m_cells;
    tbb::auto_partitioner partitioner;
    KxParallel::parallelFor(
        tbb::blocked_range<std::size_t>(0, m_numCells, kCellsPerDestroyTask),
        [cells](const tbb::blocked_range<std::size_t>& range) {
          for (std::size_t i = range.begin(); i < range.end(); ++i) cells[i].~Cell();
        },
        partitioner);
  } else {
    for (std::size_t i = 0; i < m_numCells; ++i) m_cells[i].~Cell();
  }
  ::operator delete(m_cells);
  m_cells = nullptr;
  m_numCells = 0;
  m_builtInParallel = false;
}

void KeSkinTopologyBeforeTessellationI::clear() {
  KeSurfaceTopologyBeforeTessellationI::clear();
  release();
  m_endNodeId = 0;
}

void KeSkinTopologyBeforeTessellationI::addFaces(const KxSkinFaces& faces) {
  clear();
  const KiVolumeTopologyExplicitI& topology = m_mesh->getTopology();
  if (faces.getTable() != nullptr) {
    m_cells = allocateCells(faces.size());
    try {
      faces.forEach([&](const KxSkinFace& face) {
        const KiVolumeCell* parent = topology.getCell(face.getOwnerCell());
        // The pass only keeps faces of cells it was given; a topology that changed since then
        // and no longer has the cell contributes nothing.
        if (parent == nullptr) return;
        new (m_cells + m_numCells)
            Cell(topology, parent, face.getOwnerCell(), face.facetIndex, Cell::Winding::kAsFacet);
        ++m_numCells;
      });
    } catch (...) {
      release();
      throw;
    }
    return;
  }

  // Runs in order: run r's cells start at firsts[r]. built[r] counts the cells constructed in
  // run r, so that a cell throwing leaves every constructed cell known.
  const std::vector<std::vector<KxSkinFace>>& runs = faces.getRuns();
  std::vector<std::size_t> firsts(runs.size() + 1, 0);
  for (std::size_t r = 0; r < runs.size(); ++r) firsts[r + 1] = firsts[r] + runs[r].size();
  const std::size_t total = firsts.back();
  Cell* const cells = allocateCells(total);
  std::vector<std::size_t> built(runs.size(), 0);
  std::atomic<bool> lost{false};
  try {
    tbb::auto_partitioner partitioner;
    KxParallel::parallelFor(
        tbb::blocked_range<std::size_t>(0, runs.size(), 1),
        [&](const tbb::blocked_range<std::size_t>& range) {
          for (std::size_t r = range.begin(); r < range.end(); ++r) {
            Cell* cell = cells + firsts[r];
            std::size_t& count = built[r];
            for (const KxSkinFace& face : runs[r]) {
              const KiVolumeCell* parent = topology.getCell(face.getOwnerCell());
              if (parent == nullptr) {
                lost.store(true, std::memory_order_relaxed);
                new (cell) Cell();
              } else {
                new (cell) Cell(topology, parent, face.getOwnerCell(), face.facetIndex,
                                Cell::Winding::kAsFacet);
              }
              ++cell;
              ++count;
            }
          }
        },
        partitioner);
  } catch (...) {
    for (std::size_t r = 0; r < runs.size(); ++r) {
      for (std::size_t i = 0; i < built[r]; ++i) cells[firsts[r] + i].~Cell();
    }
    ::operator delete(cells);
    throw;
  }
  m_cells = cells;
  m_numCells = total;
  m_builtInParallel = true;
  // Faces whose cell the topology no longer has leave no cell, as in the serial order.
  if (lost.load()) {
    Cell* const end =
        std::remove_if(m_cells, m_cells + m_numCells, [](const Cell& c) { return !c.hasParent(); });
    for (Cell* c = end; c != m_cells + m_numCells; ++c) c->~Cell();
    m_numCells = static_cast<std::size_t>(end - m_cells);
  }
}
