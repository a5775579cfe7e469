// Logical slices of unstructured-ijk and hexahedron-ijk meshes.
#include "surface/KxLogicalSliceExtractUnstructuredIjk.h"

#include <algorithm>
#include <exception>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxDeadCellFilter.h"
#include "framework/KxGridCounts.h"
#include "framework/KxNodeIdRange.h"
#include "framework/KxParallel.h"
#include "structured/KxBindingCheck.h"
#include "structured/KxCellNodeIdCheck.h"
#include "structured/KxDataSetIFromIjk.h"
#include "surface/KxLogicalSliceExtractDataSet.h"

// Extracts one logical layer of a mesh with explicit cells as an unstructured surface, taking from
// each accepted cell the facet that lies on the requested side. An extraction first classifies
// what changed: nothing returns the stored result, moved nodes only update coordinates, and
// anything else walks the layer again. The walk gathers faces into m_faces, from which m_result is
// then refilled. Hexahedron meshes go through the same walk by way of an owned view and a direct
// facet lookup. Data sets are mapped onto the faces of the last extraction.
KiLogicalSliceExtractUnstructuredIjk* KiLogicalSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel) {
  return new KxLogicalSliceExtractUnstructuredIjk(mesh, parallel);
}

KiLogicalSliceExtractUnstructuredIjk* KiLogicalSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel) {
  return new KxLogicalSliceExtractHexahedronIjk(mesh, parallel);
}

// Leaves the mesh unset: a derived constructor using this form must call attach before an
// extraction or a data set call reads m_mesh.
KxLogicalSliceExtractUnstructuredIjk::KxLogicalSliceExtractUnstructuredIjk(bool parallel)
    : m_parallel(parallel) {}

KxLogicalSliceExtractUnstructuredIjk::KxLogicalSliceExtractUnstructuredIjk(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel)
    : m_parallel(parallel) {
  attach(mesh);
}

KxLogicalSliceExtractUnstructuredIjk::~KxLogicalSliceExtractUnstructuredIjk() = default;

// Keeps only a pointer, so the mesh must outlive the extractor.
void KxLogicalSliceExtractUnstructuredIjk::attach(const KiVolumeMeshUnstructuredIjk& mesh) {
  m_mesh = &mesh;
  // New cells or another layer rebuild; new coordinates alone move the slice's nodes.
  m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
  m_changes.watchParameter(KxParameter::Index, KxChange::Rebuild);
}

const KeXSurfaceMeshUnstructured& KxLogicalSliceExtractUnstructuredIjk::extractLogicalSlice(
    KiSliceAxis axis, std::size_t sliceIndex, bool upperFace, const KiCellFilterIjk* cellFilter) {
  const KiVolumeTopologyExplicitIjk& topology = m_mesh->getTopology();
  KxGridCounts::of("logical slice", topology);
  const KxDeadCellFilterScopeIjk scope(topology, cellFilter);
  const KiCellFilterIjk* filter = scope.get();
  m_changes.setInput(KxInput::CellFilter, filter);
  // The side is recorded along with axis and index, so switching between the lower and upper face
  // of the same layer counts as a change and rebuilds.
  m_changes.setParameter(KxParameter::Index, {static_cast<std::size_t>(axis), sliceIndex,
                                              static_cast<std::size_t>(upperFace ? 1 : 0)});
  const KxChange change = m_changes.classify();
  if (change == KxChange::None) return m_result;
  if (change == KxChange::MoveNodes) {
    runUpdate(&m_changes, KxCallbackFlags::nodesMoved(),
              [&] { m_result.updateCoords(m_mesh->getGeometry()); });
    return m_result;
  }

  // Faces are gathered before m_result is touched, so an exception thrown by the filter or by a
  // cell during the walk leaves the previous surface intact.
  m_faces.clear();
  const double faceCoord = upperFace ? 1.0 : 0.0;
  // Any other axis leaves m_faces empty, and the rebuild below then yields an empty surface.
  if (axis == KiSliceAxis::I || axis == KiSliceAxis::J || axis == KiSliceAxis::K) {
    buildSlice(axis, sliceIndex, faceCoord, filter);
  }

  runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
    m_result.clear();
    m_result.reserveCells(m_faces.getNumFaces());
    m_result.reserveCoords(m_faces.getNumIds());
    m_faces.appendTo(m_result, m_mesh->getGeometry());
  });
  return m_result;
}

// Checks all nodes of the cell, not just those of the sliced facet, and passes (i, j, k) along to
// identify the cell.
void KxLogicalSliceExtractUnstructuredIjk::checkNodeIds(const KiVolumeCell& cell, std::size_t i,
                                                        std::size_t j, std::size_t k) const {
  const KiVolumeTopologyExplicitIjk& t = m_mesh->getTopology();
  const KxNodeIdRange range(t.getBeginNodeId(), t.getEndNodeId());
  for (std::size_t n = 0; n < cell.getNumNodes(); ++n) {
    kxCheckNodeId(range, KxTriplet(i, j, k), cell.getNodeIndex(n));
  }
}

