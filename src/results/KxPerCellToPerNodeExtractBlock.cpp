// Per-cell-to-per-node conversion on the logical grid of structured surface and volume meshes.
#include "results/KxPerCellToPerNodeExtractBlock.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <tuple>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxGridCounts.h"
#include "framework/KxParallel.h"
#include "gridlux/KiTopology.h"

namespace {

template <int Dim>
using Index = std::array<std::size_t, Dim>;

// Node values of the grid of (n + 1) nodes along each axis, I fastest, then J.
template <int Dim, typename T>
struct NodeGrid {
  Index<Dim> n{};
  std::vector<T> values;
};

// The cells around a node by their offsets, in the order their values are summed.
template <int Dim>
struct NodeOffsets;
template <>
struct NodeOffsets<2> {
  static constexpr int kTable[4][2] = {{0, 0}, {0, -1}, {-1, 0}, {-1, -1}};
};
template <>
struct NodeOffsets<3> {
  static constexpr int kTable[8][3] = {{0, 0, 0},   {0, 0, -1},  {0, -1, 0},  {-1, 0, 0},
                                       {-1, -1, 0}, {0, -1, -1}, {-1, 0, -1}, {-1, -1, -1}};
};

constexpr const char* kWho = "per-cell to per-node conversion";

// The next index of the box of the given extents, I fastest (wraps after the last).
template <int Dim>
void advance(Index<Dim>& at, const Index<Dim>& extent) {
  for (int a = 0; a < Dim; ++a) {
    if (++at[a] < extent[a]) return;
    at[a] = 0;
  }
}

// The index of flat position p of the box of the given extents, I fastest.
template <int Dim>
Index<Dim> indexOf(std::size_t p, const Index<Dim>& extent) {
  Index<Dim> at{};
  for (int a = 0; a < Dim; ++a) {
    at[a] = extent[a] == 0 ? 0 : p % extent[a];
    p = extent[a] == 0 ? 0 : p / extent[a];
  }
  return at;
}

// body(at, p) for every flat position p of [0, count) of the box of the given extents and its
// index at: serially in order, or in parallel on the module's arena in ranges of positions.
template <int Dim, typename Body>
void forPositions(std::size_t count, const Index<Dim>& extent, bool parallel, const Body& body) {
  auto walk = [&](std::size_t first, std::size_t end) {
    Index<Dim> at = indexOf<Dim>(first, extent);
    for (std::size_t p = first; p < end; ++p, advance<Dim>(at, extent)) body(at, p);
  };
  if (!parallel) {
    walk(0, count);
    return;
  }
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, count, 4096),
      [&](const tbb::blocked_range<std::size_t>& r) { walk(r.begin(), r.end()); }, partitioner);
}

// Node means of the live cells around each node. Every live cell is read once; within a node
// the values are summed in the order of the offsets, then divided by their count. In parallel
// every cell and every node is still computed alone, so the result is the serial one to the bit.
template <int Dim, typename T, typename Topology, typename Input>
NodeGrid<Dim, T> averageCellValues(const Topology& topology, const Input& input, bool parallel) {
  NodeGrid<Dim, T> grid;
  grid.n = KxBlock<Dim>::counts(topology);
  const Index<Dim>& n = grid.n;
  const KxGridCounts counts =
      std::apply([](auto... extent) { return KxGridCounts::of(kWho, extent...); }, n);
  const std::size_t nodes = counts.nodes;
  const std::size_t cells = counts.cells;

  std::vector<char> live(cells, 1);
  if (cells != 0 && topology.hasDeadCells()) {
    forPositions<Dim>(cells, n, parallel, [&](const Index<Dim>& at, std::size_t c) {
      live[c] = !std::apply([&](auto... ix) { return topology.isDead(ix...); }, at);
    });
  }
  std::vector<T> cellValues(cells, T{});
  forPositions<Dim>(cells, n, parallel, [&](const Index<Dim>& at, std::size_t c) {
    if (live[c]) cellValues[c] = std::apply([&](auto... ix) { return input.get(ix...); }, at);
  });

  Index<Dim> nodeExtent;
  for (int a = 0; a < Dim; ++a) nodeExtent[a] = n[a] + 1;
  grid.values.assign(nodes, T{});
  forPositions<Dim>(nodes, nodeExtent, parallel, [&](const Index<Dim>& at, std::size_t v) {
    T sum{};
    unsigned count = 0;
    for (const auto& o : NodeOffsets<Dim>::kTable) {
      // Cell at + o: an offset of -1 needs an index above 0, one of 0 an index below the cell
      // count.
      bool inside = true;
      std::size_t c = 0, stride = 1;
      for (int a = 0; a < Dim; ++a) {
        if (o[a] < 0 ? at[a] == 0 : at[a] == n[a]) {
          inside = false;
          break;
        }
        c += (at[a] - (o[a] < 0)) * stride;
        stride *= n[a];
      }
      if (!inside || !live[c]) continue;
      sum = sum + cellValues[c];
      ++count;
    }
    if (count > 0) grid.values[v] = sum / static_cast<double>(count);
  });
  return grid;
}

