// Cell octree of an unstructured volume mesh: the first live cell, by index, holding a point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gridlux/KiCellFilter.h"
#include "gridlux/KiMesh.h"
#include "probe/KxCellOctreeUnstructured.h"

// Built by the constructor, the subtrees below the first levels by the first query reaching
// them. Dead cells are never inserted. A cell naming a node id
// outside [getBeginNodeId, getEndNodeId) makes the build throw std::out_of_range naming the cell
// and the id, before the geometry sees that id. The mesh's topology and geometry are borrowed and
// must outlive the octree.
class KxCellOctreeUnstructuredI : public KxCellOctreeUnstructured<std::size_t> {
 public:
  // The build takes known's box (null: none) when it is the geometry's at its current stamp.
  explicit KxCellOctreeUnstructuredI(const KiVolumeMeshUnstructured& mesh,
                                     const KxGeometryBox* known = nullptr);
  ~KxCellOctreeUnstructuredI() override;

  std::size_t getNumCells() const override;
  void insertAllCells() override;

  // The first candidate of the point's leaf that the filter (null: none) accepts, whose box holds
  // the point and whose cell's inside test passes; UNDEFINED_ID when none does. weights receives
  // the node weights of the found cell; it is enlarged first when shorter than the cell's node
  // count. Rebuilds first when the mesh changed. The builds it starts (the tree's, a subtree's) run
  // on the calling thread when serial (see KxParallel::SerialScope). Several threads may call it
  // at once.
  std::size_t findCell(const KbVec3<double>& point, std::vector<double>& weights,
                       const KiCellFilterI* filter, bool serial = false);
  // Whether candidate id holds the point, tested as findCell tests each candidate: the filter
  // accepts it, its box holds the point and its cell's inside test passes. weights as findCell's;
  // numNodes receives the cell's node count. Reads only.
  bool holdsPoint(std::size_t id, const KbVec3<double>& point, std::vector<double>& weights,
                  const KiCellFilterI* filter, std::size_t& numNodes) const;
  // The inside test of cell id of topology over geometry, as the look-ups make it once the cell's
  // box holds the point: false without a cell object; weights is enlarged first when shorter than
  // the cell's node count, which numNodes receives.
  static bool cellHolds(const KiVolumeTopologyExplicitI& topology, const KiGeometryI& geometry,
                        std::size_t id, const KbVec3<double>& point, std::vector<double>& weights,
                        std::size_t& numNodes);

 private:
  // Where getCell's objects lie when they lie at a fixed stride, as in an array: the object of cell
  // id at base + id * stride. A hint for prefetching, never read; stride 0 when the objects seen
  // do not follow one stride.
  struct ObjectLayout {
    std::uintptr_t base = 0;
    std::uintptr_t stride = 0;
  };
  // The layout of a few live cells' objects of topology's n (hasDead: some are dead).
  static ObjectLayout learnObjectLayout(const KiVolumeTopologyExplicitI& topology, std::size_t n,
                                        bool hasDead);

  // holdsPoint with box, the compact box's answer (compactAnswer; OUTSIDE for a candidate whose
  // child mask rejects the point): the filter first, then the box and the inside test. Inline in
  // findCell.
  inline bool holdsPoint(std::size_t id, KxCompactBox::Answer box, const KbVec3<double>& point,
                         std::vector<double>& weights, const KiCellFilterI* filter,
                         std::size_t& numNodes) const;
  const KiVolumeTopologyExplicitI* m_topology;
  // Learnt at each build.
  ObjectLayout m_objects;
};
