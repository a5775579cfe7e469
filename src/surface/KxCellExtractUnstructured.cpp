// Cell extraction engine of unstructured meshes.
#include "surface/KxCellExtractUnstructured.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxBatchRun.h"
#include "framework/KxDeadCellFilter.h"
#include "framework/KxNodeIdRange.h"
#include "framework/KxParallel.h"

namespace {

// Input cells (or listed ids) per run of the parallel collection. Runs are fixed by position,
// never by thread, so the cells come out in the serial order whatever the scheduling.
constexpr std::size_t kCellsPerRun = 4096;

}  // namespace

KxCellExtractUnstructured::KxCellExtractUnstructured(const KiMeshUnstructuredI& mesh,
                                                     KiTessellator* tessellator, bool parallel)
    : KxSurfaceExtractor(mesh, tessellator), m_mesh(&mesh), m_parallel(parallel) {
  // New cells need a collection; new coordinates or a new tessellator re-tessellate them; a
  // factor alone moves their node copies. The kind of request (1 by list) starts as a list, so
  // the first request always builds.
  m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
  m_changes.watch(KxInput::Geometry, &mesh.getGeometry(), KxChange::Retessellate);
  m_changes.watch(KxInput::Tessellator, static_cast<const KiTessellator*>(tessellator),
                  KxChange::Retessellate);
  m_changes.watchParameter(KxParameter::Options, KxChange::Rebuild);
  m_changes.watchParameter(KxParameter::CellList, KxChange::Rebuild);
  m_changes.watchParameter(KxParameter::Factor, KxChange::MoveNodes);
}

KxCellExtractUnstructured::~KxCellExtractUnstructured() = default;

void KxCellExtractUnstructured::checkFactor(double shrinkFactor) {
  if (!std::isfinite(shrinkFactor)) {
    throw std::invalid_argument("extractCells: shrink factor " + std::to_string(shrinkFactor) +
                                " is not a finite number");
  }
}

const KiSurfaceMeshUnstructured& KxCellExtractUnstructured::getExtract() const { return m_result; }

KxChange KxCellExtractUnstructured::classify(double shrinkFactor, const KiCellFilterI* cellFilter,
                                             bool byList) {
  m_changes.setInput(KxInput::CellFilter, cellFilter);
  m_changes.setParameter(KxParameter::Options, byList ? 1.0 : 0.0);
  if (!byList) m_changes.setParameter(KxParameter::CellList, std::vector<std::size_t>());
  m_changes.setParameter(KxParameter::Factor, shrinkFactor);
  return m_changes.classify();
}

template <typename Collect>
void KxCellExtractUnstructured::update(KxChange change, double shrinkFactor, Collect&& collect) {
  if (change == KxChange::Rebuild) {
    startCollection();
    std::vector<CellList> lists = collect();
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
      m_cellTopology.assign(std::move(lists), getVolumeTopology());
      tessellateCells(shrinkFactor);
    });
    return;
  }
  // Copies collapsed onto their centres by a factor 0 cannot be scaled back out: such a result
  // is re-tessellated, as a fresh extraction with the new factor would be.
  if (change == KxChange::MoveNodes &&
      !(m_result.isShrunk() && m_result.getShrinkFactor() == 0.0)) {
    runUpdate(&m_changes, KxCallbackFlags::nodesMoved(),
              [&] { m_result.shrink(m_mesh->getGeometry(), shrinkFactor); });
  } else if (change != KxChange::None) {
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] { tessellateCells(shrinkFactor); });
  }
}

template <typename Id, typename Chosen>
std::vector<KxCellExtractUnstructured::CellList> KxCellExtractUnstructured::collectInRuns(
    std::size_t count, Id&& ids, Chosen&& chosen, double shrinkFactor) {
  const std::size_t numRuns = (count + kCellsPerRun - 1) / kCellsPerRun;
  std::vector<CellList> lists(numRuns);
  // Runs are fixed by position, so the lowest failing run holds the cell a serial pass meets first.
  kxRunBatches(numRuns, true, [&](std::size_t run) {
    const std::size_t end = std::min(count, (run + 1) * kCellsPerRun);
    for (std::size_t p = run * kCellsPerRun; p < end; ++p) {
      const std::size_t id = ids(p);
      if (chosen(id)) appendCell(lists[run], id, shrinkFactor);
    }
    lists[run].trimVolumeCells();
  });
  return lists;
}

const KiSurfaceMeshUnstructured& KxCellExtractUnstructured::extractCells(
    double shrinkFactor, const KiCellFilterI* cellFilter) {
  checkFactor(shrinkFactor);
  const KxParallel::SerialScope serial(!m_parallel);
  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  update(classify(shrinkFactor, cellFilter, false), shrinkFactor, [&] {
    const KxDeadCellFilterScopeI filter(topology, cellFilter);
    std::vector<CellList> lists;
    if (m_parallel) {
      const KiCellFilterI* accept = filter.get();
      lists = collectInRuns(
          topology.getNumCells(), [](std::size_t p) { return p; },
          [accept](std::size_t id) { return accept == nullptr || accept->acceptCell(id); },
          shrinkFactor);
    } else {
      lists.emplace_back();
      appendAcceptedCells(lists.back(), shrinkFactor, filter.get());
      lists.back().trimVolumeCells();
    }
    return lists;
  });
  return m_result;
}

