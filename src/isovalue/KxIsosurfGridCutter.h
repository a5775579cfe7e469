// Isosurface polygons of a structured grid's implicit hexahedra, cut straight from the node signs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gridlux/KiDataSet.h"
#include "gridlux/KiTopology.h"

class KeIsosurfMeshBeforeTessellationI;

// Gives, bit for bit, the polygons, nodes and edge factors that the general engine gives for the
// hexahedra of a grid of ni x nj x nk cells (cell id i + ni (j + nj k), node id i + (ni + 1)(j +
// (nj + 1) k)) with every cell accepted: the crossing cells in id order, their polygons from the
// hexahedron's marching table, node k the k-th distinct cut edge met. Without a view object per
// cell: a row's crossing cells and their marching cases come 64 at a time from the sign words,
// node ids from (i, j, k), and a cut edge's node from tables indexed by the edge's place in the
// grid (two node layers and one layer of k edges) rather than from a hash. The edge factors are
// computed when an edge is first met, from the values read by (i, j, k).
//
// In parallel, slabs of cell layers are cut on the module's arena, each numbering its edges
// locally; the only edges two slabs share lie in the node layer between them, and are matched by
// place. Prefix sums over the slabs then give the serial numbering. Buffers are kept between
// calls, per slab and per thread.
class KxIsosurfGridCutter {
 public:
  KxIsosurfGridCutter();
  KxIsosurfGridCutter(const KxIsosurfGridCutter&) = delete;
  KxIsosurfGridCutter& operator=(const KxIsosurfGridCutter&) = delete;
  ~KxIsosurfGridCutter();

  // False when the grid is beyond what the cutter numbers or when the hexahedron's marching
  // table joins nodes that are not ends of one cell edge: the caller then runs the general engine.
  bool accepts(std::size_t ni, std::size_t nj, std::size_t nk);

  // Replaces result's edges and polygons (with new stamps). signs: bit k of word k / 64 set when
  // node k is below level; values: the per-node values, read by (i, j, k); topology: the grid's
  // one-id view, whose getCell gives the polygons' parent objects. accepts must have been true.
  void cut(KeIsosurfMeshBeforeTessellationI& result, const KiVolumeTopologyExplicitI& topology,
           std::size_t ni, std::size_t nj, std::size_t nk, const std::uint64_t* signs,
           const KiScalardSetIjk& values, double level, bool parallel);

 private:
  struct Table;
  struct Slab;
  struct Layers;
  struct Run;
  struct PerThread;
  struct SlabCut;

  // Pass 1: cuts cell layers [k0, k1) into slab.
  void cutSlab(const Run& run, Slab& slab, Layers& layers, std::size_t k0, std::size_t k1) const;
  // Pass 2 for slab s: which of its edges the previous slab met first, and the ranks of its own.
  void matchSlab(std::size_t s);
  // Pass 3 for slab s: its nodes, vertices and polygons into result at the slab's offsets.
  void writeSlab(std::size_t s, KeIsosurfMeshBeforeTessellationI& result,
                 const KiVolumeTopologyExplicitI& topology);

  std::unique_ptr<Table> m_table;
  bool m_tableChecked = false;
  std::vector<std::unique_ptr<Slab>> m_slabs;
  // Slabs of the last cut.
  std::size_t m_numSlabs = 0;
  // Node, polygon and vertex offsets of the slabs of the last cut.
  std::vector<std::size_t> m_nodeBegin;
  std::vector<std::size_t> m_polygonBegin;
  std::vector<std::size_t> m_vertexBegin;
  // Edge tables per thread.
  std::unique_ptr<PerThread> m_layers;
};
