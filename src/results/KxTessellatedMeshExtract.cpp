// Tessellated-mesh extractors and their factories.
#include "results/KxTessellatedMeshExtract.h"

#include <stdexcept>
#include <string>

#include "framework/KxDeadCellFilter.h"

// Tessellates a surface or line mesh into a result mesh held by the extractor, and carries data
// sets onto that result. Both extractors go through update, which combines the caller's filter
// with the dead-cell filter, asks the change tracker whether anything differs, checks the cells
// and only then runs the tessellator. Carrying a data set never triggers a tessellation, so the
// extract call has to come first for the values to match the current input.
KiTessellatedSurfaceExtract* KiTessellatedSurfaceExtract::getNewInstance(
    const KiSurfaceMeshUnstructured& mesh, bool) {
  return new KxTessellatedSurfaceExtract(mesh);
}

KiTessellatedLineExtract* KiTessellatedLineExtract::getNewInstance(
    const KiLineMeshUnstructured& mesh, bool) {
  return new KxTessellatedLineExtract(mesh);
}

KxTessellatedMeshExtract::KxTessellatedMeshExtract(const KiTopologyExplicitI& topology,
                                                   const KiGeometryI& geometry) {
  // The filter and the tessellator arrive only with an extract call, so they are watched as null
  // until update sets them.
  m_changes.watch(KxInput::Topology, &topology, KxChange::Rebuild);
  m_changes.watch(KxInput::Geometry, &geometry, KxChange::Rebuild);
  m_changes.watch(KxInput::CellFilter, nullptr, KxChange::Rebuild);
  m_changes.watch(KxInput::Tessellator, nullptr, KxChange::Rebuild);
}

KxTessellatedMeshExtract::~KxTessellatedMeshExtract() = default;

void KxTessellatedMeshExtract::checkCells(const KiTopologyExplicitI& topology,
                                          const KiCellFilterI* filter) const {
  const std::size_t begin = topology.getBeginNodeId();
  const std::size_t end = topology.getEndNodeId();
  const std::size_t numCells = topology.getNumCells();
  for (std::size_t c = 0; c < numCells; ++c) {
    // Rejected cells are skipped before they are fetched, so a null cell or a bad node id among
    // them does not throw.
    if (filter != nullptr && !filter->acceptCell(c)) continue;
    const KiCell* cell = topology.getCell(c);
    if (cell == nullptr) {
      throw std::logic_error("tessellated mesh extraction: the topology has no cell " +
                             std::to_string(c));
    }
    const std::size_t n = cell->getNumNodes();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t id = cell->getNodeIndex(i);
      if (id < begin || id >= end) {
        throw std::out_of_range("tessellated mesh extraction: cell " + std::to_string(c) +
                                " names node id " + std::to_string(id) + " outside [" +
                                std::to_string(begin) + ", " + std::to_string(end) + ")");
      }
    }
  }
}

// Defined in this source file, so it can be instantiated only from here; a caller elsewhere would
// need an explicit instantiation to link.
template <typename Topology, typename Result>
void KxTessellatedMeshExtract::update(KiTessellator& tessellator, const Topology& topology,
                                      const KiGeometryI& geometry, const KiCellFilterI* cellFilter,
                                      Result& result) {
  // Has to live until the end of the function, because filter is obtained from it and is used
  // throughout the tessellation.
  const KxDeadCellFilterScopeI scope(topology, cellFilter);
  const KiCellFilterI* filter = scope.get();
  // Both inputs must be set before classify, or a change of filter or tessellator would be missed.
  m_changes.setInput(KxInput::CellFilter, filter);
  m_changes.setInput(KxInput::Tessellator, static_cast<const KiTessellator*>(&tessellator));
  if (m_changes.classify() == KxChange::None) return;
  checkCells(topology, filter);
  try {
    tessellator.setInput(topology, geometry);
    result.tessellate(tessellator, topology, filter);
  } catch (...) {
    // The result may be partly filled here. Dropping the record makes the next call tessellate
    // again even if no input has changed, instead of returning the partial mesh.
    m_changes.invalidate();
    throw;
  }
  // Reached only after a complete tessellation, so a later None means that m_result matches the
  // inputs.
  m_changes.record();
}

