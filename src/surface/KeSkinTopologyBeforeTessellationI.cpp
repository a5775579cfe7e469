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
  // Tested before multiplying, as a wrapped product would allocate too little room for n cells.
  if (n > std::numeric_limits<std::size_t>::max() / sizeof(Cell)) throw std::bad_alloc();
  // Raw storage: cells are constructed in it by placement new, so their destructors have to be
  // called by hand before the room is freed.
  return static_cast<Cell*>(::operator new(n * sizeof(Cell)));
}

}  // namespace

KeSkinTopologyBeforeTessellationI::~KeSkinTopologyBeforeTessellationI() { release(); }

void KeSkinTopologyBeforeTessellationI::release() {
  // Up to 4096 cells, or cells built serially, are destroyed in a plain loop on the calling
  // thread.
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
  // With the members reset, a second release, such as the destructor's after clear(), finds no
  // cells and deletes a null pointer, which does nothing.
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
  if (faces.getTable() != nullptr) {
    // A face table is walked in one pass with no runs to share out, so it takes the serial path;
    // size() sets the room to allocate.
    addSerially(faces.size(), [&](auto f) {
      faces.forEach([&](const KxSkinFace& face) { f(face.getOwnerCell(), face.facetIndex); });
    });
    return;
  }
  const std::vector<std::vector<KxSkinFace>>& runs = faces.getRuns();
  addInParallel(
      runs.size(), [&](std::size_t r) { return runs[r].size(); },
      [&](std::size_t r, auto f) {
        for (const KxSkinFace& face : runs[r]) f(face.getOwnerCell(), face.facetIndex);
      });
}

void KeSkinTopologyBeforeTessellationI::addFaces(const KxSkinFaceOrder& faces) {
  const std::vector<KxSkinFaceOrder::Run>& runs = faces.getRuns();
  if (!faces.isParallel()) {
    addSerially(faces.size(), [&](auto f) {
      for (const KxSkinFaceOrder::Run& run : runs) {
        for (const KxSkinFaceEntry& e : run) f(e.owner, e.facet);
      }
    });
    return;
  }
  addInParallel(
      runs.size(), [&](std::size_t r) { return runs[r].size(); },
      [&](std::size_t r, auto f) {
        for (const KxSkinFaceEntry& e : runs[r]) f(e.owner, e.facet);
      });
}

template <typename ForEach>
void KeSkinTopologyBeforeTessellationI::addSerially(std::size_t numFaces, ForEach forEach) {
  // Drops the old cells first, so m_numCells starts at 0 and can serve as the write position
  // below.
  clear();
  const KiVolumeTopologyExplicitI& topology = m_mesh->getTopology();
  m_cells = allocateCells(numFaces);
  try {
    forEach([&](std::size_t owner, std::size_t facet) {
      const KiVolumeCell* parent = topology.getCell(owner);
      // The pass only keeps faces of cells it was given; a topology that changed since then
      // and no longer has the cell contributes nothing.
      if (parent == nullptr) return;
      // The count goes up only after the constructor returns, so if it throws, release() destroys
      // just the finished cells. Skipped faces leave no gap: the next cell takes the same slot.
      new (m_cells + m_numCells) Cell(topology, parent, owner, facet, Cell::Winding::kAsFacet);
      ++m_numCells;
    });
  } catch (...) {
    release();
    throw;
  }
}

template <typename RunSize, typename ForEachInRun>
void KeSkinTopologyBeforeTessellationI::addInParallel(std::size_t numRuns, RunSize runSize,
                                                      ForEachInRun forEachInRun) {
  clear();
  const KiVolumeTopologyExplicitI& topology = m_mesh->getTopology();
  // Runs in order: run r's cells start at firsts[r]. built[r] counts the cells constructed in
  // run r, so that a cell throwing leaves every constructed cell known.
  std::vector<std::size_t> firsts(numRuns + 1, 0);
  // Runs of 3, 0 and 2 faces give firsts 0, 3, 3, 5, so every run writes to its own stretch and
  // the cell order does not depend on the scheduling.
  for (std::size_t r = 0; r < numRuns; ++r) firsts[r + 1] = firsts[r] + runSize(r);
  const std::size_t total = firsts.back();
  // Kept in a local until all runs are done, so the members still describe an empty topology if a
  // cell throws.
  Cell* const cells = allocateCells(total);
  std::vector<std::size_t> built(numRuns, 0);
  std::atomic<bool> lost{false};
  try {
    tbb::auto_partitioner partitioner;
    KxParallel::parallelFor(
        tbb::blocked_range<std::size_t>(0, numRuns, 1),
        [&](const tbb::blocked_range<std::size_t>& range) {
          for (std::size_t r = range.begin(); r < range.end(); ++r) {
            Cell* cell = cells + firsts[r];
            // Each entry is written only by the task that has run r, so the counts need no lock.
            std::size_t& count = built[r];
            forEachInRun(r, [&](std::size_t owner, std::size_t facet) {
              const KiVolumeCell* parent = topology.getCell(owner);
              if (parent == nullptr) {
                // The flag carries no other data and is read only after the loop, so relaxed order
                // is enough.
                lost.store(true, std::memory_order_relaxed);
                // A cell without a parent fills the slot, because the positions of the later cells
                // are already fixed and every slot must hold a constructed object for the clean-up
                // and the compaction.
                new (cell) Cell();
              } else {
                new (cell) Cell(topology, parent, owner, facet, Cell::Winding::kAsFacet);
              }
              ++cell;
              ++count;
            });
          }
        },
        partitioner);
  } catch (...) {
    // Each run was filled from its start, so its first built[r] slots are exactly the constructed
    // ones; the rest is raw memory and must not be destroyed.
    for (std::size_t r = 0; r < numRuns; ++r) {
      for (std::size_t i = 0; i < built[r]; ++i) cells[firsts[r] + i].~Cell();
    }
    ::operator delete(cells);
    throw;
  }
  // From here release() owns the cells, and the flag set below lets it destroy them in parallel.
  m_cells = cells;
  m_numCells = total;
  m_builtInParallel = true;
  // Faces whose cell the topology no longer has leave no cell, as in the serial order.
  if (lost.load()) {
    // Kept cells move forward in their order. If the second of 5 cells has no parent, end is at
    // slot 4 and 4 cells remain.
    Cell* const end =
        std::remove_if(m_cells, m_cells + m_numCells, [](const Cell& c) { return !c.hasParent(); });
    // The slots past end still hold constructed objects, and release() will only visit the first
    // m_numCells, so they are destroyed here. The room itself keeps its size.
    for (Cell* c = end; c != m_cells + m_numCells; ++c) c->~Cell();
    m_numCells = static_cast<std::size_t>(end - m_cells);
  }
}
