// Skin cells before tessellation from a face table.
#include "surface/KeSkinTopologyBeforeTessellationI.h"

#include <algorithm>
#include <atomic>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"

void KeSkinTopologyBeforeTessellationI::clear() {
  KeSurfaceTopologyBeforeTessellationI::clear();
  m_cells.clear();
  m_endNodeId = 0;
}

void KeSkinTopologyBeforeTessellationI::addFaces(const KxSkinFaces& faces) {
  clear();
  const KiVolumeTopologyExplicitI& topology = m_mesh->getTopology();
  if (faces.getTable() != nullptr) {
    m_cells.reserve(faces.size());
    faces.forEach([&](const KxSkinFace& face) {
      const KiVolumeCell* parent = topology.getCell(face.getOwnerCell());
      // The pass only keeps faces of cells it was given; a topology that changed since then and
      // no longer has the cell contributes nothing.
      if (parent == nullptr) return;
      m_cells.emplace_back(topology, parent, face.getOwnerCell(), face.facetIndex);
    });
    return;
  }

  // Runs in order: run r's cells start at firsts[r].
  const std::vector<std::vector<KxSkinFace>>& runs = faces.getRuns();
  std::vector<std::size_t> firsts(runs.size() + 1, 0);
  for (std::size_t r = 0; r < runs.size(); ++r) firsts[r + 1] = firsts[r] + runs[r].size();
  m_cells.resize(firsts.back());
  std::atomic<bool> lost{false};
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, runs.size(), 1),
      [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t r = range.begin(); r < range.end(); ++r) {
          KeXSkinCellBeforeTessellation* cell = m_cells.data() + firsts[r];
          for (const KxSkinFace& face : runs[r]) {
            const KiVolumeCell* parent = topology.getCell(face.getOwnerCell());
            if (parent == nullptr) {
              lost.store(true, std::memory_order_relaxed);
            } else {
              cell->assign(topology, parent, face.getOwnerCell(), face.facetIndex);
            }
            ++cell;
          }
        }
      },
      partitioner);
  // Faces whose cell the topology no longer has leave no cell, as in the serial order.
  if (lost.load()) {
    m_cells.erase(
        std::remove_if(m_cells.begin(), m_cells.end(),
                       [](const KeXSkinCellBeforeTessellation& c) { return !c.hasParent(); }),
        m_cells.end());
  }
}
