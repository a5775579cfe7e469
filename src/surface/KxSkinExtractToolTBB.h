// Parallel face pass of the skin: one face table per chunk of cells, merged in order.
#pragma once

#include <memory>

#include <tbb/partitioner.h>

#include "surface/KxSkinExtractTool.h"

// The chunks run on the module's task arena. Each chunk owns its table, sized for the whole
// mesh; the merge walks them in the order they were appended, on the calling thread. The
// partitioner is the tool's own (it replays the chunk-to-thread mapping between runs), so two
// extractors running at once never share one.
class KxSkinExtractToolTBB : public KxSkinExtractTool {
 public:
  KxSkinExtractToolTBB(const KiVolumeTopologyExplicitI& topology, const KiGeometry& geometry);
  // A copy gets a partitioner of its own.
  KxSkinExtractToolTBB(const KxSkinExtractToolTBB& other);
  ~KxSkinExtractToolTBB() override;

 protected:
  std::unique_ptr<KxHashTableForSkin> runFacePass() override;

 private:
  // Every chunk's table is sized for the whole mesh, so memory and merge work grow with the
  // number of chunks: the loop runs over a few blocks of consecutive cells per thread of the
  // arena rather than over single cells.
  static constexpr std::size_t kBlocksPerThread = 1;
  // Number of blocks, from the arena's thread count; at most one per cell.
  static std::size_t getNumBlocks(std::size_t numCells);
  // First cell of block b of numBlocks.
  static std::size_t getBlockBegin(std::size_t b, std::size_t numBlocks, std::size_t numCells) {
    return static_cast<std::size_t>(static_cast<unsigned long long>(numCells) * b / numBlocks);
  }

  std::unique_ptr<tbb::affinity_partitioner> m_partitioner;
};