const KiSurfaceMeshUnstructured& KxCellExtractUnstructured::extractCells(
    const std::vector<std::size_t>& cellIds, double shrinkFactor, const KiCellFilterI* cellFilter) {
  checkFactor(shrinkFactor);
  // The tracker keeps the one copy of the sorted list that the collection reads and the chosen
  // cells share: an increasing list is copied there as it is, any other sorted first.
  if (std::adjacent_find(cellIds.begin(), cellIds.end(), std::greater_equal<std::size_t>()) ==
      cellIds.end()) {
    m_changes.setParameter(KxParameter::CellList, cellIds);
  } else {
    std::vector<std::size_t> sorted(cellIds);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    m_changes.setParameter(KxParameter::CellList, std::move(sorted));
  }

  const KxParallel::SerialScope serial(!m_parallel);
  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  update(classify(shrinkFactor, cellFilter, true), shrinkFactor, [&] {
    const std::shared_ptr<const std::vector<std::size_t>> shared =
        m_changes.sharedIds(KxParameter::CellList);
    static const std::vector<std::size_t> none;
    const std::vector<std::size_t>& list = shared != nullptr ? *shared : none;
    const std::size_t numCells = topology.getNumCells();
    const bool hasDeadCells = topology.hasDeadCells();
    // The list is sorted: the ids from the first one out of range on are left out.
    const std::size_t count = static_cast<std::size_t>(
        std::lower_bound(list.begin(), list.end(), numCells) - list.begin());
    auto chosen = [&](std::size_t id) {
      return (cellFilter == nullptr || cellFilter->acceptCell(id)) &&
             !(hasDeadCells && topology.isDead(id));
    };
    std::vector<CellList> lists;
    if (m_parallel) {
      lists = collectInRuns(
          count, [&list](std::size_t p) { return list[p]; }, chosen, shrinkFactor);
    } else {
      lists.emplace_back();
      for (std::size_t p = 0; p < count; ++p) {
        if (chosen(list[p])) appendCell(lists.back(), list[p], shrinkFactor);
      }
    }
    // A run that keeps every id of its part of the list reads them from the list.
    const std::size_t perRun = m_parallel ? kCellsPerRun : count;
    for (std::size_t run = 0; run < lists.size(); ++run) {
      const std::size_t first = run * perRun;
      lists[run].shareVolumeCells(shared, first, std::min(count, first + perRun) - first);
    }
    if (!m_parallel) lists.back().trimVolumeCells();
    return lists;
  });
  return m_result;
}

void KxCellExtractUnstructured::startCollection() {
  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  m_nodeIds = KxNodeIdRange(topology);
}

void KxCellExtractUnstructured::checkNodeId(std::size_t cellId, std::size_t nodeId) const {
  if (!m_nodeIds.contains(nodeId)) m_nodeIds.throwOutside(cellId, nodeId);
}

void KxCellExtractUnstructured::checkNodeIds(std::size_t cellId, const KiCell& cell) const {
  const std::size_t numNodes = cell.getNumNodes();
  for (std::size_t i = 0; i < numNodes; ++i) checkNodeId(cellId, cell.getNodeIndex(i));
}

void KxCellExtractUnstructured::tessellateCells(double shrinkFactor) {
  if (shrinkFactor != 1.0 && !isUserTessellator()) {
    // The own basic tessellator only copies cells, so the shrunk result is built directly:
    // volume cells list by list from the input topology, surface cells through their objects.
    if (m_cellTopology.hasVolumeCells()) {
      m_result.tessellateShrunk(static_cast<const KxPolygonRuns&>(m_cellTopology),
                                m_mesh->getGeometry(), shrinkFactor, m_parallel);
    } else {
      m_result.tessellateShrunk(
          static_cast<const KeSurfaceTopologyBeforeTessellationI&>(m_cellTopology),
          m_mesh->getGeometry(), shrinkFactor, m_parallel);
    }
    return;
  }
  // The tessellator may be shared with other extractors: point it at this mesh again.
  setTessellatorInput();
  m_result.tessellate(*getTessellator(), m_cellTopology);
  if (shrinkFactor != 1.0) m_result.buildShrunkMesh(m_mesh->getGeometry(), shrinkFactor);
}

// Data sets.

const KiScalardSetI& KxCellExtractUnstructured::extractScalarSet(const KiScalardSetI& scalarSet) {
  const KxParallel::SerialScope serial(!m_parallel);
  return carrySet(scalarSet, *m_result.addScalarSet(scalarSet.getName(), scalarSet.getBinding()));
}

const KiVec3dSetI& KxCellExtractUnstructured::extractVec3Set(const KiVec3dSetI& vec3Set) {
  const KxParallel::SerialScope serial(!m_parallel);
  return carrySet(vec3Set, *m_result.addVec3Set(vec3Set.getName(), vec3Set.getBinding()));
}

namespace {

void interpolate(const KeXtractedTessellatedSurfaceMeshI& mesh, const KiScalardSetI& input,
                 KeXtractedScalarSetI<double>& result) {
  mesh.interpolateScalarSet(input, result);
}

void interpolate(const KeXtractedTessellatedSurfaceMeshI& mesh, const KiVec3dSetI& input,
                 KeXtractedVec3SetI<KbVec3<double>>& result) {
  mesh.interpolateVec3Set(input, result);
}

}  // namespace

template <typename T, typename Set>
const Set& KxCellExtractUnstructured::carrySet(const KiDataSetI<T>& input, Set& result) {
  return carryDataSet(result, input, m_result.getTopology().getTimeStamp(),
                      KxCarryCallback::Announce, [&] { interpolate(m_result, input, result); });
}
