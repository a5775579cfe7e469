// Outlines of regular, rectilinear and curvilinear surface meshes.
#include "surface/KxOutlineExtractIj.h"

#include "framework/KxGridCounts.h"
#include "structured/KxDataSetIFromIj.h"
#include "structured/KxGeometryIFromSurfaceRectilinear.h"
#include "structured/KxGeometryIFromSurfaceRegular.h"
#include "surface/KxOutlineSetFill.h"

KiOutlineExtractIj* KiOutlineExtractIj::getNewInstance(const KiSurfaceMeshRegular& mesh, bool,
                                                       KiTessellator*) {
  return new KxOutlineExtractSurfaceRegular(mesh);
}

KiOutlineExtractIj* KiOutlineExtractIj::getNewInstance(const KiSurfaceMeshRectilinear& mesh, bool,
                                                       KiTessellator*) {
  return new KxOutlineExtractSurfaceRectilinear(mesh);
}

KiOutlineExtractIj* KiOutlineExtractIj::getNewInstance(const KiSurfaceMeshCurvilinear& mesh, bool,
                                                       KiTessellator*) {
  return new KxOutlineExtractSurfaceCurvilinear(mesh);
}

KxOutlineExtractIj::KxOutlineExtractIj(const KiTopologyIj& topology, const KiGeometry& watched,
                                       std::unique_ptr<KxGeometryIFromIj> view)
    : m_topology(topology), m_view(std::move(view)) {
  m_changes.watchMesh(&topology, &watched);
}

KxOutlineExtractIj::~KxOutlineExtractIj() = default;

const KiLineMeshUnstructured& KxOutlineExtractIj::extractOutline(const KiCellFilterIj* filter) {
  m_changes.setInput(KxInput::CellFilter, filter);
  const KxChange change = m_changes.classify();
  if (change == KxChange::None) return m_result;

  const std::size_t ni = m_topology.getNumCellsI(), nj = m_topology.getNumCellsJ();
  KxGridCounts::of("outline", ni, nj);
  if (ni == 0 || nj == 0) {
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] { m_result.clear(); });
    return m_result;
  }
  // The views keep box, axes and strides: refreshed for a moved or resized mesh.
  m_view->update(ni, nj);
  m_ni = ni;
  m_nj = nj;
  if (change == KxChange::MoveNodes) {
    runUpdate(&m_changes, KxCallbackFlags::nodesMoved(), [&] { m_result.updateCoords(*m_view); });
    return m_result;
  }
  runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
    m_result.clear();
    if (filter == nullptr && !m_topology.hasDeadCells()) {
      buildRim();
    } else {
      buildFiltered(filter);
    }
  });
  return m_result;
}

std::size_t KxOutlineExtractIj::addNode(std::size_t i, std::size_t j) {
  const std::size_t id = m_result.getNodeIds().size();
  m_result.getWritableGeometry().addCoord(m_view->getCoord(i, j));
  m_result.getNodeIds().push_back(i + (m_ni + 1) * j);
  return id;
}

void KxOutlineExtractIj::polyline(std::size_t i0, std::size_t j0, int axis, std::size_t ci,
                                  std::size_t cj) {
  std::size_t previous = addNode(i0, j0);
  const std::size_t n = axis == 0 ? m_ni : m_nj;
  for (std::size_t t = 1; t <= n; ++t) {
    if (axis == 0) ci = t - 1;
    if (axis == 1) cj = t - 1;
    m_result.getWritableTopology().addCell(previous, previous + 1);
    m_result.getCellIds().push_back(ci + m_ni * cj);
    previous = axis == 0 ? addNode(i0 + t, j0) : addNode(i0, j0 + t);
  }
}

void KxOutlineExtractIj::buildRim() {
  const std::size_t ni = m_ni, nj = m_nj;
  const std::size_t cells = 2 * (ni + nj);
  m_result.getWritableTopology().reserve(cells);
  m_result.getCellIds().reserve(cells);
  m_result.getNodeIds().reserve(cells + 4);
  m_result.getWritableGeometry().reserve(cells + 4);
  polyline(0, 0, 0, 0, 0);
  polyline(0, nj, 0, 0, nj - 1);
  polyline(0, 0, 1, 0, 0);
  polyline(ni, 0, 1, ni - 1, 0);
}

bool KxOutlineExtractIj::isOn(const KiCellFilterIj* filter, std::size_t i, std::size_t j) const {
  return (filter == nullptr || filter->acceptCell(i, j)) && !m_topology.isDead(i, j);
}

