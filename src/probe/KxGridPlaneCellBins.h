// The cells of a volume mesh that may hold a node of one plane grid, binned over the grid: a grid
// sampled once needs no search structure over every cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gridlux/KiMesh.h"
#include "probe/KxBox3d.h"
#include "probe/KxFinitePoint.h"
#include "probe/KxGridPlaneFrame.h"

// Answers as the cell octree does over the same mesh: the lowest-index live cell whose box holds
// the point (a point of the octree's box only) and that the caller's test accepts. Cells are the
// octree's, by linear index (i + ni j + ni nj k for (i, j, k) cells). The box pass computes each
// live cell's box as the octree's build does and keeps those that may hold a node of the grid;
// bins of 8 x 8 nodes list them in increasing index order.
class KxGridPlaneCellBins {
 public:
  // The boxes of every live cell of mesh (in parallel slabs when parallel), keeping the cells whose
  // box may hold a node of frame's grid inside searchBox. The errors are the octree build's: a
  // cell naming a node id outside the topology's range throws std::out_of_range, the lowest such
  // cell's, as does any other box that throws; ijk counts whose sizes overflow throw
  // std::length_error (KxGridCounts), and so do more than 2^32 - 1 cells. False, with nothing
  // kept, when the kept cells' bins would take more memory than the grid itself several times
  // over (cells far larger than the grid's step), or when a curved cell's box leaves searchBox:
  // the caller then locates otherwise.
  bool build(const KiVolumeMeshUnstructured& mesh, const KxBox3d& searchBox,
             const KxGridPlaneFrame& frame, bool parallel);
  bool build(const KiVolumeMeshCurvilinear& mesh, const KxBox3d& searchBox,
             const KxGridPlaneFrame& frame, bool parallel);
  bool build(const KiVolumeMeshHexahedronIjk& mesh, const KxBox3d& searchBox,
             const KxGridPlaneFrame& frame, bool parallel);

  // The first kept cell, by index, whose box holds point (node (i, j) of the grid) and for which
  // holds(index) is true; UINT32_MAX when none, and for a point outside searchBox or not finite.
  template <typename Holds>
  std::uint32_t firstHolding(std::size_t i, std::size_t j, const KbVec3<double>& point,
                             const Holds& holds) const {
    if (!m_searchBox.contains(point) || !kxIsFinitePoint(point)) return UINT32_MAX;
    const std::size_t bin = (j / s_binSide) * m_binsPerSide + i / s_binSide;
    for (std::size_t e = m_binStarts[bin]; e != m_binStarts[bin + 1]; ++e) {
      const Kept& kept = *m_binCells[e];
      if (i < kept.i0 || i > kept.i1 || j < kept.j0 || j > kept.j1) continue;
      if (kept.box.contains(point) && holds(static_cast<std::size_t>(kept.id))) return kept.id;
    }
    return UINT32_MAX;
  }

  // Frees every list.
  void clear();

  // A kept cell: its box and the nodes [i0, i1] x [j0, j1] it may hold.
  struct Kept {
    KxBox3d box;
    std::uint32_t id, i0, i1, j0, j1;
  };

 private:
  static constexpr std::size_t s_binSide = 8;

  // build over n cells, walk(begin, end, keep) calling keep(index, box) with the box of every live
  // cell of [begin, end) in increasing index order.
  template <typename Walk>
  bool buildFrom(std::size_t n, const KxBox3d& searchBox, const KxGridPlaneFrame& frame,
                 bool parallel, const Walk& walk);

  // The kept cells of each slab of the box pass, slabs in index order.
  std::vector<std::vector<Kept>> m_slabs;
  // Per bin (j / 8) binsPerSide + i / 8, its entries of m_binCells (kept cells in increasing index
  // order) from m_binStarts[bin] to m_binStarts[bin + 1].
  std::vector<std::size_t> m_binStarts;
  std::vector<const Kept*> m_binCells;
  std::size_t m_binsPerSide = 0;
  KxBox3d m_searchBox = KxBox3d::inverted();
};
