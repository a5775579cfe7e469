// Cell boxes of meshes whose cells are addressed by (i, j, k).
#pragma once

#include <cstddef>
#include <new>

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
  // Final and defined here, so that the octree's box pass calls computeBbox directly.
  class CalculatorCurvilinear final : public KxCellBbox<KxTriplet>::Calculator {
   public:
    explicit CalculatorCurvilinear(const KiGeometryIjk& geometry) : m_geometry(&geometry) {}
    void computeBbox(const KxTriplet& id, KxBox3d& box) const override {
      box = KxBox3d::inverted();
      const std::size_t i = id.getI(), j = id.getJ(), k = id.getK();
      KxPointBlock<8> coords;
      for (std::size_t a = 0; a < 2; ++a) {
        for (std::size_t b = 0; b < 2; ++b) {
          for (std::size_t c = 0; c < 2; ++c)
            new (coords.slot(4 * a + 2 * b + c))
                KbVec3<double>(m_geometry->getCoord(i + a, j + b, k + c));
        }
      }
      box.extend(coords.data(), 8);
    }

   private:
    const KiGeometryIjk* m_geometry;
  };

  KxCellBboxCurvilinear(const KiVolumeMeshCurvilinear& mesh, bool cacheBoxes);
};

// Boxes of the hexahedra of a hexahedron-ijk mesh, over its explicit node coordinates.
class KxCellBboxHexaIjk : public KxCellBboxUnstructured<KxTriplet>, public KxCellBboxIjk {
 public:
  // Final and defined here, so that the octree's box pass calls computeBbox directly.
  class CalculatorHexaIjk final : public KxCellBboxUnstructured<KxTriplet>::CalculatorUnstructured {
   public:
    CalculatorHexaIjk(const KiGeometryI& geometry, const KiHexahedronTopologyExplicitIjk& topology)
        : CalculatorUnstructured(geometry), m_topology(&topology) {}
    // Node ids outside [0, getEndNodeId) throw std::out_of_range before the geometry sees them.
    void computeBbox(const KxTriplet& id, KxBox3d& box) const override {
      box = KxBox3d::inverted();
      std::size_t n[8];
      m_topology->getCellNodeIds(id.getI(), id.getJ(), id.getK(), n[0], n[1], n[2], n[3], n[4],
                                 n[5], n[6], n[7]);
      const KxNodeIdRange nodes = getCheckedRange();
      KxPointBlock<8> coords;
      for (int c = 0; c < 8; ++c) {
        kxCheckNodeId(nodes, id, n[c]);
        new (coords.slot(static_cast<std::size_t>(c))) KbVec3<double>(m_geometry->getCoord(n[c]));
      }
      box.extend(coords.data(), 8);
    }

   protected:
    KxNodeIdRange getNodeRange() const override {
      return KxNodeIdRange(0, m_topology->getEndNodeId());
    }

   private:
    const KiHexahedronTopologyExplicitIjk* m_topology;
  };

  KxCellBboxHexaIjk(const KiVolumeMeshHexahedronIjk& mesh, bool cacheBoxes);
};
