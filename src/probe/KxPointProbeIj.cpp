// What the point probes of surface meshes addressed by (i, j) share.
#include "probe/KxPointProbeIj.h"

#include "framework/KxGridCounts.h"
#include "gridlux/KxQuadrangleCellExtract.h"
#include "probe/KxUndefinedId.h"

// Keeps the last answer of a surface probe and converts between cell pairs and flat indices. A
// search ends in setFound or setNotFound, whose state isFound, getCellId, getCellIndex and
// getWeights read. Flat indices use the mesh's current counts, so one kept across a change of ni
// can name another cell.
KxPointProbeIj::KxPointProbeIj()
    : m_i(UNDEFINED_ID), m_j(UNDEFINED_ID), m_u(0.0), m_v(0.0), m_weights(4, 0.0) {}

KxPointProbeIj::~KxPointProbeIj() = default;

bool KxPointProbeIj::probeFromCell(const KbVec3<double>& point, std::size_t, std::size_t,
                                   const KiCellFilterIj* cellFilter) {
  return probe(point, cellFilter);
}

bool KxPointProbeIj::isFound() const { return m_i != UNDEFINED_ID && m_j != UNDEFINED_ID; }

void KxPointProbeIj::getCellId(std::size_t& i, std::size_t& j) const {
  i = m_i;
  j = m_j;
}

void KxPointProbeIj::getWeights(std::vector<double>& weights) const { weights = m_weights; }

std::size_t KxPointProbeIj::getCellIndex() const {
  if (!isFound()) return UNDEFINED_ID;
  return m_i + m_j * getMesh()->getTopology().getNumCellsI();
}

bool KxPointProbeIj::probeFromCellIndex(const KbVec3<double>& point, std::size_t index,
                                        const KiCellFilterIj* cellFilter) {
  const KiTopologyIj& topology = getMesh()->getTopology();
  const std::size_t ni = topology.getNumCellsI();
  std::size_t i = UNDEFINED_ID, j = UNDEFINED_ID;
  // Testing ni first keeps the division defined. With 4 x 3 cells, index 6 gives (2, 1), while 12
  // gives row 3 and so no hint.
  if (index != UNDEFINED_ID && ni != 0 && index / ni < topology.getNumCellsJ()) {
    i = index % ni;
    j = index / ni;
  }
  return probeFromCell(point, i, j, cellFilter);
}

void KxPointProbeIj::setBilinearWeights(double u, double v, std::vector<double>& weights) {
  if (weights.size() < 4) weights.resize(4, 0.0);
  KxQuadrangleCellExtract::getWeight(KbVec3<double>(u, v, 0.0), weights);
}

void KxPointProbeIj::checkCounts() const {
  KxGridCounts::of("point probe", getMesh()->getTopology());
}

// Resets the ids only: the weights still belong to the earlier answer, so they mean something only
// while isFound holds.
bool KxPointProbeIj::setNotFound() {
  m_i = m_j = UNDEFINED_ID;
  return false;
}

bool KxPointProbeIj::setFound(std::size_t i, std::size_t j, double u, double v,
                              const KiCellFilterIj* filter) {
  // Undefined ids must leave before the topology and the filter are asked about them; other ids
  // are not compared with the counts here.
  if (i == UNDEFINED_ID || j == UNDEFINED_ID) return setNotFound();
  if (getMesh()->getTopology().isDead(i, j) || (filter != nullptr && !filter->acceptCell(i, j))) {
    return setNotFound();
  }
  m_i = i;
  m_j = j;
  m_u = u;
  m_v = v;
  setBilinearWeights(u, v, m_weights);
  return true;
}