// Replaces the result's values and extents (statistics forgotten, new stamp).
template <int Dim, typename Set, typename T>
void storeValues(Set& result, const NodeGrid<Dim, T>& grid) {
  Index<Dim> nodeExtent;
  for (int a = 0; a < Dim; ++a) nodeExtent[a] = grid.n[a] + 1;
  result.clear();
  std::apply([&](auto... extent) { result.resize(extent..., T{}); }, nodeExtent);
  Index<Dim> at{};
  for (std::size_t v = 0; v < grid.values.size(); ++v, advance<Dim>(at, nodeExtent)) {
    std::apply([&](auto... ix) { result.set(ix..., grid.values[v]); }, at);
  }
}

}  // namespace

KiPerCellToPerNodeExtractIj* KiPerCellToPerNodeExtractIj::getNewInstance(
    const KiSurfaceMeshRegular& mesh, bool parallel) {
  return new KxPerCellToPerNodeExtractIj(mesh, parallel);
}

KiPerCellToPerNodeExtractIj* KiPerCellToPerNodeExtractIj::getNewInstance(
    const KiSurfaceMeshRectilinear& mesh, bool parallel) {
  return new KxPerCellToPerNodeExtractIj(mesh, parallel);
}

KiPerCellToPerNodeExtractIj* KiPerCellToPerNodeExtractIj::getNewInstance(
    const KiSurfaceMeshCurvilinear& mesh, bool parallel) {
  return new KxPerCellToPerNodeExtractIj(mesh, parallel);
}

KiPerCellToPerNodeExtractIjk* KiPerCellToPerNodeExtractIjk::getNewInstance(
    const KiVolumeMeshRegular& mesh, bool parallel) {
  return new KxPerCellToPerNodeExtractIjk(mesh, parallel);
}

KiPerCellToPerNodeExtractIjk* KiPerCellToPerNodeExtractIjk::getNewInstance(
    const KiVolumeMeshRectilinear& mesh, bool parallel) {
  return new KxPerCellToPerNodeExtractIjk(mesh, parallel);
}

KiPerCellToPerNodeExtractIjk* KiPerCellToPerNodeExtractIjk::getNewInstance(
    const KiVolumeMeshCurvilinear& mesh, bool parallel) {
  return new KxPerCellToPerNodeExtractIjk(mesh, parallel);
}

template <int Dim>
KxPerCellToPerNodeExtractBlock<Dim>::KxPerCellToPerNodeExtractBlock(
    const typename Block::Mesh& mesh, bool parallel)
    : KxPerCellToPerNodeExtract<typename Block::Mesh>(mesh), m_parallel(parallel) {}

template <int Dim>
KxPerCellToPerNodeExtractBlock<Dim>::~KxPerCellToPerNodeExtractBlock() = default;

template <int Dim>
const typename KxBlock<Dim>::template DataSet<double>&
KxPerCellToPerNodeExtractBlock<Dim>::extractScalarSet(
    const typename Block::template DataSet<double>& scalarSet) {
  using Input = typename Block::template DataSet<double>;
  return this->convert(
      m_scalarSets, scalarSet,
      [this](const Input& in) {
        return averageCellValues<Dim, double>(this->m_mesh.getTopology(), in, m_parallel);
      },
      [](auto& out, const NodeGrid<Dim, double>& grid) { storeValues(out, grid); });
}

template <int Dim>
const typename KxBlock<Dim>::template DataSet<KbVec3<double>>&
KxPerCellToPerNodeExtractBlock<Dim>::extractVec3Set(
    const typename Block::template DataSet<KbVec3<double>>& vec3Set) {
  using Input = typename Block::template DataSet<KbVec3<double>>;
  return this->convert(
      m_vec3Sets, vec3Set,
      [this](const Input& in) {
        return averageCellValues<Dim, KbVec3<double>>(this->m_mesh.getTopology(), in, m_parallel);
      },
      [](auto& out, const NodeGrid<Dim, KbVec3<double>>& grid) { storeValues(out, grid); });
}

template class KxPerCellToPerNodeExtractBlock<2>;
template class KxPerCellToPerNodeExtractBlock<3>;
