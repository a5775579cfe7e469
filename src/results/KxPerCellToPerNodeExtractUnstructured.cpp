// Per-cell-to-per-node conversion on an unstructured mesh.
#include "results/KxPerCellToPerNodeExtractUnstructured.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/KxBatchRun.h"
#include "framework/KxNodeIdRange.h"
#include "framework/KxParallel.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiTopology.h"

namespace {

// Cell i's value into value and each of its node ids to node(id), checked against the topology's
// range; false, touching nothing, for a dead cell.
template <typename Topology, typename Set, typename T, typename Node>
bool visitLiveCell(const Topology& topology, const KxNodeIdRange& range, bool hasDeadCells,
                   const Set& input, std::size_t i, T& value, const Node& node) {
  if (hasDeadCells && topology.isDead(i)) return false;
  value = input.get(i);
  const KiCell* cell = topology.getCell(i);
  if (!cell) {
    throw std::logic_error("per-cell to per-node conversion: the topology gives no cell " +
                           std::to_string(i));
  }
  const std::size_t numNodes = cell->getNumNodes();
  for (std::size_t j = 0; j < numNodes; ++j) {
    const std::size_t id = cell->getNodeIndex(j);
    if (!range.contains(id)) range.throwOutside(i, id);
    node(id);
  }
  return true;
}

// Cells per run, runs per wave and node ids per block of the parallel form: all fixed by index,
// never by thread, and none of them changes a sum, since every node still adds its values in
// cell order.
constexpr std::size_t kMeanCellsPerRun = 1024;
constexpr std::size_t kMeanRunsPerWave = 32;
constexpr std::size_t kMeanNodesPerBlock = 2048;

// Node means of the cell values: sums in cell order, then one division per used node. Every
// node id is checked before it is used, so a faulty topology throws before anything is written.
template <typename T>
std::vector<T> averageCellValues(const KiTopologyExplicitI& topology, const KiDataSetI<T>& input) {
  const KxNodeIdRange range(topology);
  const std::size_t endNodeId = topology.getEndNodeId();
  std::vector<T> sums(endNodeId, T{});
  std::vector<std::uint64_t> counts(endNodeId, 0);
  const bool hasDeadCells = topology.hasDeadCells();
  for (std::size_t i = 0; i < topology.getNumCells(); ++i) {
    T value{};
    visitLiveCell(topology, range, hasDeadCells, input, i, value, [&](std::size_t id) {
      sums[id] = value + sums[id];
      ++counts[id];
    });
  }
  for (std::size_t id = 0; id < endNodeId; ++id) {
    if (counts[id] > 0) sums[id] = sums[id] / static_cast<double>(counts[id]);
  }
  return sums;
}

}  // namespace

// The parallel form's runs, named outside the anonymous namespace: the extractor's scratch
// holds them.
namespace kx_per_cell_mean {

// A node use of a run: the node's offset in its block and the index of its cell's value among
// the run's values. Four bytes, so that a wave's uses stay in cache between its two passes.
struct MeanUse {
  MeanUse(std::size_t nodeOffset, std::size_t cellValue)
      : node(static_cast<std::uint16_t>(nodeOffset)),
        value(static_cast<std::uint16_t>(cellValue)) {}
  std::uint16_t node;
  std::uint16_t value;
};
static_assert(kMeanNodesPerBlock <= 65536 && kMeanCellsPerRun <= 65536,
              "a use holds a node offset and a value index in 16 bits each");

// One run of cells of the parallel form: its live cells' values in cell order, and their node
// uses by block of node ids, in cell order within a block. Bucket b holds block firstBlock + b;
// the buckets from numBlocks on, and their contents, are left from earlier runs for their
// storage.
template <typename T>
struct MeanRun {
  std::vector<T> values;
  std::vector<std::vector<MeanUse>> buckets;
  std::size_t firstBlock = 0;
  std::size_t numBlocks = 0;

  bool holds(std::size_t block) const {
    return block >= firstBlock && block - firstBlock < numBlocks;
  }

