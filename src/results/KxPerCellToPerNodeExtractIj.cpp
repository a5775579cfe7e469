// Per-cell-to-per-node conversion on the logical grid of structured surface meshes.
#include "results/KxPerCellToPerNodeExtractIj.h"

#include <cstddef>
#include <vector>

#include "framework/KxGridCounts.h"
#include "gridlux/KiTopology.h"

namespace {

// Node values of an (ni + 1) x (nj + 1) grid, I fastest.
template <typename T>
struct NodeGrid {
  std::size_t ni = 0, nj = 0;
  std::vector<T> values;
};

constexpr const char* kWho = "per-cell to per-node conversion";

// Node means of the live cells around each node. Every live cell is read once; within a node
// the values are summed in the order of the offsets (0,0), (0,-1), (-1,0), (-1,-1), then divided
// by their count.
template <typename T>
NodeGrid<T> averageCellValues(const KiTopologyIj& topology, const KiDataSetIj<T>& input) {
  NodeGrid<T> grid;
  grid.ni = topology.getNumCellsI();
  grid.nj = topology.getNumCellsJ();
  const std::size_t ni = grid.ni, nj = grid.nj;
  const KxGridCounts counts = KxGridCounts::of(kWho, ni, nj);
  const std::size_t nodes = counts.nodes;
  const std::size_t cells = counts.cells;

  std::vector<char> live(cells, 1);
  if (cells != 0 && topology.hasDeadCells()) {
    std::size_t c = 0;
    for (std::size_t j = 0; j < nj; ++j)
      for (std::size_t i = 0; i < ni; ++i, ++c) live[c] = !topology.isDead(i, j);
  }
  std::vector<T> cellValues(cells, T{});
  {
    std::size_t c = 0;
    for (std::size_t j = 0; j < nj; ++j)
      for (std::size_t i = 0; i < ni; ++i, ++c)
        if (live[c]) cellValues[c] = input.get(i, j);
  }

  static const int kOffsets[4][2] = {{0, 0}, {0, -1}, {-1, 0}, {-1, -1}};
  grid.values.assign(nodes, T{});
  std::size_t n = 0;
  for (std::size_t j = 0; j <= nj; ++j)
    for (std::size_t i = 0; i <= ni; ++i, ++n) {
      T sum{};
      unsigned count = 0;
      for (const auto& o : kOffsets) {
        // Cell (i + di, j + dj): an offset of -1 needs an index above 0, one of 0 an index below
        // the cell count.
        if (o[0] < 0 ? i == 0 : i == ni) continue;
        if (o[1] < 0 ? j == 0 : j == nj) continue;
        const std::size_t c = (i - (o[0] < 0)) + ni * (j - (o[1] < 0));
        if (!live[c]) continue;
        sum = sum + cellValues[c];
        ++count;
      }
      if (count > 0) grid.values[n] = sum / static_cast<double>(count);
    }
  return grid;
}

// Replaces the result's values and extents (statistics forgotten, new stamp).
template <typename Set, typename T>
void storeValues(Set& result, const NodeGrid<T>& grid) {
  result.clear();
  result.resize(grid.ni + 1, grid.nj + 1, T{});
  std::size_t n = 0;
  for (std::size_t j = 0; j <= grid.nj; ++j)
    for (std::size_t i = 0; i <= grid.ni; ++i, ++n) result.set(i, j, grid.values[n]);
}

}  // namespace

KiPerCellToPerNodeExtractIj* KiPerCellToPerNodeExtractIj::getNewInstance(
    const KiSurfaceMeshRegular& mesh, bool) {
  return new KxPerCellToPerNodeExtractIj(mesh);
}

KiPerCellToPerNodeExtractIj* KiPerCellToPerNodeExtractIj::getNewInstance(
    const KiSurfaceMeshRectilinear& mesh, bool) {
  return new KxPerCellToPerNodeExtractIj(mesh);
}

KiPerCellToPerNodeExtractIj* KiPerCellToPerNodeExtractIj::getNewInstance(
    const KiSurfaceMeshCurvilinear& mesh, bool) {
  return new KxPerCellToPerNodeExtractIj(mesh);
}

KxPerCellToPerNodeExtractIj::KxPerCellToPerNodeExtractIj(const KiMeshIj& mesh)
    : KxPerCellToPerNodeExtract<KiMeshIj>(mesh) {}

KxPerCellToPerNodeExtractIj::~KxPerCellToPerNodeExtractIj() = default;

const KiScalardSetIj& KxPerCellToPerNodeExtractIj::extractScalarSet(
    const KiScalardSetIj& scalarSet) {
  return convert(
      m_scalarSets, scalarSet,
      [this](const KiScalardSetIj& in) { return averageCellValues(m_mesh.getTopology(), in); },
      [](KeXtractedScalarSetIj<double>& out, const NodeGrid<double>& grid) {
        storeValues(out, grid);
      });
}

const KiVec3dSetIj& KxPerCellToPerNodeExtractIj::extractVec3Set(const KiVec3dSetIj& vec3Set) {
  return convert(
      m_vec3Sets, vec3Set,
      [this](const KiVec3dSetIj& in) { return averageCellValues(m_mesh.getTopology(), in); },
      [](KeXtractedVec3SetIj<KbVec3<double>>& out, const NodeGrid<KbVec3<double>>& grid) {
        storeValues(out, grid);
      });
}
