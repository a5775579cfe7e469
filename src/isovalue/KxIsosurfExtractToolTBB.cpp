// Parallel passes of the isosurface on the module's task arena.
#include "isovalue/KxIsosurfExtractToolTBB.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "framework/KxParallel.h"
#include "framework/KxTaskArena.h"

namespace {

// Crossing cells per chunk of pass 2: at least kMinChunk, else about kChunksPerThread chunks
// per thread of the arena. The result does not depend on the split.
constexpr std::size_t kMinChunk = 16;
constexpr std::size_t kChunksPerThread = 2;

}  // namespace

KxIsosurfExtractToolTBB::KxIsosurfExtractToolTBB(const KiVolumeTopologyExplicitI& topology)
    : KxIsosurfExtractTool(topology),
      m_partitioner(std::make_unique<tbb::affinity_partitioner>()),
      m_chunks(KxIsosurfPolygonChunks::take()) {}

// The new body starts with an empty list but must scan the same way as the body it splits from,
// hence the copy of m_scan. Its partitioner, chunks and block table stay null.
KxIsosurfExtractToolTBB::KxIsosurfExtractToolTBB(KxIsosurfExtractToolTBB& other, tbb::split)
    : KxIsosurfExtractTool(other, RunInputs()), m_scan(other.m_scan) {}

KxIsosurfExtractToolTBB::~KxIsosurfExtractToolTBB() {
  // Split bodies also end here, passing a null pointer, since only the root tool takes chunks.
  KxIsosurfPolygonChunks::keep(std::move(m_chunks));
}

void KxIsosurfExtractToolTBB::operator()(const tbb::blocked_range<std::size_t>& range) {
  if (m_scan == Scan::Stored) {
    findCrossingCellsStored(range.begin(), range.end());
    return;
  }
  if (m_scan == Scan::Cells) {
    // Past a bad cell already met, nothing of this range can change what is thrown.
    if (m_fault->isRecordedBefore(range.begin())) return;
    findCrossingCellsInRange(range.begin(), range.end());
    return;
  }
  // Each body makes its own table at its first block, so bodies on different threads never share
  // one.
  if (!m_blockTable) m_blockTable = std::make_unique<StepTable>();
  for (std::size_t b = range.begin(); b < range.end(); ++b) {
    // The range counts blocks while faults are recorded by cell id, hence the conversion to the
    // block's first cell.
    if (m_fault->isRecordedBefore(b * kBlockCells)) return;
    if (!findCrossingCellsStoring(b, *m_blockTable)) return;
  }
}

void KxIsosurfExtractToolTBB::join(KxIsosurfExtractToolTBB& right) {
  // Swapping spares a copy when the left body found nothing; the right body's list is not needed
  // after the join.
  if (m_crossingCells.empty()) {
    m_crossingCells.swap(right.m_crossingCells);
    return;
  }
  m_crossingCells.insert(m_crossingCells.end(), right.m_crossingCells.begin(),
                         right.m_crossingCells.end());
}

void KxIsosurfExtractToolTBB::findCrossingCells() {
  const std::size_t numCells = m_topology->getNumCells();
  NodeCache& cache = *m_store;
  if (cache.source.classify() != KxChange::None) cache.clear();
  if (numCells == 0) return;
  KxNodeIdFault fault;
  // Declared after fault and so destroyed before it: m_fault never outlives its target, even when
  // the search throws. Resetting m_scan matters too, because the plain cell scan below relies on
  // finding Scan::Cells.
  struct Scope {
    KxIsosurfExtractToolTBB* tool;
    ~Scope() {
      tool->m_fault = nullptr;
      tool->m_scan = Scan::Cells;
    }
  } scope{this};
  m_fault = &fault;
  // A filled store serves filtered searches as well; only filling it requires a search without a
  // filter.
  if (!cache.empty()) {
    m_scan = Scan::Stored;
    KxParallel::parallelReduce(tbb::blocked_range<std::size_t>(0, cache.blocks.size(), 1), *this,
                               *m_partitioner);
  } else if (m_filter == nullptr && isStorable()) {
    scanAndStore();
  } else {
    KxParallel::parallelReduce(tbb::blocked_range<std::size_t>(0, numCells, 1), *this,
                               *m_partitioner);
  }
  fault.throwIfAny(m_nodeIds);
}

