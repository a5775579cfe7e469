// Cell boxes of curvilinear and hexahedron-ijk meshes.
#include "probe/KxCellBboxIjk.h"

#include <cfloat>
#include <cstdint>

#include "framework/KxGridCounts.h"

namespace {

// A box folded from points and boxes, each fold a minimum or maximum that keeps the bound for an
// equal or NaN value, as KxBox3d::extend keeps it.
#if defined(__SSE2__)
// The bounds as the lanes (min x, min y), (min z, max x) and (max y, max z).
struct CurvilinearBoxLanes {
  __m128d low, middle, high;

  static CurvilinearBoxLanes inverted() {
    const __m128d max = _mm_set1_pd(DBL_MAX), min = _mm_set1_pd(-DBL_MAX);
    return {max, _mm_move_sd(min, max), min};
  }
  static CurvilinearBoxLanes of(const KxBox3d& box) {
    return {_mm_loadu_pd(box.v), _mm_loadu_pd(box.v + 2), _mm_loadu_pd(box.v + 4)};
  }
  // The box of the point p alone.
  static CurvilinearBoxLanes of(const KbVec3<double>& p) {
    const __m128d xy = _mm_loadu_pd(&p.x), yz = _mm_loadu_pd(&p.y);
    return {xy, _mm_shuffle_pd(yz, xy, 1), yz};
  }
  // This box, then next: each bound replaced where next's lies beyond it.
  CurvilinearBoxLanes then(const CurvilinearBoxLanes& next) const {
    return {_mm_min_pd(next.low, low),
            _mm_move_sd(_mm_max_pd(next.middle, middle), _mm_min_pd(next.middle, middle)),
            _mm_max_pd(next.high, high)};
  }
  void store(KxBox3d& box) const {
    _mm_storeu_pd(box.v, low);
    _mm_storeu_pd(box.v + 2, middle);
    _mm_storeu_pd(box.v + 4, high);
  }
};
#else
struct CurvilinearBoxLanes {
  KxBox3d box;

  static CurvilinearBoxLanes inverted() { return {KxBox3d::inverted()}; }
  static CurvilinearBoxLanes of(const KxBox3d& b) { return {b}; }
  static CurvilinearBoxLanes of(const KbVec3<double>& p) {
    return {{{p.x, p.y, p.z, p.x, p.y, p.z}}};
  }
  CurvilinearBoxLanes then(const CurvilinearBoxLanes& next) const {
    CurvilinearBoxLanes out = *this;
    for (int a = 0; a < 3; ++a) {
      const double lo = next.box.v[a], hi = next.box.v[a + 3];
      out.box.v[a] = lo < box.v[a] ? lo : box.v[a];
      out.box.v[a + 3] = hi > box.v[a + 3] ? hi : box.v[a + 3];
    }
    return out;
  }
  void store(KxBox3d& b) const { b = box; }
};
#endif

}  // namespace

KxCellBboxIjk::StorageManagerIjk::StorageManagerIjk(const KiTopologyIjk& topology)
    : m_topology(&topology) {}

void KxCellBboxIjk::StorageManagerIjk::setCalculator(
    const KxCellBbox<KxTriplet>::Calculator* calculator) {
  const std::size_t ni = m_topology->getNumCellsI();
  const std::size_t nj = m_topology->getNumCellsJ();
  const std::size_t nk = m_topology->getNumCellsK();
  KxGridCounts::of("cell octree", ni, nj, nk);
  // Until the store succeeds no box is kept, and every id is outside.
  m_ni = m_nj = m_nk = 0;
  const KiTopologyIjk& topology = *m_topology;
  const bool hasDead = topology.hasDeadCells();
  const auto live = [&](std::size_t, const KxParallel::IjkWalk::At& at) {
    return !hasDead || !topology.isDead(at.i, at.j, at.k);
  };
  const KxParallel::IjkWalk cells{ni, nj};
  using Curvilinear = KxCellBboxCurvilinear::CalculatorCurvilinear;
  if (dynamic_cast<const Curvilinear*>(calculator) != nullptr) {
    store<Curvilinear>(calculator, ni * nj * nk, KxCellBboxCurvilinear::RowWalk{cells}, live);
  } else {
    store<Curvilinear, KxCellBboxHexaIjk::CalculatorHexaIjk>(calculator, ni * nj * nk, cells, live);
  }
  m_ni = ni;
  m_nj = nj;
  m_nk = nk;
}

