// Skins of regular, rectilinear and curvilinear volume meshes.
#include "surface/KxSkinExtractIjk.h"

#include "framework/KxDeadCellFilter.h"
#include "framework/KxGridCounts.h"
#include "structured/KxDataSetIFromIjk.h"

KiSkinExtractIjk* KiSkinExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh, bool,
                                                   KiTessellator*) {
  return new KxSkinExtractIjk(mesh);
}

KiSkinExtractIjk* KiSkinExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh, bool,
                                                   KiTessellator*) {
  return new KxSkinExtractIjk(mesh);
}

KiSkinExtractIjk* KiSkinExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh, bool,
                                                   KiTessellator*) {
  return new KxSkinExtractIjk(mesh);
}

KxSkinExtractIjk::~KxSkinExtractIjk() = default;

const KiSurfaceMeshUnstructured& KxSkinExtractIjk::extractSkin(const KiCellFilterIjk* cellFilter) {
  const KxDeadCellFilterScopeIjk scope(m_topology, cellFilter);
  build(scope.get());
  return m_skin;
}

void KxSkinExtractIjk::build(const KiCellFilterIjk* filter) {
  m_changes.setInput(KxInput::CellFilter, filter);
  const KxChange change = m_changes.classify();
  if (change == KxChange::None) return;
  const bool topologyChanged = change == KxChange::Rebuild;
  KxGridCounts::of("skin", m_topology);
  m_ni = m_topology.getNumCellsI();
  m_nj = m_topology.getNumCellsJ();
  m_nk = m_topology.getNumCellsK();
  const bool empty = m_ni == 0 || m_nj == 0 || m_nk == 0;
  // A view derived from the counts or the box follows a resized or moved mesh, before anything
  // changes; an empty block reads nothing.
  const bool meshChanged =
      m_changes.isChanged(KxInput::Topology) || m_changes.isChanged(KxInput::Geometry);
  if (meshChanged && !empty) m_lattice.update(m_ni, m_nj, m_nk);
  // Either change recomputes every coordinate: of new faces, or of the same ones.
  if (topologyChanged) {
    m_skin.clear();
  } else {
    m_skin.clearCoords();
  }

  runUpdate(&m_changes, KxCallbackFlags::of(change), [&] {
    m_topologyChanged = topologyChanged;
    m_numFaces = 0;
    if (!empty) {
      if (filter == nullptr) {
        buildBlockSkin();
      } else {
        buildFilteredSkin(*filter);
      }
    }
    if (topologyChanged) {
      m_skin.getWritableTopology().setEndNodeId(4 * m_numFaces);
      m_skin.getSkinFaces().setEndNodeId((m_ni + 1) * (m_nj + 1) * (m_nk + 1));
    }
  });
}

void KxSkinExtractIjk::emit(const std::size_t (&c)[4][3], std::size_t pi, std::size_t pj,
                            std::size_t pk, bool ownerAbove) {
  // The corner lists below run with their normal towards the lower index; a face whose cell
  // lies above it is turned, its first corner kept.
  static constexpr int kOrder[2][4] = {{0, 1, 2, 3}, {0, 3, 2, 1}};
  const int* order = kOrder[ownerAbove ? 1 : 0];
  if (m_topologyChanged) {
    const std::size_t si = m_ni + 1, sij = (m_ni + 1) * (m_nj + 1);
    std::vector<std::size_t> input(4);
    for (int n = 0; n < 4; ++n) {
      const std::size_t* corner = c[order[n]];
      input[n] = corner[0] + corner[1] * si + corner[2] * sij;
    }
    m_skin.addSkinFace(KePolygonCell(4 * m_numFaces, 4), KePolygonCell(std::move(input)),
                       pi + pj * m_ni + pk * m_ni * m_nj);
  }
  for (int n = 0; n < 4; ++n) {
    const std::size_t* corner = c[order[n]];
    m_skin.getWritableGeometry().addCoord(
        m_lattice.get().getCoord(corner[0], corner[1], corner[2]));
  }
  ++m_numFaces;
}

void KxSkinExtractIjk::buildBlockSkin() {
  const std::size_t ni = m_ni, nj = m_nj, nk = m_nk;
  const std::size_t faces = 2 * (ni * nj + nk * (ni + nj));
  if (m_topologyChanged) {
    m_skin.getWritableTopology().reserve(faces);
    m_skin.getSkinFaces().reserve(faces);
  }
  m_skin.getWritableGeometry().reserve(4 * faces);
  for (std::size_t i : {std::size_t{0}, ni}) {
    for (std::size_t j = 0; j < nj; ++j) {
      for (std::size_t k = 0; k < nk; ++k) {
        emit({{i, j, k}, {i, j, k + 1}, {i, j + 1, k + 1}, {i, j + 1, k}}, i == 0 ? 0 : ni - 1, j,
             k, i == 0);
      }
    }
  }
  for (std::size_t j : {std::size_t{0}, nj}) {
    for (std::size_t i = 0; i < ni; ++i) {
      for (std::size_t k = 0; k < nk; ++k) {
        emit({{i, j, k}, {i + 1, j, k}, {i + 1, j, k + 1}, {i, j, k + 1}}, i, j == 0 ? 0 : nj - 1,
             k, j == 0);
      }
    }
  }
  for (std::size_t k : {std::size_t{0}, nk}) {
    for (std::size_t i = 0; i < ni; ++i) {
      for (std::size_t j = 0; j < nj; ++j) {
        emit({{i, j, k}, {i, j + 1, k}, {i + 1, j + 1, k}, {i + 1, j, k}}, i, j,
             k == 0 ? 0 : nk - 1, k == 0);
      }
    }
  }
}

