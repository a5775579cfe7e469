// The steps of one polyhedral-to-linear conversion and the data-set mapping onto its result.
#include "surface/KxTessellatedVolumeExtractTool.h"

#include <cassert>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// Free nodes made ready per bucket at each reset, and the growth of a dry pool.
constexpr float kPoolFactor = 1.0f;
constexpr float kPoolGrowth = 0.33f;

// Expected facets waiting in the table: those on the boundary of a compact block of cells.
std::size_t expectedFacets(std::size_t numCells) {
  // Grows with the surface of a block rather than its volume: 1000 cells give about 1000 facets, 8
  // cells about 40, and an empty topology 0.
  return static_cast<std::size_t>(10.0 * std::pow(static_cast<double>(numCells), 2.0 / 3.0));
}

}  // namespace

KxTessellatedVolumeExtractTool::KxTessellatedVolumeExtractTool(const KiVolumeMeshUnstructured& mesh)
    : m_topology(mesh.getTopology()),
      m_geometry(mesh.getGeometry()),
      m_facets(kPoolFactor, kPoolGrowth) {}

void KxTessellatedVolumeExtractTool::beginExtract(KeVolumeCellSetI& cells,
                                                  KeXtractedGeometryI& geometry) {
  const std::size_t begin = m_topology.getBeginNodeId();
  const std::size_t end = m_topology.getEndNodeId();
  // Sizing to the end id makes the first coordinate added later land at that id, so new nodes
  // follow the input nodes without renumbering them.
  geometry.resize(end);
  for (std::size_t id = begin; id < end; ++id) geometry.setCoord(id, m_geometry.getCoord(id));
  cells.setBeginNodeId(begin);
  cells.setEndNodeId(end);
  // Polygons met by one cell only stay in the table after a conversion; left there, they would
  // hand centre ids of the old result to the new one.
  m_facets.reset(expectedFacets(m_topology.getNumCells()));
  m_cells = &cells;
  m_outGeometry = &geometry;
  m_newParents.clear();
  m_newSources.clear();
  // The input's range is kept apart from the cell set's, whose end id grows with each split cell;
  // the id checks must go on refusing ids of nodes made here.
  m_newBegin = begin;
  m_newEnd = end;
}

void KxTessellatedVolumeExtractTool::addCell(const KiVolumeCell& cell, std::size_t cellIndex) {
  const KxNodeIdRange range(m_newBegin, m_newEnd);
  const std::size_t numNodes = cell.getNumNodes();
  for (std::size_t i = 0; i < numNodes; ++i) {
    const std::size_t id = cell.getNodeIndex(i);
    if (!range.contains(id)) range.throwOutside(cellIndex, id);
  }
  // A true return means the cell was copied as it is and is now the last one in the set.
  if (m_cells->appendLinearCell(&cell)) {
    // The copy takes its ids from the facets, which may name others than the node list.
    const KiVolumeCell* copy = m_cells->getCell(m_cells->getNumCells() - 1);
    for (std::size_t i = 0; i < copy->getNumNodes(); ++i) {
      const std::size_t id = copy->getNodeIndex(i);
      if (!range.contains(id)) range.throwOutside(cellIndex, id);
    }
    // One entry per appended cell, in the same order, is what lets cell values be looked up by
    // position.
    m_newParents.push_back(cellIndex);
    return;
  }
  splitCell(cell, cellIndex);
}

