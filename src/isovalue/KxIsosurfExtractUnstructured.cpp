// Isosurface extractor of unstructured volume meshes.
#include "isovalue/KxIsosurfExtractUnstructured.h"

#include <algorithm>
#include <cstdint>

#include "framework/KxDeadCellFilter.h"
#include "framework/KxNodeValueSet.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "isovalue/KxIsosurfExtractToolTBB.h"
#include "results/KxTessellatorGeometry.h"

namespace {

// The values of a set of this library's holding at least numIds values, else null.
const double* valuesArray(const KiScalardSetI& set, std::size_t numIds) {
  std::size_t size = 0;
  const double* array = kxScalarArray(set, size);
  return size >= numIds ? array : nullptr;
}

}  // namespace

KiIsosurfExtractUnstructured* KiIsosurfExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel, KiTessellator* tessellator) {
  return new KxIsosurfExtractUnstructured(mesh, parallel, tessellator);
}

KxIsosurfExtractUnstructured::KxIsosurfExtractUnstructured(const KiVolumeMeshUnstructured& mesh,
                                                           bool parallel,
                                                           KiTessellator* tessellator)
    : KxSurfaceExtractor(mesh, tessellator),
      m_mesh(&mesh),
      m_applicationTessellator(tessellator),
      m_parallel(parallel) {
  // A new field, level, filter or topology rebuilds; an application tessellator's change
  // re-tessellates the same polygons; moved nodes move (and re-tessellate) the result.
  m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
  m_changes.watch(KxInput::DataSet, nullptr, KxChange::Rebuild);
  m_changes.watch(KxInput::Tessellator, static_cast<const KiTessellator*>(tessellator),
                  KxChange::Retessellate);
  m_changes.watchParameter(KxParameter::Level, KxChange::Rebuild);
  if (parallel) {
    m_tool = std::make_unique<KxIsosurfExtractToolTBB>(mesh.getTopology());
  } else {
    m_tool = std::make_unique<KxIsosurfExtractTool>(mesh.getTopology());
  }
}

KxIsosurfExtractUnstructured::~KxIsosurfExtractUnstructured() = default;

const KiSurfaceMeshUnstructured& KxIsosurfExtractUnstructured::extractIsosurf(
    double isovalue, const KiScalardSetI& scalarSet, const KiCellFilterI* cellFilter) {
  const KxDeadCellFilterScopeI filter(m_mesh->getTopology(), cellFilter);
  const KxParallel::SizeScope small(m_mesh->getTopology().getNumCells());
  return runExtraction(isovalue, scalarSet, filter.get());
}

const KiSurfaceMeshUnstructured& KxIsosurfExtractUnstructured::getExtract() const {
  if (hasApplicationTessellator()) return m_result;
  return m_before;
}

void KxIsosurfExtractUnstructured::updateGeometry() {
  m_before.getInterpolatedGeometry().computeCoords(m_mesh->getGeometry(), runsInParallel());
}

double KxIsosurfExtractUnstructured::findCrossingCells(double isovalue,
                                                       const KiScalardSetI& scalarSet,
                                                       const KiCellFilterI* cellFilter) {
  if (scalarSet.getBinding() != KiDataSet::PER_NODE) return isovalue;
  std::size_t numNodes = 0;
  const double level = computeSigns(isovalue, scalarSet, numNodes);
  m_signWords.unpack(m_signs, numNodes, runsInParallel());
  m_tool->findCrossingCells(m_signs, m_signWords.data(), cellFilter);
  return level;
}

double KxIsosurfExtractUnstructured::computeSigns(double isovalue, const KiScalardSetI& scalarSet,
                                                  std::size_t& numNodes) {
  const KiVolumeTopologyExplicitI& topology = m_mesh->getTopology();
  const std::size_t beginNodeId = topology.getBeginNodeId();
  const std::size_t endNodeId = std::max(beginNodeId, topology.getEndNodeId());
  numNodes = endNodeId - beginNodeId;

  // Signs at the level as given; the nudge, which scans the values once more and moves the signs
  // with the level, is only needed when some but not all of them equal the level.
  double level = isovalue;
  const bool parallel = runsInParallel();
  // A set of this library's own (the node values of a shape slice) is read as an array: no call
  // per node.
  const double* array = valuesArray(scalarSet, endNodeId);
  const double* nodeValues = array != nullptr ? array + beginNodeId : nullptr;
  const std::size_t numEqual =
      nodeValues != nullptr
          ? m_signWords.compute(nodeValues, numNodes, level, parallel)
          : m_signWords.compute(scalarSet, beginNodeId, numNodes, level, parallel);
  if (numEqual != 0 && numEqual != numNodes) {
    level = nodeValues != nullptr
                ? m_signWords.nudge(nodeValues, numNodes, isovalue, scalarSet, parallel)
                : m_signWords.nudge(scalarSet, beginNodeId, numNodes, isovalue, parallel);
  }
  return level;
}

