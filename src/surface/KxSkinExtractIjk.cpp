// Skins of regular, rectilinear and curvilinear volume meshes.
#include "surface/KxSkinExtractIjk.h"

#include "framework/KxBatchRun.h"
#include "framework/KxDeadCellFilter.h"
#include "framework/KxGridCounts.h"
#include "structured/KxDataSetIFromIjk.h"
#include "structured/KxGeometryIjkFromVolumeRegular.h"

#include <utility>

KiSkinExtractIjk* KiSkinExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh, bool parallel,
                                                   KiTessellator*) {
  return new KxSkinExtractRegular(mesh, parallel);
}

KiSkinExtractIjk* KiSkinExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                   bool parallel, KiTessellator*) {
  return new KxSkinExtractRectilinear(mesh, parallel);
}

KiSkinExtractIjk* KiSkinExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                   bool parallel, KiTessellator*) {
  return new KxSkinExtractCurvilinear(mesh, parallel);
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
      m_skin.getWritableSkinFaces().setEndNodeId((m_ni + 1) * (m_nj + 1) * (m_nk + 1));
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

KxSkinExtractIjk::Sink KxSkinExtractIjk::prepare(std::size_t numFaces, bool parallel) {
  Sink sink{&m_skin, m_topologyChanged, nullptr, {nullptr, nullptr}};
  if (m_topologyChanged) {
    m_skin.getWritableTopology().updateTimeStamp();
    m_skin.getWritableSkinFaces().updateTimeStamp();
    if (parallel) {
      sink.faces = m_skin.resizeQuadsForWrite(numFaces);
    } else {
      m_skin.reserveQuads(numFaces);
    }
  }
  m_numFaces = numFaces;
  if (parallel) {
    sink.coords = m_skin.resizeCoordsForWrite(4 * numFaces);
  } else {
    m_skin.getWritableGeometry().reserve(4 * numFaces);
  }
  return sink;
}

void KxSkinExtractIjk::putFace(std::size_t q, const Face& f, const Sink& sink) const {
  const std::size_t si = m_ni + 1, sij = (m_ni + 1) * (m_nj + 1);
  const int* order = kOrder[f.above ? 1 : 0];
  const KiGeometryIjk& lattice = m_lattice.get();
  KbVec3<double> corners[4];
  std::size_t ids[4];
  for (int n = 0; n < 4; ++n) {
    const int* d = kCorner[f.axis][order[n]];
    const std::size_t i = f.i + d[0], j = f.j + d[1], k = f.k + d[2];
    corners[n] = lattice.getCoord(i, j, k);
    ids[n] = i + j * si + k * sij;
  }
  std::size_t p[3] = {f.i, f.j, f.k};
  if (!f.above) --p[f.axis];
  const std::size_t parent = p[0] + p[1] * m_ni + p[2] * m_ni * m_nj;
  sink.put(q, corners, ids, &parent, 1);
}

namespace {

// Rows [u0, u1) of block side `side`, the first of their faces `first`; the sides come in the
// order i = 0, i = ni, j = 0, ..., k = nk.
struct BlockSideBatch {
  int side;
  std::size_t u0, u1, first;
};

// Splits each block side into batches of rows (one batch per side when serial); returns the
// number of faces of the six sides.
std::size_t planBlockSideBatches(const std::size_t (&n)[3], bool parallel,
                                 std::vector<BlockSideBatch>& batches) {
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
  return numFaces;
}

// The faces of one block side, a row at a time: the two node lines around the row (each
// lattice node of the side read once), and the row's corners, input node ids and parents.
class BlockSideRows {
 public:
  // regular: the lattice as a regular grid, whose nodes are computed here rather than through
  // the view's virtual getCoord; null for any other lattice.
  BlockSideRows(const KiGeometryIjk& lattice, const KxGeometryIjkFromVolumeRegular* regular,
                const std::size_t (&n)[3], int side)
      : m_lattice(lattice),
        m_regular(regular),
        m_n{n[0], n[1], n[2]},
        m_axis(side / 2),
        m_outer(kOuter[m_axis]),
        m_inner(kInner[m_axis]),
        m_high(side % 2 == 1) {
    const std::size_t width = n[m_inner] + 1;
    m_line[0].resize(width);
    m_line[1].resize(width);
    const int* order = kOrder[m_high ? 0 : 1];
    for (int c = 0; c < 4; ++c) {
      m_cornerLine[c] = kLine[m_axis][order[c]][0];
      m_cornerStep[c] = static_cast<std::size_t>(kLine[m_axis][order[c]][1]);
    }
    m_corners.resize(4 * n[m_inner]);
    m_ids.resize(4 * n[m_inner]);
    m_parents.resize(n[m_inner]);
  }

  std::size_t getRowSize() const { return m_n[m_inner]; }
  const KbVec3<double>* getCorners() const { return m_corners.data(); }
  const std::size_t* getIds() const { return m_ids.data(); }
  const std::size_t* getParents() const { return m_parents.data(); }

  // Reads node line u of the side into line l (0 the lower of the row, 1 the upper).
  void readLine(std::size_t u, int l) {
    const std::size_t si = m_n[0] + 1, sij = (m_n[0] + 1) * (m_n[1] + 1);
    const std::size_t width = m_n[m_inner] + 1;
    const int m = m_inner;
    std::size_t p[3];
    p[m_axis] = m_high ? m_n[m_axis] : 0;
    p[m_outer] = u;
    p[m] = 0;
    m_lineId[l] = p[0] + p[1] * si + p[2] * sij;
    KbVec3<double>* out = m_line[l].data();
    if (m_regular != nullptr) {
      const KeGeometryIjkRegular& grid = m_regular->getGrid();
      for (std::size_t v = 0; v < width; ++v) {
        p[m] = v;
        out[v] = grid.getGridCoord(p[0], p[1], p[2]);
      }
    } else {
      for (std::size_t v = 0; v < width; ++v) {
        p[m] = v;
        out[v] = m_lattice.getCoord(p[0], p[1], p[2]);
      }
    }
  }

  // Lays out the faces of row u between the two lines read.
  void layOutRow(std::size_t u) {
    const std::size_t ni = m_n[0], nij = m_n[0] * m_n[1], count = m_n[m_inner];
    std::size_t parent[3];
    parent[m_axis] = m_high ? m_n[m_axis] - 1 : 0;
    parent[m_outer] = u;
    parent[m_inner] = 0;
    const std::size_t parentRow = parent[0] + parent[1] * ni + parent[2] * nij;
    const std::size_t parentStep = m_inner == 0 ? 1 : m_inner == 1 ? ni : nij;
    // Input node id of the line's node v: lineId + v * step.
    const std::size_t step = m_inner == 0 ? 1 : m_inner == 1 ? ni + 1 : (ni + 1) * (m_n[1] + 1);
    int cornerLine[4];
    std::size_t cornerStep[4];
    std::copy(m_cornerLine, m_cornerLine + 4, cornerLine);
    std::copy(m_cornerStep, m_cornerStep + 4, cornerStep);
    const std::size_t lineId[2] = {m_lineId[0], m_lineId[1]};
    const KbVec3<double>* lines[2] = {m_line[0].data(), m_line[1].data()};
    KbVec3<double>* corners = m_corners.data();
    std::size_t* ids = m_ids.data();
    std::size_t* parents = m_parents.data();
    for (std::size_t v = 0; v < count; ++v) {
      for (int c = 0; c < 4; ++c) {
        const std::size_t at = v + cornerStep[c];
        corners[4 * v + c] = lines[cornerLine[c]][at];
        ids[4 * v + c] = lineId[cornerLine[c]] + at * step;
      }
      parents[v] = parentRow + v * parentStep;
    }
  }

  // The upper line becomes the lower one of the next row.
  void nextRow() {
    m_line[0].swap(m_line[1]);
    std::swap(m_lineId[0], m_lineId[1]);
  }

 private:
  const KiGeometryIjk& m_lattice;
  const KxGeometryIjkFromVolumeRegular* m_regular;
  const std::size_t m_n[3];
  // The axis the side is normal to, the one its rows run along and the one along a row.
  const int m_axis, m_outer, m_inner;
  const bool m_high;  // the side at the upper end of m_axis
  // The line and the step along the row of each corner of a face, in output order.
  int m_cornerLine[4];
  std::size_t m_cornerStep[4];
  std::vector<KbVec3<double>> m_line[2];
  std::size_t m_lineId[2] = {0, 0};  // input node id of each line's first node
  std::vector<KbVec3<double>> m_corners;
  std::vector<std::size_t> m_ids, m_parents;
};

}  // namespace

void KxSkinExtractIjk::buildBlockSkin(bool parallel) {
  const std::size_t n[3] = {m_ni, m_nj, m_nk};
  std::vector<BlockSideBatch> batches;
  const Sink sink = prepare(planBlockSideBatches(n, parallel, batches), parallel);
  const KiGeometryIjk& lattice = m_lattice.get();
  const auto* regular = dynamic_cast<const KxGeometryIjkFromVolumeRegular*>(&lattice);
  kxRunBatches(batches.size(), parallel, [&](std::size_t b) {
    const BlockSideBatch& batch = batches[b];
    BlockSideRows rows(lattice, regular, n, batch.side);
    // One row of faces at a time, handed to the sink in one piece.
    std::size_t q = batch.first;
    rows.readLine(batch.u0, 0);
    for (std::size_t u = batch.u0; u < batch.u1; ++u, q += rows.getRowSize()) {
      rows.readLine(u + 1, 1);
      rows.layOutRow(u);
      sink.put(q, rows.getCorners(), rows.getIds(), rows.getParents(), rows.getRowSize());
      rows.nextRow();
    }
  });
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
  const Sink sink = prepare(first[numBatches], parallel);
  kxRunBatches(numBatches, parallel, [&](std::size_t b) {
    for (std::size_t f = 0; f < faces[b].size(); ++f) putFace(first[b] + f, faces[b][f], sink);
  });
}

template <typename R, typename T>
const R& KxSkinExtractIjk::mapSet(const KiDataSetIjk<T>& dataSet, R* result) {
  return carryDataSet(
      *result, dataSet, m_skin.KePolygonsSetI::getTimeStamp(), KxCarryCallback::Silent, [&] {
        const KxDataSetIFromIjk<T> view(dataSet, m_topology.getNumCellsI(),
                                        m_topology.getNumCellsJ(), m_topology.getNumCellsK());
        if (dataSet.getBinding() == KiDataSet::PER_NODE) {
          const std::vector<std::size_t>& in = m_skin.getSkinFaceNodeIds();
          result->resize(m_skin.getSize());
          for (std::size_t c = 0; c < in.size(); ++c) {
            result->set(m_skin.getResultNodeId(c), view.get(in[c]));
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
