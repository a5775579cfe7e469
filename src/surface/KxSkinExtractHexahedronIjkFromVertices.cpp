// Skin of vertex-hexahedron meshes.
#include "surface/KxSkinExtractHexahedronIjkFromVertices.h"

#include <cmath>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/KxBatchRun.h"

namespace {

constexpr std::size_t kFacetCorners[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4},
                                             {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};
constexpr int kFacetOffset[6][3] = {{0, 0, -1}, {0, 0, 1},  {-1, 0, 0},
                                    {1, 0, 0},  {0, -1, 0}, {0, 1, 0}};
constexpr std::size_t kOpposite[6] = {1, 0, 3, 2, 5, 4};

void requireNoNaN(const KxHexahedronIjkCell& cell, std::size_t i, std::size_t j, std::size_t k) {
  for (const KbVec3<double>& c : cell.corners) {
    if (std::isnan(c.x) || std::isnan(c.y) || std::isnan(c.z)) {
      throw std::invalid_argument("cell (" + std::to_string(i) + "," + std::to_string(j) + "," +
                                  std::to_string(k) + ") has a NaN corner coordinate");
    }
  }
}

void facetPoints(const KxHexahedronIjkCell& cell, std::size_t f, KxCoord3<double> (&p)[4]) {
  for (int n = 0; n < 4; ++n) p[n] = KxCoord3<double>(cell.corners[kFacetCorners[f][n]]);
}

}  // namespace

KiSkinExtractIjk* KiSkinExtractIjk::getNewInstance(const KiVolumeMeshVertexHexahedronIjk& mesh,
                                                   bool parallel, KiTessellator*) {
  return new KxSkinExtractHexahedronIjkFromVertices(mesh, parallel);
}

KxSkinExtractHexahedronIjkFromVertices::KxSkinExtractHexahedronIjkFromVertices(
    const KiVolumeMeshVertexHexahedronIjk& mesh, bool parallel)
    : KxSkinExtractUnstructuredIjkBase<KxCoord3<double>>(
          std::make_unique<KeSurfaceMeshUnstructuredFromVertices>(), &mesh.getTopology(),
          &mesh.getGeometry(), parallel),
      m_cells(mesh) {
  // Any change rebuilds: the corners come with the cells.
  m_changes.watch(KxInput::Geometry, &mesh.getGeometry(), KxChange::Rebuild);
}

KxSkinExtractHexahedronIjkFromVertices::~KxSkinExtractHexahedronIjkFromVertices() = default;

const KiSurfaceMeshUnstructured& KxSkinExtractHexahedronIjkFromVertices::extractSkin(
    const KiCellFilterIjk* cellFilter) {
  return KxSkinExtractUnstructuredIjkBase::extractSkin(cellFilter);
}

const KiScalardSetI& KxSkinExtractHexahedronIjkFromVertices::extractScalarSet(
    const KiScalardSetIjk& dataSet) {
  return KxSkinExtractUnstructuredIjkBase::extractScalarSet(dataSet);
}

const KiVec3dSetI& KxSkinExtractHexahedronIjkFromVertices::extractVec3Set(
    const KiVec3dSetIjk& dataSet) {
  return KxSkinExtractUnstructuredIjkBase::extractVec3Set(dataSet);
}

const KiScalardSetI& KxSkinExtractHexahedronIjkFromVertices::extractScalarSet(
    const KiScalardSetI&) {
  std::cout << "Extraction of dataset of type KiScalardSetI not possible" << std::endl;
  throw KxExtractError();
}

const KiVec3dSetI& KxSkinExtractHexahedronIjkFromVertices::extractVec3Set(const KiVec3dSetI&) {
  std::cout << "Extraction of dataset of type KiVec3dSetI not possible" << std::endl;
  throw KxExtractError();
}

const KiSurfaceMeshUnstructured& KxSkinExtractHexahedronIjkFromVertices::getExtract() const {
  return KxSkinExtractUnstructuredIjkBase::getExtract();
}

void KxSkinExtractHexahedronIjkFromVertices::updateSkin(const KiCellFilterIjk* filter) {
  m_changes.setInput(KxInput::CellFilter, filter);
  if (m_changes.classify() == KxChange::None) return;
  runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
    m_result->clear();
    try {
      buildSkin(filter);
    } catch (...) {
      m_result->clear();
      throw;
    }
  });
}

