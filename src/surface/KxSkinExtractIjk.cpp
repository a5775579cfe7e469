// Skins of regular, rectilinear and curvilinear volume meshes.
#include "surface/KxSkinExtractIjk.h"

#include "framework/KxDeadCellFilter.h"
#include "framework/KxGridCounts.h"
#include "structured/KxDataSetIFromIjk.h"
#include "framework/KxBatchRun.h"

KiSkinExtractIjk* KiSkinExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh, bool parallel,
                                                   KiTessellator*) {
  return new KxSkinExtractIjk(mesh, parallel);
}

KiSkinExtractIjk* KiSkinExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                   bool parallel, KiTessellator*) {
  return new KxSkinExtractIjk(mesh, parallel);
}

KiSkinExtractIjk* KiSkinExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                   bool parallel, KiTessellator*) {
  return new KxSkinExtractIjk(mesh, parallel);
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
      const bool parallel = m_parallel && m_ni * m_nj * m_nk >= kMinParallelCells;
      if (filter == nullptr) {
        buildBlockSkin(parallel);
      } else {
        buildFilteredSkin(*filter, parallel);
      }
    }
    if (topologyChanged) {
      m_skin.getWritableTopology().setEndNodeId(4 * m_numFaces);
      m_skin.getSkinFaces().setEndNodeId((m_ni + 1) * (m_nj + 1) * (m_nk + 1));
    }
  });
}

