// Tessellated surface mesh: filling through a tessellator, shrinking towards source cells.
#include "gridlux/KeXtractedTessellatedSurfaceMeshI.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxBatchRun.h"
#include "framework/KxParallel.h"
#include "gridlux/KiTessellator.h"
#include "gridlux/KxTimeStamp.h"
#include "results/KeSurfaceTopologyBeforeTessellationI.h"
#include "results/KxPolygonRuns.h"

namespace {

// Cells per run of the parallel shrunk tessellation. Runs are fixed by cell index, never by
// thread, so every copy lands where the serial pass puts it.
constexpr std::size_t kShrinkCellsPerRun = 2048;

// Runs the tasks at once on the module's arena: lists sized this way take their first touches
// (page faults) on several threads.
void runListTasksTogether(const std::vector<std::function<void()>>& tasks) {
  kxRunBatches(tasks.size(), true, [&tasks](std::size_t t) { tasks[t](); });
}

// The sub-triangles of a cell as the basic tessellator reads them, into triangles (resized to
// room for any honest cell); their count, 0 for a cell kept whole.
std::size_t subTriangles(const KeXSurfaceCellBeforeTessellation& cell,
                         std::vector<std::size_t>& triangles) {
  if (cell.isKnownWhole()) return 0;
  triangles.assign(std::max<std::size_t>(24, 6 * cell.getNumNodes()), 0);
  const std::size_t numTriangles = cell.getSubTriangleNodesIndex(triangles);
  if (3 * numTriangles > triangles.size()) {
    throw std::out_of_range("tessellateShrunk: a cell reported more sub-triangles than it wrote");
  }
  return numTriangles;
}

// Centre of a source cell, computed again only when the source changes: the output cells of
// one source cell come in a run.
template <typename CentreOf>
class RunCentre {
 public:
  explicit RunCentre(CentreOf centreOf) : m_centreOf(std::move(centreOf)) {}
  const KbVec3<double>& operator()(std::size_t sourceCell) {
    if (!m_known || sourceCell != m_sourceCell) {
      m_centre = m_centreOf(sourceCell);
      m_sourceCell = sourceCell;
      m_known = true;
    }
    return m_centre;
  }

 private:
  CentreOf m_centreOf;
  bool m_known = false;
  std::size_t m_sourceCell = 0;
  KbVec3<double> m_centre;
};

// The lists of a shrunk result being written; source nodes take 32 bits when every input node id
// does.
struct ShrunkLists {
  bool append = true;
  bool narrow = true;
  std::vector<std::size_t> nodeIds;
  std::vector<std::size_t> cellOffsets;
  std::vector<KbVec3<double>> coords;
  std::vector<std::size_t> sourceNodes;
  std::vector<std::uint32_t> narrowSources;
};

// Writes the polygons of one run into its share of the lists: every polygon gets its own copies
// of the input nodes it lists, moved towards the centre of its source cell.
class ShrunkWriter final : public KxPolygonSink {
 public:
  using CentreOf = std::function<KbVec3<double>(std::size_t)>;

  ShrunkWriter(ShrunkLists& lists, std::vector<std::size_t>& cellSourceCells,
               const KiGeometryI& inputGeometry, double factor, CentreOf centreOf,
               std::size_t firstCopy, std::size_t endCopy, std::size_t firstCell,
               std::size_t endCell)
      : m_lists(lists),
        m_cellSourceCells(cellSourceCells),
        m_geometry(inputGeometry),
        m_factor(factor),
        m_keep(1 - factor),
        m_centreOf(std::move(centreOf)),
        m_position(firstCopy),
        m_endCopy(endCopy),
        m_output(firstCell),
        m_endCell(endCell) {}

