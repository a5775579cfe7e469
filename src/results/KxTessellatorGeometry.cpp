// Geometric tessellator and the library's edge error metric.
#include "results/KxTessellatorGeometry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "gridlux/KeWGeometryI.h"
#include "gridlux/KeWLineTopologyExplicitI.h"
#include "gridlux/KeWSurfaceTopologyExplicitI.h"
#include "gridlux/KeXTessellationGeometryI.h"
#include "gridlux/KxEdgeErrorMetricGeometry.h"
#include "gridlux/KxTimeStamp.h"
#include "platform/PoPreferences.h"

namespace {

// A NaN threshold would make maxError > sine false for every sine, so each edge the sine test
// measures would be split down to the maximum depth. Negative and infinite thresholds pass: a
// negative one splits just as much, and positive infinity accepts every edge.
double checkedMaxError(double maxError) {
  if (std::isnan(maxError)) {
    throw std::invalid_argument("KxEdgeErrorMetricGeometry: maxError is not a number");
  }
  return maxError;
}

// The sine test of KxEdgeErrorMetricGeometry, inlined into the tessellator's fast path. The
// longer half segment is found from the squared lengths where they differ clearly; its length is
// computed once and reused to normalise it, with the same operations as KbVec3::normalize.
inline bool isLinearBySine(double maxError, const KbVec3<double>& a, const KbVec3<double>& b,
                           const KbVec3<double>& m) {
  KbVec3<double> d = b - a;
  const double length = d.length();
  // Ends this close give no usable direction, and dividing by their distance would blow up
  // rounding noise. The limit is absolute, in coordinate units, whatever the size of the model.
  if (length < 1e-6) return true;
  d = d * (1.0 / length);
  const KbVec3<double> ma = m - a;
  const KbVec3<double> mb = m - b;
  const double squareA = ma.sqrLength();
  const double squareB = mb.sqrLength();
  KbVec3<double> w = mb;
  double lengthW = 0;
  // The value tested is the sine of the angle between the chord and the longer half segment. For a
  // = (0,0,0), b = (2,0,0), m = (1,1,0) both squares are 2, so w is mb scaled to (-0.707, 0.707,
  // 0), the cross product with d = (1,0,0) has length 0.707, and a maxError of 0.1 rejects the
  // edge.
  if (squareA > squareB) {
    // The square roots may still round to the same length: mb on a tie, as before.
    const double lengthA = std::sqrt(squareA);
    lengthW = std::sqrt(squareB);
    if (lengthA > lengthW) {
      w = ma;
      lengthW = lengthA;
    }
  } else {
    lengthW = std::sqrt(squareB);
  }
  // Guards the division below: a zero vector yields sine 0, where dividing by zero would yield
  // NaN.
  if (lengthW == 0.0) {
    w = KbVec3<double>(0, 0, 0);
  } else {
    w /= lengthW;
  }
  const double sine = d.cross(w).length();
  // Non-finite coordinates give no sine: such an edge is not worth splitting.
  if (std::isnan(sine)) return true;
  // The comparison is strict, so a maxError of 0 rejects even an exactly straight edge, while a
  // value clearly above 1 accepts every edge.
  return maxError > sine;
}

}  // namespace

KxEdgeErrorMetricGeometry::KxEdgeErrorMetricGeometry(double maxError)
    : m_maxError(checkedMaxError(maxError)), m_timeStamp(KxTimeStamp::getTimeStamp()) {}

