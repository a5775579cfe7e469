// Tessellated mesh: node provenance, geometry updates and carrying of input data sets.
#include "gridlux/KeXtractedTessellatedMeshI.h"

#include <cstdint>
#include <stdexcept>

#include "framework/KxDataSetCarry.h"

namespace {

// Ties a tessellated mesh to the input it was cut from. A node is either a copy of an input node
// or a point created inside a source cell, and an output cell has the index of its source cell.
// Geometry updates and node data follow the same split: copied nodes read the input directly,
// created ones take a weighted sum over the nodes of their source cell. Cell data is looked up
// through the source cell list.
double scaled(double w, double v) { return w * v; }
KbVec3<double> scaled(double w, const KbVec3<double>& v) { return v * w; }

}  // namespace

// The topology is kept by pointer, so it must outlive this mesh and its copies.
KeXtractedTessellatedMeshI::KeXtractedTessellatedMeshI(const KiTopologyExplicitI& sourceTopology)
    : m_sourceTopology(&sourceTopology), m_geometry(std::make_unique<KeXTessellationGeometryI>()) {}

// A copy gets its own geometry object and provenance lists but points to the same source topology.
KeXtractedTessellatedMeshI::KeXtractedTessellatedMeshI(const KeXtractedTessellatedMeshI& other)
    : KeXtractedMeshUnstructured<double, KbVec3<double>>(other),
      m_sourceTopology(other.m_sourceTopology),
      m_geometry(std::make_unique<KeXTessellationGeometryI>(*other.m_geometry)),
      m_nodeSourceCells(other.m_nodeSourceCells),
      m_cellSourceCells(other.m_cellSourceCells) {}

KeXtractedTessellatedMeshI::~KeXtractedTessellatedMeshI() = default;

std::size_t KeXtractedTessellatedMeshI::getGeometrySize() const { return m_geometry->getSize(); }

const KiGeometryI& KeXtractedTessellatedMeshI::getGeometry() const { return *m_geometry; }

const KiCell& KeXtractedTessellatedMeshI::getSourceCell(std::size_t cellIndex) const {
  const KiCell* cell = m_sourceTopology->getCell(cellIndex);
  if (!cell) throw std::logic_error("KeXtractedTessellatedMeshI: source topology has no such cell");
  return *cell;
}

// Leaves the change unannounced: the caller must call coordsChanged once its own edits are done,
// which lets a shrunk mesh scale the nodes first. A created node lacking a source cell or
// parametric coordinate keeps its old position.
void KeXtractedTessellatedMeshI::moveNodesToInput(const KiGeometryI& inputGeometry) {
  const std::size_t n = m_geometry->getSize();
  const std::size_t numSources = m_geometry->getNumSourceNodes();
  const std::size_t numParametric = m_geometry->getNumParametricCoords();
  std::vector<double> weights;
  for (std::size_t i = 0; i < n; ++i) {
    // SIZE_MAX marks a created node, and so does an index past the end of the source node list.
    const std::size_t s = i < numSources ? m_geometry->getSourceNodeIndex(i) : SIZE_MAX;
    if (s != SIZE_MAX) {
      m_geometry->setCoord(i, inputGeometry.getCoord(s));
    } else if (i < m_nodeSourceCells.size() && i < numParametric) {
      // A node created inside a parent cell follows that cell's shape.
      const KiCell& cell = getSourceCell(m_nodeSourceCells[i]);
      const std::size_t numNodes = cell.getNumNodes();
      weights.assign(numNodes, 0.0);
      cell.getWeight(m_geometry->getParametricCoord(i), weights);
      KbVec3<double> p(0, 0, 0);
      for (std::size_t j = 0; j < numNodes; ++j) {
        // With four nodes weighted 0.25 each, p ends as their mean.
        p += inputGeometry.getCoord(cell.getNodeIndex(j)) * weights[j];
      }
      m_geometry->setCoord(i, p);
    }
  }
}

void KeXtractedTessellatedMeshI::updateGeometry(const KiGeometryI& inputGeometry) {
  moveNodesToInput(inputGeometry);
  m_geometry->coordsChanged();
}

