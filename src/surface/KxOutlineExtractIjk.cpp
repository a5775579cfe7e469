// Outlines of regular, rectilinear and curvilinear volume meshes.
#include "surface/KxOutlineExtractIjk.h"

#include "framework/KxDeadCellFilter.h"
#include "framework/KxGridCounts.h"
#include "structured/KxDataSetIFromIjk.h"
#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxGeometryIjkFromVolumeRectilinear.h"
#include "structured/KxGeometryIjkFromVolumeRegular.h"
#include "surface/KxOutlineSetFill.h"

KiOutlineExtractIjk* KiOutlineExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh, bool,
                                                         KiTessellator*) {
  return new KxOutlineExtractVolumeRegular(mesh);
}

KiOutlineExtractIjk* KiOutlineExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh, bool,
                                                         KiTessellator*) {
  return new KxOutlineExtractVolumeRectilinear(mesh);
}

KiOutlineExtractIjk* KiOutlineExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh, bool,
                                                         KiTessellator*) {
  return new KxOutlineExtractVolumeCurvilinear(mesh);
}

KxOutlineExtractIjk::KxOutlineExtractIjk(const KiTopologyIjk& topology, const KiGeometry& watched,
                                         const KiGeometryIjk* coordinates,
                                         std::unique_ptr<KxGeometryIjkAdaptor> view)
    : m_topology(topology),
      m_view(std::move(view)),
      m_coordinates(coordinates != nullptr ? coordinates : m_view.get()) {
  m_changes.watchMesh(&topology, &watched);
}

KxOutlineExtractIjk::~KxOutlineExtractIjk() = default;

const KiLineMeshUnstructured& KxOutlineExtractIjk::extractOutline(
    const KiCellFilterIjk* cellFilter) {
  const KxDeadCellFilterScopeIjk scope(m_topology, cellFilter);
  const KiCellFilterIjk* filter = scope.get();
  m_changes.setInput(KxInput::CellFilter, filter);
  const KxChange change = m_changes.classify();
  if (change == KxChange::None) return m_result;

  const std::size_t ni = m_topology.getNumCellsI(), nj = m_topology.getNumCellsJ(),
                    nk = m_topology.getNumCellsK();
  KxGridCounts::of("outline", ni, nj, nk);
  if (ni == 0 || nj == 0 || nk == 0) {
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] { m_result.clear(); });
    return m_result;
  }
  // A view derived from the counts or the box follows a moved or resized mesh.
  if (m_view != nullptr) m_view->update(ni, nj, nk);
  m_n[0] = ni;
  m_n[1] = nj;
  m_n[2] = nk;
  if (change == KxChange::MoveNodes) {
    runUpdate(&m_changes, KxCallbackFlags::nodesMoved(), [&] {
      const KxGeometryIFromIjk byId(*m_coordinates, ni, nj, nk);
      m_result.updateCoords(byId);
    });
    return m_result;
  }
  runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
    m_result.clear();
    if (filter == nullptr) {
      buildBlock();
    } else {
      buildFiltered(*filter);
    }
  });
  return m_result;
}

std::size_t KxOutlineExtractIjk::addNode(const std::size_t (&p)[3]) {
  const std::size_t id = m_result.getNodeIds().size();
  m_result.getWritableGeometry().addCoord(m_coordinates->getCoord(p[0], p[1], p[2]));
  m_result.getNodeIds().push_back(p[0] + (m_n[0] + 1) * (p[1] + (m_n[1] + 1) * p[2]));
  return id;
}

void KxOutlineExtractIjk::polyline(const std::size_t (&start)[3], int axis,
                                   const std::size_t (&cell)[3]) {
  std::size_t p[3] = {start[0], start[1], start[2]};
  std::size_t c[3] = {cell[0], cell[1], cell[2]};
  std::size_t previous = addNode(p);
  for (std::size_t t = 1; t <= m_n[axis]; ++t) {
    p[axis] = start[axis] + t;
    c[axis] = t - 1;
    m_result.getWritableTopology().addCell(previous, previous + 1);
    m_result.getCellIds().push_back(c[0] + m_n[0] * (c[1] + m_n[1] * c[2]));
    previous = addNode(p);
  }
}

void KxOutlineExtractIjk::buildBlock() {
  const std::size_t ni = m_n[0], nj = m_n[1], nk = m_n[2];
  const std::size_t cells = 4 * (ni + nj + nk);
  m_result.getWritableTopology().reserve(cells);
  m_result.getCellIds().reserve(cells);
  m_result.getNodeIds().reserve(cells + 12);
  m_result.getWritableGeometry().reserve(cells + 12);
  // The cell index beside a block side: 0 at the low side, n - 1 at the high one.
  auto side = [](std::size_t at, std::size_t n) { return at == 0 ? 0 : n - 1; };
  for (std::size_t i0 : {std::size_t{0}, ni}) {
    for (std::size_t j0 : {std::size_t{0}, nj}) {
      polyline({i0, j0, 0}, 2, {side(i0, ni), side(j0, nj), 0});
    }
  }
  for (std::size_t k0 : {std::size_t{0}, nk}) {
    for (std::size_t j0 : {std::size_t{0}, nj}) {
      polyline({0, j0, k0}, 0, {0, side(j0, nj), side(k0, nk)});
    }
  }
  for (std::size_t i0 : {std::size_t{0}, ni}) {
    for (std::size_t k0 : {std::size_t{0}, nk}) {
      polyline({i0, 0, k0}, 1, {side(i0, ni), 0, side(k0, nk)});
    }
  }
}

