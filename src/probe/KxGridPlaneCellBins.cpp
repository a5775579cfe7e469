// Cells of a volume mesh binned over a plane grid.
#include "probe/KxGridPlaneCellBins.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

#include "framework/KxBatchRun.h"
#include "framework/KxGridCounts.h"
#include "framework/KxNodeIdRange.h"
#include "framework/KxParallel.h"
#include "probe/KxCellBboxIjk.h"
#include "probe/KxCellBboxUnstructured.h"
#include "probe/KxNodeCoordCache.h"

namespace {

// Whether a cell's box may hold a node of the grid, and which nodes: every test is widened by a
// slack far above the rounding of the grid's points and of the tests themselves, so that no box
// holding a node's point as the slice computes it is dropped.
class GridPlaneKeeper {
 public:
  GridPlaneKeeper(const KxBox3d& searchBox, const KxGridPlaneFrame& frame)
      : m_search(searchBox), m_frame(frame) {
    const KbVec3<double> vectors[4] = {frame.origin, frame.stepI, frame.stepJ, frame.normal};
    m_finite = true;
    for (const KbVec3<double>& v : vectors) m_finite = m_finite && kxIsFinitePoint(v);
    double reach = 0.0, extent = 0.0;
    for (int a = 0; a < 3; ++a) {
      reach = std::max(
          reach, std::fabs(frame.origin[a]) +
                     (std::fabs(frame.stepI[a]) + std::fabs(frame.stepJ[a])) * double(frame.cells));
      extent = std::max({extent, std::fabs(searchBox.v[a]), std::fabs(searchBox.v[a + 3])});
    }
    m_slack = 64.0 * DBL_EPSILON * (reach + extent);
    m_axes[0] = axisOf(frame.stepI);
    m_axes[1] = axisOf(frame.stepJ);
    m_hasNormal = frame.normal.dot(frame.normal) > 0.0;
    // On axis a, the box bound of the corner lowest along the normal (m_lowest[a]) and of the
    // highest (m_highest[a]).
    for (int a = 0; a < 3; ++a) {
      m_lowest[a] = frame.normal[a] >= 0.0 ? a : a + 3;
      m_highest[a] = frame.normal[a] >= 0.0 ? a + 3 : a;
    }
    m_originHeight = frame.normal.dot(frame.origin);
  }

  // Whether box may hold a node's point inside the search box; kept receives the box and the
  // nodes it may hold.
  bool keep(const KxBox3d& box, KxGridPlaneCellBins::Kept& kept) const {
    if (!m_finite) return false;
    // Most boxes lie wholly on one side of the plane: rejected from their two corners along the
    // normal (a NaN from 0 times an infinite bound rejects nothing).
    if (m_hasNormal) {
      const KbVec3<double>& n = m_frame.normal;
      const double lo = n.x * box.v[m_lowest[0]] + n.y * box.v[m_lowest[1]] +
                        n.z * box.v[m_lowest[2]] - m_originHeight;
      const double hi = n.x * box.v[m_highest[0]] + n.y * box.v[m_highest[1]] +
                        n.z * box.v[m_highest[2]] - m_originHeight;
      if (lo > m_slack || hi < -m_slack) return false;
    }
    KxBox3d clipped;
    for (int a = 0; a < 3; ++a) {
      clipped.v[a] = std::max(box.v[a], m_search.v[a]);
      clipped.v[a + 3] = std::min(box.v[a + 3], m_search.v[a + 3]);
      // Also false for NaN bounds.
      if (!(clipped.v[a] <= clipped.v[a + 3])) return false;
    }
    if (m_hasNormal) {
      double lo, hi;
      project(clipped, m_frame.normal, lo, hi);
      if (!(lo <= m_slack && hi >= -m_slack)) return false;
    }
    std::uint32_t range[2][2];
    for (int axis = 0; axis < 2; ++axis) {
      if (!nodesOf(clipped, axis, range[axis])) return false;
    }
    kept.box = box;
    kept.i0 = range[0][0];
    kept.i1 = range[0][1];
    kept.j0 = range[1][0];
    kept.j1 = range[1][1];
    return true;
  }

 private:
  // A grid axis: its step and, when a node's index along it follows from a point by projection,
  // the step's squared length and the index units the slack may move a point by.
  struct Axis {
    KbVec3<double> step;
    double squared, margin;
    bool projects;
  };

  Axis axisOf(const KbVec3<double>& step) const {
    Axis axis{step, step.dot(step), 0.0, false};
    if (axis.squared > 0.0 && std::isfinite(axis.squared)) {
      axis.margin = 1.0 + 2.0 * m_slack / std::sqrt(axis.squared);
      axis.projects = std::isfinite(axis.margin) && axis.margin < double(m_frame.cells);
    }
    return axis;
  }