  void polygon(std::size_t sourceCell, const std::size_t* ids, std::size_t n) override {
    if (n > m_endCopy - m_position || m_output == m_endCell) throwMiscount();
    const KbVec3<double> centre = m_centreOf(sourceCell);
    put(m_lists.cellOffsets, m_output, m_position);
    put(m_cellSourceCells, m_output, sourceCell);
    ++m_output;
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t inputId = ids[j];
      put(m_lists.coords, m_position, m_geometry.getCoord(inputId) * m_factor + centre * m_keep);
      if (m_lists.narrow) {
        if (inputId >= UINT32_MAX) throwMiscount();
        put(m_lists.narrowSources, m_position, static_cast<std::uint32_t>(inputId));
      } else {
        put(m_lists.sourceNodes, m_position, inputId);
      }
      put(m_lists.nodeIds, m_position, m_position);
      ++m_position;
    }
  }
  // @throw std::logic_error unless the run filled its share
  void checkFull() const {
    if (m_position != m_endCopy || m_output != m_endCell) throwMiscount();
  }

 private:
  template <typename T>
  void put(std::vector<T>& list, std::size_t at, const T& value) {
    if (m_lists.append) {
      list.push_back(value);
    } else {
      list[at] = value;
    }
  }
  [[noreturn]] static void throwMiscount() {
    throw std::logic_error(
        "tessellateShrunk: the cells gave other counts or node ids than they announced");
  }

  ShrunkLists& m_lists;
  std::vector<std::size_t>& m_cellSourceCells;
  const KiGeometryI& m_geometry;
  double m_factor;
  double m_keep;
  RunCentre<CentreOf> m_centreOf;
  std::size_t m_position;
  std::size_t m_endCopy;
  std::size_t m_output;
  std::size_t m_endCell;
};

// The polygons of cells before tessellation, read through the cells in runs of
// kShrinkCellsPerRun: each cell kept whole, or each of its sub-triangles. The constructor counts
// them (in parallel unless serial).
class CellRuns final : public KxPolygonRuns {
 public:
  explicit CellRuns(const KeSurfaceTopologyBeforeTessellationI& cells)
      : m_cells(cells),
        m_numCells(cells.getNumCells()),
        m_splits(m_numCells),
        m_counts((m_numCells + kShrinkCellsPerRun - 1) / kShrinkCellsPerRun) {
    kxRunBatches(m_counts.size(), !KxParallel::isSerial(), [&](std::size_t run) {
      std::vector<std::size_t> triangles;
      Counts& counts = m_counts[run];
      for (std::size_t q = first(run); q < end(run); ++q) {
        const KeXSurfaceCellBeforeTessellation* cell = m_cells.getCell(q);
        const std::size_t numTriangles = subTriangles(*cell, triangles);
        m_splits[q] = static_cast<std::uint32_t>(numTriangles);
        counts.ids += numTriangles == 0 ? cell->getNumNodes() : 3 * numTriangles;
        counts.polygons += numTriangles == 0 ? 1 : numTriangles;
      }
    });
  }

  std::size_t getNumRuns() const override { return m_counts.size(); }
  Counts getCounts(std::size_t run) const override { return m_counts[run]; }
  void readRun(std::size_t run, KxPolygonSink& sink) const override {
    std::vector<std::size_t> triangles, ids;
    for (std::size_t q = first(run); q < end(run); ++q) {
      const KeXSurfaceCellBeforeTessellation* cell = m_cells.getCell(q);
      const std::size_t source = cell->getParentCellIndex();
      const std::size_t numTriangles = m_splits[q];
      if (numTriangles == 0) {
        const std::size_t n = cell->getNumNodes();
        ids.resize(n);
        for (std::size_t j = 0; j < n; ++j) ids[j] = cell->getNodeIndex(j);
        sink.polygon(source, ids.data(), n);
        continue;
      }
      subTriangles(*cell, triangles);
      for (std::size_t t = 0; t < numTriangles; ++t) {
        const std::size_t corners[3] = {cell->getNodeIndex(triangles[3 * t]),
                                        cell->getNodeIndex(triangles[3 * t + 1]),
                                        cell->getNodeIndex(triangles[3 * t + 2])};
        sink.polygon(source, corners, 3);
      }
    }
  }

 private:
  std::size_t first(std::size_t run) const { return run * kShrinkCellsPerRun; }
  std::size_t end(std::size_t run) const {
    return std::min(m_numCells, (run + 1) * kShrinkCellsPerRun);
  }