void KxSkinExtractIjk::buildFilteredSkin(const KiCellFilterIjk& filter) {
  const std::size_t ni = m_ni, nj = m_nj, nk = m_nk;
  for (std::size_t i = 0; i < ni; ++i) {
    for (std::size_t j = 0; j < nj; ++j) {
      for (std::size_t k = 0; k < nk; ++k) {
        const bool a = filter.acceptCell(i, j, k);
        bool b = i > 0 && filter.acceptCell(i - 1, j, k);
        if (a != b) {
          emit({{i, j, k}, {i, j, k + 1}, {i, j + 1, k + 1}, {i, j + 1, k}}, a ? i : i - 1, j, k,
               a);
        }
        b = j > 0 && filter.acceptCell(i, j - 1, k);
        if (a != b) {
          emit({{i, j, k}, {i + 1, j, k}, {i + 1, j, k + 1}, {i, j, k + 1}}, i, a ? j : j - 1, k,
               a);
        }
        b = k > 0 && filter.acceptCell(i, j, k - 1);
        if (a != b) {
          emit({{i, j, k}, {i, j + 1, k}, {i + 1, j + 1, k}, {i + 1, j, k}}, i, j, a ? k : k - 1,
               a);
        }
      }
    }
  }
  for (std::size_t j = 0; j < nj; ++j) {
    for (std::size_t k = 0; k < nk; ++k) {
      if (filter.acceptCell(ni - 1, j, k)) {
        emit({{ni, j, k}, {ni, j, k + 1}, {ni, j + 1, k + 1}, {ni, j + 1, k}}, ni - 1, j, k, false);
      }
    }
  }
  for (std::size_t i = 0; i < ni; ++i) {
    for (std::size_t k = 0; k < nk; ++k) {
      if (filter.acceptCell(i, nj - 1, k)) {
        emit({{i, nj, k}, {i + 1, nj, k}, {i + 1, nj, k + 1}, {i, nj, k + 1}}, i, nj - 1, k, false);
      }
    }
  }
  for (std::size_t i = 0; i < ni; ++i) {
    for (std::size_t j = 0; j < nj; ++j) {
      if (filter.acceptCell(i, j, nk - 1)) {
        emit({{i, j, nk}, {i, j + 1, nk}, {i + 1, j + 1, nk}, {i + 1, j, nk}}, i, j, nk - 1, false);
      }
    }
  }
}

template <typename R, typename T>
const R& KxSkinExtractIjk::mapSet(const KiDataSetIjk<T>& dataSet, R* result) {
  return carryDataSet(
      *result, dataSet, m_skin.KePolygonsSetI::getTimeStamp(), KxCarryCallback::Silent, [&] {
        const KxDataSetIFromIjk<T> view(dataSet, m_topology.getNumCellsI(),
                                        m_topology.getNumCellsJ(), m_topology.getNumCellsK());
        const std::vector<KePolygonCell>& faces = m_skin.getCells();
        if (dataSet.getBinding() == KiDataSet::PER_NODE) {
          const std::vector<KePolygonCell>& inputFaces = m_skin.getSkinFaces().getCells();
          result->resize(m_skin.getSize());
          for (std::size_t q = 0; q < faces.size(); ++q) {
            const std::vector<std::size_t>& out = faces[q].getNodeIndices();
            const std::vector<std::size_t>& in = inputFaces[q].getNodeIndices();
            for (std::size_t c = 0; c < out.size(); ++c) result->set(out[c], view.get(in[c]));
          }
        } else {
          const std::vector<std::size_t>& parents = m_skin.getSkinSourceCells();
          result->resize(parents.size());
          for (std::size_t q = 0; q < parents.size(); ++q) result->set(q, view.get(parents[q]));
        }
      });
}

const KiScalardSetI& KxSkinExtractIjk::extractScalarSet(const KiScalardSetIjk& dataSet) {
  return mapSet(dataSet, m_skin.addScalarSet(dataSet.getName(), dataSet.getBinding()));
}

const KiVec3dSetI& KxSkinExtractIjk::extractVec3Set(const KiVec3dSetIjk& dataSet) {
  return mapSet(dataSet, m_skin.addVec3Set(dataSet.getName(), dataSet.getBinding()));
}
