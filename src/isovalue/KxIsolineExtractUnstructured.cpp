// Isoline extractor of unstructured surface meshes.
#include "isovalue/KxIsolineExtractUnstructured.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxDeadCellFilter.h"
#include "framework/KxNodeIdRange.h"
#include "framework/KxShiftIsovalue.h"
#include "framework/KxTaskArena.h"

KiIsolineExtractUnstructured* KiIsolineExtractUnstructured::getNewInstance(
    const KiSurfaceMeshUnstructured& mesh, bool parallel) {
  return new KxIsolineExtractUnstructured(mesh, parallel);
}

KxIsolineExtractUnstructured::KxIsolineExtractUnstructured(const KiSurfaceMeshUnstructured& mesh,
                                                           bool parallel)
    : m_mesh(&mesh), m_parallel(parallel) {
  // A new level list, field, filter or topology rebuilds; moved nodes move the lines.
  m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
  m_changes.watch(KxInput::DataSet, nullptr, KxChange::Rebuild);
  m_changes.watchParameter(KxParameter::Level, KxChange::Rebuild);
}

KxIsolineExtractUnstructured::~KxIsolineExtractUnstructured() = default;

void KxIsolineExtractUnstructured::sortIsovalues(std::vector<double>& isovalues) {
  // A total order: NaNs after every number, so the sort is defined whatever the list holds.
  std::stable_sort(isovalues.begin(), isovalues.end(), [](double a, double b) {
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
  });
  // NaN never equals its predecessor, so every NaN is kept.
  isovalues.erase(std::unique(isovalues.begin(), isovalues.end()), isovalues.end());
  isovalues.shrink_to_fit();
}

namespace {

// Nodes or cells per chunk of the parallel passes, at least; the result does not depend on the
// split.
constexpr std::size_t kMinLineChunk = 2048;
constexpr std::size_t kLineChunksPerThread = 4;

// The number of chunks a parallel pass cuts n items into.
std::size_t numChunks(std::size_t n) {
  const std::size_t most =
      kLineChunksPerThread * std::max<std::size_t>(1, KxTaskArena::getMaxConcurrency());
  return std::max<std::size_t>(1, std::min(most, n / kMinLineChunk));
}

// body(chunk, first, end) over the chunks of [0, n), in parallel on the module's arena.
template <typename Body>
void forChunks(std::size_t n, std::size_t chunks, const Body& body) {
  tbb::simple_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, chunks, 1),
      [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t c = r.begin(); c < r.end(); ++c) {
          body(c, n / chunks * c + std::min(c, n % chunks),
               n / chunks * (c + 1) + std::min(c + 1, n % chunks));
        }
      },
      partitioner);
}

// The edge hash size of a level: a closed line meets each cut edge twice.
std::size_t expectedEdges(std::size_t numCrossings) { return numCrossings / 2 + 1; }

}  // namespace

const std::vector<const KiLineMeshUnstructured*>& KxIsolineExtractUnstructured::extractIsoline(
    std::vector<double>& isovalues, const KiScalardSetI& scalars, const KiCellFilterI* cellFilter) {
  sortIsovalues(isovalues);
  // Levels compare exactly: a list holding a NaN never matches, so it always rebuilds.
  m_changes.setInput(KxInput::CellFilter, cellFilter);
  m_changes.setInput(KxInput::DataSet, &scalars);
  m_changes.setParameter(KxParameter::Level, isovalues.data(), isovalues.size());
  const KxChange change = m_changes.classify();
  if (change == KxChange::MoveNodes) {
    const bool parallel = runsInParallel();
    runUpdate(&m_changes, KxCallbackFlags::nodesMoved(), [&] {
      for (auto& mesh : m_meshes) mesh->computeCoords(m_mesh->getGeometry(), parallel);
    });
  } else if (change != KxChange::None) {
    const KxDeadCellFilterScopeI filter(m_mesh->getTopology(), cellFilter);
    buildIsolines(isovalues, scalars, filter.get());
  }
  return m_results;
}