void KxSkinExtractHexahedronIjkFromVertices::buildSkin(const KiCellFilterIjk* filter) {
  const std::size_t ni = m_cells.getNumCellsI(), nj = m_cells.getNumCellsJ(),
                    nk = m_cells.getNumCellsK();
  const std::size_t r =
      static_cast<std::size_t>(6.0 * std::pow(static_cast<double>(ni) * nj * nk, 2.0 / 3.0));
  m_result->reserveCoords(4 * r);
  m_result->reserveCells(r);
  if (m_parallel && ni * nj * nk >= kMinParallelCells && !KxParallel::isSerial()) {
    buildSkinInSlabs(filter);
    return;
  }
  const auto accepted = [&](std::size_t i, std::size_t j, std::size_t k) {
    return filter == nullptr || filter->acceptCell(i, j, k);
  };
  KxCoord3<double> a[4], b[4];
  const KxHexahedronIjkCellIterator end = m_cells.end();
  for (KxHexahedronIjkCellIterator it = m_cells.begin(); it != end; ++it) {
    const KxTripletIterator& t = *it.getTriplet();
    const std::size_t i = t.getI(), j = t.getJ(), k = t.getK();
    if (!accepted(i, j, k)) continue;
    const KxHexahedronIjkCell& cell = *it;
    requireNoNaN(cell, i, j, k);
    const std::size_t id = i + j * ni + k * ni * nj;
    for (std::size_t f = 0; f < 6; ++f) {
      facetPoints(cell, f, a);
      const int* d = kFacetOffset[f];
      const bool outside = (d[0] < 0 && i == 0) || (d[1] < 0 && j == 0) || (d[2] < 0 && k == 0) ||
                           i + d[0] >= ni || j + d[1] >= nj || k + d[2] >= nk;
      if (outside || !accepted(i + d[0], j + d[1], k + d[2])) {
        m_result->addFace(a, a + 4, id);
        continue;
      }
      if (d[0] + d[1] + d[2] < 0) continue;
      const KxHexahedronIjkCell* other = it.getNeighbour(d[0] > 0, d[1] > 0, d[2] > 0);
      const std::size_t i2 = i + d[0], j2 = j + d[1], k2 = k + d[2];
      requireNoNaN(*other, i2, j2, k2);
      facetPoints(*other, kOpposite[f], b);
      if (a[0] == b[0] && a[1] == b[3] && a[2] == b[2] && a[3] == b[1]) continue;
      m_result->addFace(a, a + 4, id);
      m_result->addFace(b, b + 4, i2 + j2 * ni + k2 * ni * nj);
    }
  }
  if (filter == nullptr) m_cells.clearRing();
}

namespace {

// The faces of one slab of the walk: four corners and the parent cell of each.
struct HexahedronSlabFaces {
  std::vector<KxCoord3<double>> points;
  std::vector<std::size_t> parents;

  void add(const KxCoord3<double> (&p)[4], std::size_t parent) {
    points.insert(points.end(), p, p + 4);
    parents.push_back(parent);
  }
};

// The cells of two slabs of the walk, by walk rank, each read on first use.
class HexahedronSlabRing {
 public:
  HexahedronSlabRing(const KxHexahedronIjkCellSet& cells, std::size_t size)
      : m_cells(cells), m_size(size), m_ring(size), m_valid(size, 0) {}

  // The cell (i, j, k) of walk rank r.
  const KxHexahedronIjkCell& get(std::size_t r, std::size_t i, std::size_t j, std::size_t k) {
    const std::size_t at = r % m_size;
    if (!m_valid[at]) {
      m_cells.fillCell(i, j, k, m_ring[at]);
      m_valid[at] = 1;
    }
    return m_ring[at];
  }

  // Frees the slot of rank r, passed by the walk, for the cell two slabs on.
  void release(std::size_t r) { m_valid[r % m_size] = 0; }

 private:
  const KxHexahedronIjkCellSet& m_cells;
  const std::size_t m_size;
  std::vector<KxHexahedronIjkCell> m_ring;
  std::vector<char> m_valid;
};

// The serial walk over the block split into slabs of its outer loop, each walked with a cache
// of its own.
class HexahedronSlabWalk {
 public:
  HexahedronSlabWalk(const KxHexahedronIjkCellSet& cells, const KiCellFilterIjk* filter)
      : m_cells(cells),
        m_filter(filter),
        m_n{cells.getNumCellsI(), cells.getNumCellsJ(), cells.getNumCellsK()} {
    // The serial walk's loop order (outer, middle, inner axis): Ijk when ni is largest, else
    // Kji when nk >= nj, else Jki.
    if (m_n[0] >= m_n[1] && m_n[0] >= m_n[2]) {
      m_axes[0] = 0, m_axes[1] = 1, m_axes[2] = 2;
    } else if (m_n[2] >= m_n[1]) {
      m_axes[0] = 2, m_axes[1] = 1, m_axes[2] = 0;
    }
    m_stride[m_axes[2]] = 1;
    m_stride[m_axes[1]] = m_n[m_axes[2]];
    m_stride[m_axes[0]] = m_n[m_axes[2]] * m_n[m_axes[1]];
  }

