// Cell boxes of curvilinear and hexahedron-ijk meshes.
#include "probe/KxCellBboxIjk.h"

#include <cfloat>
#include <cstdint>

#include "framework/KxGridCounts.h"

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
    m_columns.resize(ni + 1);
    for (std::size_t c = 0; c <= ni; ++c) {
      m_columns[c] = m_lower[c];
      foldInto(m_columns[c], m_upper[c]);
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
    m_next.resize((j + 1) * count);
    geometry.getCoordRow(0, j, k + 1, 0, count, m_next.data() + j * count);
    ++m_nextRows;
    upper = m_next.data() + j * count;
  } else {
    m_upperRow.resize(count);
    geometry.getCoordRow(0, j, k + 1, 0, count, m_upperRow.data());
    upper = m_upperRow.data();
  }
  pairs.resize(count);
  for (std::size_t c = 0; c < count; ++c) {
    // The fold of the two nodes from the inverted box, as KxBox3d::extend folds them.
    KxBox3d& box = pairs[c];
    for (int a = 0; a < 3; ++a) {
      const double p = lower[c][a], q = upper[c][a];
      const double lo = p < DBL_MAX ? p : DBL_MAX, hi = p > -DBL_MAX ? p : -DBL_MAX;
      box.v[a] = q < lo ? q : lo;
      box.v[a + 3] = q > hi ? q : hi;
    }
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