void KxIsolineExtractUnstructured::buildIsolines(const std::vector<double>& isovalues,
                                                 const KiScalardSetI& scalars,
                                                 const KiCellFilterI* filter) {
  // A set of another binding is never read: every level gets an empty mesh.
  const bool perNode = scalars.getBinding() == KiDataSet::PER_NODE;
  std::vector<double> levels(isovalues);
  m_crossings.resize(levels.size());
  for (std::vector<Crossing>& list : m_crossings) list.clear();
  if (perNode && !levels.empty()) {
    shiftLevels(levels, scalars);
    // The search reads every node id of the accepted cells and throws at a bad one before
    // anything changes.
    findCrossings(levels, scalars, filter);
  }

  runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
    // Each mesh takes its level as shifted above, which is what the mesh's own shift gives.
    if (levels.size() == m_meshes.size()) {
      for (std::size_t w = 0; w < m_meshes.size(); ++w) {
        m_meshes[w]->reset(levels[w], expectedEdges(m_crossings[w].size()));
      }
    } else {
      m_results.clear();
      m_meshes.clear();
      for (auto& entry : m_scalarLists) entry.second.clear();
      for (auto& entry : m_vec3Lists) entry.second.clear();
      for (std::size_t w = 0; w < levels.size(); ++w) {
        m_meshes.push_back(
            std::make_unique<KeIsolineMesh>(levels[w], expectedEdges(m_crossings[w].size())));
        m_results.push_back(m_meshes.back().get());
      }
    }
    if (!perNode) return;
    try {
      const bool parallel = runsInParallel();
      if (parallel && m_meshes.size() > 1) {
        tbb::auto_partitioner partitioner;
        KxParallel::parallelFor(
            tbb::blocked_range<std::size_t>(0, m_meshes.size(), 1),
            [&](const tbb::blocked_range<std::size_t>& r) {
              for (std::size_t w = r.begin(); w < r.end(); ++w) buildMesh(w, scalars, false);
            },
            partitioner);
      } else {
        for (std::size_t w = 0; w < m_meshes.size(); ++w) buildMesh(w, scalars, parallel);
      }
    } catch (...) {
      // An application object failed mid-build: leave empty meshes.
      for (std::size_t w = 0; w < m_meshes.size(); ++w) m_meshes[w]->reset(levels[w], 0);
      throw;
    }
  });
}

void KxIsolineExtractUnstructured::buildMesh(std::size_t w, const KiScalardSetI& scalars,
                                             bool parallel) {
  KeIsolineMesh& mesh = *m_meshes[w];
  const std::vector<Crossing>& crossings = m_crossings[w];
  mesh.reserve(crossings.size());
  for (const Crossing& c : crossings) mesh.addVertex(c.e, c.h, c.cell);
  mesh.computeEdgeFactors(scalars, parallel);
  mesh.computeCoords(m_mesh->getGeometry(), parallel);
  mesh.buildCells();
}

void KxIsolineExtractUnstructured::shiftLevels(std::vector<double>& levels,
                                               const KiScalardSetI& scalars) const {
  const KiSurfaceTopologyExplicitI& topology = m_mesh->getTopology();
  const std::size_t begin = topology.getBeginNodeId();
  const std::size_t end = std::max(begin, topology.getEndNodeId());
  const std::size_t n = end - begin;
  // One pass counts the node values equal to each level; only a level that some but not all of
  // them equal needs the shift, which scans the values again.
  const auto finiteEnd =
      std::find_if(levels.begin(), levels.end(), [](double v) { return std::isnan(v); });
  const auto read = [&](std::size_t first, std::size_t last, std::vector<std::size_t>& equal) {
    for (std::size_t k = first; k < last; ++k) {
      const double v = scalars.get(begin + k);
      const auto it = std::lower_bound(levels.begin(), finiteEnd, v);
      if (it != finiteEnd && *it == v) ++equal[static_cast<std::size_t>(it - levels.begin())];
    }
  };
  std::vector<std::size_t> equal(levels.size(), 0);
  const std::size_t chunks = runsInParallel() ? numChunks(n) : 1;
  if (chunks > 1) {
    std::vector<std::vector<std::size_t>> counts(chunks, equal);
    forChunks(n, chunks, [&](std::size_t c, std::size_t first, std::size_t last) {
      read(first, last, counts[c]);
    });
    for (const std::vector<std::size_t>& chunk : counts) {
      for (std::size_t w = 0; w < levels.size(); ++w) equal[w] += chunk[w];
    }
  } else {
    read(0, n, equal);
  }
  for (std::size_t w = 0; w < levels.size(); ++w) {
    if (equal[w] != 0 && equal[w] != n) levels[w] = shiftIsovalue(levels[w], scalars, begin, end);
  }
}

