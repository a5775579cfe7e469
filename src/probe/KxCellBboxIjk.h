// Cell boxes of meshes whose cells are addressed by (i, j, k).
#pragma once

#include <cstddef>

#include "framework/KxTriplet.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTopology.h"
#include "probe/KxCellBboxUnstructured.h"

// Holds the storing manager of (i, j, k) cells.
class KxCellBboxIjk : public virtual KxCellBbox<KxTriplet> {
 public:
  // Stores the box of cell (i, j, k) at i + ni j + ni nj k. The counts and strides are taken
  // anew at every build, so a mesh whose counts changed is stored to its new cells; a cell
  // outside the counts of the last build gets the empty box.
  class StorageManagerIjk : public KxCellBbox<KxTriplet>::StorageManager {
   public:
    explicit StorageManagerIjk(const KiTopologyIjk& topology);
    void setCalculator(const KxCellBbox<KxTriplet>::Calculator* calculator) override;

   protected:
    const KxBox3d& storedBbox(const KxTriplet& id) const override;

   private:
    const KiTopologyIjk* m_topology;
    std::size_t m_ni = 0, m_nj = 0, m_nk = 0;
  };

 protected:
  KxCellBboxIjk(const KiTopologyIjk& topology, bool cacheBoxes);
};

// Boxes of curvilinear cells: the 8 grid nodes (i, j, k) to (i + 1, j + 1, k + 1).
class KxCellBboxCurvilinear : public KxCellBboxIjk {
 public:
  class CalculatorCurvilinear : public KxCellBbox<KxTriplet>::Calculator {
   public:
    explicit CalculatorCurvilinear(const KiGeometryIjk& geometry) : m_geometry(&geometry) {}
    void computeBbox(const KxTriplet& id, KxBox3d& box) const override;

   private:
    const KiGeometryIjk* m_geometry;
  };

  KxCellBboxCurvilinear(const KiVolumeMeshCurvilinear& mesh, bool cacheBoxes);
};

// Boxes of the hexahedra of a hexahedron-ijk mesh, over its explicit node coordinates.
class KxCellBboxHexaIjk : public KxCellBboxUnstructured<KxTriplet>, public KxCellBboxIjk {
 public:
  class CalculatorHexaIjk : public KxCellBboxUnstructured<KxTriplet>::CalculatorUnstructured {
   public:
    CalculatorHexaIjk(const KiGeometryI& geometry, const KiHexahedronTopologyExplicitIjk& topology)
        : CalculatorUnstructured(geometry), m_topology(&topology) {}
    // Node ids outside [0, getEndNodeId) throw std::out_of_range before the geometry sees them.
    void computeBbox(const KxTriplet& id, KxBox3d& box) const override;

   protected:
    KxNodeIdRange getNodeRange() const override {
      return KxNodeIdRange(0, m_topology->getEndNodeId());
    }

   private:
    const KiHexahedronTopologyExplicitIjk* m_topology;
  };

  KxCellBboxHexaIjk(const KiVolumeMeshHexahedronIjk& mesh, bool cacheBoxes);
};
