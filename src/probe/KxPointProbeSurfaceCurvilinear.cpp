// Point probe of curvilinear surface meshes.
#include "probe/KxPointProbeSurfaceCurvilinear.h"

#include "probe/KxFinitePoint.h"
#include "probe/KxUndefinedId.h"
#include "structured/KxCellFilterIFromIj.h"
#include "structured/KxSurfaceTopologyExplicitIFromIj.h"

namespace {
// Answers (i, j) queries on a curvilinear surface by passing them to an unstructured probe over a
// view that gives each cell one flat index. The plain, hinted and index entry points all end in
// probeInner, which brings the view in line with the mesh's counts, searches, and turns the id
// found back into (i, j).
struct KxAcceptAllIj : KiCellFilterIj {
  bool acceptCell(std::size_t, std::size_t) const override { return true; }
  std::size_t getTimeStamp() const override { return 0; }
};
const KxAcceptAllIj s_acceptAll;
}  // namespace

KxPointProbeSurfaceCurvilinear::KxPointProbeSurfaceCurvilinear(const KiSurfaceMeshCurvilinear& mesh,
                                                               bool parallel)
    : KxPointProbeOf(&mesh, parallel), m_view(mesh), m_inner(m_view) {}

bool KxPointProbeSurfaceCurvilinear::probeInner(const KbVec3<double>& point, std::size_t index,
                                                const KiCellFilterIj* cellFilter) {
  if (!kxIsFinitePoint(point)) return setNotFound();
  const KiTopologyIj& topology = m_mesh->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  const std::size_t nj = topology.getNumCellsJ();
  // The view's topology is a KxSurfaceTopologyExplicitIFromIj holding the counts of its update.
  const auto& viewTopology =
      static_cast<const KxSurfaceTopologyExplicitIFromIj&>(m_view.getTopology());
  // Comes before the search because the inner probe reads its cell count and node ids from the
  // view.
  if (viewTopology.getNumCellsI() != ni || viewTopology.getNumCellsJ() != nj) m_view.update();
  if (ni == 0 || nj == 0) return setNotFound();
  // The wrapper needs a filter to refer to even when the caller gives none; the search then still
  // gets null and skips the filter calls.
  const KxCellFilterIFromIj wrapped(cellFilter != nullptr ? *cellFilter : s_acceptAll, ni);
  const KiCellFilterI* filter = cellFilter != nullptr ? &wrapped : nullptr;
  const bool found = index == UNDEFINED_ID ? m_inner.probe(point, filter)
                                           : m_inner.probeFromCell(point, index, filter);
  if (!found) return setNotFound();
  const std::size_t id = m_inner.getCellId();
  // Undoes i + j ni: with ni = 4, id 9 gives i = 1 and j = 2. The zero test above keeps the
  // division valid.
  m_i = id % ni;
  m_j = id / ni;
  m_inner.getWeights(m_weights);
  return true;
}

bool KxPointProbeSurfaceCurvilinear::locate(const KbVec3<double>& point,
                                            const KiCellFilterIj* cellFilter) {
  return probeInner(point, UNDEFINED_ID, cellFilter);
}

bool KxPointProbeSurfaceCurvilinear::probeFromCell(const KbVec3<double>& point, std::size_t i,
                                                   std::size_t j,
                                                   const KiCellFilterIj* cellFilter) {
  checkCounts();
  const KiTopologyIj& topology = m_mesh->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  // i needs its own test, since a larger one would name a cell of another row: with ni = 4, (5, 0)
  // would become index 5, which is cell (1, 1).
  const bool inside = i < ni && j < topology.getNumCellsJ();
  return probeInner(point, inside ? i + j * ni : UNDEFINED_ID, cellFilter);
}

std::size_t KxPointProbeSurfaceCurvilinear::getCellIndex() const {
  // The early returns of probeInner leave the inner probe's former id in place, so this probe's
  // own answer is asked first.
  return isFound() ? m_inner.getCellId() : UNDEFINED_ID;
}

bool KxPointProbeSurfaceCurvilinear::probeFromCellIndex(const KbVec3<double>& point,
                                                        std::size_t index,
                                                        const KiCellFilterIj* cellFilter) {
  return probeInner(point, index, cellFilter);
}
