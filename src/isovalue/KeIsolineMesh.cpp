// Result line mesh of one isoline level.
#include "isovalue/KeIsolineMesh.h"

#include <cfloat>

#include "framework/KxShiftIsovalue.h"

// Collects one level's crossings in two parallel lists, node and source cell, where entries 2s and
// 2s + 1 form segment s, then turns them into line cells. The level must be final before
// computeEdgeFactors reads it, and buildCells needs the coordinates because it may compare
// distances. Per-cell extraction reads the finished cells.
KeIsolineMesh::KeIsolineMesh(double isovalue, std::size_t expectedEdges)
    : m_isovalue(isovalue), m_geometry(expectedEdges) {}

// The indirect bases are virtual, so this constructor must initialize them itself; left out, they
// would be default-constructed instead of copied.
KeIsolineMesh::KeIsolineMesh(const KeIsolineMesh& other)
    : KiMesh(other),
      KiMeshUnstructured(other),
      KiMeshUnstructuredI(other),
      KeXMeshUnstructured(other),
      KeXtractedLineMeshI(other),
      m_isovalue(other.m_isovalue),
      m_topology(other.m_topology),
      m_geometry(other.m_geometry),
      m_vertices(other.m_vertices),
      m_cells(other.m_cells) {}

KeIsolineMesh::~KeIsolineMesh() = default;

KeIsolineMesh* KeIsolineMesh::getNewClone() const { return new KeIsolineMesh(*this); }

void KeIsolineMesh::reset(double isovalue, std::size_t expectedEdges) {
  m_isovalue = isovalue;
  m_vertices.clear();
  m_cells.clear();
  clearScalarSets();
  clearVec3Sets();
  m_geometry.reset(expectedEdges);
  m_topology.clear();
}

void KeIsolineMesh::shiftIsovalue(const KiScalardSetI& scalars, std::size_t beginNodeId,
                                  std::size_t endNodeId) {
  // The leading :: is needed because the member of the same name hides the free function.
  m_isovalue = ::shiftIsovalue(m_isovalue, scalars, beginNodeId, endNodeId);
}

void KeIsolineMesh::reserve(std::size_t numCrossings) {
  m_vertices.reserve(numCrossings);
  m_cells.reserve(numCrossings);
}

void KeIsolineMesh::addVertex(std::size_t node0, std::size_t node1, std::size_t cellId) {
  // An edge met again yields its existing node, so the lists grow per crossing, not per node.
  m_vertices.push_back(m_geometry.addEdge(node0, node1));
  m_cells.push_back(cellId);
}

void KeIsolineMesh::computeEdgeFactors(const KiScalardSetI& scalars, bool parallel) {
  m_geometry.computeEdgeFactors(m_isovalue, scalars, parallel);
}

void KeIsolineMesh::computeCoords(const KiGeometryI& geometry, bool parallel) {
  m_geometry.computeCoords(geometry, parallel);
}

void KeIsolineMesh::buildCells() {
  if (m_geometry.getNumEdges() == 0) return;
  const std::size_t numSegments = m_cells.size() / 2;
  m_topology.reserve(numSegments);
  const auto addSegment = [this](std::size_t a, std::size_t b, std::size_t cellId) {
    if (a != b) m_topology.addCell(a, b, cellId);
  };
  std::size_t b = 0;
  while (b < numSegments) {
    const std::size_t cellId = m_cells[2 * b];
    // k counts adjacent segments of one cell, so a cell's crossings must be added without another
    // cell's in between.
    std::size_t k = 1;
    while (b + k < numSegments && m_cells[2 * (b + k)] == cellId) ++k;
    if (k == 1) {
      addSegment(m_vertices[2 * b], m_vertices[2 * b + 1], cellId);
      ++b;
      continue;
    }
    // One polygon crossed several times at this level: keep the pairing that holds the shortest
    // link between crossings consecutive in the order found (the first on ties; NaN lengths
    // keep the order found).
    const std::size_t n = 2 * k;
    const std::size_t* x = &m_vertices[2 * b];
    std::size_t best = 0;
    double shortest = DBL_MAX;
    // Link l joins x[l] to its successor and the last wraps to the first, so n = 4 gives links
    // 0-1, 1-2, 2-3 and 3-0.
    for (std::size_t l = 0; l < n; ++l) {
      const double length =
          (m_geometry.getCoord(x[l]) - m_geometry.getCoord(x[(l + 1) % n])).length();
      if (length < shortest) {
        shortest = length;
        best = l;
      }
    }
    // Takes every second link starting at best, using each crossing once. With k = 2, best = 1
    // gives (x1,x2) and (x3,x0); an even best keeps the pairs as found.
    for (std::size_t j = 0; j < k; ++j) {
      addSegment(x[(best + 2 * j) % n], x[(best + 2 * j + 1) % n], cellId);
    }
    b += k;
  }
  m_topology.sortCells();
}

template <typename T, typename Set>
void KeIsolineMesh::extractDataSet(const KiDataSetI<T>& input, Set& result) const {
  if (input.getBinding() == KiDataSet::PER_NODE) {
    m_geometry.interpolateDataSet(input, result);
    return;
  }
  // Output cell j takes the value of the input cell it was cut from, so segments of one input cell
  // share a value.
  const std::size_t n = m_topology.getNumCells();
  result.resize(n);
  for (std::size_t j = 0; j < n; ++j)
    result.set(j, input.get(m_topology.getIndexedCell(j).getIndex()));
}

void KeIsolineMesh::extractScalarSet(const KiScalardSetI& input,
                                     KeXtractedScalarSetI<double>& result) const {
  extractDataSet(input, result);
}

void KeIsolineMesh::extractVec3Set(const KiVec3dSetI& input,
                                   KeXtractedVec3SetI<KbVec3<double>>& result) const {
  extractDataSet(input, result);
}

std::ostream& KeIsolineMesh::toStream(std::ostream& os) const {
  os << "# KeIsolineMesh" << std::endl;
  os << "# Isovalue = " << m_isovalue << std::endl;
  return KeXtractedLineMeshI::toStream(os);
}