  const KeSurfaceTopologyBeforeTessellationI& m_cells;
  std::size_t m_numCells;
  std::vector<std::uint32_t> m_splits;
  std::vector<Counts> m_counts;
};

}  // namespace

KeXtractedTessellatedSurfaceMeshI::KeXtractedTessellatedSurfaceMeshI(
    const KiTopologyExplicitI& sourceTopology)
    : KeXtractedTessellatedMeshI(sourceTopology) {}

KeXtractedTessellatedSurfaceMeshI::KeXtractedTessellatedSurfaceMeshI(
    const KeXtractedTessellatedSurfaceMeshI& other)
    : KeXtractedTessellatedMeshI(other),
      m_topology(other.m_topology),
      m_shrunk(other.m_shrunk),
      m_shrinkFactor(other.m_shrinkFactor) {}

KeXtractedTessellatedSurfaceMeshI::~KeXtractedTessellatedSurfaceMeshI() = default;

const KiSurfaceTopologyExplicitI& KeXtractedTessellatedSurfaceMeshI::getTopology() const {
  return m_topology;
}

KeXtractedTessellatedSurfaceMeshI* KeXtractedTessellatedSurfaceMeshI::getNewClone() const {
  return new KeXtractedTessellatedSurfaceMeshI(*this);
}

std::size_t KeXtractedTessellatedSurfaceMeshI::getGeometrySize() const {
  return KeXtractedTessellatedMeshI::getGeometrySize();
}

void KeXtractedTessellatedSurfaceMeshI::updateGeometry(const KiGeometryI& inputGeometry) {
  moveNodesToInput(inputGeometry);
  // Node copies of a shrunk mesh now sit at the unshrunk positions: shrink them again.
  if (m_shrunk) scaleTowardsCentres(inputGeometry, m_shrinkFactor);
  m_geometry->coordsChanged();
}

void KeXtractedTessellatedSurfaceMeshI::clear() {
  clearScalarSets();
  clearVec3Sets();
  m_geometry->clear();
  m_nodeSourceCells.clear();
  m_cellSourceCells.clear();
  m_topology.clear();
  m_shrunk = false;
  m_shrinkFactor = 1.0;
}

void KeXtractedTessellatedSurfaceMeshI::tessellate(
    KiTessellator& tessellator, const KeSurfaceTopologyBeforeTessellationI& cells) {
  clear();
  const std::size_t numCells = cells.getNumCells();
  // Cells known whole are written over their own nodes, one output cell each: when every cell is,
  // the node-id list is reserved at its size rather than grown by doubling.
  std::size_t numIds = 0;
  for (std::size_t i = 0; i < numCells && numIds != SIZE_MAX; ++i) {
    const KeXSurfaceCellBeforeTessellation* cell = cells.getCell(i);
    numIds = cell->isKnownWhole() ? numIds + cell->getNumNodes() : SIZE_MAX;
  }
  if (numIds != SIZE_MAX) m_topology.reserve(numIds, numCells);
  tessellator.beginSurfaceTessellation(m_topology, *m_geometry);
  m_cellSourceCells.reserve(numCells);
  for (std::size_t i = 0; i < numCells; ++i) {
    const KeXSurfaceCellBeforeTessellation* cell = cells.getCell(i);
    tessellateCell(tessellator, cell, cell->getParentCell(), cell->getParentCellIndex());
  }
  tessellator.endSurfaceTessellation();
}

void KeXtractedTessellatedSurfaceMeshI::tessellate(KiTessellator& tessellator,
                                                   const KiSurfaceTopologyExplicitI& cells,
                                                   const KiCellFilterI* cellFilter) {
  clear();
  const std::size_t expectedNodes = reserveFor(cells, cellFilter);
  tessellator.beginSurfaceTessellation(m_topology, *m_geometry);
  const std::size_t numCells = cells.getNumCells();
  for (std::size_t i = 0; i < numCells; ++i) {
    if (cellFilter && !cellFilter->acceptCell(i)) continue;
    const KiSurfaceCell* cell = cells.getCell(i);
    if (cell == nullptr) {
      throw std::logic_error("KeXtractedTessellatedSurfaceMeshI: the input topology has no cell " +
                             std::to_string(i));
    }
    tessellateCell(tessellator, cell, cell, i, expectedNodes);
  }
  tessellator.endSurfaceTessellation();
}