void KxIsosurfExtractUnstructured::buildIsosurface(double level, const KiScalardSetI& scalarSet) {
  m_before.reset(m_mesh->getTopology().getNumCells());
  if (scalarSet.getBinding() != KiDataSet::PER_NODE) return;
  m_tool->buildPolygons(m_before);
  m_before.getInterpolatedGeometry().computeEdgeFactors(level, scalarSet, runsInParallel());
}

void KxIsosurfExtractUnstructured::retessellate() {
  if (hasApplicationTessellator()) tessellateInto(m_result);
}

const KiSurfaceMeshUnstructured& KxIsosurfExtractUnstructured::runExtraction(
    double isovalue, const KiScalardSetI& scalarSet, const KiCellFilterI* cellFilter) {
  // A NaN level never equals the recorded one, so it always rebuilds (to an empty surface).
  m_changes.setInput(KxInput::CellFilter, cellFilter);
  m_changes.setInput(KxInput::DataSet, &scalarSet);
  m_changes.setParameter(KxParameter::Level, isovalue);
  const KxChange change = m_changes.classify();
  if (change == KxChange::Retessellate) {
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
      if (m_changes.isChanged(KxInput::Geometry)) updateGeometry();
      retessellate();
    });
  } else if (change == KxChange::MoveNodes && hasApplicationTessellator()) {
    retessellateMovedNodes();
  } else if (change == KxChange::MoveNodes) {
    runUpdate(&m_changes, KxCallbackFlags::nodesMoved(), [&] { updateGeometry(); });
  }
  if (change != KxChange::Rebuild) return getExtract();

  // The search reads every node id and throws at a bad one before anything changes.
  const double level = findCrossingCells(isovalue, scalarSet, cellFilter);
  runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
    try {
      buildIsosurface(level, scalarSet);
    } catch (...) {
      // A cell contradicting itself is met only while cutting: leave no partial surface.
      m_before.reset(m_mesh->getTopology().getNumCells());
      m_result.clear();
      throw;
    }
    updateGeometry();
    retessellate();
  });
  return getExtract();
}

void KxIsosurfExtractUnstructured::tessellateInto(KeXtractedTessellatedSurfaceMeshI& mesh) {
  // The polygons number interpolated nodes, so the tessellator must read those for this call;
  // it is pointed back at the input mesh afterwards (also on an exception), since it is the
  // application's and may serve other extractors.
  // The geometric tessellator evaluates the parent cells, whose node ids are the input mesh's:
  // it reads those nodes from the input geometry for the call.
  auto* shaped = dynamic_cast<KxTessellatorGeometry*>(m_applicationTessellator);
  struct Restore {
    const KxIsosurfExtractUnstructured* self;
    KxTessellatorGeometry* shaped;
    ~Restore() {
      if (shaped != nullptr) shaped->setParentGeometry(nullptr);
      self->setTessellatorInput();
    }
  } restore{this, shaped};
  if (shaped != nullptr) shaped->setParentGeometry(&m_mesh->getGeometry());
  m_applicationTessellator->setInput(m_before.getTopology(), m_before.getGeometry());
  mesh.tessellate(*m_applicationTessellator, m_before.getTopology());
}

namespace {

// Same cells over the same node numbering.
bool sameCells(const KeXtractedTessellatedSurfaceMeshI& a,
               const KeXtractedTessellatedSurfaceMeshI& b) {
  if (a.getGeometrySize() != b.getGeometrySize()) return false;
  const KiSurfaceTopologyExplicitI& ta = a.getTopology();
  const KiSurfaceTopologyExplicitI& tb = b.getTopology();
  if (ta.getNumCells() != tb.getNumCells()) return false;
  for (std::size_t c = 0; c < ta.getNumCells(); ++c) {
    const KiSurfaceCell* ca = ta.getCell(c);
    const KiSurfaceCell* cb = tb.getCell(c);
    if (ca->getNumNodes() != cb->getNumNodes()) return false;
    for (std::size_t i = 0; i < ca->getNumNodes(); ++i) {
      if (ca->getNodeIndex(i) != cb->getNodeIndex(i)) return false;
    }
  }
  return true;
}

}  // namespace

bool KxIsosurfExtractUnstructured::copiesPolygonNodes(
    const KeXtractedTessellatedSurfaceMeshI& mesh) const {
  const KeXTessellationGeometryI& geometry = mesh.getTessellationGeometry();
  if (geometry.getNumSourceNodes() != geometry.getSize()) return false;
  const std::size_t numPolygonNodes = m_before.getGeometry().getSize();
  for (std::size_t i = 0; i < geometry.getSize(); ++i) {
    if (geometry.getSourceNodeIndex(i) >= numPolygonNodes) return false;
  }
  return true;
}