void KxEdgeErrorMetricGeometry::setMaxError(double maxError) {
  // The check throws before the assignment, so a rejected value leaves both the old threshold and
  // the old stamp in place. An accepted one takes a new stamp even if it equals the old threshold.
  m_maxError = checkedMaxError(maxError);
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

// Shares its test with the tessellator's direct path, so an edge gets the same verdict whether or
// not the call goes through virtual dispatch. Change the test in isLinearBySine, not here.
bool KxEdgeErrorMetricGeometry::isEdgeLinear(const KbVec3<double>& a, const KbVec3<double>& b,
                                             const KbVec3<double>& m) const {
  return isLinearBySine(m_maxError, a, b, m);
}

KiTessellator* KiTessellator::getNewTessellatorGeometry(KiEdgeErrorMetric<KbVec3<double>>* metric) {
  return new KxTessellatorGeometry(metric);
}

// The depth preference is read once, here, so a later change reaches only tessellators built
// afterwards. At depth 0 no edge is judged and each sub-cell comes out unsplit.
KxTessellatorBaseGeometry::KxTessellatorBaseGeometry(
    const KiEdgeErrorMetric<KbVec3<double>>* metric)
    : m_metric(metric),
      m_maxDepth(std::max(0, PoPreferences::getInt("GRIDLUX_TESSELLATION_MAX_DEPTH", 10))) {}

void KxTessellatorBaseGeometry::beginRun(KeWGeometryI& geometry) {
  const std::size_t arrayIds = std::min(m_inputEnd, kMaxArrayIds);
  // With 4,000,000 input ids, a last run that mapped 1,200,000 nodes allows the array (4,800,000
  // covers them), and one that mapped 900,000 does not (3,600,000). Before any run has ended the
  // last count is 0, so only inputs of up to 2^20 ids get one.
  const bool array = arrayIds <= std::max(kSmallArrayIds, 4 * m_lastRun.mapped);
  m_outputIds.assign(array ? arrayIds : 0, kUnmapped);
  m_numMapped = 0;
  m_nodes.clear();
  m_nodes.reserve(m_lastRun.nodes);
  m_edges.clear();
  m_edges.reserve(m_lastRun.tableEdges);
  m_chains.clear();
  m_chains.reserve(m_lastRun.chainNodes, m_lastRun.chainEdges);
  // Each run starts on the chains again, even if the last one had to leave them for the table.
  m_chained = true;
  m_outputCoords.clear();
  m_outputCoords.reserve(m_lastRun.copies);
  m_numWritten = 0;
  m_copyValid = false;
  m_outputGeometry = &geometry;
  // An exact type match is needed, not a dynamic_cast: outputCoord calls getCoord without virtual
  // dispatch, which would bypass an override in a derived geometry. The metric below is matched
  // exactly for the same reason.
  m_ownOutput = typeid(geometry) == typeid(KeXTessellationGeometryI)
                    ? static_cast<const KeXTessellationGeometryI*>(&geometry)
                    : nullptr;
  m_ownMetric = typeid(*m_metric) == typeid(KxEdgeErrorMetricGeometry)
                    ? static_cast<const KxEdgeErrorMetricGeometry*>(m_metric)
                    : nullptr;
}

void KxTessellatorBaseGeometry::endRun() {
  // An end without an open run stops here, which also keeps a repeated end from overwriting
  // m_lastRun with the sizes of emptied look-ups.
  if (m_outputGeometry == nullptr) return;
  // The sizes must be taken before the releases below, since the next beginRun reserves from them.
  m_lastRun = {m_nodes.size(),         m_edges.size(),        m_chains.getNumNodes(),
               m_chains.getNumEdges(), m_outputCoords.size(), m_numMapped};
  // Swapping with a temporary gives the memory back; clear() would keep the capacity.
  std::vector<std::uint32_t>().swap(m_outputIds);
  m_nodes.release();
  m_edges.release();
  m_chains.release();
  std::vector<KbVec3<double>>().swap(m_outputCoords);
  m_outputGeometry = nullptr;
  m_ownOutput = nullptr;
}

void KxTessellatorBaseGeometry::requireRun(const void* outputTopology) const {
  if (m_inputGeometry == nullptr) {
    throw std::logic_error("KxTessellatorGeometry: tessellating before setInput");
  }
  // The sub-tessellators keep their topology pointer after an end, so it is the null output
  // geometry that reveals a finished run.
  if (outputTopology == nullptr || m_outputGeometry == nullptr) {
    throw std::logic_error("KxTessellatorGeometry: tessellating before a begin");
  }
}

void KxTessellatorBaseGeometry::startCell(std::size_t numNodes) {
  // Local node i of the next cell is another node, so ids and parametric coordinates kept from the
  // previous cell would be wrong answers.
  m_cellNodes.assign(numNodes, CellNode{});
}

const KbVec3<double>& KxTessellatorBaseGeometry::cellIso(const KiCell* cell, std::size_t i) {
  if (i >= m_cellNodes.size()) {
    // An index at or past the cell's node count has no cache entry and is asked for every time.
    // The next such call overwrites m_isoOutside, so callers copy the result instead of holding
    // the reference.
    m_isoOutside = cell->getIsoParametricCoord(i);
    return m_isoOutside;
  }
  CellNode& node = m_cellNodes[i];
  if (!node.isoKnown) {
    node.iso = cell->getIsoParametricCoord(i);
    node.isoKnown = true;
  }
  return node.iso;
}

std::size_t KxTessellatorBaseGeometry::mapCellNode(const KiCell* cell, std::size_t i,
                                                   const KbVec3<double>& xi) {
  if (i >= m_cellNodes.size()) return mapParentNode(cell->getNodeIndex(i), xi);
  CellNode& node = m_cellNodes[i];
  // NO_NODE here means not looked up yet. A node shared by several sub-triangles of the cell goes
  // through the run-wide look-up once.
  if (node.id == NO_NODE) node.id = mapParentNode(cell->getNodeIndex(i), xi);
  return node.id;
}

void KxTessellatorBaseGeometry::prepareParent(const KiCell* parent) {
  m_parent = parent;
  const KiGeometryI& geometry = m_parentGeometry != nullptr ? *m_parentGeometry : *m_inputGeometry;
  const std::size_t n = parent->getNumNodes();
  // evaluatePoint depends on this size: it hands m_weights to the parent as it stands, so
  // prepareParent must come before any node or edge of the cell is evaluated.
  m_weights.assign(n, 0.0);
  m_coords.resize(n);
  for (std::size_t i = 0; i < n; ++i) m_coords[i] = geometry.getCoord(parent->getNodeIndex(i));
}

// Sums the parent's node coordinates times their weights at xi: nodes at x = 0 and x = 4 with
// weights 0.25 and 0.75 give x = 3. A parent without nodes gives the origin.
KbVec3<double> KxTessellatorBaseGeometry::evaluatePoint(const KbVec3<double>& xi) {
  KbVec3<double> p(0, 0, 0);
  if (m_weights.empty()) return p;
  m_parent->getWeight(xi, m_weights);
  // The smaller size bounds the sum, so neither vector is read past its end if their sizes differ.
  const std::size_t n = std::min(m_weights.size(), m_coords.size());
  for (std::size_t i = 0; i < n; ++i) p += m_coords[i] * m_weights[i];
  return p;
}

std::size_t KxTessellatorBaseGeometry::addNode(const KbVec3<double>& p, const KbVec3<double>& xi,
                                               std::size_t source) {
  // The size before the append serves as the new node's id, so the output geometry must add
  // coordinates at its end. It may already hold nodes, hence m_firstOutput need not be 0.
  const std::size_t id = m_outputGeometry->getSize();
  m_outputGeometry->addCoord(p);
  m_outputGeometry->addParametricCoord(xi);
  m_outputGeometry->addSourceNodeIndex(source);
  if (m_numWritten == 0) {
    m_firstOutput = id;
    m_copyValid = true;
  }
  // The copy follows the output only while the output numbers its nodes one after the other.
  if (id != m_firstOutput + m_numWritten) m_copyValid = false;
  ++m_numWritten;
  if (m_ownOutput == nullptr) m_outputCoords.push_back(p);
  // The chains must learn of every node in step with the output, since chain node k stands for id
  // m_firstOutput + k. When that no longer holds, or they are full, the edges move to the table.
  if (m_chained) {
    if (m_copyValid && !m_chains.isFull()) {
      m_chains.addNode();
    } else {
      leaveChains();
    }
  }
  return id;
}

void KxTessellatorBaseGeometry::leaveChains() {
  m_chains.forEach([this](std::uint32_t lo, std::uint32_t hi, std::uint32_t value) {
    // Chain numbers become output ids: with m_firstOutput 100, the edge (2, 5) with midpoint 7 is
    // stored under (102, 105) with value 107. A linear edge changes its marker from kNone to
    // NO_NODE, so its verdict is kept too.
    const KxTessellatorEdgeSlot::Key key{m_firstOutput + lo, m_firstOutput + hi};
    m_edges.fill(m_edges.probe(key), key,
                 value == KxTessellatorEdgeChains::kNone ? NO_NODE : m_firstOutput + value);
  });
  m_chains.clear();
  m_chained = false;
}

KbVec3<double> KxTessellatorBaseGeometry::outputCoord(std::size_t id) const {
  // The library's own output keeps the coordinates as written, under these ids.
  if (m_ownOutput != nullptr) return m_ownOutput->KeXTessellationGeometryI::getCoord(id);
  // The lower bound is tested first because the unsigned subtraction would wrap for a smaller id.
  if (m_copyValid && id >= m_firstOutput && id - m_firstOutput < m_outputCoords.size()) {
    return m_outputCoords[id - m_firstOutput];
  }
  return m_outputGeometry->getCoord(id);
}

bool KxTessellatorBaseGeometry::isEdgeLinear(const KbVec3<double>& a, const KbVec3<double>& b,
                                             const KbVec3<double>& m) const {
  if (m_ownMetric != nullptr) return isLinearBySine(m_ownMetric->getMaxError(), a, b, m);
  return m_metric->isEdgeLinear(a, b, m);
}

template <typename Add>
std::size_t KxTessellatorBaseGeometry::mapInputNode(std::size_t inputId, Add add) {
  // This pointer, and the slot found below, are still good after add(): the callers' add functions
  // write an output node and may move edges, but touch neither m_outputIds nor m_nodes.
  std::uint32_t* entry = inputId < m_outputIds.size() ? &m_outputIds[inputId] : nullptr;
  if (entry != nullptr && *entry != kUnmapped) return *entry;
  // An id of the array's range is in the table only when its output id did not fit.
  KxTessellatorNodeSlot* slot = nullptr;
  // An unmapped array entry together with an empty table already proves the node new, which spares
  // the probe.
  if (entry == nullptr || m_nodes.size() != 0) {
    slot = m_nodes.probe(inputId);
    if (!slot->isFree()) return slot->value;
  }
  const std::size_t id = add();
  ++m_numMapped;
  // The id must be strictly below kUnmapped, or the entry would read as not yet written and the
  // node would be written again.
  if (entry != nullptr && id < kUnmapped) {
    *entry = static_cast<std::uint32_t>(id);
    return id;
  }
  // Reached without a slot when the probe was skipped above but the new id turned out not to fit
  // the array.
  if (slot == nullptr) slot = m_nodes.probe(inputId);
  m_nodes.fill(slot, inputId, id);
  return id;
}

std::size_t KxTessellatorBaseGeometry::mapParentNode(std::size_t inputId,
                                                     const KbVec3<double>& xi) {
  return mapInputNode(inputId, [&] { return addNode(evaluatePoint(xi), xi, inputId); });
}

std::size_t KxTessellatorBaseGeometry::splitEdge(std::size_t a, std::size_t b,
                                                 const KbVec3<double>& xa, const KbVec3<double>& xb,
                                                 KbVec3<double>& xm) {
  // Computed even when the decision is reused: the caller needs the midpoint in the current
  // parent's parametric coordinates, which need not be those of the parent that judged the edge.
  xm = (xa + xb) * 0.5;
  // Ordering the ends gives both directions one key, so a cell walking 7 to 4 finds the verdict of
  // its neighbour that walked 4 to 7.
  const std::size_t lo = std::min(a, b), hi = std::max(a, b);
  if (m_chained) {
    // Both ends were written this run, numbered one after the other from m_firstOutput.
    const auto chainLo = static_cast<std::uint32_t>(lo - m_firstOutput);
    const auto chainHi = static_cast<std::uint32_t>(hi - m_firstOutput);
    // A null result means the edge was never judged; a found kNone means it was judged linear.
    if (const std::uint32_t* found = m_chains.find(chainLo, chainHi)) {
      return *found == KxTessellatorEdgeChains::kNone ? NO_NODE : m_firstOutput + *found;
    }
    const std::size_t value = judgeEdge(a, b, xm);
    // Writing the midpoint may have moved the look-up to the table.
    if (m_chained) {
      m_chains.add(chainLo, chainHi,
                   value == NO_NODE ? KxTessellatorEdgeChains::kNone
                                    : static_cast<std::uint32_t>(value - m_firstOutput));
    } else {
      m_edges.fill(m_edges.probe({lo, hi}), {lo, hi}, value);
    }
    return value;
  }
  KxTessellatorEdgeSlot* slot = m_edges.probe({lo, hi});
  if (!slot->isFree()) return slot->value;
  // The slot may be held across this call: with m_chained false, writing the midpoint does not
  // touch m_edges.
  const std::size_t value = judgeEdge(a, b, xm);
  m_edges.fill(slot, {lo, hi}, value);
  return value;
}

std::size_t KxTessellatorBaseGeometry::judgeEdge(std::size_t a, std::size_t b,
                                                 const KbVec3<double>& xm) {
  // The ends are read back from the output, not evaluated on the current parent, because first use
  // fixed their position. The chord tested is thus the one the output contains.
  const KbVec3<double> pa = outputCoord(a);
  const KbVec3<double> pb = outputCoord(b);
  const KbVec3<double> pm = evaluatePoint(xm);
  // The point evaluated for the test becomes the new node's coordinate, so a split costs no second
  // evaluation.
  return isEdgeLinear(pa, pb, pm) ? NO_NODE : addNode(pm, xm, NO_NODE);
}

// The returned list is m_ids itself and lasts until the next call. A node already mapped in this
// run keeps the coordinate it was first written with.
const std::vector<std::size_t>& KxTessellatorBaseGeometry::mapWholeCell(const KiCell* cell) {
  const std::size_t n = cell->getNumNodes();
  m_ids.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t id = cell->getNodeIndex(i);
    m_ids[i] = mapInputNode(
        id, [&] { return addNode(m_inputGeometry->getCoord(id), KbVec3<double>(0, 0, 0), id); });
  }
  return m_ids;
}