namespace {

// Layer cells per task of a parallel walk.
constexpr std::size_t kWalkGrain = 512;

// The faces of a run of layer rows in walk order, and the first error met there (the walk of
// the run stops at it).
struct LayerRun {
  // Faces are stored flat: ends[f] is one past the last id of face f and sources[f] is its cell. A
  // quad followed by a triangle gives ends {4, 7}.
  std::vector<std::size_t> ids;
  std::vector<std::size_t> ends;
  std::vector<std::size_t> sources;
  std::exception_ptr error;
};

}  // namespace

// Visits the cells of the layer, asks facetOf for the face of each accepted one and appends it to
// m_faces. facetOf must refill ids on success and may run on several threads at once, as may the
// filter.
template <typename Topology, typename FacetOf>
void KxLogicalSliceExtractUnstructuredIjk::walkLayer(const Topology& topology, KiSliceAxis axis,
                                                     std::size_t sliceIndex, double faceCoord,
                                                     const KiCellFilterIjk* filter,
                                                     FacetOf facetOf) {
  KxSliceLayer layer;
  // The slice index doubles as the node layer here because the walk reads only layer.cell; the
  // side is chosen by faceCoord.
  if (!KxSliceLayer::make(axis, sliceIndex, sliceIndex, topology, layer)) return;
  // An index past the end means the far face of the last layer, so the upper side is taken even
  // when the lower one was requested.
  if (sliceIndex >= layer.nA) faceCoord = 1.0;
  const std::size_t ni = topology.getNumCellsI(), nj = topology.getNumCellsJ();
  // Runs of P rows, walked apart (on several threads with parallel) and joined in order, so the
  // faces and the first error are those of one walk with P outer.
  const bool split = m_parallel && layer.nP > 1 && layer.nP * layer.nQ > kWalkGrain;
  // With nP = 100 and nQ = 200, a run takes 512 / 200 = 2 rows, which makes 50 runs. Without a
  // split, one run covers all rows.
  const std::size_t rowsPerRun =
      split ? std::max<std::size_t>(1, kWalkGrain / std::max<std::size_t>(1, layer.nQ))
            : std::max<std::size_t>(1, layer.nP);
  // Rounds up so that a shorter last run is kept; a layer with nP = 0 gets no run at all.
  std::vector<LayerRun> runs((layer.nP + rowsPerRun - 1) / rowsPerRun);
  const auto walkRun = [&](std::size_t r) {
    LayerRun& run = runs[r];
    // Scratch ids belong to the run, so parallel runs share no buffer.
    std::vector<std::size_t> ids;
    try {
      const std::size_t end = std::min(layer.nP, (r + 1) * rowsPerRun);
      for (std::size_t p = r * rowsPerRun; p < end; ++p) {
        for (std::size_t q = 0; q < layer.nQ; ++q) {
          const std::array<std::size_t, 3> v = layer.ijk(p, q, layer.cell);
          // The filter is asked first, so a refused cell is neither fetched nor checked.
          if (filter != nullptr && !filter->acceptCell(v[0], v[1], v[2])) continue;
          const auto* cell = topology.getCell(v[0], v[1], v[2]);
          if (cell == nullptr) continue;
          checkNodeIds(*cell, v[0], v[1], v[2]);
          if (!facetOf(*cell, faceCoord, ids)) continue;
          run.ids.insert(run.ids.end(), ids.begin(), ids.end());
          run.ends.push_back(run.ids.size());
          run.sources.push_back(v[0] + v[1] * ni + v[2] * ni * nj);
        }
      }
    } catch (...) {
      // Held until the join, because another run may hold an earlier error in walk order that has
      // to win.
      run.error = std::current_exception();
    }
  };
  if (runs.size() <= 1) {
    if (!runs.empty()) walkRun(0);
  } else {
    tbb::auto_partitioner partitioner;
    KxParallel::parallelFor(
        tbb::blocked_range<std::size_t>(0, runs.size(), 1),
        [&](const tbb::blocked_range<std::size_t>& r) {
          for (std::size_t i = r.begin(); i < r.end(); ++i) walkRun(i);
        },
        partitioner);
  }
  for (const LayerRun& run : runs) {
    // Faces of the preceding runs are already in m_faces at this point; the next rebuild clears
    // them before walking again.
    if (run.error) std::rethrow_exception(run.error);
    std::size_t begin = 0;
    for (std::size_t f = 0; f < run.ends.size(); ++f) {
      m_faces.add(run.ids.data() + begin, run.ids.data() + run.ends[f], run.sources[f]);
      begin = run.ends[f];
    }
  }
}