void KxOutlineExtractIjk::buildFiltered(const KiCellFilterIjk& filter) {
  enum State { OUTSIDE, REFUSED, ACCEPTED };
  // Facet directions (-i, -j, -k, +i, +j, +k): direction d runs along axis d % 3.
  const std::size_t* n = m_n;
  std::size_t c[3];
  for (c[0] = 0; c[0] < n[0]; ++c[0]) {
    for (c[1] = 0; c[1] < n[1]; ++c[1]) {
      for (c[2] = 0; c[2] < n[2]; ++c[2]) {
        if (!filter.acceptCell(c[0], c[1], c[2])) continue;
        State state[6];
        for (int d = 0; d < 6; ++d) {
          const int a = d % 3;
          if (d < 3 ? c[a] == 0 : c[a] + 1 >= n[a]) {
            state[d] = OUTSIDE;
            continue;
          }
          std::size_t nb[3] = {c[0], c[1], c[2]};
          nb[a] = d < 3 ? nb[a] - 1 : nb[a] + 1;
          state[d] = filter.acceptCell(nb[0], nb[1], nb[2]) ? ACCEPTED : REFUSED;
        }
        for (int e = 0; e < 5; ++e) {
          for (int g = e + 1; g < 6; ++g) {
            if (g == e + 3 || state[e] == ACCEPTED || state[g] == ACCEPTED) continue;
            const int ae = e % 3, ag = g % 3;
            if (state[e] == REFUSED && state[g] == REFUSED) {
              std::size_t diagonal[3] = {c[0], c[1], c[2]};
              diagonal[ae] = e < 3 ? diagonal[ae] - 1 : diagonal[ae] + 1;
              diagonal[ag] = g < 3 ? diagonal[ag] - 1 : diagonal[ag] + 1;
              if (filter.acceptCell(diagonal[0], diagonal[1], diagonal[2])) continue;
            }
            std::size_t a[3] = {c[0], c[1], c[2]};
            if (e >= 3) ++a[ae];
            if (g >= 3) ++a[ag];
            std::size_t b[3] = {a[0], a[1], a[2]};
            ++b[3 - ae - ag];
            const std::size_t m = m_result.getNodeIds().size();
            m_result.getWritableTopology().addCell(m, m + 1);
            m_result.getCellIds().push_back(c[0] + n[0] * (c[1] + n[1] * c[2]));
            addNode(a);
            addNode(b);
          }
        }
      }
    }
  }
}

template <typename R, typename T>
const R& KxOutlineExtractIjk::mapSet(const KiDataSetIjk<T>& dataSet, R* result) {
  return carryDataSet(
      *result, dataSet, m_result.getTopology().getTimeStamp(), KxCarryCallback::Silent, [&] {
        const KxDataSetIFromIjk<T> view(dataSet, m_topology.getNumCellsI(),
                                        m_topology.getNumCellsJ(), m_topology.getNumCellsK());
        kxFillFromSourceIds(*result, view, m_result.getNodeIds(), m_result.getCellIds());
      });
}

const KiScalardSetI& KxOutlineExtractIjk::extractScalarSet(const KiScalardSetIjk& dataSet) {
  return mapSet(dataSet, m_result.addScalarSet(dataSet.getName(), dataSet.getBinding()));
}

const KiVec3dSetI& KxOutlineExtractIjk::extractVec3Set(const KiVec3dSetIjk& dataSet) {
  return mapSet(dataSet, m_result.addVec3Set(dataSet.getName(), dataSet.getBinding()));
}

KxOutlineExtractVolumeRegular::KxOutlineExtractVolumeRegular(const KiVolumeMeshRegular& mesh)
    : KxOutlineExtractIjk(
          mesh.getTopology(), mesh.getGeometry(), nullptr,
          std::make_unique<KxGeometryIjkFromVolumeRegular>(
              mesh.getGeometry(), mesh.getTopology().getNumCellsI(),
              mesh.getTopology().getNumCellsJ(), mesh.getTopology().getNumCellsK())) {}

KxOutlineExtractVolumeRectilinear::KxOutlineExtractVolumeRectilinear(
    const KiVolumeMeshRectilinear& mesh)
    : KxOutlineExtractIjk(
          mesh.getTopology(), mesh.getGeometry(), nullptr,
          std::make_unique<KxGeometryIjkFromVolumeRectilinear>(mesh.getGeometry())) {}

KxOutlineExtractVolumeCurvilinear::KxOutlineExtractVolumeCurvilinear(
    const KiVolumeMeshCurvilinear& mesh)
    : KxOutlineExtractIjk(mesh.getTopology(), mesh.getGeometry(), &mesh.getGeometry(), nullptr) {}
