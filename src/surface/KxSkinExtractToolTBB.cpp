// Parallel face pass of the skin.
#include "surface/KxSkinExtractToolTBB.h"

#include <cstddef>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/concurrent_vector.h>
#include <tbb/parallel_for.h>

#include "framework/KxTaskArena.h"

KxSkinExtractToolTBB::KxSkinExtractToolTBB(const KiVolumeTopologyExplicitI& topology)
    : KxSkinExtractTool(topology), m_partitioner(std::make_unique<tbb::affinity_partitioner>()) {}

KxSkinExtractToolTBB::KxSkinExtractToolTBB(const KxSkinExtractToolTBB& other)
    : KxSkinExtractTool(other), m_partitioner(std::make_unique<tbb::affinity_partitioner>()) {}

KxSkinExtractToolTBB::~KxSkinExtractToolTBB() = default;

std::unique_ptr<KxHashTableForSkin> KxSkinExtractToolTBB::runFacePass() {
  const std::size_t numCells = m_topology->getNumCells();
  if (numCells == 0) return nullptr;

  // Owning pointers: tables of finished chunks are freed if another chunk throws.
  tbb::concurrent_vector<std::unique_ptr<KxHashTableForSkin>> tables;
  KxTaskArena::execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, numCells, 1),
        [&](const tbb::blocked_range<std::size_t>& range) {
          auto table = std::make_unique<KxHashTableForSkin>();
          table->resetForCells(numCells);
          std::vector<std::size_t> scratch;
          scratch.reserve(10);
          insertFaces(*table, range.begin(), range.end(), scratch);
          tables.push_back(std::move(table));
        },
        *m_partitioner);
  });

  std::unique_ptr<KxHashTableForSkin> target = std::move(tables[0]);
  for (std::size_t i = 1; i < tables.size(); ++i) {
    target->merge(*tables[i]);
    tables[i].reset();
  }
  return target;
}
