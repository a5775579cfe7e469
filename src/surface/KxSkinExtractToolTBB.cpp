// Parallel face pass of the skin.
#include "surface/KxSkinExtractToolTBB.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/concurrent_vector.h>
#include <tbb/task_arena.h>

#include "framework/KxParallel.h"
#include "framework/KxTaskArena.h"

KxSkinExtractToolTBB::KxSkinExtractToolTBB(const KiVolumeTopologyExplicitI& topology,
                                           const KiGeometry& geometry)
    : KxSkinExtractTool(topology, geometry),
      m_partitioner(std::make_unique<tbb::affinity_partitioner>()) {}

KxSkinExtractToolTBB::KxSkinExtractToolTBB(const KxSkinExtractToolTBB& other)
    : KxSkinExtractTool(other), m_partitioner(std::make_unique<tbb::affinity_partitioner>()) {}

KxSkinExtractToolTBB::~KxSkinExtractToolTBB() = default;

std::size_t KxSkinExtractToolTBB::getNumBlocks(std::size_t numCells) {
  const tbb::task_arena* arena = KxTaskArena::get();
  const auto threads = static_cast<std::size_t>(
      arena != nullptr ? arena->max_concurrency() : tbb::this_task_arena::max_concurrency());
  return std::min(numCells, std::max<std::size_t>(1, threads * kBlocksPerThread));
}

std::unique_ptr<KxHashTableForSkin> KxSkinExtractToolTBB::runFacePass() {
  const std::size_t numCells = m_topology->getNumCells();
  if (numCells == 0) return nullptr;

  // Owning pointers: tables of finished chunks are freed if another chunk throws.
  tbb::concurrent_vector<std::unique_ptr<KxHashTableForSkin>> tables;
  const std::size_t numBlocks = getNumBlocks(numCells);
  const KxNodeIdRange nodeIds(*m_topology);
  KxNodeIdFault fault;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, numBlocks, 1),
      [&](const tbb::blocked_range<std::size_t>& blocks) {
        const std::size_t begin = getBlockBegin(blocks.begin(), numBlocks, numCells);
        // Past a bad cell already met, nothing of this block can change what is thrown.
        if (fault.isRecordedBefore(begin)) return;
        auto table = std::make_unique<KxHashTableForSkin>();
        table->resetForCells(numCells);
        std::vector<std::size_t> scratch;
        scratch.reserve(10);
        insertFaces(*table, begin, getBlockBegin(blocks.end(), numBlocks, numCells), scratch,
                    nodeIds, &fault);
        tables.push_back(std::move(table));
      },
      *m_partitioner);
  fault.throwIfAny(nodeIds);

  std::unique_ptr<KxHashTableForSkin> target = std::move(tables[0]);
  for (std::size_t i = 1; i < tables.size(); ++i) {
    target->merge(*tables[i]);
    tables[i].reset();
  }
  return target;
}
