// Per-cell-to-per-node conversion on the logical grid of structured volume meshes.
#include "results/KxPerCellToPerNodeExtractIjk.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "framework/KxGridCounts.h"
#include "gridlux/KiTopology.h"

namespace {

// Node values of an (ni + 1) x (nj + 1) x (nk + 1) grid, I fastest, then J.
template <typename T>
struct NodeGrid {
  std::size_t ni = 0, nj = 0, nk = 0;
  std::vector<T> values;
};

constexpr const char* kWho = "per-cell to per-node conversion";

// Node means of the live cells around each node. Every live cell is read once; within a node
// the values are summed in the order of the offsets (0,0,0), (0,0,-1), (0,-1,0), (-1,0,0),
// (-1,-1,0), (0,-1,-1), (-1,0,-1), (-1,-1,-1), then divided by their count.
template <typename T>
NodeGrid<T> averageCellValues(const KiTopologyIjk& topology, const KiDataSetIjk<T>& input) {
  NodeGrid<T> grid;
  grid.ni = topology.getNumCellsI();
  grid.nj = topology.getNumCellsJ();
  grid.nk = topology.getNumCellsK();
  const std::size_t ni = grid.ni, nj = grid.nj, nk = grid.nk;
  const KxGridCounts counts = KxGridCounts::of(kWho, ni, nj, nk);
  const std::size_t nodes = counts.nodes;
  const std::size_t cells = counts.cells;

  std::vector<char> live(cells, 1);
  if (cells != 0 && topology.hasDeadCells()) {
    std::size_t c = 0;
    for (std::size_t k = 0; k < nk; ++k)
      for (std::size_t j = 0; j < nj; ++j)
        for (std::size_t i = 0; i < ni; ++i, ++c) live[c] = !topology.isDead(i, j, k);
  }
  std::vector<T> cellValues(cells, T{});
  {
    std::size_t c = 0;
    for (std::size_t k = 0; k < nk; ++k)
      for (std::size_t j = 0; j < nj; ++j)
        for (std::size_t i = 0; i < ni; ++i, ++c)
          if (live[c]) cellValues[c] = input.get(i, j, k);
  }

  static const int kOffsets[8][3] = {{0, 0, 0},   {0, 0, -1},  {0, -1, 0},  {-1, 0, 0},
                                     {-1, -1, 0}, {0, -1, -1}, {-1, 0, -1}, {-1, -1, -1}};
  grid.values.assign(nodes, T{});
  std::size_t n = 0;
  for (std::size_t k = 0; k <= nk; ++k)
    for (std::size_t j = 0; j <= nj; ++j)
      for (std::size_t i = 0; i <= ni; ++i, ++n) {
        T sum{};
        unsigned count = 0;
        for (const auto& o : kOffsets) {
          // Cell (i + di, j + dj, k + dk): an offset of -1 needs an index above 0, one of 0 an
          // index below the cell count.
          if (o[0] < 0 ? i == 0 : i == ni) continue;
          if (o[1] < 0 ? j == 0 : j == nj) continue;
          if (o[2] < 0 ? k == 0 : k == nk) continue;
          const std::size_t c = (i - (o[0] < 0)) + ni * ((j - (o[1] < 0)) + nj * (k - (o[2] < 0)));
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
  result.resize(grid.ni + 1, grid.nj + 1, grid.nk + 1, T{});
  std::size_t n = 0;
  for (std::size_t k = 0; k <= grid.nk; ++k)
    for (std::size_t j = 0; j <= grid.nj; ++j)
      for (std::size_t i = 0; i <= grid.ni; ++i, ++n) result.set(i, j, k, grid.values[n]);
}

}  // namespace

KiPerCellToPerNodeExtractIjk* KiPerCellToPerNodeExtractIjk::getNewInstance(
    const KiVolumeMeshRegular& mesh, bool) {
  return new KxPerCellToPerNodeExtractIjk(mesh);
}

KiPerCellToPerNodeExtractIjk* KiPerCellToPerNodeExtractIjk::getNewInstance(
    const KiVolumeMeshRectilinear& mesh, bool) {
  return new KxPerCellToPerNodeExtractIjk(mesh);
}

KiPerCellToPerNodeExtractIjk* KiPerCellToPerNodeExtractIjk::getNewInstance(
    const KiVolumeMeshCurvilinear& mesh, bool) {
  return new KxPerCellToPerNodeExtractIjk(mesh);
}

KxPerCellToPerNodeExtractIjk::KxPerCellToPerNodeExtractIjk(const KiMeshIjk& mesh)
    : KxPerCellToPerNodeExtract<KiMeshIjk>(mesh) {}

KxPerCellToPerNodeExtractIjk::~KxPerCellToPerNodeExtractIjk() = default;

const KiScalardSetIjk& KxPerCellToPerNodeExtractIjk::extractScalarSet(
    const KiScalardSetIjk& scalarSet) {
  return convert(
      m_scalarSets, scalarSet,
      [this](const KiScalardSetIjk& in) { return averageCellValues(m_mesh.getTopology(), in); },
      [](KeXtractedScalarSetIjk<double>& out, const NodeGrid<double>& grid) {
        storeValues(out, grid);
      });
}

const KiVec3dSetIjk& KxPerCellToPerNodeExtractIjk::extractVec3Set(const KiVec3dSetIjk& vec3Set) {
  return convert(
      m_vec3Sets, vec3Set,
      [this](const KiVec3dSetIjk& in) { return averageCellValues(m_mesh.getTopology(), in); },
      [](KeXtractedVec3SetIjk<KbVec3<double>>& out, const NodeGrid<KbVec3<double>>& grid) {
        storeValues(out, grid);
      });
}
