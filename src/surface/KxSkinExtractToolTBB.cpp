// Parallel face pass of the skin.
#include "surface/KxSkinExtractToolTBB.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/task_arena.h>

#include "framework/KxParallel.h"
#include "framework/KxTaskArena.h"

namespace {

// A face left in a block's table with its bucket in the serial pass's table.
struct Candidate {
  std::uint32_t bucket;
  KxSkinFace face;
};

// Bucket first, then the later occurrence (owner cell, then facet) first: the skin's order.
bool comesBefore(const Candidate& a, const Candidate& b) {
  if (a.bucket != b.bucket) return a.bucket < b.bucket;
  if (a.face.getOwnerCell() != b.face.getOwnerCell()) {
    return a.face.getOwnerCell() > b.face.getOwnerCell();
  }
  return a.face.facetIndex > b.face.facetIndex;
}

// Appends to out the faces among one bucket's candidates [first, end) (sorted latest first) that
// are met an odd number of times, each as its latest occurrence, latest first. Chains are short,
// so the faces are compared pairwise, as the serial table's insertion does.
void resolveBucket(std::vector<Candidate>& candidates, std::size_t first, std::size_t end,
                   std::vector<bool>& met, KxSkinFaceOrder::Run& out) {
  auto entry = [&](const Candidate& c) {
    return KxSkinFaceEntry{c.face.getOwnerCell(), static_cast<std::uint32_t>(c.face.facetIndex),
                           c.bucket};
  };
  if (end - first == 1) {
    out.push_back(entry(candidates[first]));
    return;
  }
  met.assign(end - first, false);
  for (std::size_t i = first; i < end; ++i) {
    if (met[i - first]) continue;
    std::size_t count = 1;
    for (std::size_t j = i + 1; j < end; ++j) {
      if (!met[j - first] && candidates[j].face == candidates[i].face) {
        met[j - first] = true;
        ++count;
      }
    }
    if (count % 2 == 1) out.push_back(entry(candidates[i]));
  }
}

}  // namespace

KxSkinExtractToolTBB::KxSkinExtractToolTBB(const KiVolumeTopologyExplicitI& topology,
                                           const KiGeometry& geometry)
    : KxSkinExtractTool(topology, geometry),
      m_partitioner(std::make_unique<tbb::affinity_partitioner>()) {}

KxSkinExtractToolTBB::KxSkinExtractToolTBB(const KxSkinExtractToolTBB& other)
    : KxSkinExtractTool(other), m_partitioner(std::make_unique<tbb::affinity_partitioner>()) {}

KxSkinExtractToolTBB::~KxSkinExtractToolTBB() = default;

std::size_t KxSkinExtractToolTBB::getNumBlocks(std::size_t numCells) {
  const std::size_t threads = KxTaskArena::getMaxConcurrency();
  return std::min(numCells, std::max<std::size_t>(1, threads * kBlocksPerThread));
}