void KxOutlineExtractIj::emit(std::size_t ia, std::size_t ja, std::size_t ib, std::size_t jb,
                              std::size_t ci, std::size_t cj) {
  const std::size_t m = m_result.getNodeIds().size();
  m_result.getWritableTopology().addCell(m, m + 1);
  m_result.getCellIds().push_back(ci + m_ni * cj);
  addNode(ia, ja);
  addNode(ib, jb);
}

void KxOutlineExtractIj::buildFiltered(const KiCellFilterIj* filter) {
  const std::size_t ni = m_ni, nj = m_nj;
  // Inner edges: the one below node (i, j) to (i, j + 1) between cells (i - 1, j) and (i, j),
  // the one from (i, j) to (i + 1, j) between cells (i, j - 1) and (i, j).
  for (std::size_t i = 1; i < ni; ++i) {
    for (std::size_t j = 1; j < nj; ++j) {
      const bool on = isOn(filter, i, j);
      if (on != isOn(filter, i - 1, j)) emit(i, j, i, j + 1, on ? i : i - 1, j);
      if (on != isOn(filter, i, j - 1)) emit(i, j, i + 1, j, i, on ? j : j - 1);
    }
  }
  // Rows j = 0 and j = nj, with the inner edges of row 0 along J.
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t j0 = pass == 0 ? 0 : nj, row = pass == 0 ? 0 : nj - 1;
    for (std::size_t i = 1; i <= ni; ++i) {
      if (isOn(filter, i - 1, row)) emit(i - 1, j0, i, j0, i - 1, row);
      if (pass == 0 && i < ni) {
        const bool on = isOn(filter, i, 0);
        if (on != isOn(filter, i - 1, 0)) emit(i, 0, i, 1, on ? i : i - 1, 0);
      }
    }
  }
  // Columns i = 0 and i = ni, with the inner edges of column 0 along I.
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t i0 = pass == 0 ? 0 : ni, col = pass == 0 ? 0 : ni - 1;
    for (std::size_t j = 1; j <= nj; ++j) {
      if (isOn(filter, col, j - 1)) emit(i0, j - 1, i0, j, col, j - 1);
      if (pass == 0 && j < nj) {
        const bool on = isOn(filter, 0, j);
        if (on != isOn(filter, 0, j - 1)) emit(0, j, 1, j, 0, on ? j : j - 1);
      }
    }
  }
}

template <typename R, typename T>
const R& KxOutlineExtractIj::mapSet(const KiDataSetIj<T>& dataSet, R* result) {
  return carryDataSet(
      *result, dataSet, m_result.getTopology().getTimeStamp(), KxCarryCallback::Silent, [&] {
        const KxDataSetIFromIj<T> view(dataSet, m_topology.getNumCellsI(),
                                       m_topology.getNumCellsJ());
        kxFillFromSourceIds(*result, view, m_result.getNodeIds(), m_result.getCellIds());
      });
}

const KiScalardSetI& KxOutlineExtractIj::extractScalarSet(const KiScalardSetIj& dataSet) {
  return mapSet(dataSet, m_result.addScalarSet(dataSet.getName(), dataSet.getBinding()));
}

const KiVec3dSetI& KxOutlineExtractIj::extractVec3Set(const KiVec3dSetIj& dataSet) {
  return mapSet(dataSet, m_result.addVec3Set(dataSet.getName(), dataSet.getBinding()));
}

KxOutlineExtractSurfaceRegular::KxOutlineExtractSurfaceRegular(const KiSurfaceMeshRegular& mesh)
    : KxOutlineExtractIj(mesh.getTopology(), mesh.getGeometry(),
                         std::make_unique<KxGeometryIFromSurfaceRegular>(
                             mesh.getGeometry(), mesh.getTopology().getNumCellsI(),
                             mesh.getTopology().getNumCellsJ())) {}

KxOutlineExtractSurfaceRectilinear::KxOutlineExtractSurfaceRectilinear(
    const KiSurfaceMeshRectilinear& mesh)
    : KxOutlineExtractIj(mesh.getTopology(), mesh.getGeometry(),
                         std::make_unique<KxGeometryIFromSurfaceRectilinear>(
                             mesh.getGeometry(), mesh.getTopology().getNumCellsI(),
                             mesh.getTopology().getNumCellsJ())) {}

KxOutlineExtractSurfaceCurvilinear::KxOutlineExtractSurfaceCurvilinear(
    const KiSurfaceMeshCurvilinear& mesh)
    : KxOutlineExtractIj(
          mesh.getTopology(), mesh.getGeometry(),
          std::make_unique<KxGeometryIFromIj>(mesh.getGeometry(), mesh.getTopology().getNumCellsI(),
                                              mesh.getTopology().getNumCellsJ())) {}
