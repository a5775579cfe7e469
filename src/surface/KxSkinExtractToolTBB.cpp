// Parallel face pass of the skin.
#include "surface/KxSkinExtractToolTBB.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// The serial pass's buckets, split into ranges of consecutive buckets.
struct BucketRanges {
  BucketRanges(std::size_t numCells, std::size_t maxRanges)
      : numBuckets(
            KxHashTablePrimes::getBucketCount(KxHashTableForSkin::getExpectedFaces(numCells))),
        numRanges(std::min(maxRanges, numBuckets)) {}

  // The face's bucket in the serial pass's table.
  std::uint32_t bucketOf(const KxSkinFace& face) const {
    return static_cast<std::uint32_t>(KxFacet::computeHashCode()(face) %
                                      static_cast<std::uint32_t>(numBuckets));
  }
  std::size_t rangeOf(std::uint32_t bucket) const {
    return static_cast<std::size_t>(static_cast<unsigned long long>(bucket) * numRanges /
                                    numBuckets);
  }

  std::size_t numBuckets, numRanges;
};

// Moves into mine the candidates of range r, block by block, and frees their slots.
void gatherRange(std::vector<std::vector<Candidate>>& candidates, std::size_t numBlocks,
                 std::size_t numRanges, std::size_t r, std::vector<Candidate>& mine) {
  mine.clear();
  for (std::size_t b = 0; b < numBlocks; ++b) {
    std::vector<Candidate>& slot = candidates[b * numRanges + r];
    std::move(slot.begin(), slot.end(), std::back_inserter(mine));
    std::vector<Candidate>().swap(slot);
  }
}

// Sorts a range's candidates into the serial order and puts the faces met an odd number of
// times into run, bucket by bucket.
void resolveRange(std::vector<Candidate>& mine, std::vector<bool>& met, KxSkinFaceOrder::Run& run) {
  std::sort(mine.begin(), mine.end(),
            [](const Candidate& a, const Candidate& b) { return comesBefore(a, b); });
  run.reserve(mine.size());
  for (std::size_t first = 0; first < mine.size();) {
    std::size_t end = first + 1;
    while (end < mine.size() && mine[end].bucket == mine[first].bucket) ++end;
    resolveBucket(mine, first, end, met, run);
    first = end;
  }
}

// The range pass: each range of buckets gathers its candidates (candidates[b * numRanges + r]
// for block b), sorts them and keeps the faces met an odd number of times, into a run of its own.
std::vector<KxSkinFaceOrder::Run> runRangePass(std::vector<std::vector<Candidate>>& candidates,
                                               std::size_t numBlocks, std::size_t numRanges) {
  std::vector<KxSkinFaceOrder::Run> runs(numRanges);
  tbb::auto_partitioner rangePartitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, numRanges, 1),
      [&](const tbb::blocked_range<std::size_t>& ranges) {
        std::vector<Candidate> mine;
        std::vector<bool> met;
        for (std::size_t r = ranges.begin(); r < ranges.end(); ++r) {
          gatherRange(candidates, numBlocks, numRanges, r, mine);
          resolveRange(mine, met, runs[r]);
        }
      },
      rangePartitioner);
  return runs;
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

template <typename Table, typename HandOver>
void KxSkinExtractToolTBB::runBlockPass(std::size_t numCells, std::size_t numBlocks,
                                        const KxNodeIdRange& nodeIds, KxNodeIdFault& fault,
                                        const HandOver& handOver) {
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
          table.forEach([&](const KxSkinFace& face) { handOver(b, face); });
        }
      },
      *m_partitioner);
}

std::unique_ptr<KxSkinFaceOrder> KxSkinExtractToolTBB::runFacePass() {
  const std::size_t numCells = m_topology->getNumCells();
  if (numCells == 0) return nullptr;
  const BucketRanges buckets(numCells, kNumRanges);
  const std::size_t numRanges = buckets.numRanges;
  // candidates[b * numRanges + r]: faces left in block b whose bucket falls in range r. Each
  // block writes its own slots only.
  const std::size_t numBlocks = getNumBlocks(numCells);
  std::vector<std::vector<Candidate>> candidates(numBlocks * numRanges);
  const auto handOver = [&](std::size_t b, const KxSkinFace& face) {
    const std::uint32_t bucket = buckets.bucketOf(face);
    candidates[b * numRanges + buckets.rangeOf(bucket)].push_back(Candidate{bucket, face});
  };
  const KxNodeIdRange nodeIds(*m_topology);
  KxNodeIdFault fault;
  if (KxSkinFaceTable::fits(numCells, nodeIds)) {
    runBlockPass<KxSkinFaceTable>(numCells, numBlocks, nodeIds, fault, handOver);
  } else {
    runBlockPass<KxSkinFaceTableWide>(numCells, numBlocks, nodeIds, fault, handOver);
  }
  fault.throwIfAny(nodeIds);
  return std::make_unique<KxSkinFaceOrder>(runRangePass(candidates, numBlocks, numRanges), true);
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
