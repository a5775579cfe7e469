// The cell set of the volume result meshes.
#include "gridlux/KeVolumeCellSetI.h"

#include <cassert>
#include <stdexcept>
#include <string>
#include <utility>

#include "gridlux/KeHexahedronCell.h"
#include "gridlux/KePyramidCell.h"
#include "gridlux/KeTetrahedronCell.h"
#include "gridlux/KeWedgeCell.h"
#include "gridlux/KxTimeStamp.h"

namespace {

// The facet sizes of the four linear shapes: how many triangles and quadrangles, by node count.
struct LinearShape {
  std::size_t numNodes;
  std::size_t numTriangles;
  std::size_t numQuadrangles;
};
constexpr LinearShape kShapes[] = {{4, 4, 0}, {5, 4, 1}, {6, 2, 3}, {8, 0, 6}};

// True when the cell's node count, facet count and facet sizes are those of one linear shape.
// Only the facet sizes are read: the result cell's constructor rebuilds the node order itself.
bool hasLinearShape(const KiVolumeCell& cell) {
  const std::size_t numNodes = cell.getNumNodes();
  for (const LinearShape& shape : kShapes) {
    if (shape.numNodes != numNodes) continue;
    if (cell.getNumFacets() != shape.numTriangles + shape.numQuadrangles) return false;
    std::size_t triangles = 0, quadrangles = 0;
    std::vector<std::size_t> ids;
    ids.reserve(4);
    for (std::size_t f = 0; f < shape.numTriangles + shape.numQuadrangles; ++f) {
      ids.clear();
      // A facet whose reported count differs from what it appends is no linear facet either.
      if (cell.appendNodesIndexOfFacet(f, ids) != ids.size()) return false;
      if (ids.size() == 3) {
        ++triangles;
      } else if (ids.size() == 4) {
        ++quadrangles;
      } else {
        return false;
      }
    }
    return triangles == shape.numTriangles && quadrangles == shape.numQuadrangles;
  }
  return false;
}

}  // namespace

KeVolumeCellSetI::KeVolumeCellSetI() : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

const KiVolumeCell* KeVolumeCellSetI::getCell(std::size_t cellId) const {
  assert(cellId < m_cells.size() && "KeVolumeCellSetI::getCell: cell id out of range");
  if (cellId >= m_cells.size()) {
    throw std::out_of_range("KeVolumeCellSetI::getCell: cell " + std::to_string(cellId) +
                            " out of range (" + std::to_string(m_cells.size()) + " cells)");
  }
  return m_cells[cellId].get();
}

bool KeVolumeCellSetI::appendLinearCell(const KiVolumeCell* cell) {
  if (cell == nullptr || !hasLinearShape(*cell)) return false;
  std::shared_ptr<const KiVolumeCell> copy;
  switch (cell->getNumNodes()) {
    case 4:
      copy = std::make_shared<const KeTetrahedronCell>(cell);
      break;
    case 5:
      copy = std::make_shared<const KePyramidCell>(cell);
      break;
    case 6:
      copy = std::make_shared<const KeWedgeCell>(cell);
      break;
    default:
      copy = std::make_shared<const KeHexahedronCell>(cell);
      break;
  }
  m_cells.push_back(std::move(copy));
  return true;
}

bool KeVolumeCellSetI::appendCell(const std::size_t* first, const std::size_t* last) {
  if (first == nullptr || last == nullptr || last < first) return false;
  std::shared_ptr<const KiVolumeCell> cell;
  switch (last - first) {
    case 4:
      cell = std::make_shared<const KeTetrahedronCell>(first, last);
      break;
    case 5:
      cell = std::make_shared<const KePyramidCell>(first, last);
      break;
    case 6:
      cell = std::make_shared<const KeWedgeCell>(first, last);
      break;
    case 8:
      cell = std::make_shared<const KeHexahedronCell>(first, last);
      break;
    default:
      return false;
  }
  m_cells.push_back(std::move(cell));
  return true;
}

void KeVolumeCellSetI::clear() {
  m_cells.clear();
  m_timeStamp = KxTimeStamp::getTimeStamp();
  m_beginNodeId = 0;
  m_endNodeId = 0;
}

void KeVolumeCellSetI::swapCells(KeVolumeCellSetI& other) noexcept {
  m_cells.swap(other.m_cells);
  std::swap(m_beginNodeId, other.m_beginNodeId);
  std::swap(m_endNodeId, other.m_endNodeId);
}
