// Cell octrees of meshes whose cells are addressed by (i, j, k): curvilinear and hexahedron-ijk.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "framework/KxParallel.h"
#include "framework/KxTriplet.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiMesh.h"
#include "probe/KxCellOctreeUnstructured.h"
#include "probe/KxGeometryBox.h"
#include "structured/KxCurvilinearCellCorners.h"
#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

// Cells are inserted with i running fastest, then j, then k, so among cells holding a point the
// first in k, j, i order wins. The cell counts are taken at every build, so a mesh whose counts
// changed (with a new topology stamp) is rebuilt to its new cells.
class KxCellOctreeIjk : public virtual KxCellOctree<KxTriplet> {
 public:
  ~KxCellOctreeIjk() override = default;

  // nk nj ni of the mesh, asked now.
  std::size_t getNumCells() const override;
  void insertAllCells() override;

  // The first candidate of the point's leaf that the filter (null: none) accepts, whose box holds
  // the point and whose hexahedron holds it; the undefined triplet when none does. weights
  // receives the 8 node weights (enlarged first when shorter). Rebuilds first when the mesh
  // changed. Several threads may call it at once: the cell views are built per call.
  virtual KxTriplet findCell(const KbVec3<double>& point, std::vector<double>& weights,
                             const KiCellFilterIjk* filter) = 0;

 protected:
  KxCellOctreeIjk(const KiTopologyIjk& topology, const KiGeometry& geometry)
      : KxCellOctree<KxTriplet>(&topology, &geometry), m_topologyIjk(&topology) {}

  // Takes the cell boxes of mesh (Bbox) and builds the tree over geometry, the mesh's, taking
  // known's box (null: none) when it is the geometry's at its current stamp.
  template <typename Bbox, typename Mesh>
  void build(const Mesh& mesh, const KiGeometry& geometry, const KxGeometryBox* known) {
    m_cellBbox = std::make_unique<Bbox>(mesh, m_cacheCellBbox);
    refresh(geometry, false, known);
  }
  // The candidate loop shared by both mesh kinds; View gives the hexahedron of (i, j, k).
  // The mesh's counts, checked, as the strides and the walk over its cells; returns the count.
  std::size_t takeCounts(KxParallel::IjkWalk& cells);
  // Whether the cell at a walk's position is live.
  struct Live {
    const KiTopologyIjk* topology;
    bool hasDead;
    bool operator()(std::size_t, const KxParallel::IjkWalk::At& at) const {
      return !hasDead || !topology->isDead(at.i, at.j, at.k);
    }
  };
  template <typename View>
  KxTriplet findIn(const View& view, const KiGeometryI& geometry, const KbVec3<double>& point,
                   std::vector<double>& weights, const KiCellFilterIjk* filter) const;
  // Whether the cell at linear index holds the point, tested as findIn tests each candidate, box
  // being its compact box's answer (compactAnswer; OUTSIDE for a candidate whose child mask rejects
  // the point): the filter, the cell's box, the inside test (which fills weights, enlarged first
  // when shorter); id receives the cell once the filter accepts it and its box may hold the point.
  template <typename View>
  bool holdsIn(const View& view, const KiGeometryI& geometry, std::size_t index,
               KxCompactBox::Answer box, const KbVec3<double>& point, std::vector<double>& weights,
               const KiCellFilterIjk* filter, KxTriplet& id) const;
  // The inside test of cell (i, j, k), after its box test; weights as holdsIn's.
  template <typename View>
  static bool cellHolds(const View& view, const KiGeometryI& geometry, std::size_t i, std::size_t j,
                        std::size_t k, const KbVec3<double>& point, std::vector<double>& weights);

  const KiTopologyIjk* m_topologyIjk;
};

// Curvilinear volume mesh: implicit hexahedra over the (i, j, k) grid nodes.
class KxCellOctreeCurvilinear : public KxCellOctreeIjk {
 public:
  // The build takes known's box (null: none) when it is the geometry's at its current stamp.
  explicit KxCellOctreeCurvilinear(const KiVolumeMeshCurvilinear& mesh,
                                   const KxGeometryBox* known = nullptr);
  ~KxCellOctreeCurvilinear() override;

  // The grid's hexahedra as findCell tests them, for callers that walk the leaves themselves;
  // one per thread.
  class Cells {
   public:
    explicit Cells(const KxCellOctreeCurvilinear& octree);
    // Whether the cell at linear index holds the point, as findCell tests a candidate that its
    // child mask and compact box let through (weights as findCell's). Reads only.
    bool holdsPoint(std::size_t index, const KbVec3<double>& point, std::vector<double>& weights,
                    const KiCellFilterIjk* filter) const;
    // The inside test of cell (i, j, k) of corners' grid, as the look-ups make it once the
    // filter and the cell's box let the point through (weights as findCell's).
    static bool cellHolds(const KxCurvilinearCellCorners& corners, std::size_t i, std::size_t j,
                          std::size_t k, const KbVec3<double>& point, std::vector<double>& weights);

   private:
    const KxCellOctreeCurvilinear* m_octree;
    const KxCurvilinearCellCorners m_corners;
  };

  // The box pass reads the grid's nodes row by row (KxCellBboxCurvilinear::RowWalk).
  void insertAllCells() override;
  KxTriplet findCell(const KbVec3<double>& point, std::vector<double>& weights,
                     const KiCellFilterIjk* filter) override;

 private:
  const KiGeometryIjk* m_geometry;
};

// Hexahedron-ijk mesh: the application's hexahedra over its explicit nodes. A cell naming a node
// id outside [0, getEndNodeId) makes the build throw std::out_of_range naming the cell and the id.
class KxCellOctreeHexahedronIjk : public KxCellOctreeIjk,
                                  public KxCellOctreeUnstructured<KxTriplet> {
 public:
  // The build takes known's box (null: none) when it is the geometry's at its current stamp.
  explicit KxCellOctreeHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh,
                                     const KxGeometryBox* known = nullptr);
  ~KxCellOctreeHexahedronIjk() override;

  using KxCellOctreeIjk::getNumCells;
  using KxCellOctreeIjk::insertAllCells;
  KxTriplet findCell(const KbVec3<double>& point, std::vector<double>& weights,
                     const KiCellFilterIjk* filter) override;

  // The application's hexahedra as findCell tests them, for callers that walk the leaves
  // themselves; one per thread.
  class Cells {
   public:
    explicit Cells(const KxCellOctreeHexahedronIjk& octree);
    // Whether the cell at linear index holds the point, as findCell tests a candidate that its
    // child mask and compact box let through (weights as findCell's). Reads only.
    bool holdsPoint(std::size_t index, const KbVec3<double>& point, std::vector<double>& weights,
                    const KiCellFilterIjk* filter) const;
    // The inside test of hexahedron (i, j, k) of topology over geometry, as the look-ups make it
    // once the filter and the cell's box let the point through (weights as findCell's).
    static bool cellHolds(const KxHexahedronTopologyExplicitIjk& topology,
                          const KiGeometryI& geometry, std::size_t i, std::size_t j, std::size_t k,
                          const KbVec3<double>& point, std::vector<double>& weights);

   private:
    const KxCellOctreeHexahedronIjk* m_octree;
    const KxHexahedronTopologyExplicitIjk m_topology;
  };

 private:
  const KiHexahedronTopologyExplicitIjk* m_topology;
};