namespace {

// Any binding other than PER_NODE is treated as one value per cell.
template <typename T, typename ResultSet>
void interpolate(const KeXtractedTessellatedMeshI& mesh, const KiDataSetI<T>& input,
                 ResultSet& result) {
  const KeXTessellationGeometryI& geometry = mesh.getTessellationGeometry();
  const std::vector<std::size_t>& nodeSourceCells = mesh.getNodeSourceCells();
  if (input.getBinding() == KiDataSet::PER_NODE) {
    const std::size_t n = geometry.getSize();
    result.resize(n);
    std::vector<double> weights;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t s =
          i < geometry.getNumSourceNodes() ? geometry.getSourceNodeIndex(i) : SIZE_MAX;
      T value{};
      if (s != SIZE_MAX) {
        value = input.get(s);
      } else {
        // Stricter than moveNodesToInput, which skips such a node: here there is no earlier value
        // to keep.
        if (i >= nodeSourceCells.size() || i >= geometry.getNumParametricCoords()) {
          throw std::out_of_range(
              "KeXtractedTessellatedMeshI: created node without source cell or parametric "
              "coordinate");
        }
        const KiCell* cell = mesh.getSourceTopology().getCell(nodeSourceCells[i]);
        if (!cell) throw std::logic_error("KeXtractedTessellatedMeshI: missing source cell");
        // Sized per cell: a fixed work vector would overflow on large polyhedra.
        const std::size_t numNodes = cell->getNumNodes();
        weights.assign(numNodes, 0.0);
        cell->getWeight(geometry.getParametricCoord(i), weights);
        for (std::size_t j = 0; j < numNodes; ++j) {
          value += scaled(weights[j], input.get(cell->getNodeIndex(j)));
        }
      }
      result.set(i, value);
    }
    return;
  }
  const std::vector<std::size_t>& cellSourceCells = mesh.getCellSourceCells();
  const std::size_t n = mesh.getTopology().getNumCells();
  result.resize(n);
  // Source cells {4, 4, 7} give output cells 0 and 1 the input value 4 and cell 2 the value 7. An
  // output cell without a recorded source makes at() throw.
  for (std::size_t i = 0; i < n; ++i) result.set(i, input.get(cellSourceCells.at(i)));
}

// Refills set unless it already holds the values of the mesh's topology and of input's stamp; a
// result has no callback to announce with.
template <typename T, typename ResultSet>
const ResultSet& refreshSet(const KeXtractedTessellatedMeshI& mesh, const KiDataSetI<T>& input,
                            ResultSet& set) {
  // The topology's stamp is enough, because the weights depend on parametric coordinates and not
  // on node positions, so moving nodes does not make the values stale.
  return kxCarryDataSet<KxCarryCallback::Silent>(set, input, mesh.getTopology().getTimeStamp(),
                                                 [&] { interpolate<T>(mesh, input, set); });
}

}  // namespace

// Fills the caller's set on every call, while mapScalarSet goes through refreshSet and can skip
// the work.
void KeXtractedTessellatedMeshI::interpolateScalarSet(const KiScalardSetI& input,
                                                      KeXtractedScalarSetI<double>& result) const {
  interpolate<double>(*this, input, result);
}

void KeXtractedTessellatedMeshI::interpolateVec3Set(
    const KiVec3dSetI& input, KeXtractedVec3SetI<KbVec3<double>>& result) const {
  interpolate<KbVec3<double>>(*this, input, result);
}

const KeXtractedScalarSetI<double>& KeXtractedTessellatedMeshI::mapScalarSet(
    const KiScalardSetI& input) {
  return refreshSet(*this, input, *addScalarSet(input.getName(), input.getBinding()));
}

const KeXtractedVec3SetI<KbVec3<double>>& KeXtractedTessellatedMeshI::mapVec3Set(
    const KiVec3dSetI& input) {
  return refreshSet(*this, input, *addVec3Set(input.getName(), input.getBinding()));
}

std::ostream& KeXtractedTessellatedMeshI::toStream(std::ostream& os) const {
  os << static_cast<const KiGeometry&>(getGeometry()) << std::endl;
  os << static_cast<const KiTopology&>(getTopology()) << std::endl;
  return toStreamDataSets(os);
}