namespace {

// The corners of a face normal to each axis from its lowest lattice node, listed with the normal
// towards the lower index; a face whose cell lies above it is turned, its first corner kept.
constexpr int kCorner[3][4][3] = {{{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
                                  {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
                                  {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}};
constexpr int kOrder[2][4] = {{0, 1, 2, 3}, {0, 3, 2, 1}};

// The block sides: a side normal to axis a runs in rows along kOuter[a], each row of faces
// along kInner[a]; kLine[a][c]: the row line (0 the lower, 1 the upper) and the step along the
// row of the canonical corner c.
constexpr int kOuter[3] = {1, 0, 0};
constexpr int kInner[3] = {2, 2, 1};
constexpr int kLine[3][4][2] = {{{0, 0}, {0, 1}, {1, 1}, {1, 0}},
                                {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                                {{0, 0}, {0, 1}, {1, 1}, {1, 0}}};

}  // namespace

KbVec3<double>* KxSkinExtractIjk::prepare(std::size_t numFaces, Slots* slots) {
  if (m_topologyChanged) {
    m_skin.getWritableTopology().reserve(numFaces);
    m_skin.getSkinFaces().reserve(numFaces);
    m_skin.getSkinSourceCells().reserve(numFaces);
    if (slots != nullptr) {
      slots->faces.resize(numFaces);
      slots->inputs.resize(numFaces);
      slots->parents.resize(numFaces);
    }
  }
  m_numFaces = numFaces;
  return m_skin.resizeCoordsForWrite(4 * numFaces);
}

void KxSkinExtractIjk::commit(Slots* slots) {
  if (slots == nullptr || !m_topologyChanged) return;
  for (std::size_t q = 0; q < m_numFaces; ++q) {
    m_skin.addSkinFace(std::move(slots->faces[q]), std::move(slots->inputs[q]), slots->parents[q]);
  }
}

void KxSkinExtractIjk::putPolygons(std::size_t q, const std::size_t (&ids)[4], std::size_t parent,
                                   Slots* slots) {
  if (!m_topologyChanged) return;
  KePolygonCell face(4 * q, 4);
  KePolygonCell input(std::vector<std::size_t>(ids, ids + 4));
  if (slots != nullptr) {
    slots->faces[q] = std::move(face);
    slots->inputs[q] = std::move(input);
    slots->parents[q] = parent;
  } else {
    m_skin.addSkinFace(std::move(face), std::move(input), parent);
  }
}

void KxSkinExtractIjk::putFace(std::size_t q, const Face& f, KbVec3<double>* coords, Slots* slots) {
  const std::size_t si = m_ni + 1, sij = (m_ni + 1) * (m_nj + 1);
  const int* order = kOrder[f.above ? 1 : 0];
  const KiGeometryIjk& lattice = m_lattice.get();
  std::size_t ids[4];
  for (int n = 0; n < 4; ++n) {
    const int* d = kCorner[f.axis][order[n]];
    const std::size_t i = f.i + d[0], j = f.j + d[1], k = f.k + d[2];
    coords[4 * q + n] = lattice.getCoord(i, j, k);
    ids[n] = i + j * si + k * sij;
  }
  std::size_t p[3] = {f.i, f.j, f.k};
  if (!f.above) --p[f.axis];
  putPolygons(q, ids, p[0] + p[1] * m_ni + p[2] * m_ni * m_nj, slots);
}

void KxSkinExtractIjk::buildBlockSkin(bool parallel) {
  const std::size_t n[3] = {m_ni, m_nj, m_nk};
  const std::size_t si = m_ni + 1, sij = (m_ni + 1) * (m_nj + 1);
  // Rows [u0, u1) of side s; the sides come in the order i = 0, i = ni, j = 0, ..., k = nk.
  struct Batch {
    int side;
    std::size_t u0, u1, first;
  };
  std::vector<Batch> batches;
  std::size_t numFaces = 0;
  for (int s = 0; s < 6; ++s) {
    const int a = s / 2;
    const std::size_t rows = n[kOuter[a]], perRow = n[kInner[a]];
    std::size_t u0 = 0;
    for (std::size_t u1 : kxSplitRange(rows, parallel ? kBatchesPerWalk / 6 : 1)) {
      batches.push_back({s, u0, u1, numFaces + u0 * perRow});
      u0 = u1;
    }
    numFaces += rows * perRow;
  }
  Slots slots;
  Slots* slotsOf = parallel ? &slots : nullptr;
  KbVec3<double>* coords = prepare(numFaces, slotsOf);
  const KiGeometryIjk& lattice = m_lattice.get();
  kxRunBatches(batches.size(), parallel, [&](std::size_t b) {
    const Batch& batch = batches[b];
    const int a = batch.side / 2, o = kOuter[a], m = kInner[a];
    const bool high = batch.side % 2 == 1;
    const std::size_t width = n[m] + 1;
    // Each lattice node of the side is read once: the two node lines of the current row.
    std::vector<KbVec3<double>> line[2] = {std::vector<KbVec3<double>>(width),
                                           std::vector<KbVec3<double>>(width)};
    std::vector<std::size_t> lineIds[2] = {std::vector<std::size_t>(width),
                                           std::vector<std::size_t>(width)};
    std::size_t p[3];
    p[a] = high ? n[a] : 0;
    const auto readLine = [&](std::size_t u, int l) {
      p[o] = u;
      for (std::size_t v = 0; v < width; ++v) {
        p[m] = v;
        line[l][v] = lattice.getCoord(p[0], p[1], p[2]);
        lineIds[l][v] = p[0] + p[1] * si + p[2] * sij;
      }
    };
    const int* order = kOrder[high ? 0 : 1];
    std::size_t parent[3];
    parent[a] = high ? n[a] - 1 : 0;
    std::size_t q = batch.first;
    readLine(batch.u0, 0);
    for (std::size_t u = batch.u0; u < batch.u1; ++u) {
      readLine(u + 1, 1);
      parent[o] = u;
      for (std::size_t v = 0; v < n[m]; ++v, ++q) {
        std::size_t ids[4];
        for (int c = 0; c < 4; ++c) {
          const int* at = kLine[a][order[c]];
          coords[4 * q + c] = line[at[0]][v + at[1]];
          ids[c] = lineIds[at[0]][v + at[1]];
        }
        parent[m] = v;
        putPolygons(q, ids, parent[0] + parent[1] * m_ni + parent[2] * m_ni * m_nj, slotsOf);
      }
      line[0].swap(line[1]);
      lineIds[0].swap(lineIds[1]);
    }
  });
  commit(slotsOf);
}

void KxSkinExtractIjk::walk(const KiCellFilterIjk& filter, std::size_t i0, std::size_t i1,
                            std::vector<Face>& out) const {
  const std::size_t ni = m_ni, nj = m_nj, nk = m_nk;
  if (i0 == ni) {
    // The upper block sides, after the main walk.
    for (std::size_t j = 0; j < nj; ++j) {
      for (std::size_t k = 0; k < nk; ++k) {
        if (filter.acceptCell(ni - 1, j, k)) out.push_back({ni, j, k, 0, false});
      }
    }
    for (std::size_t i = 0; i < ni; ++i) {
      for (std::size_t k = 0; k < nk; ++k) {
        if (filter.acceptCell(i, nj - 1, k)) out.push_back({i, nj, k, 1, false});
      }
    }
    for (std::size_t i = 0; i < ni; ++i) {
      for (std::size_t j = 0; j < nj; ++j) {
        if (filter.acceptCell(i, j, nk - 1)) out.push_back({i, j, nk, 2, false});
      }
    }
    return;
  }
  for (std::size_t i = i0; i < i1; ++i) {
    for (std::size_t j = 0; j < nj; ++j) {
      for (std::size_t k = 0; k < nk; ++k) {
        const bool a = filter.acceptCell(i, j, k);
        bool b = i > 0 && filter.acceptCell(i - 1, j, k);
        if (a != b) out.push_back({i, j, k, 0, a});
        b = j > 0 && filter.acceptCell(i, j - 1, k);
        if (a != b) out.push_back({i, j, k, 1, a});
        b = k > 0 && filter.acceptCell(i, j, k - 1);
        if (a != b) out.push_back({i, j, k, 2, a});
      }
    }
  }
}

void KxSkinExtractIjk::buildFilteredSkin(const KiCellFilterIjk& filter, bool parallel) {
  // Slabs of I, then the upper sides as a last batch (start ni).
  std::vector<std::size_t> starts;
  std::size_t i0 = 0;
  for (std::size_t i1 : kxSplitRange(m_ni, parallel ? kBatchesPerWalk : 1)) {
    starts.push_back(i0);
    i0 = i1;
  }
  starts.push_back(m_ni);
  starts.push_back(m_ni);
  const std::size_t numBatches = starts.size() - 1;
  std::vector<std::vector<Face>> faces(numBatches);
  kxRunBatches(numBatches, parallel,
               [&](std::size_t b) { walk(filter, starts[b], starts[b + 1], faces[b]); });
  std::vector<std::size_t> first(numBatches + 1, 0);
  for (std::size_t b = 0; b < numBatches; ++b) first[b + 1] = first[b] + faces[b].size();
  Slots slots;
  Slots* slotsOf = parallel ? &slots : nullptr;
  KbVec3<double>* coords = prepare(first[numBatches], slotsOf);
  kxRunBatches(numBatches, parallel, [&](std::size_t b) {
    for (std::size_t f = 0; f < faces[b].size(); ++f) {
      putFace(first[b] + f, faces[b][f], coords, slotsOf);
    }
  });
  commit(slotsOf);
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