  // The bucket of block, made (empty) when the run has none yet.
  std::vector<MeanUse>& bucket(std::size_t block) {
    if (numBlocks == 0) {
      firstBlock = block;
    } else if (block < firstBlock) {
      // Blocks below the first: the buckets move up, fresh ones come in front.
      const std::size_t shift = firstBlock - block;
      if (buckets.size() < numBlocks + shift) buckets.resize(numBlocks + shift);
      std::rotate(buckets.begin(), buckets.begin() + numBlocks,
                  buckets.begin() + numBlocks + shift);
      for (std::size_t b = 0; b < shift; ++b) buckets[b].clear();
      firstBlock = block;
      numBlocks += shift;
      return buckets[0];
    }
    const std::size_t at = block - firstBlock;
    if (at >= numBlocks) {
      if (buckets.size() <= at) buckets.resize(at + 1);
      for (std::size_t b = numBlocks; b <= at; ++b) buckets[b].clear();
      numBlocks = at + 1;
    }
    return buckets[at];
  }
};

}  // namespace kx_per_cell_mean

// Scratch of the parallel form, kept by the extractor so that later conversions reuse its
// storage: one wave of runs for each value type, and the per-node counts.
struct KxPerCellMeanScratch {
  std::vector<kx_per_cell_mean::MeanRun<double>> scalarRuns;
  std::vector<kx_per_cell_mean::MeanRun<KbVec3<double>>> vectorRuns;
  std::vector<std::uint64_t> counts;

  std::vector<kx_per_cell_mean::MeanRun<double>>& runs(double*) { return scalarRuns; }
  std::vector<kx_per_cell_mean::MeanRun<KbVec3<double>>>& runs(KbVec3<double>*) {
    return vectorRuns;
  }
};

namespace {

using kx_per_cell_mean::MeanRun;
using kx_per_cell_mean::MeanUse;

// Reads the live cells of [first, end) into run's values and buckets.
template <typename T>
void readMeanRun(const KiTopologyExplicitI& topology, const KxNodeIdRange& range, bool hasDeadCells,
                 const KiDataSetI<T>& input, std::size_t first, std::size_t end, MeanRun<T>& run) {
  run.values.clear();
  run.numBlocks = 0;
  // The bucket of the last block used: the nodes of a cell mostly share a few blocks.
  std::size_t lastBlock = SIZE_MAX;
  std::vector<MeanUse>* last = nullptr;
  for (std::size_t i = first; i < end; ++i) {
    T value{};
    const std::size_t index = run.values.size();
    const bool live =
        visitLiveCell(topology, range, hasDeadCells, input, i, value, [&](std::size_t id) {
          const std::size_t block = id / kMeanNodesPerBlock;
          if (block != lastBlock) {
            last = &run.bucket(block);
            lastBlock = block;
          }
          last->emplace_back(id % kMeanNodesPerBlock, index);
        });
    if (live) run.values.push_back(value);
  }
}

// Adds the uses of blocks [firstBlock, endBlock) of runs, block by block and run after run
// within a block.
template <typename T>
void addMeanBlocks(const std::vector<MeanRun<T>>& runs, std::size_t waveRuns,
                   std::size_t firstBlock, std::size_t endBlock, std::vector<T>& sums,
                   std::vector<std::uint64_t>& counts) {
  for (std::size_t b = firstBlock; b < endBlock; ++b) {
    T* const blockSums = sums.data() + b * kMeanNodesPerBlock;
    std::uint64_t* const blockCounts = counts.data() + b * kMeanNodesPerBlock;
    for (std::size_t r = 0; r < waveRuns; ++r) {
      const MeanRun<T>& run = runs[r];
      if (!run.holds(b)) continue;
      const T* const values = run.values.data();
      for (const MeanUse& use : run.buckets[b - run.firstBlock]) {
        blockSums[use.node] = values[use.value] + blockSums[use.node];
        ++blockCounts[use.node];
      }
    }
  }
}

// The same means in parallel, to the bit. The cells go in waves of runs. Each run of a wave reads
// its live cells' values and node ids into buckets by block of node ids, keeping cell order;
// then each block of the wave adds its uses run after run, so every node sums its values in
// cell order as the serial form does. A faulty cell throws what the serial form throws first.
// Only the sums and counts span every node; the runs of a wave serve the next one.
template <typename T>
std::vector<T> averageCellValuesInParallel(const KiTopologyExplicitI& topology,
                                           const KiDataSetI<T>& input,
                                           KxPerCellMeanScratch& scratch) {
  const KxNodeIdRange range(topology);
  const std::size_t endNodeId = topology.getEndNodeId();
  const std::size_t numCells = topology.getNumCells();
  const bool hasDeadCells = topology.hasDeadCells();
  const std::size_t numRuns = (numCells + kMeanCellsPerRun - 1) / kMeanCellsPerRun;

  std::vector<T> sums(endNodeId, T{});
  std::vector<std::uint64_t>& counts = scratch.counts;
  counts.assign(endNodeId, 0);
  std::vector<MeanRun<T>>& runs = scratch.runs(static_cast<T*>(nullptr));
  if (runs.size() < std::min(numRuns, kMeanRunsPerWave)) {
    runs.resize(std::min(numRuns, kMeanRunsPerWave));
  }
  for (std::size_t firstRun = 0; firstRun < numRuns; firstRun += kMeanRunsPerWave) {
    const std::size_t waveRuns = std::min(kMeanRunsPerWave, numRuns - firstRun);
    kxRunBatches(waveRuns, true, [&](std::size_t r) {
      const std::size_t first = (firstRun + r) * kMeanCellsPerRun;
      readMeanRun(topology, range, hasDeadCells, input, first,
                  std::min(numCells, first + kMeanCellsPerRun), runs[r]);
    });
    std::size_t firstBlock = SIZE_MAX, endBlock = 0;
    for (std::size_t r = 0; r < waveRuns; ++r) {
      if (runs[r].numBlocks == 0) continue;
      firstBlock = std::min(firstBlock, runs[r].firstBlock);
      endBlock = std::max(endBlock, runs[r].firstBlock + runs[r].numBlocks);
    }
    if (endBlock <= firstBlock) continue;
    KxParallel::forRanges(endBlock - firstBlock, 1, true, [&](std::size_t first, std::size_t end) {
      addMeanBlocks(runs, waveRuns, firstBlock + first, firstBlock + end, sums, counts);
    });
  }
  KxParallel::forRanges(endNodeId, 16384, true, [&](std::size_t first, std::size_t end) {
    for (std::size_t id = first; id < end; ++id) {
      if (counts[id] > 0) sums[id] = sums[id] / static_cast<double>(counts[id]);
    }
  });
  return sums;
}

// Replaces the result's values (statistics forgotten, new stamp).
template <typename Set, typename T>
void storeValues(Set& result, std::vector<T> values) {
  result.clear();
  result.reserve(values.size());
  for (const T& value : values) result.append(value);
}

}  // namespace