std::unique_ptr<KxSkinFaceOrder> KxSkinExtractToolTBB::runFacePass() {
  const std::size_t numCells = m_topology->getNumCells();
  if (numCells == 0) return nullptr;

  // The serial pass's bucket count, split into ranges of consecutive buckets.
  const std::size_t numBuckets =
      KxHashTablePrimes::getBucketCount(KxHashTableForSkin::getExpectedFaces(numCells));
  const std::size_t numRanges = std::min(kNumRanges, numBuckets);
  auto rangeOf = [&](std::uint32_t bucket) {
    return static_cast<std::size_t>(static_cast<unsigned long long>(bucket) * numRanges /
                                    numBuckets);
  };

  // candidates[b * numRanges + r]: faces left in block b whose bucket falls in range r. Each
  // block writes its own slots only.
  const std::size_t numBlocks = getNumBlocks(numCells);
  std::vector<std::vector<Candidate>> candidates(numBlocks * numRanges);
  const KxNodeIdRange nodeIds(*m_topology);
  KxNodeIdFault fault;
  auto blockPass = [&](auto* tableType) {
    using Table = std::remove_pointer_t<decltype(tableType)>;
    KxParallel::parallelFor(
        tbb::blocked_range<std::size_t>(0, numBlocks, 1),
        [&](const tbb::blocked_range<std::size_t>& blocks) {
          std::vector<std::size_t> scratch;
          scratch.reserve(10);
          Table table;
          for (std::size_t b = blocks.begin(); b < blocks.end(); ++b) {
            const std::size_t begin = getBlockBegin(b, numBlocks, numCells);
            const std::size_t end = getBlockBegin(b + 1, numBlocks, numCells);
            // Past a bad cell already met, nothing of this block can change what is thrown.
            if (fault.isRecordedBefore(begin)) return;
            table.reset(end - begin, nodeIds);
            insertFaces(table, begin, end, scratch, nodeIds, &fault);
            std::vector<Candidate>* slots = &candidates[b * numRanges];
            table.forEach([&](const KxSkinFace& face) {
              const auto bucket = static_cast<std::uint32_t>(
                  KxFacet::computeHashCode()(face) % static_cast<std::uint32_t>(numBuckets));
              slots[rangeOf(bucket)].push_back(Candidate{bucket, face});
            });
          }
        },
        *m_partitioner);
  };
  if (KxSkinFaceTable::fits(numCells, nodeIds)) {
    blockPass(static_cast<KxSkinFaceTable*>(nullptr));
  } else {
    blockPass(static_cast<KxSkinFaceTableWide*>(nullptr));
  }
  fault.throwIfAny(nodeIds);

  // Each range gathers its candidates block by block, sorts them into the serial order and
  // keeps the faces met an odd number of times.
  std::vector<KxSkinFaceOrder::Run> runs(numRanges);
  tbb::auto_partitioner rangePartitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, numRanges, 1),
      [&](const tbb::blocked_range<std::size_t>& ranges) {
        std::vector<Candidate> mine;
        std::vector<bool> met;
        for (std::size_t r = ranges.begin(); r < ranges.end(); ++r) {
          mine.clear();
          for (std::size_t b = 0; b < numBlocks; ++b) {
            std::vector<Candidate>& slot = candidates[b * numRanges + r];
            std::move(slot.begin(), slot.end(), std::back_inserter(mine));
            std::vector<Candidate>().swap(slot);
          }
          std::sort(mine.begin(), mine.end(),
                    [](const Candidate& a, const Candidate& b) { return comesBefore(a, b); });
          KxSkinFaceOrder::Run& run = runs[r];
          run.reserve(mine.size());
          for (std::size_t first = 0; first < mine.size();) {
            std::size_t end = first + 1;
            while (end < mine.size() && mine[end].bucket == mine[first].bucket) ++end;
            resolveBucket(mine, first, end, met, run);
            first = end;
          }
        }
      },
      rangePartitioner);
  return std::make_unique<KxSkinFaceOrder>(std::move(runs), true);
}

void KxSkinExtractToolTBB::checkOwnerCells(const KxSkinFaceOrder& faces) const {
  const std::vector<KxSkinFaceOrder::Run>& runs = faces.getRuns();
  const KxNodeIdRange nodeIds(*m_topology);
  KxNodeIdFault fault;
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, runs.size(), 1),
      [&](const tbb::blocked_range<std::size_t>& range) {
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::pair<std::size_t, std::size_t> bad{kNone, 0};
        for (std::size_t r = range.begin(); r < range.end(); ++r) {
          const KxSkinFaceOrder::Run& run = runs[r];
          const auto found = findBadOwner(run.data(), run.data() + run.size(), bad.first, nodeIds);
          if (found.first < bad.first) bad = found;
        }
        if (bad.first != kNone) fault.record(bad.first, bad.second);
      },
      partitioner);
  fault.throwIfAny(nodeIds);
}