std::size_t KeXtractedTessellatedSurfaceMeshI::reserveFor(const KiSurfaceTopologyExplicitI& cells,
                                                          const KiCellFilterI* cellFilter) {
  const std::size_t numCells = cells.getNumCells();
  const std::size_t begin = cells.getBeginNodeId();
  const std::size_t end = cells.getEndNodeId();
  const std::size_t range = end > begin ? end - begin : 0;
  // The nodes listed are counted once each through a byte per input id, unless the ids are far
  // more than the cells (then each listing counts, up to the number of ids).
  std::vector<unsigned char> listed(range <= 8 * numCells ? range : 0, 0);
  std::vector<std::size_t> triangles;
  std::size_t numNodes = 0, numListed = 0, numIds = 0, numOutputs = 0;
  for (std::size_t i = 0; i < numCells; ++i) {
    if (cellFilter && !cellFilter->acceptCell(i)) continue;
    const KiSurfaceCell* cell = cells.getCell(i);
    if (cell == nullptr) continue;
    const std::size_t n = cell->getNumNodes();
    numListed += n;
    for (std::size_t j = 0; j < n && !listed.empty(); ++j) {
      const std::size_t id = cell->getNodeIndex(j);
      if (id >= begin && id < end && listed[id - begin] == 0) {
        listed[id - begin] = 1;
        ++numNodes;
      }
    }
    triangles.assign(std::max<std::size_t>(24, 6 * n), 0);
    const std::size_t numTriangles = cell->getSubTriangleNodesIndex(triangles);
    const bool whole = numTriangles == 0 || 3 * numTriangles > triangles.size();
    numIds += whole ? n : 3 * numTriangles;
    numOutputs += whole ? 1 : numTriangles;
  }
  if (listed.empty()) numNodes = std::min(numListed, range);
  m_geometry->reserve(numNodes, false);
  m_topology.reserve(numIds, numOutputs);
  m_cellSourceCells.reserve(numOutputs);
  return numNodes;
}

void KeXtractedTessellatedSurfaceMeshI::assignTessellation(std::vector<std::size_t> nodeIds,
                                                           std::vector<std::size_t> cellOffsets,
                                                           std::vector<std::size_t> cellSourceCells,
                                                           std::vector<KbVec3<double>> coords,
                                                           std::vector<std::size_t> sourceNodes) {
  if (cellSourceCells.size() != cellOffsets.size() || sourceNodes.size() != coords.size()) {
    throw std::invalid_argument(
        "KeXtractedTessellatedSurfaceMeshI::assignTessellation: list sizes disagree");
  }
  // The topology checks the offsets before anything changes; then the rest is emptied as by
  // clear.
  m_topology.assignCells(std::move(nodeIds), std::move(cellOffsets), KxTimeStamp::getTimeStamp());
  clearScalarSets();
  clearVec3Sets();
  m_geometry->assignNodes(std::move(coords), std::move(sourceNodes));
  m_nodeSourceCells.clear();
  m_cellSourceCells = std::move(cellSourceCells);
  m_shrunk = false;
  m_shrinkFactor = 1.0;
}

void KeXtractedTessellatedSurfaceMeshI::tessellateCell(KiTessellator& tessellator,
                                                       const KiSurfaceCell* cell,
                                                       const KiCell* parent, std::size_t source,
                                                       std::size_t expectedNodes) {
  const std::size_t before = m_geometry->getSize();
  const std::size_t numOutput = tessellator.tessellateSurfaceCell(cell, parent);
  const std::size_t added = m_geometry->getSize() - before;
  const std::size_t size = m_nodeSourceCells.size();
  // Room for the nodes expected in the run at the first that needs it (a tessellator that writes
  // its nodes at the end records none here).
  if (added > m_nodeSourceCells.capacity() - size) {
    m_nodeSourceCells.reserve(std::max({expectedNodes, 2 * size, size + added}));
  }
  m_nodeSourceCells.insert(m_nodeSourceCells.end(), added, source);
  m_cellSourceCells.insert(m_cellSourceCells.end(), numOutput, source);
}