void KxIsolineExtractUnstructured::findCrossings(const std::vector<double>& levels,
                                                 const KiScalardSetI& scalars,
                                                 const KiCellFilterI* filter) {
  const KiSurfaceTopologyExplicitI& topology = m_mesh->getTopology();
  const std::size_t numCells = topology.getNumCells();
  const std::size_t chunks = runsInParallel() ? numChunks(numCells) : 1;
  if (chunks == 1) {
    BadCell bad{};
    if (!findCrossingsInRange(0, numCells, levels, scalars, filter, m_crossings, bad)) {
      KxNodeIdRange(topology).throwOutside(bad.cell, bad.node);
    }
    return;
  }
  if (m_chunkCrossings.size() < chunks) m_chunkCrossings.resize(chunks);
  KxNodeIdFault fault;
  forChunks(numCells, chunks, [&](std::size_t c, std::size_t first, std::size_t end) {
    CrossingLists& lists = m_chunkCrossings[c];
    lists.resize(levels.size());
    for (std::vector<Crossing>& list : lists) list.clear();
    // Past a bad cell already met, nothing of this chunk can change what is thrown.
    if (fault.isRecordedBefore(first)) return;
    BadCell bad{};
    if (!findCrossingsInRange(first, end, levels, scalars, filter, lists, bad)) {
      fault.record(bad.cell, bad.node);
    }
  });
  fault.throwIfAny(KxNodeIdRange(topology));
  // Each level's crossings in chunk order, which is the serial search's order.
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, levels.size(), 1),
      [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t w = r.begin(); w < r.end(); ++w) {
          std::size_t total = 0;
          for (std::size_t c = 0; c < chunks; ++c) total += m_chunkCrossings[c][w].size();
          std::vector<Crossing>& list = m_crossings[w];
          list.reserve(total);
          for (std::size_t c = 0; c < chunks; ++c) {
            list.insert(list.end(), m_chunkCrossings[c][w].begin(), m_chunkCrossings[c][w].end());
          }
        }
      },
      partitioner);
}

