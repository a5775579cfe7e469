// Isoline extractor of unstructured surface meshes.
#include "isovalue/KxIsolineExtractUnstructured.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "framework/KxCellIterator.h"
#include "framework/KxDeadCellFilter.h"
#include "framework/KxNodeIdRange.h"
#include "framework/KxShiftIsovalue.h"

KiIsolineExtractUnstructured* KiIsolineExtractUnstructured::getNewInstance(
    const KiSurfaceMeshUnstructured& mesh, bool) {
  return new KxIsolineExtractUnstructured(mesh);
}

KxIsolineExtractUnstructured::KxIsolineExtractUnstructured(const KiSurfaceMeshUnstructured& mesh)
    : m_mesh(&mesh) {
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

// Edge hash size of a mesh: an isoline of a surface of n cells cuts of the order of sqrt(n)
// edges; the factor leaves room for wavy fields before chains grow long.
std::size_t expectedEdges(std::size_t numCells) {
  const double guess = 8.0 * std::sqrt(static_cast<double>(numCells));
  return guess >= static_cast<double>(KeIsolineMesh::kMaxExpectedEdges)
             ? KeIsolineMesh::kMaxExpectedEdges
             : static_cast<std::size_t>(guess);
}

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
    runUpdate(&m_changes, KxCallbackFlags::nodesMoved(), [&] {
      for (auto& mesh : m_meshes) mesh->computeCoords(m_mesh->getGeometry());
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
  const KiSurfaceTopologyExplicitI& topology = m_mesh->getTopology();
  // A set of another binding is never read: every level gets an empty mesh.
  const bool perNode = scalars.getBinding() == KiDataSet::PER_NODE;
  std::vector<double> levels(isovalues);
  // Kept between rebuilds, so that a steady rebuild finds room for its crossings.
  std::vector<std::vector<Crossing>>& crossings = m_crossings;
  crossings.resize(levels.size());
  for (std::vector<Crossing>& list : crossings) list.clear();
  if (perNode && !levels.empty()) {
    const std::size_t begin = topology.getBeginNodeId();
    const std::size_t end = std::max(begin, topology.getEndNodeId());
    // One pass counts the node values equal to each level; only a level that some but not all
    // of them equal needs the shift, which scans the values again.
    const auto finiteEnd =
        std::find_if(levels.begin(), levels.end(), [](double v) { return std::isnan(v); });
    std::vector<std::size_t> equal(levels.size(), 0);
    for (std::size_t id = begin; id < end; ++id) {
      const double v = scalars.get(id);
      const auto it = std::lower_bound(levels.begin(), finiteEnd, v);
      if (it != finiteEnd && *it == v) ++equal[static_cast<std::size_t>(it - levels.begin())];
    }
    for (std::size_t w = 0; w < levels.size(); ++w) {
      if (equal[w] != 0 && equal[w] != end - begin) {
        levels[w] = shiftIsovalue(levels[w], scalars, begin, end);
      }
    }
    // The search reads every node id of the accepted cells and throws at a bad one before
    // anything changes.
    findCrossings(levels, scalars, filter, crossings);
  }

  runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
    const std::size_t edges = expectedEdges(topology.getNumCells());
    // Each mesh takes its level as shifted above, which is what the mesh's own shift gives.
    if (levels.size() == m_meshes.size()) {
      for (std::size_t w = 0; w < m_meshes.size(); ++w) m_meshes[w]->reset(levels[w], edges);
    } else {
      m_results.clear();
      m_meshes.clear();
      for (auto& entry : m_scalarLists) entry.second.clear();
      for (auto& entry : m_vec3Lists) entry.second.clear();
      for (double level : levels) {
        m_meshes.push_back(std::make_unique<KeIsolineMesh>(level, edges));
        m_results.push_back(m_meshes.back().get());
      }
    }
    try {
      const KiGeometryI& geometry = m_mesh->getGeometry();
      for (std::size_t w = 0; w < m_meshes.size() && perNode; ++w) {
        KeIsolineMesh& mesh = *m_meshes[w];
        for (const Crossing& c : crossings[w]) mesh.addVertex(c.e, c.h, c.cell);
        mesh.computeEdgeFactors(scalars);
        mesh.computeCoords(geometry);
        mesh.buildCells();
      }
    } catch (...) {
      // An application object failed mid-build: leave empty meshes.
      for (std::size_t w = 0; w < m_meshes.size(); ++w) m_meshes[w]->reset(levels[w], 0);
      throw;
    }
  });
}

void KxIsolineExtractUnstructured::findCrossings(
    const std::vector<double>& levels, const KiScalardSetI& scalars, const KiCellFilterI* filter,
    std::vector<std::vector<Crossing>>& crossings) const {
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
  std::vector<std::size_t> ids;
  std::vector<double> values;

  KxSurfaceCellFilterIterator it(topology, filter), last(topology, filter);
  last.toEnd();
  for (it.begin(); it != last; it.increment()) {
    const auto cellId = static_cast<std::size_t>(it.getCurrent());
    const KiSurfaceCell* cell = topology.getCell(cellId);
    if (cell == nullptr) continue;
    const std::size_t numNodes = cell->getNumNodes();
    ids.resize(numNodes);
    for (std::size_t i = 0; i < numNodes; ++i) ids[i] = cell->getNodeIndex(i);
    range.check(cellId, ids.data(), numNodes);
    // Corners come first, so the edges of quadratic polygons join corners.
    const std::size_t n = std::min(cell->getNumEdges(), numNodes);
    if (n == 0) continue;
    values.resize(n);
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
      if (count[c.level] % 2 == 0) crossings[c.level].push_back({c.e, c.h, cellId});
    }
    for (const CellCrossing& c : found) count[c.level] = 0;
  }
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