void KeXtractedTessellatedSurfaceMeshI::buildShrunkMesh(const KiGeometryI& inputGeometry,
                                                        double factor) {
  const std::size_t numCells = m_topology.getNumCells();
  const bool parametric = m_geometry->getNumParametricCoords() > 0;
  // Every cell gets a copy of each node it lists, in list order: node k of the new geometry is
  // the k-th id of the topology's list, so the cells keep their records and only the ids change.
  const std::vector<std::size_t>& nodeIds = m_topology.getNodeIds();
  const std::size_t numCopies = nodeIds.size();
  auto shrunk = std::make_unique<KeXTessellationGeometryI>();
  shrunk->reserve(numCopies, parametric);
  std::vector<std::size_t> nodeSourceCells;
  if (parametric) nodeSourceCells.reserve(numCopies);
  const std::size_t topologyStamp = KxTimeStamp::getTimeStamp();

  const std::size_t numSources = m_geometry->getNumSourceNodes();
  RunCentre centreOf(
      [&](std::size_t source) { return getSourceCell(source).getCenter(inputGeometry); });
  for (std::size_t k = 0; k < numCells; ++k) {
    const std::size_t sourceCell = m_cellSourceCells.at(k);
    const KbVec3<double> centre = centreOf(sourceCell);
    const KiSurfaceCell* cell = m_topology.getCell(k);
    const std::size_t numNodes = cell->getNumNodes();
    for (std::size_t j = 0; j < numNodes; ++j) {
      const std::size_t i = cell->getNodeIndex(j);
      const KbVec3<double> p = m_geometry->getCoord(i);
      shrunk->addCoord(p * factor + centre * (1 - factor));
      if (parametric) {
        shrunk->addParametricCoord(m_geometry->getParametricCoord(i));
        // The cell's own source cell is the parent of a copy whose node was never recorded.
        nodeSourceCells.push_back(i < m_nodeSourceCells.size() ? m_nodeSourceCells[i] : sourceCell);
      }
      shrunk->addSourceNodeIndex(i < numSources ? m_geometry->getSourceNodeIndex(i) : SIZE_MAX);
    }
  }
  m_topology.numberNodesInListOrder(topologyStamp);
  m_nodeSourceCells = std::move(nodeSourceCells);
  m_geometry = std::move(shrunk);
  m_shrinkFactor = factor;
  m_shrunk = true;
}

void KeXtractedTessellatedSurfaceMeshI::tessellateShrunk(
    const KeSurfaceTopologyBeforeTessellationI& cells, const KiGeometryI& inputGeometry,
    double factor, bool parallel) {
  clear();
  // Serial or not, the cells are counted first and every list is allocated once, then written
  // run after run; in parallel the runs are spread over the module's arena.
  const KxParallel::SerialScope serial(!parallel || cells.getNumCells() <= kShrinkCellsPerRun);
  const CellRuns runs(cells);
  writeShrunk(runs, inputGeometry, factor);
}

void KeXtractedTessellatedSurfaceMeshI::tessellateShrunk(const KxPolygonRuns& runs,
                                                         const KiGeometryI& inputGeometry,
                                                         double factor, bool parallel) {
  clear();
  const KxParallel::SerialScope serial(!parallel || runs.getNumRuns() < 2);
  writeShrunk(runs, inputGeometry, factor);
}

