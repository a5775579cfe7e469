// Parallel face pass of the skin: one face table per block of cells, merged into the serial
// pass's faces and order.
#pragma once

#include <memory>

#include <tbb/partitioner.h>

#include "surface/KxSkinExtractTool.h"

// Everything runs on the module's task arena. Each block of consecutive cells fills a table sized
// for its own cells and hands over the faces left in it, spread by the bucket they take in the
// serial pass's table (same bucket count) over ranges of buckets. Each range then sorts its faces
// by bucket and, within a bucket, latest first, and keeps a face met an odd number of times:
// that is the serial table's iteration order (a chain lists its faces latest first). A face met
// three or more times keeps its last occurrence among those left in the blocks. The
// partitioner is the tool's own (it replays the block-to-thread mapping between runs), so two
// extractors running at once never share one.
class KxSkinExtractToolTBB : public KxSkinExtractTool {
 public:
  KxSkinExtractToolTBB(const KiVolumeTopologyExplicitI& topology, const KiGeometry& geometry);
  // A copy gets a partitioner of its own.
  KxSkinExtractToolTBB(const KxSkinExtractToolTBB& other);
  ~KxSkinExtractToolTBB() override;

 protected:
  std::unique_ptr<KxSkinFaceOrder> runFacePass() override;
  // The runs checked in parallel; the same cell and id are thrown for as serially.
  void checkOwnerCells(const KxSkinFaceOrder& faces) const override;

 private:
  // One block per thread: the faces left on the boundaries between blocks are held until the
  // merge, so more blocks balance the load better but raise the peak heap. Ranges of buckets of
  // the merge.
  static constexpr std::size_t kBlocksPerThread = 1;
  static constexpr std::size_t kNumRanges = 256;
  // Number of blocks, from the arena's thread count; at most one per cell.
  static std::size_t getNumBlocks(std::size_t numCells);
  // First cell of block b of numBlocks.
  static std::size_t getBlockBegin(std::size_t b, std::size_t numBlocks, std::size_t numCells) {
    return static_cast<std::size_t>(static_cast<unsigned long long>(numCells) * b / numBlocks);
  }
  // The block pass: each block of numBlocks over the numCells cells fills a Table of its own,
  // then hands every face left in it to handOver(b, face), from the block's thread. A block past
  // a bad cell already recorded in fault stops.
  template <typename Table, typename HandOver>
  void runBlockPass(std::size_t numCells, std::size_t numBlocks, const KxNodeIdRange& nodeIds,
                    KxNodeIdFault& fault, const HandOver& handOver);

  std::unique_ptr<tbb::affinity_partitioner> m_partitioner;
};