  // Cells along the outer loop, which the slabs split.
  std::size_t getNumLayers() const { return m_n[m_axes[0]]; }

  // The faces of the cells of layers [begin, end) of the outer loop, in walk order.
  void walk(std::size_t begin, std::size_t end, HexahedronSlabFaces& out) const {
    const int o = m_axes[0], m = m_axes[1], in = m_axes[2];
    HexahedronSlabRing ring(m_cells, 2 * m_stride[o]);
    std::size_t r = 0;
    std::size_t c[3];
    for (c[o] = begin; c[o] < end; ++c[o]) {
      for (c[m] = 0; c[m] < m_n[m]; ++c[m]) {
        for (c[in] = 0; c[in] < m_n[in]; ++c[in], ++r) {
          if (accepted(c[0], c[1], c[2])) putCellFaces(c[0], c[1], c[2], r, ring, out);
          ring.release(r);
        }
      }
    }
  }

 private:
  bool accepted(std::size_t i, std::size_t j, std::size_t k) const {
    return m_filter == nullptr || m_filter->acceptCell(i, j, k);
  }

  // The faces of the accepted cell (i, j, k) of walk rank r: its facets on the block boundary
  // or against a refused cell, and either facet of a pair that does not coincide.
  void putCellFaces(std::size_t i, std::size_t j, std::size_t k, std::size_t r,
                    HexahedronSlabRing& ring, HexahedronSlabFaces& out) const {
    const std::size_t* n = m_n;
    const KxHexahedronIjkCell& cell = ring.get(r, i, j, k);
    requireNoNaN(cell, i, j, k);
    const std::size_t id = i + j * n[0] + k * n[0] * n[1];
    KxCoord3<double> a[4], b[4];
    for (std::size_t f = 0; f < 6; ++f) {
      facetPoints(cell, f, a);
      const int* d = kFacetOffset[f];
      const bool outside = (d[0] < 0 && i == 0) || (d[1] < 0 && j == 0) || (d[2] < 0 && k == 0) ||
                           i + d[0] >= n[0] || j + d[1] >= n[1] || k + d[2] >= n[2];
      if (outside || !accepted(i + d[0], j + d[1], k + d[2])) {
        out.add(a, id);
        continue;
      }
      if (d[0] + d[1] + d[2] < 0) continue;
      const std::size_t i2 = i + d[0], j2 = j + d[1], k2 = k + d[2];
      const std::size_t across = d[0] > 0 ? m_stride[0] : d[1] > 0 ? m_stride[1] : m_stride[2];
      const KxHexahedronIjkCell& other = ring.get(r + across, i2, j2, k2);
      requireNoNaN(other, i2, j2, k2);
      facetPoints(other, kOpposite[f], b);
      if (a[0] == b[0] && a[1] == b[3] && a[2] == b[2] && a[3] == b[1]) continue;
      out.add(a, id);
      out.add(b, i2 + j2 * n[0] + k2 * n[0] * n[1]);
    }
  }

  const KxHexahedronIjkCellSet& m_cells;
  const KiCellFilterIjk* m_filter;
  const std::size_t m_n[3];
  int m_axes[3] = {1, 2, 0};  // outer, middle and inner axis of the walk
  std::size_t m_stride[3];    // walk ranks between neighbours along each axis
};

}  // namespace

void KxSkinExtractHexahedronIjkFromVertices::buildSkinInSlabs(const KiCellFilterIjk* filter) {
  const HexahedronSlabWalk walk(m_cells, filter);
  const std::vector<HexahedronSlabFaces> slabs = kxWalkSlabs<HexahedronSlabFaces>(
      walk.getNumLayers(), true, [&](std::size_t begin, std::size_t end, HexahedronSlabFaces& out) {
        walk.walk(begin, end, out);
      });
  // The slabs' faces in walk order.
  for (const HexahedronSlabFaces& slab : slabs) {
    for (std::size_t f = 0; f < slab.parents.size(); ++f) {
      const KxCoord3<double>* p = slab.points.data() + 4 * f;
      m_result->addFace(p, p + 4, slab.parents[f]);
    }
  }
}
