// Cell boxes of meshes whose cells are explicit node lists over a KiGeometryI.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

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

    // Grows box (normally the inverted box) over the nodes of cell, asking getNumNodes once.
    // Every node id is checked against nodes before the geometry sees it; id only names the cell
    // in the message. The coordinates of up to s_block nodes are asked before they are folded into
    // the box, so that the box is not reloaded around every call; a cell of at most s_block nodes
    // has its box folded once, after the last call, with nothing of it kept across a call.
    __attribute__((always_inline)) void computeCellBbox(const KiCell& cell, const T& id,
                                                        const KxNodeIdRange& nodes,
                                                        KxBox3d& box) const {
      const std::size_t numNodes = cell.getNumNodes();
      KxPointBlock<s_block> coords;
      if (numNodes <= s_block) {
        for (std::size_t n = 0; n < numNodes; ++n) {
          const std::size_t node = cell.getNodeIndex(n);
          kxCheckNodeId(nodes, id, node);
          new (coords.slot(n)) KbVec3<double>(m_geometry->getCoord(node));
        }
        box.extend(coords.data(), numNodes);
        return;
      }
      for (std::size_t first = 0; first < numNodes; first += s_block) {
        const std::size_t count = std::min(s_block, numNodes - first);
        for (std::size_t n = 0; n < count; ++n) {
          const std::size_t node = cell.getNodeIndex(first + n);
          kxCheckNodeId(nodes, id, node);
          new (coords.slot(n)) KbVec3<double>(m_geometry->getCoord(node));
        }
        box.extend(coords.data(), count);
      }
    }

    // From now until endPass, the node ids the cells may name are asked once rather than once
    // per cell.
    void beginPass() {
      m_passRange = getNodeRange();
      m_inPass = true;
    }
    void endPass() { m_inPass = false; }

    // The node ids the cells may name: the range of the pass while one runs.
    KxNodeIdRange getCheckedRange() const { return m_inPass ? m_passRange : getNodeRange(); }

   protected:
    // The node ids the topology may name.
    virtual KxNodeIdRange getNodeRange() const = 0;

    const KiGeometryI* m_geometry;

   private:
    static constexpr std::size_t s_block = 8;
    KxNodeIdRange m_passRange{0, 0};
    bool m_inPass = false;
  };

 protected:
  KxCellBboxUnstructured() = default;

  void beginBoxPass() override {
    if (auto* calculator = unstructuredCalculator()) calculator->beginPass();
  }
  void endBoxPass() override {
    if (auto* calculator = unstructuredCalculator()) calculator->endPass();
  }

 private:
  CalculatorUnstructured* unstructuredCalculator() {
    return dynamic_cast<CalculatorUnstructured*>(this->m_calculator.get());
  }
};