  // The range of v . (x - origin) over the points x of box.
  void project(const KxBox3d& box, const KbVec3<double>& v, double& lo, double& hi) const {
    lo = 0.0;
    hi = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double p = v[a] * (box.v[a] - m_frame.origin[a]);
      const double q = v[a] * (box.v[a + 3] - m_frame.origin[a]);
      lo += std::min(p, q);
      hi += std::max(p, q);
    }
  }

  // The nodes [range[0], range[1]] along axis whose points box may hold; false for none.
  bool nodesOf(const KxBox3d& box, int axis, std::uint32_t range[2]) const {
    const Axis& a = m_axes[axis];
    const double last = double(m_frame.cells);
    double first = 0.0, end = last;
    if (a.projects) {
      double lo, hi;
      project(box, a.step, lo, hi);
      first = std::floor(lo / a.squared - a.margin);
      end = std::ceil(hi / a.squared + a.margin);
      if (!(first <= last && end >= 0.0)) return false;
      first = std::max(first, 0.0);
      end = std::min(end, last);
    }
    range[0] = static_cast<std::uint32_t>(first);
    range[1] = static_cast<std::uint32_t>(end);
    return true;
  }

  KxBox3d m_search;
  KxGridPlaneFrame m_frame;
  Axis m_axes[2];
  double m_slack, m_originHeight;
  int m_lowest[3], m_highest[3];
  bool m_finite, m_hasNormal;
};

// Whether outer holds inner on every axis; false for a NaN bound.
bool holdsBox(const KxBox3d& outer, const KxBox3d& inner) {
  for (int a = 0; a < 3; ++a) {
    if (!(outer.v[a] <= inner.v[a] && inner.v[a + 3] <= outer.v[a + 3])) return false;
  }
  return true;
}

// The walk of buildFrom over (i, j, k) cells in index order: cells gives each index's position and
// cell, calculator its box, as the ijk octrees' builds walk them; dead cells are passed over.
template <typename Cells, typename Topology, typename Calculator>
auto ijkCellBoxes(const Cells& cells, const Topology& topology, bool hasDead,
                  const Calculator& calculator) {
  return [cells, &topology, hasDead, &calculator](std::size_t begin, std::size_t end,
                                                  const auto& keep) {
    if (begin == end) return;
    auto at = cells.start(begin);
    for (std::size_t id = begin; id < end; ++id, cells.next(at)) {
      if (hasDead && topology.isDead(at.i, at.j, at.k)) continue;
      KxBox3d box = KxBox3d::empty();
      calculator.computeBbox(cells.id(at), box);
      keep(id, box);
    }
  };
}

}  // namespace

template <typename Walk>
bool KxGridPlaneCellBins::buildFrom(std::size_t n, const KxBox3d& searchBox,
                                    const KxGridPlaneFrame& frame, bool parallel,
                                    const Walk& walk) {
  clear();
  if (n > UINT32_MAX) {
    throw std::length_error("cell octree: " + std::to_string(n) + " cells, more than 2^32 - 1");
  }
  // Nodes are kept by 32-bit indices.
  if (frame.cells >= UINT32_MAX) return false;
  const GridPlaneKeeper keeper(searchBox, frame);
  std::vector<std::vector<Kept>> slabs = kxWalkSlabs<std::vector<Kept>>(
      n, parallel && n >= kMinParallelCells,
      [&](std::size_t begin, std::size_t end, std::vector<Kept>& out) {
        walk(begin, end, [&](std::size_t id, const KxBox3d& box) {
          Kept kept;
          if (!keeper.keep(box, kept)) return;
          kept.id = static_cast<std::uint32_t>(id);
          out.push_back(kept);
        });
      });
  std::size_t numKept = 0;
  for (const std::vector<Kept>& slab : slabs) numKept += slab.size();

  // The bins: counted, placed by prefix sums, filled in index order.
  const std::size_t binsPerSide = (frame.cells + 1 + s_binSide - 1) / s_binSide;
  const std::size_t numBins = binsPerSide * binsPerSide;
  const std::size_t budget = 16 * (numBins + numKept);
  std::vector<std::size_t> starts(numBins + 1, 0);
  std::size_t entries = 0;
  for (const std::vector<Kept>& slab : slabs) {
    for (const Kept& kept : slab) {
      const std::size_t bi0 = kept.i0 / s_binSide, bi1 = kept.i1 / s_binSide;
      const std::size_t bj0 = kept.j0 / s_binSide, bj1 = kept.j1 / s_binSide;
      entries += (bi1 - bi0 + 1) * (bj1 - bj0 + 1);
      if (entries > budget) return false;
      for (std::size_t bj = bj0; bj <= bj1; ++bj) {
        for (std::size_t bi = bi0; bi <= bi1; ++bi) ++starts[bj * binsPerSide + bi + 1];
      }
    }
  }
  for (std::size_t b = 0; b < numBins; ++b) starts[b + 1] += starts[b];
  m_binCells.resize(entries);
  std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
  for (const std::vector<Kept>& slab : slabs) {
    for (const Kept& kept : slab) {
      for (std::size_t bj = kept.j0 / s_binSide; bj <= kept.j1 / s_binSide; ++bj) {
        for (std::size_t bi = kept.i0 / s_binSide; bi <= kept.i1 / s_binSide; ++bi) {
          m_binCells[next[bj * binsPerSide + bi]++] = &kept;
        }
      }
    }
  }
  m_slabs = std::move(slabs);
  m_binStarts = std::move(starts);
  m_binsPerSide = binsPerSide;
  m_searchBox = searchBox;
  return true;
}

