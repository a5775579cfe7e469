// Point probe of unstructured-ijk meshes.
#include "probe/KxPointProbeVolumeUnstructuredIjk.h"

#include <mutex>

#include "probe/KxFinitePoint.h"
#include "probe/KxUndefinedId.h"
#include "structured/KxCellFilterIFromIjk.h"
#include "structured/KxVolumeTopologyExplicitIFromIjk.h"

namespace {
// Serialises the updates of shared views after a change of counts.
std::mutex s_viewUpdateMutex;

// Only ni and nj enter the comparison, because the count along k does not affect how an id splits.
// With ni = 4 and nj = 3 the view matches when its strides are 4 and 12.
bool stridesMatch(const KxVolumeMeshUnstructuredFromUnstIjk& view, std::size_t ni, std::size_t nj) {
  // The view's topology is a KxVolumeTopologyExplicitIFromIjk, whose strides are ni and ni nj.
  const KxIToIjk& strides =
      static_cast<const KxVolumeTopologyExplicitIFromIjk&>(view.getTopology());
  return strides.getStrideJ() == ni && strides.getStrideK() == ni * nj;
}

// Stands in for a missing filter, so that the wrapper always has one to refer to.
struct KxAcceptAllIjk : KiCellFilterIjk {
  bool acceptCell(std::size_t, std::size_t, std::size_t) const override { return true; }
  // The stamp is constant because the answer of this filter never changes.
  std::size_t getTimeStamp() const override { return 0; }
};
const KxAcceptAllIjk s_acceptAll;
}  // namespace

const KiCellFilterIjk& KxPointProbeVolumeUnstructuredIjk::acceptAll() { return s_acceptAll; }

KxPointProbeVolumeUnstructuredIjk::KxPointProbeVolumeUnstructuredIjk(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel, bool deferred)
    : KxPointProbeOf(&mesh, parallel), m_view(KxPerMeshCaches::unstructuredIjk(), mesh) {
  // The view is brought to the mesh's counts first, since the inner probe may take or build the
  // octree over it right here when not deferred.
  refreshView();
  // The inner probe is created as parallel, and the searchSerially wrapper around this and later
  // inner calls applies this probe's own setting instead.
  m_inner = searchSerially(
      [&] { return std::make_unique<KxPointProbeVolumeUnstructured>(*m_view, true, deferred); });
}

KxPointProbeVolumeUnstructuredIjk::KxPointProbeVolumeUnstructuredIjk(bool parallel)
    : KxPointProbeOf(nullptr, parallel) {}

KxPointProbeVolumeUnstructuredIjk::~KxPointProbeVolumeUnstructuredIjk() = default;

void KxPointProbeVolumeUnstructuredIjk::refreshView() {
  // This test comes before m_mesh is read: the constructor without a mesh leaves both pointers
  // null.
  if (!m_view) return;
  const KiTopologyIjk& topology = m_mesh->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  const std::size_t nj = topology.getNumCellsJ();
  if (stridesMatch(*m_view, ni, nj)) return;
  const std::lock_guard<std::mutex> lock(s_viewUpdateMutex);
  // Compared again under the lock, since another probe of the same mesh may have updated the view
  // while this thread waited.
  if (!stridesMatch(*m_view, ni, nj)) m_view->update();
}

void KxPointProbeVolumeUnstructuredIjk::update() { refreshView(); }

const KxCellOctreeUnstructuredI* KxPointProbeVolumeUnstructuredIjk::refreshInnerOctree() {
  if (!m_inner) return nullptr;
  refreshView();
  return searchSerially([&] { return &m_inner->refreshOctree(); });
}

void KxPointProbeVolumeUnstructuredIjk::setCellFromId(std::size_t id) {
  const KiTopologyIjk& topology = m_mesh->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  const std::size_t nij = ni * topology.getNumCellsJ();
  // A zero nij would make the divisions below divide by zero, so an empty layer counts as not
  // found.
  if (id == UNDEFINED_ID || nij == 0) {
    setNotFound();
    return;
  }
  // With ni = 4 and nj = 3, nij is 12 and id 17 gives k = 1, j = 5 / 4 = 1 and i = 17 % 4 = 1;
  // back again, 1 + 1 * 4 + 1 * 12 = 17.
  m_k = id / nij;
  m_j = (id % nij) / ni;
  m_i = id % ni;
}

const KiVolumeCell* KxPointProbeVolumeUnstructuredIjk::getCellAt(std::size_t id) const {
  std::size_t i, j, k;
  if (!splitCellIndex(id, i, j, k)) return nullptr;
  return m_mesh->getTopology().getCell(i, j, k);
}

bool KxPointProbeVolumeUnstructuredIjk::probeInner(const KbVec3<double>& point, std::size_t index,
                                                   const KiCellFilterIjk* cellFilter) {
  if (!kxIsFinitePoint(point)) return setNotFound();
  refreshView();
  const KiTopologyIjk& topology = m_mesh->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  const std::size_t nj = topology.getNumCellsJ();
  if (ni == 0 || nj == 0) return setNotFound();  // no cell, and no stride to split ids by
  // Lives on the stack for the whole search, as the inner probe gets its address. Without a
  // caller's filter it only needs something to refer to, and the inner probe receives null.
  const KxCellFilterIFromIjk wrapped(cellFilter != nullptr ? *cellFilter : s_acceptAll, ni, nj);
  const KiCellFilterI* filter = cellFilter != nullptr ? &wrapped : nullptr;
  const bool found = searchSerially([&] {
    return index == UNDEFINED_ID ? m_inner->probe(point, filter)
                                 : m_inner->probeFromCell(point, index, filter);
  });
  // Returning here leaves the weight copy below to successful searches.
  if (!found) return setNotFound();
  setCellFromId(m_inner->getCellId());
  m_inner->getWeights(m_weights);
  return true;
}

bool KxPointProbeVolumeUnstructuredIjk::locate(const KbVec3<double>& point,
                                               const KiCellFilterIjk* cellFilter) {
  return probeInner(point, UNDEFINED_ID, cellFilter);
}

bool KxPointProbeVolumeUnstructuredIjk::probeFromCell(const KbVec3<double>& point, std::size_t i,
                                                      std::size_t j, std::size_t k,
                                                      const KiCellFilterIjk* cellFilter) {
  checkCounts();
  // A hint outside the counts stays UNDEFINED_ID, which probeInner turns into a search without a
  // hint instead of a failure.
  std::size_t index = UNDEFINED_ID;
  if (isInsideCounts(i, j, k)) {
    const KiTopologyIjk& topology = m_mesh->getTopology();
    const std::size_t ni = topology.getNumCellsI();
    index = i + j * ni + k * ni * topology.getNumCellsJ();
  }
  return probeFromCellIndex(point, index, cellFilter);
}

bool KxPointProbeVolumeUnstructuredIjk::probeFromCellIndex(const KbVec3<double>& point,
                                                           std::size_t index,
                                                           const KiCellFilterIjk* cellFilter) {
  // Without an inner probe (hexahedron-ijk), the index splits into a hint.
  if (!m_inner) return KxPointProbeIjk::probeFromCellIndex(point, index, cellFilter);
  return probeInner(point, index, cellFilter);
}

const KiVolumeCell* KxPointProbeVolumeUnstructuredIjk::getCell() const {
  // The indices are used only after a successful query; the cell then comes from the mesh's own
  // topology, not from the view.
  if (!isFound()) return nullptr;
  return m_mesh->getTopology().getCell(m_i, m_j, m_k);
}