KiPerCellToPerNodeExtractUnstructured* KiPerCellToPerNodeExtractUnstructured::getNewInstance(
    const KiSurfaceMeshUnstructured& mesh, bool parallel) {
  return new KxPerCellToPerNodeExtractUnstructured(mesh, parallel);
}

KiPerCellToPerNodeExtractUnstructured* KiPerCellToPerNodeExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel) {
  return new KxPerCellToPerNodeExtractUnstructured(mesh, parallel);
}

KxPerCellToPerNodeExtractUnstructured::KxPerCellToPerNodeExtractUnstructured(
    const KiMeshUnstructuredI& mesh, bool parallel)
    : KxPerCellToPerNodeExtract<KiMeshUnstructuredI>(mesh), m_parallel(parallel) {}

KxPerCellToPerNodeExtractUnstructured::~KxPerCellToPerNodeExtractUnstructured() = default;

const KiScalardSetI& KxPerCellToPerNodeExtractUnstructured::extractScalarSet(
    const KiScalardSetI& scalarSet) {
  return convert(
      m_scalarSets, scalarSet, [this](const KiScalardSetI& in) { return average(in); },
      [](KeXtractedScalarSetI<double>& out, std::vector<double> v) {
        storeValues(out, std::move(v));
      });
}

const KiVec3dSetI& KxPerCellToPerNodeExtractUnstructured::extractVec3Set(
    const KiVec3dSetI& vec3Set) {
  return convert(
      m_vec3Sets, vec3Set, [this](const KiVec3dSetI& in) { return average(in); },
      [](KeXtractedVec3SetI<KbVec3<double>>& out, std::vector<KbVec3<double>> v) {
        storeValues(out, std::move(v));
      });
}

template <typename T>
std::vector<T> KxPerCellToPerNodeExtractUnstructured::average(const KiDataSetI<T>& input) const {
  if (!m_parallel) {
    const KxParallel::SerialScope serial(true);
    return averageCellValues(m_mesh.getTopology(), input);
  }
  if (!m_scratch) m_scratch = std::make_unique<KxPerCellMeanScratch>();
  return averageCellValuesInParallel(m_mesh.getTopology(), input, *m_scratch);
}