// Returns the first facet whose nodes all have the isoparametric coordinate faceCoord along axis,
// leaving its mesh node ids in nodeIds. Without such a facet nodeIds ends up empty. The comparison
// is exact, so cells must report exactly 0.0 or 1.0 for nodes on the layer's sides.
bool KxLogicalSliceExtractUnstructuredIjk::findLayerFacet(std::vector<std::size_t>& nodeIds,
                                                          const KiVolumeCell& cell,
                                                          std::size_t axis, double faceCoord) {
  const std::size_t numNodes = cell.getNumNodes();
  nodeIds.reserve(numNodes);
  const std::size_t numFacets = cell.getNumFacets();
  for (std::size_t f = 0; f < numFacets; ++f) {
    nodeIds.clear();
    cell.appendNodesIndexOfFacet(f, nodeIds);
    // A facet without nodes would otherwise match trivially.
    bool match = !nodeIds.empty();
    for (std::size_t n = 0; match && n < nodeIds.size(); ++n) {
      // Facets list mesh node ids while isoparametric coordinates are indexed by local node, so
      // each id is searched for in the cell; an id not found there rules the facet out.
      std::size_t local = 0;
      while (local < numNodes && cell.getNodeIndex(local) != nodeIds[n]) ++local;
      match = local < numNodes && cell.getIsoParametricCoord(local)[axis] == faceCoord;
    }
    if (match) return true;
  }
  nodeIds.clear();
  return false;
}

namespace {

// The facet search of an unstructured-ijk cell along one axis.
struct IsoFacet {
  std::size_t axis;
  bool operator()(const KiVolumeCell& cell, double faceCoord, std::vector<std::size_t>& ids) const {
    return KxLogicalSliceExtractUnstructuredIjk::findLayerFacet(ids, cell, axis, faceCoord);
  }
};

}  // namespace

// The axis has already been limited to I, J or K by extractLogicalSlice, so it can index a
// coordinate triple.
void KxLogicalSliceExtractUnstructuredIjk::buildSlice(KiSliceAxis axis, std::size_t sliceIndex,
                                                      double faceCoord,
                                                      const KiCellFilterIjk* filter) {
  walkLayer(m_mesh->getTopology(), axis, sliceIndex, faceCoord, filter,
            IsoFacet{static_cast<std::size_t>(axis)});
}

const KeXDataSetI<double>& KxLogicalSliceExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetIjk& dataSet) {
  checkBindingOf(dataSet);
  const KiTopologyIjk& t = m_mesh->getTopology();
  // The view presents the ijk set through a single index, using the cell counts at the time of
  // this call.
  const KxDataSetIFromIjk<double> view(dataSet, t.getNumCellsI(), t.getNumCellsJ(),
                                       t.getNumCellsK());
  return m_result.mapScalarSet(view);
}

// A set that already has a single index needs no view and is mapped directly.
const KeXDataSetI<double>& KxLogicalSliceExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetI& dataSet) {
  checkBindingOf(dataSet);
  return m_result.mapScalarSet(dataSet);
}

const KeXDataSetI<KbVec3<double>>& KxLogicalSliceExtractUnstructuredIjk::extractVec3Set(
    const KiVec3dSetIjk& dataSet) {
  checkBindingOf(dataSet);
  const KiTopologyIjk& t = m_mesh->getTopology();
  const KxDataSetIFromIjk<KbVec3<double>> view(dataSet, t.getNumCellsI(), t.getNumCellsJ(),
                                               t.getNumCellsK());
  return m_result.mapVec3Set(view);
}

const KeXDataSetI<KbVec3<double>>& KxLogicalSliceExtractUnstructuredIjk::extractVec3Set(
    const KiVec3dSetI& dataSet) {
  checkBindingOf(dataSet);
  return m_result.mapVec3Set(dataSet);
}

// The view is a member and so is built after the base class; that is why the base starts without a
// mesh and is attached here.
KxLogicalSliceExtractHexahedronIjk::KxLogicalSliceExtractHexahedronIjk(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel)
    : KxLogicalSliceExtractUnstructuredIjk(parallel),
      m_view(std::make_unique<KxVolumeMeshHexahedronIjk>(mesh)) {
  attach(*m_view);
}

KxLogicalSliceExtractHexahedronIjk::~KxLogicalSliceExtractHexahedronIjk() = default;

void KxLogicalSliceExtractHexahedronIjk::buildSlice(KiSliceAxis axis, std::size_t sliceIndex,
                                                    double faceCoord,
                                                    const KiCellFilterIjk* filter) {
  // The cast relies on both enumerations numbering the axes alike.
  const auto sliceAxis = static_cast<KxHexahedronCell::SliceAxis>(axis);
  const auto facetOf = [sliceAxis](const KxHexahedronCell& cell, double coord,
                                   std::vector<std::size_t>& ids) {
    ids.clear();
    ids.reserve(4);
    // The coordinate is exactly 0.0 or 1.0, so the conversion to int loses nothing and selects the
    // lower or upper facet. A facet that appends no nodes makes the walk skip the cell.
    return cell.appendNodesIndexOfFacet(sliceAxis, static_cast<int>(coord), ids) != 0;
  };
  walkLayer(m_view->getTopology(), axis, sliceIndex, faceCoord, filter, facetOf);
}