// Each facet becomes the base of cells whose apex is the centroid. A pentagonal prism, for
// example, gives five pyramids from its quadrangles and five tetrahedra from each pentagon, 15
// cells in all, with one centroid and at most two new facet centres.
void KxTessellatedVolumeExtractTool::splitCell(const KiVolumeCell& cell, std::size_t cellIndex) {
  const KxNodeIdRange range(m_newBegin, m_newEnd);
  const std::size_t centroid = m_cells->getEndNodeId();
  // A new node's id is its position in the geometry, so both counters must agree before a
  // coordinate is added.
  assert(centroid == m_outGeometry->getSize());
  m_outGeometry->addCoord(cell.getCenter(*m_outGeometry));
  // Sources are pushed in step with coordinates: entry k describes node m_newEnd + k.
  m_newSources.emplace_back(cellIndex, kCellCentre);
  std::size_t nextNode = centroid + 1;

  m_facetNodes.clear();
  m_facetNodes.reserve(cell.getNumNodes() + 1);
  m_cellNodes.reserve(5);
  for (std::size_t f = 0; f < cell.getNumFacets(); ++f) {
    m_facetNodes.clear();
    cell.appendNodesIndexOfFacet(f, m_facetNodes);
    const std::size_t numFacetNodes = m_facetNodes.size();
    // Checked before the ids are used to read coordinates or build cells.
    for (std::size_t id : m_facetNodes) {
      if (!range.contains(id)) range.throwOutside(cellIndex, id);
    }
    if (numFacetNodes < 3) continue;
    if (numFacetNodes < 5) {
      // Triangle or quadrangle: the base of a tetrahedron or pyramid with the centroid as apex.
      m_facetNodes.push_back(centroid);
      m_cells->appendCell(m_facetNodes.data(), m_facetNodes.data() + m_facetNodes.size());
      m_newParents.push_back(cellIndex);
      continue;
    }
    // A polygon is fanned around its centre, shared with the neighbour listing the same ids.
    m_key = KxFacet(nextNode, m_facetNodes);
    const auto found = m_facets.insert(m_key);
    std::size_t centre;
    if (found.second) {
      KbVec3<double> sum(0, 0, 0);
      for (std::size_t id : m_facetNodes) {
        const KbVec3<double> p = m_outGeometry->getCoord(id);
        sum.x += p.x;
        sum.y += p.y;
        sum.z += p.z;
      }
      const double n = static_cast<double>(numFacetNodes);
      m_outGeometry->addCoord(KbVec3<double>(sum.x / n, sum.y / n, sum.z / n));
      // Recording the facet lets node values be averaged over the same nodes as this centre's
      // coordinates.
      m_newSources.emplace_back(cellIndex, f);
      centre = nextNode++;
    } else {
      // Its second user: the facet waits no longer.
      centre = found.first->value;
      // The id is read before the entry goes. A third cell listing this facet would find nothing
      // and get a centre of its own.
      m_facets.erase(found.first);
    }
    // Repeating the first node closes the ring: with five nodes, the last step pairs node 4 with
    // node 0.
    m_facetNodes.push_back(m_facetNodes.front());
    for (std::size_t i = 0; i < numFacetNodes; ++i) {
      m_cellNodes.assign({m_facetNodes[i], m_facetNodes[i + 1], centre, centroid});
      m_cells->appendCell(m_cellNodes.data(), m_cellNodes.data() + m_cellNodes.size());
      m_newParents.push_back(cellIndex);
    }
  }
  // The next split cell takes its centroid id from here, so all centres added above must be
  // counted.
  m_cells->setEndNodeId(nextNode);
}

void KxTessellatedVolumeExtractTool::endExtract() {
  // Swapping publishes the lists without copying and keeps the old storage for the next
  // conversion.
  m_parents.swap(m_newParents);
  m_sources.swap(m_newSources);
  m_newParents.clear();
  m_newSources.clear();
  m_begin = m_newBegin;
  m_end = m_newEnd;
  m_converted = true;
  // The targets belong to the caller and may go away once the conversion is over.
  m_cells = nullptr;
  m_outGeometry = nullptr;
}

// Indices were recorded at conversion time, so they are checked against the topology's present
// cell count. The returned pointer may be null, which the node mapping handles.
const KiVolumeCell* KxTessellatedVolumeExtractTool::recordedCell(std::size_t cellIndex) const {
  const std::size_t numCells = m_topology.getNumCells();
  if (cellIndex >= numCells) {
    throw std::out_of_range("polyhedral conversion: cell " + std::to_string(cellIndex) +
                            " of the last conversion is no longer in the topology (" +
                            std::to_string(numCells) + " cells)");
  }
  return m_topology.getCell(cellIndex);
}