bool KxIsolineExtractUnstructured::findCrossingsInRange(std::size_t first, std::size_t end,
                                                        const std::vector<double>& levels,
                                                        const KiScalardSetI& scalars,
                                                        const KiCellFilterI* filter,
                                                        CrossingLists& lists, BadCell& bad) const {
  const KiSurfaceTopologyExplicitI& topology = m_mesh->getTopology();
  const KxNodeIdRange range(topology);
  const auto m = static_cast<std::ptrdiff_t>(levels.size());
  // Crossings of the current cell by level index, and how many each level got: a level that
  // crosses a cell an odd number of times (only NaN node values do that) adds nothing there, so
  // every segment joins two crossings of one cell.
  struct CellCrossing {
    std::size_t level, e, h;
  };
  std::vector<CellCrossing> found;
  std::vector<std::size_t> count(levels.size(), 0);
  std::vector<std::size_t> ids(8);
  std::vector<double> values(8);

  for (std::size_t cellId = first; cellId < end; ++cellId) {
    if (filter != nullptr && !filter->acceptCell(cellId)) continue;
    const KiSurfaceCell* cell = topology.getCell(cellId);
    if (cell == nullptr) continue;
    const std::size_t numNodes = cell->getNumNodes();
    if (ids.size() < numNodes) ids.resize(numNodes);
    for (std::size_t i = 0; i < numNodes; ++i) ids[i] = cell->getNodeIndex(i);
    const std::size_t outside = range.findOutside(ids.data(), numNodes);
    if (outside != numNodes) {
      bad = {cellId, ids[outside]};
      return false;
    }
    // Corners come first, so the edges of quadratic polygons join corners.
    const std::size_t n = std::min(cell->getNumEdges(), numNodes);
    if (n == 0) continue;
    if (values.size() < n) values.resize(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = scalars.get(ids[i]);

    found.clear();
    std::ptrdiff_t w = 0;
    int previous = 1;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t next = i + 1 == n ? 0 : i + 1;
      const double vE = values[i], vH = values[next];
      int d;
      if (vH > vE) {
        d = 1;
      } else if (vH < vE) {
        d = -1;
        if (i == 0) w = m - 1;
      } else {
        d = i == 0 ? 1 : previous;
      }
      if (i > 0 && previous != d) w += d;
      // Levels strictly between the two values, in the order of increasing value along the edge.
      while (w >= 0 && w < m) {
        const double k = levels[static_cast<std::size_t>(w)];
        if (d * k > d * vE) {
          if (!(d * vH > d * k)) break;
          found.push_back({static_cast<std::size_t>(w), ids[i], ids[next]});
          ++count[static_cast<std::size_t>(w)];
        }
        w += d;
      }
      previous = d;
    }
    for (const CellCrossing& c : found) {
      if (count[c.level] % 2 == 0) lists[c.level].push_back({c.e, c.h, cellId});
    }
    for (const CellCrossing& c : found) count[c.level] = 0;
  }
  return true;
}

template <typename Set, typename Input>
const std::vector<const Set*>& KxIsolineExtractUnstructured::extractDataSet(
    const Input& dataSet, std::map<std::pair<std::string, int>, std::vector<const Set*>>& lists) {
  const std::string name = dataSet.getName();
  const KiDataSet::DataBinding binding = dataSet.getBinding();
  std::vector<const Set*>& list = lists[{name, static_cast<int>(binding)}];
  list.resize(m_meshes.size(), nullptr);
  auto add = [&](KeIsolineMesh& mesh) {
    if constexpr (std::is_same_v<Set, KiScalardSetI>) {
      return mesh.addScalarSet(name, binding);
    } else {
      return mesh.addVec3Set(name, binding);
    }
  };
  std::vector<decltype(add(*m_meshes.front()))> sets(m_meshes.size());
  bool stale = false;
  for (std::size_t i = 0; i < m_meshes.size(); ++i) {
    KeIsolineMesh& mesh = *m_meshes[i];
    sets[i] = add(mesh);
    list[i] = sets[i];
    stale = stale ||
            !sets[i]->matchesInputStamps(mesh.getTopology().getTimeStamp(), dataSet.getTimeStamp());
  }
  if (!stale) return list;
  // One announced refill for all the meshes whose set is out of date.
  runUpdate(nullptr, KxCallbackFlags::dataSetRefilled(), [&] {
    for (std::size_t i = 0; i < m_meshes.size(); ++i) {
      KeIsolineMesh& mesh = *m_meshes[i];
      carryDataSet(*sets[i], dataSet, mesh.getTopology().getTimeStamp(), KxCarryCallback::Silent,
                   [&] {
                     if constexpr (std::is_same_v<Set, KiScalardSetI>) {
                       mesh.extractScalarSet(dataSet, *sets[i]);
                     } else {
                       mesh.extractVec3Set(dataSet, *sets[i]);
                     }
                   });
    }
  });
  return list;
}

const std::vector<const KiScalardSetI*>& KxIsolineExtractUnstructured::extractScalarSet(
    const KiScalardSetI& dataSet) {
  return extractDataSet<KiScalardSetI>(dataSet, m_scalarLists);
}

const std::vector<const KiVec3dSetI*>& KxIsolineExtractUnstructured::extractVec3Set(
    const KiVec3dSetI& dataSet) {
  return extractDataSet<KiVec3dSetI>(dataSet, m_vec3Lists);
}
