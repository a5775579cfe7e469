// Cell boxes of curvilinear and hexahedron-ijk meshes.
#include "probe/KxCellBboxIjk.h"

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
  m_rows.resize(2 * count);
  geometry.getCoordRow(0, j, k, 0, count, m_rows.data());
  geometry.getCoordRow(0, j, k + 1, 0, count, m_rows.data() + count);
  pairs.resize(count);
  for (std::size_t c = 0; c < count; ++c) {
    KxBox3d& box = pairs[c];
    box = KxBox3d::inverted();
    box.extend(m_rows[c]);
    box.extend(m_rows[count + c]);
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