// Line cells.

void KxTessellatorLineGeometry::begin(KeWLineTopologyExplicitI& topology, KeWGeometryI& geometry) {
  beginRun(geometry);
  m_topology = &topology;
  // Only the topology is emptied; new nodes are appended after whatever the geometry holds.
  topology.clear();
}

void KxTessellatorLineGeometry::end() {
  endRun();
  if (m_topology != nullptr) m_topology->finish();
}

std::size_t KxTessellatorLineGeometry::tessellateCell(const KiLineCell* cell,
                                                      const KiCell* parent) {
  requireRun(m_topology);
  const std::size_t n = cell->getNumNodes();
  std::size_t numEdges = 0;
  if (parent != nullptr) {
    // A chain of n nodes has at most n - 1 sub-edges of two indices each.
    m_subEdges.assign(std::max<std::size_t>(4, 2 * n), 0);
    numEdges = cell->getSubEdgeNodesIndex(m_subEdges);
    // The count must fit the buffer before the loop below trusts it. A cell of 3 nodes gets 6
    // entries, so 3 sub-edges are accepted and 4 are refused.
    if (2 * numEdges > m_subEdges.size()) {
      throw std::out_of_range(
          "KxTessellatorGeometry: a cell reported more sub-edges than it wrote");
    }
  }
  // Without a parent, or when the cell reports no sub-edges, there is no curve to follow and the
  // cell is copied as one.
  if (numEdges == 0) {
    const std::vector<std::size_t>& ids = mapWholeCell(cell);
    m_topology->addCell(ids.size(), ids.data());
    return 1;
  }
  prepareParent(parent);
  startCell(n);
  std::size_t count = 0;
  for (std::size_t e = 0; e < numEdges; ++e) {
    count += tessellateEdge(cell, m_subEdges[2 * e], m_subEdges[2 * e + 1]);
  }
  return count;
}

