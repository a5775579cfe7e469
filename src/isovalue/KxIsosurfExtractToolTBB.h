// Isosurface engine whose two passes run in parallel.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "isovalue/KxIsosurfExtractTool.h"
#include "isovalue/KxIsosurfPolygonChunk.h"

// The tool is its own reduction body: each body scans sub-ranges (of cells, or of blocks of the
// store of the cells read) into its own list, and a join
// appends the right neighbour's list to the left one's. TBB joins neighbouring ranges left to
// right, so the final list is the serial scan's list, in the same order. Pass 2 cuts runs of
// consecutive crossing cells into chunks on several threads and merges them into the serial
// numbering. The topology, its cells and the filter are read concurrently.
class KxIsosurfExtractToolTBB : public KxIsosurfExtractTool {
 public:
  explicit KxIsosurfExtractToolTBB(const KiVolumeTopologyExplicitI& topology);
  // Splitting constructor: same run inputs, empty list, no partitioner.
  KxIsosurfExtractToolTBB(KxIsosurfExtractToolTBB& other, tbb::split);
  ~KxIsosurfExtractToolTBB() override;

  void operator()(const tbb::blocked_range<std::size_t>& range);
  void join(KxIsosurfExtractToolTBB& right);

 protected:
  // The parallel scan; a bad cell met by any body is thrown for after the reduction.
  void findCrossingCells() override;
  // Packs the words of the signs in parallel (the signs are the extractor's own bits).
  void packSigns() override;
  // Cuts chunks of the list in parallel and merges them; short lists are cut serially.
  void cutCrossingCells(KeIsosurfMeshBeforeTessellationI& result) override;

 private:
  // What the bodies of the search read: the cells, the store, or the cells while storing them.
  enum class Scan { Cells, Stored, Storing };
  // Scans every cell while filling the store block by block; keeps nothing on a bad cell.
  void scanAndStore();

  Scan m_scan = Scan::Cells;
  // A body's table of the block it stores.
  std::unique_ptr<StepTable> m_blockTable;
  // Owned by this extractor's tool so that repeated runs reuse the thread placement of earlier
  // ones; a process-wide partitioner would be shared by extractors running on different
  // application threads.
  std::unique_ptr<tbb::affinity_partitioner> m_partitioner;
  // Kept between runs so that steady rebuilds reuse their storage, and handed to the next tool
  // when this one dies (KxIsosurfPolygonChunks::keep); null in split bodies.
  std::unique_ptr<KxIsosurfPolygonChunks> m_chunks;
};
