// Per-cell-to-per-node conversion on an unstructured mesh.
#include "results/KxPerCellToPerNodeExtractUnstructured.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxBatchRun.h"
#include "framework/KxNodeIdRange.h"
#include "framework/KxParallel.h"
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

// Cells per run and node ranges of the parallel form; both fixed by index, never by thread.
constexpr std::size_t kMeanCellsPerRun = 4096;
constexpr std::size_t kNodeRanges = 64;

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

// The same means in parallel, to the bit. Each run of cells reads its live cells' values and
// node ids and sorts the (node, value) uses into the node ranges they fall in, keeping cell
// order; each node range then adds its uses run after run, so every node sums its values in
// cell order as the serial form does. A faulty cell throws what the serial form throws first.
template <typename T>
std::vector<T> averageCellValuesInParallel(const KiTopologyExplicitI& topology,
                                           const KiDataSetI<T>& input) {
  const KxNodeIdRange range(topology);
  const std::size_t endNodeId = topology.getEndNodeId();
  const std::size_t numCells = topology.getNumCells();
  const bool hasDeadCells = topology.hasDeadCells();
  const std::size_t numRuns = (numCells + kMeanCellsPerRun - 1) / kMeanCellsPerRun;
  const std::size_t nodesPerRange =
      std::max<std::size_t>(1, (endNodeId + kNodeRanges - 1) / kNodeRanges);
  const std::size_t numRanges = (endNodeId + nodesPerRange - 1) / nodesPerRange;

  // A use: node id and the index of its cell's value among the run's values.
  struct Use {
    std::size_t id;
    std::size_t value;
  };
  struct Run {
    std::vector<T> values;
    std::vector<std::vector<Use>> uses;
  };
  std::vector<Run> runs(numRuns);
  kxRunBatches(numRuns, true, [&](std::size_t r) {
    Run& run = runs[r];
    run.uses.resize(numRanges);
    const std::size_t end = std::min(numCells, (r + 1) * kMeanCellsPerRun);
    for (std::size_t i = r * kMeanCellsPerRun; i < end; ++i) {
      T value{};
      const bool live =
          visitLiveCell(topology, range, hasDeadCells, input, i, value, [&](std::size_t id) {
            run.uses[id / nodesPerRange].push_back(Use{id, run.values.size()});
          });
      if (live) run.values.push_back(value);
    }
  });

  std::vector<T> sums(endNodeId, T{});
  kxRunBatches(numRanges, true, [&](std::size_t b) {
    const std::size_t first = b * nodesPerRange;
    const std::size_t end = std::min(endNodeId, first + nodesPerRange);
    std::vector<std::uint64_t> counts(end - first, 0);
    for (const Run& run : runs) {
      for (const Use& use : run.uses[b]) {
        sums[use.id] = run.values[use.value] + sums[use.id];
        ++counts[use.id - first];
      }
    }
    for (std::size_t id = first; id < end; ++id) {
      if (counts[id - first] > 0) sums[id] = sums[id] / static_cast<double>(counts[id - first]);
    }
  });
  return sums;
}

// Replaces the result's values (statistics forgotten, new stamp).
template <typename Set, typename T>
void storeValues(Set& result, std::vector<T> values) {
  result.assign(values.size(), T{});
  for (std::size_t id = 0; id < values.size(); ++id) result.set(id, values[id]);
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
  return averageCellValuesInParallel(m_mesh.getTopology(), input);
}