// Both ends get their output ids before any halving, since splitEdge identifies an edge by them.
std::size_t KxTessellatorLineGeometry::tessellateEdge(const KiLineCell* cell, std::size_t i,
                                                      std::size_t j) {
  const KbVec3<double> xi = cellIso(cell, i);
  const KbVec3<double> xj = cellIso(cell, j);
  const std::size_t a = mapCellNode(cell, i, xi);
  const std::size_t b = mapCellNode(cell, j, xj);
  return halveEdge(a, b, xi, xj, 0);
}

std::size_t KxTessellatorLineGeometry::halveEdge(std::size_t a, std::size_t b,
                                                 const KbVec3<double>& xa, const KbVec3<double>& xb,
                                                 std::int64_t depth) {
  KbVec3<double> xm;
  // At the maximum depth the edge is neither judged nor stored, and xm stays unused. With the
  // default depth of 10 one sub-edge yields at most 2^10 = 1024 segments.
  const std::size_t m = depth < m_maxDepth ? splitEdge(a, b, xa, xb, xm) : NO_NODE;
  if (m == NO_NODE) {
    const std::size_t ids[2] = {a, b};
    m_topology->addCell(2, ids);
    return 1;
  }
  return halveEdge(a, m, xa, xm, depth + 1) + halveEdge(m, b, xm, xb, depth + 1);
}