const KiScalardSetI& KxTessellatedMeshExtract::carryScalarSet(const KiScalardSetI& dataSet) {
  KeXtractedTessellatedMeshI& mesh = getResultMesh();
  KeXtractedScalarSetI<double>& set = *mesh.addScalarSet(dataSet.getName(), dataSet.getBinding());
  // The stamp is that of the result mesh's topology, on which the interpolated values live, and
  // the lambda writes them into set.
  return carryDataSet(set, dataSet, mesh.getTopology().getTimeStamp(), KxCarryCallback::Announce,
                      [&] { mesh.interpolateScalarSet(dataSet, set); });
}

const KiVec3dSetI& KxTessellatedMeshExtract::carryVec3Set(const KiVec3dSetI& dataSet) {
  KeXtractedTessellatedMeshI& mesh = getResultMesh();
  KeXtractedVec3SetI<KbVec3<double>>& set =
      *mesh.addVec3Set(dataSet.getName(), dataSet.getBinding());
  return carryDataSet(set, dataSet, mesh.getTopology().getTimeStamp(), KxCarryCallback::Announce,
                      [&] { mesh.interpolateVec3Set(dataSet, set); });
}

// m_result is constructed after the base, so the base constructor must not call getResultMesh.
KxTessellatedSurfaceExtract::KxTessellatedSurfaceExtract(const KiSurfaceMeshUnstructured& mesh)
    : KxTessellatedMeshExtract(mesh.getTopology(), mesh.getGeometry()),
      m_mesh(&mesh),
      m_result(mesh.getTopology()) {}

KxTessellatedSurfaceExtract::~KxTessellatedSurfaceExtract() = default;

const KiSurfaceMeshUnstructured& KxTessellatedSurfaceExtract::extractTessellatedSurface(
    KiTessellator& tessellator, const KiCellFilterI* cellFilter) {
  // The returned reference names the same m_result on each call, so a new tessellation also
  // changes the mesh that earlier callers hold.
  update(tessellator, m_mesh->getTopology(), m_mesh->getGeometry(), cellFilter, m_result);
  return m_result;
}

const KiScalardSetI& KxTessellatedSurfaceExtract::extractScalarSet(const KiScalardSetI& dataSet) {
  // The values are interpolated on the mesh as last tessellated; update is not called here.
  return carryScalarSet(dataSet);
}

const KiVec3dSetI& KxTessellatedSurfaceExtract::extractVec3Set(const KiVec3dSetI& dataSet) {
  return carryVec3Set(dataSet);
}

KxTessellatedLineExtract::KxTessellatedLineExtract(const KiLineMeshUnstructured& mesh)
    : KxTessellatedMeshExtract(mesh.getTopology(), mesh.getGeometry()),
      m_mesh(&mesh),
      m_result(mesh.getTopology()) {}

KxTessellatedLineExtract::~KxTessellatedLineExtract() = default;

const KiLineMeshUnstructured& KxTessellatedLineExtract::extractTessellatedLine(
    KiTessellator& tessellator, const KiCellFilterI* cellFilter) {
  // Topology and geometry are fetched from the mesh anew on each call, while the tracker watches
  // the objects given at construction.
  update(tessellator, m_mesh->getTopology(), m_mesh->getGeometry(), cellFilter, m_result);
  return m_result;
}

const KiScalardSetI& KxTessellatedLineExtract::extractScalarSet(const KiScalardSetI& dataSet) {
  return carryScalarSet(dataSet);
}

const KiVec3dSetI& KxTessellatedLineExtract::extractVec3Set(const KiVec3dSetI& dataSet) {
  return carryVec3Set(dataSet);
}
