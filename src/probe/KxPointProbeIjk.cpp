// What the point probes of volume meshes addressed by (i, j, k) share.
#include "probe/KxPointProbeIjk.h"

#include "framework/KxGridCounts.h"
#include "framework/KxTriplet.h"
#include "gridlux/KxHexahedronCellExtract.h"
#include "probe/KxFinitePoint.h"
#include "probe/KxUndefinedId.h"

// Keeps the last answer of a volume probe: the cell ids, the local coordinates and eight weights.
// A search stores its result through setLocatedCell, which also fills the weights, or through
// setFoundCell, which stores ids alone; setNotFound clears the ids. Flat indices are built and
// split with the mesh's current counts, and takeHint puts a candidate cell in the same ids before
// the point has been tested against it.
KxPointProbeIjk::KxPointProbeIjk()
    : m_i(UNDEFINED_ID),
      m_j(UNDEFINED_ID),
      m_k(UNDEFINED_ID),
      m_u(0.0),
      m_v(0.0),
      m_w(0.0),
      m_weights(8, 0.0) {}

KxPointProbeIjk::~KxPointProbeIjk() = default;

// Drops the hint and searches afresh; KxPointProbeByOctree overrides this to try the hinted cell
// first.
bool KxPointProbeIjk::probeFromCell(const KbVec3<double>& point, std::size_t, std::size_t,
                                    std::size_t, const KiCellFilterIjk* cellFilter) {
  return probe(point, cellFilter);
}

bool KxPointProbeIjk::isFound() const {
  return m_i != UNDEFINED_ID && m_j != UNDEFINED_ID && m_k != UNDEFINED_ID;
}

void KxPointProbeIjk::getCellId(std::size_t& i, std::size_t& j, std::size_t& k) const {
  i = m_i;
  j = m_j;
  k = m_k;
}

void KxPointProbeIjk::getWeights(std::vector<double>& weights) const { weights = m_weights; }

std::size_t KxPointProbeIjk::getCellIndex() const {
  if (!isFound()) return UNDEFINED_ID;
  const KiTopologyIjk& topology = getMesh()->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  const std::size_t nj = topology.getNumCellsJ();
  return m_i + m_j * ni + m_k * ni * nj;
}

bool KxPointProbeIjk::splitCellIndex(std::size_t index, std::size_t& i, std::size_t& j,
                                     std::size_t& k) const {
  const KiTopologyIjk& topology = getMesh()->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  const std::size_t nij = ni * topology.getNumCellsJ();
  // The zero test comes before the division, and comparing the quotient with the layer count
  // avoids forming the product of all three counts. On false the outputs stay as the caller set
  // them.
  if (index == UNDEFINED_ID || nij == 0 || index / nij >= topology.getNumCellsK()) return false;
  // With 4 x 3 x 2 cells, index 17 leaves r = 5 in layer 1, so the cell is (1, 1, 1); getCellIndex
  // gives back 1 + 4 + 12 = 17.
  const std::size_t r = index % nij;
  i = r % ni;
  j = r / ni;
  k = index / nij;
  return true;
}

bool KxPointProbeIjk::probeFromCellIndex(const KbVec3<double>& point, std::size_t index,
                                         const KiCellFilterIjk* cellFilter) {
  std::size_t i = UNDEFINED_ID, j = UNDEFINED_ID, k = UNDEFINED_ID;
  // The result can be ignored because a failed split leaves all three at UNDEFINED_ID.
  splitCellIndex(index, i, j, k);
  return probeFromCell(point, i, j, k, cellFilter);
}

void KxPointProbeIjk::update() {}

void KxPointProbeIjk::checkCounts() const {
  KxGridCounts::of("point probe", getMesh()->getTopology());
}

void KxPointProbeIjk::setTrilinearWeights(double u, double v, double w,
                                          std::vector<double>& weights) {
  if (weights.size() < 8) weights.resize(8, 0.0);
  KxHexahedronCellExtract::getWeight(KbVec3<double>(u, v, w), weights);
}

bool KxPointProbeIjk::setNotFound() {
  m_i = m_j = m_k = UNDEFINED_ID;
  return false;
}

bool KxPointProbeIjk::setFoundCell(const KxTriplet& cell) {
  m_i = cell.getI();
  m_j = cell.getJ();
  m_k = cell.getK();
  // One undefined id clears all three, so no partly set answer remains. The weights are not
  // touched here and are left to the caller.
  if (!isFound()) return setNotFound();
  return true;
}

bool KxPointProbeIjk::setLocatedCell(const KiTopologyIjk& topology, std::size_t i, std::size_t j,
                                     std::size_t k, double u, double v, double w,
                                     const KiCellFilterIjk* cellFilter) {
  // Unlike setFoundCell, this does not look for undefined ids, so the caller must pass a cell
  // inside the counts.
  if (topology.isDead(i, j, k) || (cellFilter != nullptr && !cellFilter->acceptCell(i, j, k))) {
    return setNotFound();
  }
  m_i = i;
  m_j = j;
  m_k = k;
  m_u = u;
  m_v = v;
  m_w = w;
  setTrilinearWeights(u, v, w, m_weights);
  return true;
}

bool KxPointProbeIjk::isInsideCounts(std::size_t i, std::size_t j, std::size_t k) const {
  const KiTopologyIjk& topology = getMesh()->getTopology();
  return i < topology.getNumCellsI() && j < topology.getNumCellsJ() && k < topology.getNumCellsK();
}

bool KxPointProbeIjk::takeHint(const KbVec3<double>& point, std::size_t i, std::size_t j,
                               std::size_t k, const KiCellFilterIjk* cellFilter) {
  // The counts are checked before the filter, which therefore sees only existing cells. A refusal
  // leaves the earlier answer in place instead of clearing it.
  if (!kxIsFinitePoint(point) || !isInsideCounts(i, j, k)) return false;
  if (cellFilter != nullptr && !cellFilter->acceptCell(i, j, k)) return false;
  // True means only that the cell is worth testing: the weights and local coordinates are still
  // those of the earlier answer.
  m_i = i;
  m_j = j;
  m_k = k;
  return true;
}