// Surface cells.

void KxTessellatorSurfaceGeometry::begin(KeWSurfaceTopologyExplicitI& topology,
                                         KeWGeometryI& geometry) {
  beginRun(geometry);
  m_topology = &topology;
  topology.clear();
}

void KxTessellatorSurfaceGeometry::end() {
  endRun();
  if (m_topology != nullptr) m_topology->finish();
}

std::size_t KxTessellatorSurfaceGeometry::tessellateCell(const KiSurfaceCell* cell,
                                                         const KiCell* parent) {
  requireRun(m_topology);
  const std::size_t n = cell->getNumNodes();
  std::size_t numTriangles = 0;
  if (parent != nullptr) {
    // A planar triangulation of n nodes has fewer than 2n triangles: room for any honest cell.
    m_subTriangles.assign(std::max<std::size_t>(24, 6 * n), 0);
    numTriangles = cell->getSubTriangleNodesIndex(m_subTriangles);
    // Three indices per triangle: a cell of 4 nodes gets 24 entries, so a count of 8 passes and 9
    // throws before the loop could read past the buffer.
    if (3 * numTriangles > m_subTriangles.size()) {
      throw std::out_of_range(
          "KxTessellatorGeometry: a cell reported more sub-triangles than it wrote");
    }
  }
  // The copied cell keeps its node count, so a quadrilateral stays one cell of four nodes instead
  // of becoming triangles.
  if (numTriangles == 0) {
    const std::vector<std::size_t>& ids = mapWholeCell(cell);
    m_topology->addCell(ids.size(), ids.data());
    return 1;
  }
  prepareParent(parent);
  startCell(n);
  std::size_t count = 0;
  for (std::size_t t = 0; t < numTriangles; ++t) {
    count += tessellateTriangle(cell, m_subTriangles[3 * t], m_subTriangles[3 * t + 1],
                                m_subTriangles[3 * t + 2]);
  }
  return count;
}

