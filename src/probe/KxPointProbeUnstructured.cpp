// What the point probes of unstructured meshes share: the last answer and the linear search.
#include "probe/KxPointProbeUnstructured.h"

#include "framework/KxNodeIdRange.h"
#include "probe/KxFinitePoint.h"
#include "probe/KxUndefinedId.h"

namespace {
// The largest node count of a cell the weights fit without growing.
constexpr std::size_t kInitialWeights = 27;
}  // namespace

// Keeps the last answer of an unstructured probe and finds cells by testing them one after
// another. A query stores the point, tries the hinted or previous cell, then scans the ids
// upwards; isInCell does each test and writes the shared weights. Derived classes supply the cells
// through getCellOf and, in probe, the filter that refuses dead cells.
KxPointProbeUnstructured::KxPointProbeUnstructured(const KiMeshUnstructuredI& mesh)
    : m_cellId(UNDEFINED_ID),
      m_point(0.0, 0.0, 0.0),
      m_weights(kInitialWeights, 0.0),
      m_mesh(&mesh) {}

KxPointProbeUnstructured::~KxPointProbeUnstructured() = default;

bool KxPointProbeUnstructured::isFound() const { return m_cellId != UNDEFINED_ID; }

std::size_t KxPointProbeUnstructured::getCellId() const { return m_cellId; }

const KbVec3<double>& KxPointProbeUnstructured::getPoint() const { return m_point; }

void KxPointProbeUnstructured::getWeights(std::vector<double>& weights) const {
  weights = m_weights;
}

bool KxPointProbeUnstructured::isInCell(std::size_t id, const KbVec3<double>& point) {
  const KiCell* cell = getCellOf(id);
  if (cell == nullptr) return false;
  const std::size_t numNodes = cell->getNumNodes();
  const KxNodeIdRange range(m_mesh->getTopology());
  // Every node id is checked before the geometry is asked for any point, so a bad id ends the
  // query in an exception instead of reaching the geometry.
  for (std::size_t n = 0; n < numNodes; ++n) {
    const std::size_t nodeId = cell->getNodeIndex(n);
    if (!range.contains(nodeId)) range.throwOutside(id, nodeId);
  }
  // The cell writes one weight per node, so the room must be there before the call.
  if (m_weights.size() < numNodes) m_weights.resize(numNodes, 0.0);
  return cell->isPointInsideCell(m_mesh->getGeometry(), point, m_weights);
}

bool KxPointProbeUnstructured::isInCurrentCell() {
  return m_cellId != UNDEFINED_ID && isInCell(m_cellId, m_point);
}

bool KxPointProbeUnstructured::probeLinear(const KbVec3<double>& point,
                                           const KiCellFilterI* cellFilter) {
  m_point = point;
  if (!kxIsFinitePoint(point)) {
    m_cellId = UNDEFINED_ID;
    return false;
  }
  const std::size_t numCells = m_mesh->getTopology().getNumCells();
  // The count may have dropped since the last query, so the remembered id is compared with it
  // before the filter or the mesh sees it.
  if (m_cellId != UNDEFINED_ID && m_cellId < numCells &&
      (cellFilter == nullptr || cellFilter->acceptCell(m_cellId)) && isInCurrentCell()) {
    return true;
  }
  // The lowest accepted id wins when several cells hold the point, unless the previous cell
  // already did.
  for (std::size_t id = 0; id < numCells; ++id) {
    if (cellFilter != nullptr && !cellFilter->acceptCell(id)) continue;
    if (isInCell(id, point)) {
      m_cellId = id;
      return true;
    }
  }
  m_cellId = UNDEFINED_ID;
  return false;
}

bool KxPointProbeUnstructured::probeFromCell(const KbVec3<double>& point, std::size_t cellId,
                                             const KiCellFilterI* cellFilter) {
  m_point = point;
  if (!kxIsFinitePoint(point)) {
    m_cellId = UNDEFINED_ID;
    return false;
  }
  const KiTopologyExplicitI& topology = m_mesh->getTopology();
  // A hint beyond the current cells counts as none.
  if (cellId != UNDEFINED_ID && cellId < topology.getNumCells() &&
      (cellFilter == nullptr || cellFilter->acceptCell(cellId))) {
    // Set before the test because isInCurrentCell reads the id from the field. If the test fails,
    // the probe call below replaces or clears it.
    m_cellId = cellId;
    // Deadness is asked of the topology here, since the caller's filter need not refuse dead
    // cells.
    if ((!topology.hasDeadCells() || !topology.isDead(cellId)) && isInCurrentCell()) return true;
  }
  // A virtual call, so the derived class adds its dead-cell handling before the linear search.
  return probe(point, cellFilter);
}