void KxIsosurfExtractUnstructured::retessellateMovedNodes() {
  // The polygons are unchanged; only a tessellator that refines by shape can now give other
  // cells. Tessellating aside first lets the callback announce the right flags before the
  // result changes.
  updateGeometry();
  if (!m_movedTessellation) {
    m_movedTessellation =
        std::make_unique<KeXtractedTessellatedSurfaceMeshI>(m_mesh->getTopology());
  }
  tessellateInto(*m_movedTessellation);
  // The result's own nodes can be moved in place only when each copies a polygon node.
  const bool cellsChanged =
      !sameCells(*m_movedTessellation, m_result) || !copiesPolygonNodes(m_result);
  runUpdate(&m_changes, {true, cellsChanged, false}, [&] {
    if (cellsChanged) {
      tessellateInto(m_result);
    } else {
      m_result.updateGeometry(m_before.getGeometry());
    }
  });
}

// Data sets.

const KiScalardSetI& KxIsosurfExtractUnstructured::extractScalarSet(
    const KiScalardSetI& scalarSet) {
  if (hasApplicationTessellator()) {
    return extractDataSet(scalarSet,
                          m_result.addScalarSet(scalarSet.getName(), scalarSet.getBinding()));
  }
  return extractDataSet(scalarSet,
                        m_before.addScalarSet(scalarSet.getName(), scalarSet.getBinding()));
}

const KiVec3dSetI& KxIsosurfExtractUnstructured::extractVec3Set(const KiVec3dSetI& vec3Set) {
  if (hasApplicationTessellator()) {
    return extractDataSet(vec3Set, m_result.addVec3Set(vec3Set.getName(), vec3Set.getBinding()));
  }
  return extractDataSet(vec3Set, m_before.addVec3Set(vec3Set.getName(), vec3Set.getBinding()));
}

template <typename T, typename Set>
const KiDataSetI<T>& KxIsosurfExtractUnstructured::extractDataSet(const KiDataSetI<T>& input,
                                                                  Set* result) {
  const KxParallel::SizeScope small(m_mesh->getTopology().getNumCells());
  const std::size_t topologyStamp = getExtract().getTopology().getTimeStamp();
  return carryDataSet(*result, input, topologyStamp, KxCarryCallback::Announce, [&] {
    if (hasApplicationTessellator()) {
      fillOnTessellatedMesh(input, *result);
    } else if (m_before.getTopology().getNumCells() == 0) {
      result->resize(0);
    } else if (input.getBinding() == KiDataSet::PER_NODE) {
      m_before.getGeometry().interpolateDataSet(input, *result, runsInParallel());
    } else {
      const KeIsosurfTopologyBeforeTessellationI& cells = m_before.getTopology();
      result->resize(cells.getNumCells());
      for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
        result->set(c, input.get(cells.getCell(c)->getParentCellIndex()));
      }
    }
  });
}

template <typename T, typename Set>
void KxIsosurfExtractUnstructured::fillOnTessellatedMesh(const KiDataSetI<T>& input,
                                                         Set& result) const {
  const KeXtractedTessellatedSurfaceMeshI& mesh = m_result;
  if (input.getBinding() != KiDataSet::PER_NODE) {
    const std::vector<std::size_t>& sourceCells = mesh.getCellSourceCells();
    result.resize(sourceCells.size());
    for (std::size_t c = 0; c < sourceCells.size(); ++c) result.set(c, input.get(sourceCells[c]));
    return;
  }
  // A node the tessellator copied from the polygons is an interpolated node, whose value is
  // interpolated along its input edge (exact for a linear field, and needs no parametric
  // coordinate, which the basic tessellator does not write). A node the tessellator created
  // inside a cell is evaluated with the parent's weights at its parametric coordinate.
  const KeXTessellationGeometryI& geometry = mesh.getTessellationGeometry();
  const KeInterpolatedGeometryI& edges = m_before.getGeometry();
  const KiVolumeTopologyExplicitI& topology = m_mesh->getTopology();
  const std::vector<std::size_t>& nodeSourceCells = mesh.getNodeSourceCells();
  const std::size_t numNodes = geometry.getSize();
  result.resize(numNodes);
  std::vector<double> weights;
  for (std::size_t i = 0; i < numNodes; ++i) {
    const std::size_t source =
        i < geometry.getNumSourceNodes() ? geometry.getSourceNodeIndex(i) : SIZE_MAX;
    if (source < edges.getNumEdges()) {
      const KxInterpolatedEdge& edge = edges.getEdge(source);
      const T a = input.get(edge.id0);
      const T b = input.get(edge.id1);
      result.set(i, a - (a - b) * edge.factor);
      continue;
    }
    if (i >= nodeSourceCells.size() || i >= geometry.getNumParametricCoords()) continue;
    const KiCell* cell = topology.getCell(nodeSourceCells[i]);
    const std::size_t numCellNodes = cell->getNumNodes();
    // One weight per node of this cell: polyhedra may have any number of nodes.
    weights.assign(numCellNodes, 0.0);
    cell->getWeight(geometry.getParametricCoord(i), weights);
    T value{};
    for (std::size_t j = 0; j < numCellNodes; ++j) {
      value = value + input.get(cell->getNodeIndex(j)) * weights[j];
    }
    result.set(i, value);
  }
}