std::size_t KxTessellatorSurfaceGeometry::tessellateTriangle(const KiSurfaceCell* cell,
                                                             std::size_t i, std::size_t j,
                                                             std::size_t k) {
  const KbVec3<double> xi = cellIso(cell, i);
  const KbVec3<double> xj = cellIso(cell, j);
  const KbVec3<double> xk = cellIso(cell, k);
  const std::size_t a = mapCellNode(cell, i, xi);
  const std::size_t b = mapCellNode(cell, j, xj);
  const std::size_t c = mapCellNode(cell, k, xk);
  return splitTriangle(a, b, c, xi, xj, xk, 0);
}

// Splits at the midpoints o of ab, r of bc and t of ca, for just those edges that were rejected,
// and recurses on the pieces. Only edge midpoints are tested, so the three edges alone decide
// whether a triangle is refined. The result is the number of triangles added, at most 4^depth for
// the levels left.
std::size_t KxTessellatorSurfaceGeometry::splitTriangle(std::size_t a, std::size_t b, std::size_t c,
                                                        const KbVec3<double>& xa,
                                                        const KbVec3<double>& xb,
                                                        const KbVec3<double>& xc,
                                                        std::int64_t depth) {
  std::size_t o = NO_NODE, r = NO_NODE, t = NO_NODE;
  KbVec3<double> xo, xr, xt;
  if (depth < m_maxDepth) {
    o = splitEdge(a, b, xa, xb, xo);
    r = splitEdge(b, c, xb, xc, xr);
    t = splitEdge(c, a, xc, xa, xt);
  }
  // If ab and ca are split and bc is linear, the mask is 1 + 4 = 5. Each case must use exactly the
  // midpoints in its mask: leaving one out would open a gap against the neighbour that splits the
  // same edge.
  const int mask = (o != NO_NODE ? 1 : 0) | (r != NO_NODE ? 2 : 0) | (t != NO_NODE ? 4 : 0);
  // Each piece counts one level deeper even if a single edge was split. Edges it inherits whole
  // are answered from the look-up; its new inner edges are judged there for the first time.
  const std::int64_t d = depth + 1;
  switch (mask) {
    // In every case the pieces list their corners in the same turning direction as (a, b, c), so
    // normals do not flip. Keep this when changing a pattern.
    case 1:
      return splitTriangle(a, o, c, xa, xo, xc, d) + splitTriangle(o, b, c, xo, xb, xc, d);
    case 2:
      return splitTriangle(a, b, r, xa, xb, xr, d) + splitTriangle(r, c, a, xr, xc, xa, d);
    case 3:
      return splitTriangle(a, o, c, xa, xo, xc, d) + splitTriangle(o, b, r, xo, xb, xr, d) +
             splitTriangle(o, r, c, xo, xr, xc, d);
    case 4:
      return splitTriangle(a, b, t, xa, xb, xt, d) + splitTriangle(t, b, c, xt, xb, xc, d);
    case 5:
      return splitTriangle(a, o, t, xa, xo, xt, d) + splitTriangle(o, c, t, xo, xc, xt, d) +
             splitTriangle(o, b, c, xo, xb, xc, d);
    case 6:
      return splitTriangle(a, b, r, xa, xb, xr, d) + splitTriangle(a, r, t, xa, xr, xt, d) +
             splitTriangle(t, r, c, xt, xr, xc, d);
    case 7:
      return splitTriangle(a, o, t, xa, xo, xt, d) + splitTriangle(o, b, r, xo, xb, xr, d) +
             splitTriangle(t, r, c, xt, xr, xc, d) + splitTriangle(o, r, t, xo, xr, xt, d);
    // No edge was split, either because all three are linear or because the maximum depth was
    // reached.
    default:
      m_triangle[0] = a;
      m_triangle[1] = b;
      m_triangle[2] = c;
      m_topology->addCell(3, m_triangle);
      return 1;
  }
}

