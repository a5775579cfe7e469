// Cell octree of unstructured volume meshes.
#include "probe/KxCellOctreeUnstructuredI.h"

#include <cstdint>

#include "probe/KxCellBboxUnstructuredI.h"
#include "probe/KxUndefinedId.h"

// Answers which cell holds a point by narrowing the mesh to a leaf's candidates and running the
// cell's own inside test on the few left. The constructor builds through refresh, and findCell
// calls refresh again before it takes candidates, so a changed mesh is rebuilt first. Each
// candidate then passes filter, compact box, double box and cellHolds, cheap tests ahead of the
// cell's. The build also leaves an address pattern in m_objects, which findCell uses only for
// prefetching.
KxCellOctreeUnstructuredI::KxCellOctreeUnstructuredI(const KiVolumeMeshUnstructured& mesh,
                                                     const KxGeometryBox* known)
    : KxCellOctree<std::size_t>(&mesh.getTopology(), &mesh.getGeometry()),
      KxCellOctreeUnstructured<std::size_t>(mesh.getTopology(), mesh.getGeometry()),
      m_topology(&mesh.getTopology()) {
  m_cellBbox = std::make_unique<KxCellBboxUnstructuredI>(mesh, m_cacheCellBbox);
  // Called in the body, once m_topology and m_cellBbox are set: a virtual call made from here
  // reaches this class's insertAllCells, which reads m_topology.
  refresh(*m_geometry, false, known);
}

// Destroyed here, while the base's members still exist, because it was constructed with
// m_cacheCellBbox.
KxCellOctreeUnstructuredI::~KxCellOctreeUnstructuredI() { m_cellBbox.reset(); }

std::size_t KxCellOctreeUnstructuredI::getNumCells() const { return m_topology->getNumCells(); }

void KxCellOctreeUnstructuredI::insertAllCells() {
  const std::size_t n = m_topology->getNumCells();
  const bool hasDead = m_topology->hasDeadCells();
  const KiVolumeTopologyExplicitI* topology = m_topology;
  // Learnt anew with each build, since a changed mesh may keep its cell objects elsewhere.
  m_objects = learnObjectLayout(*topology, n, hasDead);
  buildTree<KxCellBboxUnstructuredI::CalculatorUnstructuredI>(
      n,
      [hasDead, topology](std::size_t id, std::size_t) {
        return !hasDead || !topology->isDead(id);
      },
      KxParallel::IndexWalk());
}

inline bool KxCellOctreeUnstructuredI::holdsPoint(std::size_t id, KxCompactBox::Answer box,
                                                  const KbVec3<double>& point,
                                                  std::vector<double>& weights,
                                                  const KiCellFilterI* filter,
                                                  std::size_t& numNodes) const {
  if (filter != nullptr && !filter->acceptCell(id)) return false;
  if (box == KxCompactBox::OUTSIDE) return false;
  // INSIDE settles the double box too, so only UNDECIDED pays for it. With a maximum x of 0.1 the
  // float bound is about 0.1000000015; a point at x = 0.1000000005 meets the float box, is
  // UNDECIDED, and the double box rejects it.
  return (box == KxCompactBox::INSIDE || m_cellBbox->isPointInBbox(point, id)) &&
         cellHolds(*m_topology, *m_geometry, id, point, weights, numNodes);
}

std::size_t KxCellOctreeUnstructuredI::findCell(const KbVec3<double>& point,
                                                std::vector<double>& weights,
                                                const KiCellFilterI* filter, bool serial) {
  refresh(*m_geometry, serial);
  // Without a filter, a candidate whose child mask or compact box rejects the point is passed over
  // at once; with one, every candidate goes to the filter first.
  std::size_t numNodes = 0;
  const auto holds = [&](std::size_t id, KxCompactBox::Answer box) {
    return holdsPoint(id, box, point, weights, filter, numNodes);
  };
  const Candidates candidates = getCandidates(point, serial);
  const std::uint32_t* found;
  if (filter != nullptr) {
    found = firstHolding<true>(candidates, point, holds);
  } else if (m_objects.stride != 0) {
    // The inside test reads the cell object first: asked for with the boxes, its miss overlaps
    // theirs instead of following them. The address is the layout's guess, never read.
    const ObjectLayout objects = m_objects;
    const auto ahead = [objects](std::size_t id) {
      // Prefetching a wrong address does not fault, so a bad guess costs time, not correctness.
      __builtin_prefetch(reinterpret_cast<const void*>(objects.base + id * objects.stride));
    };
    found = firstHolding(candidates, point, holds, ahead);
  } else {
    found = firstHolding(candidates, point, holds);
  }
  return found != nullptr ? *found : UNDEFINED_ID;
}

bool KxCellOctreeUnstructuredI::holdsPoint(std::size_t id, const KbVec3<double>& point,
                                           std::vector<double>& weights,
                                           const KiCellFilterI* filter,
                                           std::size_t& numNodes) const {
  // Does not refresh: id is tested against the boxes of the last build.
  return holdsPoint(id, compactAnswer(id, point), point, weights, filter, numNodes);
}

KxCellOctreeUnstructuredI::ObjectLayout KxCellOctreeUnstructuredI::learnObjectLayout(
    const KiVolumeTopologyExplicitI& topology, std::size_t n, bool hasDead) {
  // The live ones of cells 0, 1, n / 3, n / 2 and n - 1, at least two, must agree on one stride.
  const std::size_t samples[] = {0, 1, n / 3, n / 2, n - 1};
  ObjectLayout layout;
  std::size_t first = SIZE_MAX;
  for (std::size_t id : samples) {
    // For n = 0, n - 1 wraps and id >= n drops it. Skipping a repeat of first keeps id - first
    // from being zero in the division below.
    if (id >= n || (hasDead && topology.isDead(id)) || id == first) continue;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(topology.getCell(id));
    if (at == 0) return ObjectLayout();
    if (first == SIZE_MAX) {
      first = id;
      layout.base = at;
    } else if (layout.stride == 0) {
      const std::uintptr_t step = (at - layout.base) / (id - first);
      // Gives up when two cells share one object, or when the distance does not divide evenly: 100
      // bytes over 3 ids gives 33, and 99 is not 100.
      if (step == 0 || step * (id - first) != at - layout.base) return ObjectLayout();
      layout.stride = step;
      // Moves base back to cell 0: with cell 0 dead, cell 1 at 1064 and cell 3 at 1192, the stride
      // is 64 and base becomes 1000.
      layout.base -= first * step;
    } else if (at != layout.base + id * layout.stride) {
      return ObjectLayout();
    }
  }
  return layout;
}

bool KxCellOctreeUnstructuredI::cellHolds(const KiVolumeTopologyExplicitI& topology,
                                          const KiGeometryI& geometry, std::size_t id,
                                          const KbVec3<double>& point, std::vector<double>& weights,
                                          std::size_t& numNodes) {
  const KiCell* cell = topology.getCell(id);
  if (cell == nullptr) return false;
  const std::size_t n = cell->getNumNodes();
  numNodes = n;
  // Only grows, so entries from numNodes on may be left over from a larger cell.
  if (weights.size() < n) weights.resize(n);
  return cell->isPointInsideCell(geometry, point, weights);
}