template <typename T>
std::vector<T> KxTessellatedVolumeExtractTool::mapNodeValues(const KiDataSetI<T>& input) const {
  // Before any conversion the input's own nodes are all there is.
  const std::size_t begin = m_converted ? m_begin : m_topology.getBeginNodeId();
  const std::size_t end = m_converted ? m_end : m_topology.getEndNodeId();
  const KxNodeIdRange range(begin, end);
  // Input values keep their ids as positions; those below the begin id stay T{}.
  std::vector<T> values(end, T{});
  for (std::size_t id = begin; id < end; ++id) values[id] = input.get(id);
  values.reserve(end + m_sources.size());
  std::vector<std::size_t> ids;
  for (const NodeSource& source : m_sources) {
    const KiVolumeCell* cell = recordedCell(source.first);
    ids.clear();
    if (cell != nullptr && source.second == kCellCentre) {
      const std::size_t numNodes = cell->getNumNodes();
      for (std::size_t i = 0; i < numNodes; ++i) ids.push_back(cell->getNodeIndex(i));
    } else if (cell != nullptr) {
      // The cell may have changed since the conversion, so the facet index is checked before it is
      // used.
      if (source.second >= cell->getNumFacets()) {
        throw std::out_of_range("polyhedral conversion: cell " + std::to_string(source.first) +
                                " no longer has facet " + std::to_string(source.second));
      }
      ids.reserve(cell->getNumNodes());
      cell->appendNodesIndexOfFacet(source.second, ids);
    }
    T sum{};
    for (std::size_t id : ids) {
      if (!range.contains(id)) range.throwOutside(source.first, id);
      sum = sum + input.get(id);
    }
    // Appending in source order puts the value at the new node's id. Facet values 1, 2, 3, 4 and 5
    // give 3; a null cell or an empty list gives T{} instead of a division by zero.
    values.push_back(ids.empty() ? T{} : sum / static_cast<double>(ids.size()));
  }
  return values;
}

template <typename T>
std::vector<T> KxTessellatedVolumeExtractTool::mapCellValues(const KiDataSetI<T>& input) const {
  const std::size_t numCells = m_topology.getNumCells();
  std::vector<T> values;
  values.reserve(m_parents.size());
  for (std::size_t parent : m_parents) {
    // Called only for its exception, which is certain here because the index is past the same cell
    // count.
    if (parent >= numCells) recordedCell(parent);
    // All pieces of a split cell receive their parent's value unchanged.
    values.push_back(input.get(parent));
  }
  return values;
}

template <typename T>
std::vector<T> KxTessellatedVolumeExtractTool::mapValues(const KiDataSetI<T>& input) const {
  // Any binding other than PER_NODE is read by cell index.
  return input.getBinding() == KiDataSet::PER_NODE ? mapNodeValues(input) : mapCellValues(input);
}

// The template's body is visible only in this file, so callers elsewhere link against these two
// instantiations; another value type needs its own line.
template std::vector<double> KxTessellatedVolumeExtractTool::mapValues(
    const KiDataSetI<double>&) const;
template std::vector<KbVec3<double>> KxTessellatedVolumeExtractTool::mapValues(
    const KiDataSetI<KbVec3<double>>&) const;

void KxTessellatedVolumeExtractTool::mapScalarSet(const KiScalardSetI& input,
                                                  KeXtractedScalarSetI<double>& result) const {
  storeValues(mapValues(input), result);
}

void KxTessellatedVolumeExtractTool::mapVec3Set(const KiVec3dSetI& input,
                                                KeXtractedVec3SetI<KbVec3<double>>& result) const {
  storeValues(mapValues(input), result);
}