// The tessellator.

namespace {

const KiEdgeErrorMetric<KbVec3<double>>* checkedMetric(
    const KiEdgeErrorMetric<KbVec3<double>>* metric) {
  // Runs while m_metric is initialised, which is declared first, so a null metric throws before
  // either sub-tessellator is built.
  if (metric == nullptr) throw std::invalid_argument("KxTessellatorGeometry: null metric");
  return metric;
}

}  // namespace

KxTessellatorGeometry::KxTessellatorGeometry(const KiEdgeErrorMetric<KbVec3<double>>* metric)
    : m_metric(checkedMetric(metric)), m_line(metric), m_surface(metric) {}

KxTessellatorGeometry::~KxTessellatorGeometry() = default;

void KxTessellatorGeometry::setInput(const KiTopologyExplicitI& topology,
                                     const KiGeometryI& geometry) {
  m_line.setGeometry(&geometry);
  m_surface.setGeometry(&geometry);
  // Only the end id is taken from the topology, while the geometry is kept by pointer and must
  // outlive the runs. The id is read at a begin, so setInput belongs before it for the array to be
  // sized to this input.
  m_line.setInputEnd(topology.getEndNodeId());
  m_surface.setInputEnd(topology.getEndNodeId());
}

void KxTessellatorGeometry::setParentGeometry(const KiGeometryI* geometry) {
  // Stays in force across setInput calls until replaced; null returns to the input geometry.
  m_line.setParentGeometry(geometry);
  m_surface.setParentGeometry(geometry);
}

void KxTessellatorGeometry::beginSurfaceTessellation(KeWSurfaceTopologyExplicitI& topology,
                                                     KeWGeometryI& geometry) {
  // Surface and line runs share no look-up, so a node used by both is written once by each. If
  // both are open on one geometry, their ids interleave and each run falls back to its edge table.
  m_surface.begin(topology, geometry);
}

void KxTessellatorGeometry::endSurfaceTessellation() { m_surface.end(); }

std::size_t KxTessellatorGeometry::tessellateSurfaceCell(const KiSurfaceCell* cell,
                                                         const KiCell* parentCell) {
  return m_surface.tessellateCell(cell, parentCell);
}

void KxTessellatorGeometry::beginLineTessellation(KeWLineTopologyExplicitI& topology,
                                                  KeWGeometryI& geometry) {
  m_line.begin(topology, geometry);
}

void KxTessellatorGeometry::endLineTessellation() { m_line.end(); }

std::size_t KxTessellatorGeometry::tessellateLineCell(const KiLineCell* cell,
                                                      const KiCell* parentCell) {
  return m_line.tessellateCell(cell, parentCell);
}
