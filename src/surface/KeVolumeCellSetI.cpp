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

// Cells of one shape made in a block; each cell handed out shares the block's ownership.
template <typename Cell>
class Block {
 public:
  template <typename... Args>
  std::shared_ptr<const KiVolumeCell> make(Args&&... args) {
    if (!m_cells || m_cells->size() == m_cells->capacity()) {
      auto cells = std::make_shared<std::vector<Cell>>();
      cells->reserve(kCellsPerBlock);
      m_cells = std::move(cells);
    }
    // Within the reserved capacity: earlier cells never move.
    m_cells->emplace_back(std::forward<Args>(args)...);
    return std::shared_ptr<const KiVolumeCell>(m_cells, &m_cells->back());
  }

 private:
  static constexpr std::size_t kCellsPerBlock = 1024;
  std::shared_ptr<std::vector<Cell>> m_cells;
};

}  // namespace

struct KeVolumeCellSetI::Blocks {
  Block<KeTetrahedronCell> tetrahedra;
  Block<KePyramidCell> pyramids;
  Block<KeWedgeCell> wedges;
  Block<KeHexahedronCell> hexahedra;
};

KeVolumeCellSetI::KeVolumeCellSetI() : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

KeVolumeCellSetI::KeVolumeCellSetI(const KeVolumeCellSetI& other)
    : KeXVolumeTopologyExplicitI(other),
      m_cells(other.m_cells),
      m_timeStamp(other.m_timeStamp),
      m_endNodeId(other.m_endNodeId),
      m_beginNodeId(other.m_beginNodeId) {}

KeVolumeCellSetI& KeVolumeCellSetI::operator=(const KeVolumeCellSetI& other) {
  if (this == &other) return *this;
  m_cells = other.m_cells;
  m_blocks.reset();
  m_timeStamp = other.m_timeStamp;
  m_endNodeId = other.m_endNodeId;
  m_beginNodeId = other.m_beginNodeId;
  return *this;
}

KeVolumeCellSetI::~KeVolumeCellSetI() = default;

KeVolumeCellSetI::Blocks& KeVolumeCellSetI::blocks() {
  if (!m_blocks) m_blocks = std::make_unique<Blocks>();
  return *m_blocks;
}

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
  m_cells.emplace_back();
  try {
    switch (cell->getNumNodes()) {
      case 4:
        m_cells.back() = blocks().tetrahedra.make(cell);
        break;
      case 5:
        m_cells.back() = blocks().pyramids.make(cell);
        break;
      case 6:
        m_cells.back() = blocks().wedges.make(cell);
        break;
      default:
        m_cells.back() = blocks().hexahedra.make(cell);
        break;
    }
  } catch (...) {
    m_cells.pop_back();
    throw;
  }
  return true;
}

bool KeVolumeCellSetI::appendCell(const std::size_t* first, const std::size_t* last) {
  if (first == nullptr || last == nullptr || last < first) return false;
  const auto count = last - first;
  if (count != 4 && count != 5 && count != 6 && count != 8) return false;
  // The slot first, so that no cell is made for a list that cannot take it.
  m_cells.emplace_back();
  try {
    switch (count) {
      case 4:
        m_cells.back() = blocks().tetrahedra.make(first, last);
        break;
      case 5:
        m_cells.back() = blocks().pyramids.make(first, last);
        break;
      case 6:
        m_cells.back() = blocks().wedges.make(first, last);
        break;
      default:
        m_cells.back() = blocks().hexahedra.make(first, last);
        break;
    }
  } catch (...) {
    m_cells.pop_back();
    throw;
  }
  return true;
}

void KeVolumeCellSetI::clear() {
  m_cells.clear();
  m_blocks.reset();
  m_timeStamp = KxTimeStamp::getTimeStamp();
  m_beginNodeId = 0;
  m_endNodeId = 0;
}

void KeVolumeCellSetI::swapCells(KeVolumeCellSetI& other) noexcept {
  m_cells.swap(other.m_cells);
  m_blocks.swap(other.m_blocks);
  std::swap(m_beginNodeId, other.m_beginNodeId);
  std::swap(m_endNodeId, other.m_endNodeId);
}
