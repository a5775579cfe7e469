// Cell boxes of meshes whose cells are explicit node lists over a KiGeometryI.
#pragma once

#include <cstddef>

#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"
#include "probe/KxCellBbox.h"
#include "structured/KxCellNodeIdCheck.h"

template <typename T>
class KxCellBboxUnstructured : public virtual KxCellBbox<T> {
 public:
  class CalculatorUnstructured : public virtual KxCellBbox<T>::Calculator {
   public:
    explicit CalculatorUnstructured(const KiGeometryI& geometry) : m_geometry(&geometry) {}

    // Grows box (normally the inverted box) over the nodes of cell, asking getNumNodes after
    // every node. Every node id is checked against nodes before the geometry sees it; id only
    // names the cell in the message.
    void computeCellBbox(const KiCell& cell, const T& id, const KxNodeIdRange& nodes,
                         KxBox3d& box) const {
      for (std::size_t n = 0; n < cell.getNumNodes(); ++n) {
        const std::size_t node = cell.getNodeIndex(n);
        kxCheckNodeId(nodes, id, node);
        box.extend(m_geometry->getCoord(node));
      }
    }

   protected:
    const KiGeometryI* m_geometry;
  };

 protected:
  KxCellBboxUnstructured() = default;
};
