// Cell boxes of an unstructured volume mesh, cells by index.
#pragma once

#include <cstddef>

#include "gridlux/KiMesh.h"
#include "gridlux/KiTopology.h"
#include "probe/KxCellBboxUnstructured.h"

class KxCellBboxUnstructuredI : public KxCellBboxUnstructured<std::size_t> {
 public:
  // Final and defined here, so that the octree's box pass calls computeBbox directly; inlined
  // there, so that the box of a cell of at most eight nodes stays in registers from its fold to
  // the compact and quantised boxes.
  class CalculatorUnstructuredI final
      : public KxCellBboxUnstructured<std::size_t>::CalculatorUnstructured {
   public:
    CalculatorUnstructuredI(const KiGeometryI& geometry, const KiVolumeTopologyExplicitI& topology)
        : CalculatorUnstructured(geometry), m_topology(&topology) {}
    // The inverted box for a cell without nodes or without a cell object.
    __attribute__((always_inline)) void computeBbox(const std::size_t& id,
                                                    KxBox3d& box) const override {
      box = KxBox3d::inverted();
      const KiCell* cell = m_topology->getCell(id);
      if (cell == nullptr) return;
      if (computeCellBbox(*cell, id, getCheckedRange(), box)) noteQuadratic();
    }

    // The walk computeBboxes serves, and what one walk over consecutive batches keeps between
    // them.
    using BatchWalk = KxParallel::IndexWalk;
    using BatchScratch = KxNodeCoordCache;

    // computeBbox of the cells first to first + count - 1 into boxes, for those that live(id, id)
    // tells live (alive[i]; the others are not asked for), in order; done receives the index in
    // the batch of the cell being computed, the one that threw when a box throws. Within a box
    // pass the node range is read once. scratch serves one walk on one thread over one geometry
    // (batches in order, starting from a new one): the coordinates of the nodes that cells
    // already walked named come from it.
    template <typename Live>
    void computeBboxes(std::size_t first, std::size_t count, const BatchWalk&, std::size_t& at,
                       const Live& live, KxBox3d* boxes, unsigned char* alive, std::size_t& done,
                       BatchScratch& scratch) const {
      const KiVolumeTopologyExplicitI* topology = m_topology;
      const KiGeometryI* geometry = m_geometry;
      const bool inPass = isInPass();
      const KxNodeIdRange passNodes = inPass ? getCheckedRange() : KxNodeIdRange(0, 0);
      KxNodeIdRange cellNodes(0, 0);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t id = first + i;
        done = i;
        alive[i] = live(id, id);
        if (!alive[i]) continue;
        const KiCell* cell = topology->getCell(id);
        if (cell == nullptr) {
          boxes[i] = KxBox3d::inverted();
          continue;
        }
        const KxNodeIdRange& nodes = inPass ? passNodes : (cellNodes = getCheckedRange());
        if (computeCellBbox(*cell, id, nodes, *geometry, scratch, boxes[i])) noteQuadratic();
      }
      at = first + count;
    }

   protected:
    KxNodeIdRange getNodeRange() const override { return KxNodeIdRange(*m_topology); }

   private:
    const KiVolumeTopologyExplicitI* m_topology;
  };

  // Stores one box per cell id, as many as the topology has cells when the build starts.
  class StorageManagerI : public KxCellBbox<std::size_t>::StorageManager {
   public:
    explicit StorageManagerI(const KiVolumeTopologyExplicitI& topology) : m_topology(&topology) {}
    void setCalculator(const KxCellBbox<std::size_t>::Calculator* calculator) override;

   protected:
    // An id past the stored boxes (a cell count that grew during the build) gets the empty box.
    const KxBox3d& storedBbox(const std::size_t& id) const override {
      return id < m_boxes.size() ? m_boxes[id] : s_outside;
    }

   private:
    const KiVolumeTopologyExplicitI* m_topology;
  };

  KxCellBboxUnstructuredI(const KiVolumeMeshUnstructured& mesh, bool cacheBoxes);
};
