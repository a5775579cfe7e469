// Owner cell and facet of every face left by a face pass of the skin, in the skin's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// One face: facet `facet` of cell `owner`, and the bucket it takes in the serial pass's table
// (its sort key).
struct KxSkinFaceEntry {
  std::size_t owner;
  std::uint32_t facet;
  std::uint32_t bucket;
};

// The skin's order is bucket by bucket, within a bucket the later occurrence (owner cell, then
// facet) first. The serial pass hands over one run, the parallel pass runs of consecutive
// buckets, each in order after the previous one. 16 bytes per face: the keys stay in the pass.
class KxSkinFaceOrder {
 public:
  using Run = std::vector<KxSkinFaceEntry>;

  KxSkinFaceOrder(std::vector<Run> runs, bool parallel)
      : m_runs(std::move(runs)), m_parallel(parallel) {}

  std::size_t size() const {
    std::size_t n = 0;
    for (const Run& run : m_runs) n += run.size();
    return n;
  }
  const std::vector<Run>& getRuns() const { return m_runs; }
  // True for the runs of a parallel pass, which are read in parallel.
  bool isParallel() const { return m_parallel; }

  // Whether a comes before b in the skin's order.
  static bool comesBefore(const KxSkinFaceEntry& a, const KxSkinFaceEntry& b) {
    if (a.bucket != b.bucket) return a.bucket < b.bucket;
    if (a.owner != b.owner) return a.owner > b.owner;
    return a.facet > b.facet;
  }

 private:
  std::vector<Run> m_runs;
  bool m_parallel;
};