const KxBox3d& KxCellBboxIjk::StorageManagerIjk::storedBbox(const KxTriplet& id) const {
  const std::size_t i = id.getI(), j = id.getJ(), k = id.getK();
  if (i >= m_ni || j >= m_nj || k >= m_nk) return s_outside;
  return m_boxes[i + m_ni * (j + m_nj * k)];
}

KxCellBboxIjk::KxCellBboxIjk(const KiTopologyIjk& topology, bool cacheBoxes) {
  if (cacheBoxes && !m_manager) m_manager = std::make_unique<StorageManagerIjk>(topology);
}

void KxCellBboxCurvilinear::LineBoxes::readLine(const KiGeometryIjk& geometry, std::size_t ni,
                                                std::size_t j, std::size_t k) {
  m_j = j;
  m_k = k;
  m_read = false;
  if (k + 1 != m_nextK) {
    // A new plane: the rows kept while walking the plane below are its rows at k.
    if (k == m_nextK) {
      m_kept.swap(m_next);
      m_keptRows = m_nextRows;
    } else {
      m_keptRows = 0;
    }
    m_keptK = k;
    m_nextK = k + 1;
    m_nextRows = 0;
  }
  try {
    // The j pairs are the last line's j + 1 pairs when it was the line below.
    if (m_upperJ == j && m_upperK == k) {
      m_lower.swap(m_upper);
    } else {
      readPairs(geometry, ni, j, k, m_lower);
    }
    m_upperJ = SIZE_MAX;
    readPairs(geometry, ni, j + 1, k, m_upper);
    m_upperJ = j + 1;
    m_upperK = k;
    // Each cell's box from its two columns, each column's from its pairs at j and j + 1.
    m_cells.resize(ni);
    using Lanes = CurvilinearBoxLanes;
    Lanes previous = Lanes::of(m_lower[0]).then(Lanes::of(m_upper[0]));
    for (std::size_t c = 1; c <= ni; ++c) {
      const Lanes column = Lanes::of(m_lower[c]).then(Lanes::of(m_upper[c]));
      previous.then(column).store(m_cells[c - 1]);
      previous = column;
    }
  } catch (...) {
    // Its cells are computed one by one instead, which throw as the per-cell boxes throw.
    m_upperJ = SIZE_MAX;
    return;
  }
  m_read = true;
}

void KxCellBboxCurvilinear::LineBoxes::readPairs(const KiGeometryIjk& geometry, std::size_t ni,
                                                 std::size_t j, std::size_t k,
                                                 std::vector<KxBox3d>& pairs) {
  const std::size_t count = ni + 1;
  const KbVec3<double>* lower;
  if (k == m_keptK && j < m_keptRows) {
    lower = m_kept.data() + j * count;
  } else {
    m_row.resize(count);
    geometry.getCoordRow(0, j, k, 0, count, m_row.data());
    lower = m_row.data();
  }
  // Row (j, k + 1) is kept for the plane above while the rows kept so far run from j = 0.
  const KbVec3<double>* upper;
  if (k + 1 == m_nextK && j == m_nextRows) {
    // Grown only: the rows of the plane before last are overwritten, not cleared first.
    if (m_next.size() < (j + 1) * count) m_next.resize((j + 1) * count);
    geometry.getCoordRow(0, j, k + 1, 0, count, m_next.data() + j * count);
    ++m_nextRows;
    upper = m_next.data() + j * count;
  } else {
    m_upperRow.resize(count);
    geometry.getCoordRow(0, j, k + 1, 0, count, m_upperRow.data());
    upper = m_upperRow.data();
  }
  pairs.resize(count);
  // The fold of the two nodes from the inverted box, as KxBox3d::extend folds them.
  using Lanes = CurvilinearBoxLanes;
  for (std::size_t c = 0; c < count; ++c) {
    Lanes::inverted().then(Lanes::of(lower[c])).then(Lanes::of(upper[c])).store(pairs[c]);
  }
}

KxCellBboxCurvilinear::KxCellBboxCurvilinear(const KiVolumeMeshCurvilinear& mesh, bool cacheBoxes)
    : KxCellBbox<KxTriplet>(cacheBoxes), KxCellBboxIjk(mesh.getTopology(), cacheBoxes) {
  m_calculator = std::make_unique<CalculatorCurvilinear>(mesh.getGeometry());
}

KxCellBboxHexaIjk::KxCellBboxHexaIjk(const KiVolumeMeshHexahedronIjk& mesh, bool cacheBoxes)
    : KxCellBbox<KxTriplet>(cacheBoxes), KxCellBboxIjk(mesh.getTopology(), cacheBoxes) {
  m_calculator = std::make_unique<CalculatorHexaIjk>(mesh.getGeometry(), mesh.getTopology());
}
