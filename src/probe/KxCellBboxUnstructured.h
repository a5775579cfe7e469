// Cell boxes of meshes whose cells are explicit node lists over a KiGeometryI.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // in the message, which names the first id outside. By blocks of up to s_block nodes, the
    // node ids are asked, checked at once, then their coordinates asked, and those folded into
    // the box: no check waits between two calls, and the box is not reloaded around every call (a
    // cell of at most s_block nodes has its box folded once, after the last call, with nothing of
    // it kept across a call).
    __attribute__((always_inline)) void computeCellBbox(const KiCell& cell, const T& id,
                                                        const KxNodeIdRange& nodes,
                                                        KxBox3d& box) const {
      computeCellBbox(cell, id, nodes, *m_geometry, box);
    }
    // The same over geometry, the calculator's.
    __attribute__((always_inline)) static void computeCellBbox(const KiCell& cell, const T& id,
                                                               const KxNodeIdRange& nodes,
                                                               const KiGeometryI& geometry,
                                                               KxBox3d& box) {
      const std::size_t numNodes = cell.getNumNodes();
      KxPointBlock<s_block> coords;
      std::size_t ids[s_block];
      if (numNodes <= s_block) {
        askBlock(cell, id, nodes, geometry, 0, numNodes, ids, coords);
        extendByFours(box, coords, numNodes);
        return;
      }
      for (std::size_t first = 0; first < numNodes; first += s_block) {
        const std::size_t count = std::min(s_block, numNodes - first);
        askBlock(cell, id, nodes, geometry, first, count, ids, coords);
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
    bool isInPass() const { return m_inPass; }

   protected:
    // The node ids the topology may name.
    virtual KxNodeIdRange getNodeRange() const = 0;

    const KiGeometryI* m_geometry;

   private:
    static constexpr std::size_t s_block = 8;

    // The coordinates of the count nodes of cell from its node first on, into coords: their ids
    // first (into ids), checked, then their coordinates.
    __attribute__((always_inline)) static void askBlock(
        const KiCell& cell, const T& id, const KxNodeIdRange& nodes, const KiGeometryI& geometry,
        std::size_t first, std::size_t count, std::size_t* ids, KxPointBlock<s_block>& coords) {
      bool outside = false;
      for (std::size_t n = 0; n < count; ++n) {
        ids[n] = cell.getNodeIndex(first + n);
        outside |= !nodes.contains(ids[n]);
      }
      if (outside) throwOutside(nodes, id, ids, count);
      for (std::size_t n = 0; n < count; ++n) {
        new (coords.slot(n)) KbVec3<double>(geometry.getCoord(ids[n]));
      }
    }

    // The exception of the first of ids[0, count) outside nodes.
    [[noreturn]] __attribute__((noinline, cold)) static void throwOutside(
        const KxNodeIdRange& nodes, const T& id, const std::size_t* ids, std::size_t count) {
      kxCheckNodeId(nodes, id, ids[nodes.findOutside(ids, count)]);
      throw std::logic_error("cell octree: no node id outside the range");
    }

    // box.extend(coords, count) for count 0 to s_block, four points at a time without a loop (the
    // bounds stay in registers): the slots from count up to the next multiple of four are filled
    // with copies of the first point, which change no bound (a minimum or maximum that already
    // holds a point keeps its bits when the point comes again, as a NaN is skipped again).
    __attribute__((always_inline)) static void extendByFours(KxBox3d& box,
                                                             KxPointBlock<s_block>& coords,
                                                             std::size_t count) {
      if (count == 0) return;
      const std::size_t padded = (count + 3) & ~std::size_t(3);
      for (std::size_t n = count; n < padded; ++n) {
        new (coords.slot(n)) KbVec3<double>(coords.data()[0]);
      }
      const KbVec3<double>* p = coords.data();
#if defined(__SSE2__)
      // As KxBox3d::extend: min(p, bound) keeps its second operand, the bound, for NaN.
      const __m128d v23 = _mm_loadu_pd(box.v + 2), v45 = _mm_loadu_pd(box.v + 4);
      __m128d loXY = _mm_loadu_pd(box.v), loZ = v23;
      __m128d hiXY = _mm_shuffle_pd(v23, v45, 1), hiZ = _mm_unpackhi_pd(v45, v45);
      const auto fold = [&](const KbVec3<double>* four) {
#pragma GCC unroll 4
        for (int n = 0; n < 4; ++n) {
          const __m128d xy = _mm_loadu_pd(&four[n].x), z = _mm_load_sd(&four[n].z);
          loXY = _mm_min_pd(xy, loXY);
          hiXY = _mm_max_pd(xy, hiXY);
          loZ = _mm_min_sd(z, loZ);
          hiZ = _mm_max_sd(z, hiZ);
        }
      };
      fold(p);
      if (padded > 4) fold(p + 4);
      _mm_storeu_pd(box.v, loXY);
      _mm_storeu_pd(box.v + 2, _mm_unpacklo_pd(loZ, hiXY));
      _mm_storeu_pd(box.v + 4, _mm_shuffle_pd(hiXY, hiZ, 1));
#else
      box.extend(p, padded);
#endif
    }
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