void KxIsosurfExtractToolTBB::scanAndStore() {
  NodeCache& cache = *m_store;
  // Must come before the reduction, whose range is taken from the number of blocks set up here.
  cache.resetFor(m_topology->getNumCells());
  m_scan = Scan::Storing;
  try {
    KxParallel::parallelReduce(tbb::blocked_range<std::size_t>(0, cache.blocks.size(), 1), *this,
                               *m_partitioner);
  } catch (...) {
    cache.clear();
    throw;
  }
  // The bound is the cell count, so this asks whether any bad cell was recorded. The store is then
  // incomplete and is dropped; the caller throws for the fault.
  if (m_fault->isRecordedBefore(cache.bytes.size())) {
    cache.clear();
    return;
  }
  cache.source.record();
}

void KxIsosurfExtractToolTBB::packSigns() {
  // Rounds up to whole words: 130 signs give 193 / 64 = 3 words. Tasks below split between words,
  // so no two write the same one.
  m_packedSigns.resize((m_signs->size() + 63) / 64);
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, m_packedSigns.size(), 1024),
      [this](const tbb::blocked_range<std::size_t>& words) {
        packSignWords(words.begin(), words.end());
      },
      partitioner);
  m_words = m_packedSigns.data();
}

void KxIsosurfExtractToolTBB::cutCrossingCells(KeIsosurfMeshBeforeTessellationI& result) {
  const std::size_t numCells = m_crossingCells.size();
  if (KxParallel::isSerial() || numCells < 2 * kMinChunk) {
    KxIsosurfExtractTool::cutCrossingCells(result);
    return;
  }
  // With 8 threads, 10000 cells give chunks of 10000 / 16 = 625, while 100 cells would give 6 and
  // are raised to 16, making 7 chunks, the last one of 4 cells.
  const std::size_t chunkSize = std::max(
      kMinChunk,
      numCells / (kChunksPerThread * std::max<std::size_t>(1, KxTaskArena::getMaxConcurrency())));
  const std::size_t numChunks = (numCells + chunkSize - 1) / chunkSize;
  m_chunks->prepare(numChunks, m_nodeIds.getBegin(), m_nodeIds.getBegin() + m_nodeIds.getSize(),
                    chunkSize);
  // A chunk stops at its first failing cell; the lowest chunk's failure is the serial one.
  std::vector<std::exception_ptr> failures(numChunks);
  const std::size_t beginNodeId = m_nodeIds.getBegin();
  tbb::simple_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, numChunks, 1),
      [&](const tbb::blocked_range<std::size_t>& chunks) {
        CutScratch scratch;
        for (std::size_t c = chunks.begin(); c < chunks.end(); ++c) {
          KxIsosurfPolygonChunk& chunk = m_chunks->getChunk(c);
          const std::size_t first = c * chunkSize;
          const std::size_t end = std::min(numCells, first + chunkSize);
          chunk.reset(end - first);
          try {
            for (std::size_t i = first; i < end; ++i) {
              cutCell(chunk, m_crossingCells[i], beginNodeId, scratch);
            }
          } catch (...) {
            // Kept per chunk instead of escaping, which would cancel other chunks and let timing
            // decide which failure is reported. Each chunk writes only its own slot, so no lock is
            // needed.
            failures[c] = std::current_exception();
          }
          m_chunks->finishChunk(chunk);
        }
      },
      partitioner);
  // Runs before the merge, so a failed cut adds no polygons to result here.
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  m_chunks->mergeInto(result, numChunks);
}