void KeXtractedTessellatedSurfaceMeshI::writeShrunk(const KxPolygonRuns& runs,
                                                    const KiGeometryI& inputGeometry,
                                                    double factor) {
  const bool parallel = !KxParallel::isSerial();
  const std::size_t numRuns = runs.getNumRuns();
  std::vector<std::size_t> copyBase(numRuns + 1, 0);
  std::vector<std::size_t> cellBase(numRuns + 1, 0);
  for (std::size_t run = 0; run < numRuns; ++run) {
    const KxPolygonRuns::Counts counts = runs.getCounts(run);
    copyBase[run + 1] = copyBase[run] + counts.ids;
    cellBase[run + 1] = cellBase[run] + counts.polygons;
  }

  const std::size_t numCopies = copyBase[numRuns];
  const std::size_t numOutputs = cellBase[numRuns];
  ShrunkLists lists;
  lists.narrow = getSourceTopology().getEndNodeId() <= UINT32_MAX;
  // In parallel the lists are sized at once (their first touches spread over the threads) and
  // written in place; in order on one thread they are reserved and appended to, each entry
  // written once.
  lists.append = !parallel;
  if (lists.append) {
    lists.nodeIds.reserve(numCopies);
    lists.coords.reserve(numCopies);
    if (lists.narrow) {
      lists.narrowSources.reserve(numCopies);
    } else {
      lists.sourceNodes.reserve(numCopies);
    }
    lists.cellOffsets.reserve(numOutputs);
    m_cellSourceCells.reserve(numOutputs);
  } else {
    runListTasksTogether({[&] { lists.nodeIds.resize(numCopies); },
                          [&] { lists.coords.resize(numCopies); },
                          [&] {
                            if (lists.narrow) {
                              lists.narrowSources.resize(numCopies);
                            } else {
                              lists.sourceNodes.resize(numCopies);
                            }
                          },
                          [&] { lists.cellOffsets.resize(numOutputs); },
                          [&] { m_cellSourceCells.resize(numOutputs); }});
  }

  // Every run writes its copies and output cells in place, as the serial pass would.
  kxRunBatches(numRuns, parallel, [&](std::size_t run) {
    ShrunkWriter writer(
        lists, m_cellSourceCells, inputGeometry, factor,
        [&](std::size_t source) { return getSourceCell(source).getCenter(inputGeometry); },
        copyBase[run], copyBase[run + 1], cellBase[run], cellBase[run + 1]);
    runs.readRun(run, writer);
    writer.checkFull();
  });

  m_topology.assignCells(std::move(lists.nodeIds), std::move(lists.cellOffsets),
                         KxTimeStamp::getTimeStamp());
  if (lists.narrow) {
    m_geometry->assignNarrowNodes(std::move(lists.coords), std::move(lists.narrowSources));
  } else {
    m_geometry->assignNodes(std::move(lists.coords), std::move(lists.sourceNodes));
  }
  m_geometry->coordsChanged();
  m_shrinkFactor = factor;
  m_shrunk = true;
}

void KeXtractedTessellatedSurfaceMeshI::scaleTowardsCentres(const KiGeometryI& inputGeometry,
                                                            double g) {
  const std::size_t numCells = m_topology.getNumCells();
  RunCentre centreOf(
      [&](std::size_t source) { return getSourceCell(source).getCenter(inputGeometry); });
  for (std::size_t k = 0; k < numCells; ++k) {
    const KbVec3<double> centre = centreOf(m_cellSourceCells.at(k));
    const KiSurfaceCell* cell = m_topology.getCell(k);
    const std::size_t numNodes = cell->getNumNodes();
    for (std::size_t j = 0; j < numNodes; ++j) {
      const std::size_t i = cell->getNodeIndex(j);
      m_geometry->setCoord(i, m_geometry->getCoord(i) * g + centre * (1 - g));
    }
  }
}

void KeXtractedTessellatedSurfaceMeshI::shrink(const KiGeometryI& inputGeometry, double factor) {
  if (!m_shrunk) {
    buildShrunkMesh(inputGeometry, factor);
    return;
  }
  if (m_shrinkFactor == 0.0) {
    // Every copy sits on its centre, so no ratio recovers the positions: re-read the unshrunk
    // positions from the input and shrink them afresh.
    moveNodesToInput(inputGeometry);
    scaleTowardsCentres(inputGeometry, factor);
  } else {
    scaleTowardsCentres(inputGeometry, factor / m_shrinkFactor);
  }
  m_shrinkFactor = factor;
  m_geometry->coordsChanged();
}

std::ostream& KeXtractedTessellatedSurfaceMeshI::toStream(std::ostream& os) const {
  return KeXtractedTessellatedMeshI::toStream(os);
}