bool KxGridPlaneCellBins::build(const KiVolumeMeshUnstructured& mesh, const KxBox3d& searchBox,
                                const KxGridPlaneFrame& frame, bool parallel) {
  const KiVolumeTopologyExplicitI& topology = mesh.getTopology();
  const KiGeometryI& geometry = mesh.getGeometry();
  const KxNodeIdRange nodes(topology);
  const bool hasDead = topology.hasDeadCells();
  using Calculator = KxCellBboxUnstructured<std::size_t>::CalculatorUnstructured;
  // A curved cell whose box leaves the search box may hold points outside it, which the octree
  // finds (KxCellOctree::getReach): the bins then give way to it.
  std::atomic<bool> leaves{false};
  const bool built =
      buildFrom(topology.getNumCells(), searchBox, frame, parallel,
                [&](std::size_t begin, std::size_t end, const auto& keep) {
                  // The nodes the cells before named, as the octree's box pass keeps them.
                  KxNodeCoordCache cache;
                  for (std::size_t id = begin; id < end; ++id) {
                    if (hasDead && topology.isDead(id)) continue;
                    const KiCell* cell = topology.getCell(id);
                    if (cell == nullptr) continue;
                    KxBox3d box;
                    if (Calculator::computeCellBbox(*cell, id, nodes, geometry, cache, box) &&
                        !holdsBox(searchBox, box)) {
                      leaves.store(true, std::memory_order_relaxed);
                    }
                    keep(id, box);
                  }
                });
  if (!built || !leaves.load(std::memory_order_relaxed)) return built;
  clear();
  return false;
}

// The (i, j, k) cells' boxes as KxCellOctreeCurvilinear's build computes them: by lines of cells
// from rows of nodes (KxCellBboxCurvilinear::RowWalk).
bool KxGridPlaneCellBins::build(const KiVolumeMeshCurvilinear& mesh, const KxBox3d& searchBox,
                                const KxGridPlaneFrame& frame, bool parallel) {
  const KiTopologyIjk& topology = mesh.getTopology();
  const std::size_t ni = topology.getNumCellsI(), nj = topology.getNumCellsJ();
  const std::size_t n = KxGridCounts::of("cell octree", ni, nj, topology.getNumCellsK()).cells;
  const bool hasDead = topology.hasDeadCells();
  const KxCellBboxCurvilinear::CalculatorCurvilinear calculator(mesh.getGeometry());
  return buildFrom(n, searchBox, frame, parallel,
                   ijkCellBoxes(KxCellBboxCurvilinear::RowWalk{KxParallel::IjkWalk{ni, nj}},
                                topology, hasDead, calculator));
}

// The hexahedra's boxes as KxCellOctreeHexahedronIjk's build computes them, the node id range
// asked once.
bool KxGridPlaneCellBins::build(const KiVolumeMeshHexahedronIjk& mesh, const KxBox3d& searchBox,
                                const KxGridPlaneFrame& frame, bool parallel) {
  const KiHexahedronTopologyExplicitIjk& topology = mesh.getTopology();
  KxCellBboxHexaIjk::CalculatorHexaIjk calculator(mesh.getGeometry(), topology);
  calculator.beginPass();
  const std::size_t ni = topology.getNumCellsI(), nj = topology.getNumCellsJ();
  const std::size_t n = KxGridCounts::of("cell octree", ni, nj, topology.getNumCellsK()).cells;
  const bool hasDead = topology.hasDeadCells();
  return buildFrom(n, searchBox, frame, parallel,
                   ijkCellBoxes(KxParallel::IjkWalk{ni, nj}, topology, hasDead, calculator));
}

void KxGridPlaneCellBins::clear() {
  std::vector<std::vector<Kept>>().swap(m_slabs);
  std::vector<std::size_t>().swap(m_binStarts);
  std::vector<const Kept*>().swap(m_binCells);
  m_binsPerSide = 0;
  m_searchBox = KxBox3d::inverted();
}
