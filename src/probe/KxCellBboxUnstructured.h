// Cell boxes of meshes whose cells are explicit node lists over a KiGeometryI.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cells/KxQuadraticControlPoints.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"
#include "probe/KxCellBbox.h"
#include "probe/KxNodeCoordCache.h"
#include "structured/KxCellNodeIdCheck.h"

template <typename T>
class KxCellBboxUnstructured : public virtual KxCellBbox<T> {
 public:
  class CalculatorUnstructured : public virtual KxCellBbox<T>::Calculator {
   public:
    explicit CalculatorUnstructured(const KiGeometryI& geometry) : m_geometry(&geometry) {}

    // Grows box (normally the inverted box) over the nodes of cell, asking getNumNodes once, and
    // over the control points of a quadratic cell (kxQuadraticVolumeOf), whose curved edges and
    // faces may bulge past its nodes; true for such a cell. Every node id is checked against
    // nodes before the geometry sees it; id only names the cell in the message, which names the
    // first id outside. By blocks of up to s_block nodes, the node ids are asked, checked at
    // once, then their coordinates asked, and those folded into the box: no check waits between
    // two calls, and the box is not reloaded around every call (a cell of at most s_block nodes
    // has its box folded once, after the last call, with nothing of it kept across a call).
    __attribute__((always_inline)) bool computeCellBbox(const KiCell& cell, const T& id,
                                                        const KxNodeIdRange& nodes,
                                                        KxBox3d& box) const {
      return computeCellBbox(cell, id, nodes, *m_geometry, box);
    }
    // The same over geometry, the calculator's.
    __attribute__((always_inline)) static bool computeCellBbox(const KiCell& cell, const T& id,
                                                               const KxNodeIdRange& nodes,
                                                               const KiGeometryI& geometry,
                                                               KxBox3d& box) {
      const auto coordOf = [&geometry](std::size_t node, void* slot) {
        new (slot) KbVec3<double>(geometry.getCoord(node));
      };
      const std::size_t numNodes = cell.getNumNodes();
      if (numNodes <= s_block) {
        foldBlock<0>(cell, id, nodes, numNodes, coordOf, box);
        return false;
      }
      return foldMany(cell, id, nodes, numNodes, coordOf, box);
    }
    // Writes into box the inverted box grown as computeCellBbox grows it, with the coordinates
    // through cache, which the cells before cell in the same walk over geometry filled. The calls
    // are those of computeCellBbox but the getCoord of the nodes cache holds; cells of four and
    // eight nodes have theirs unrolled. box is written after the calls only.
    __attribute__((always_inline)) static bool computeCellBbox(const KiCell& cell, const T& id,
                                                               const KxNodeIdRange& nodes,
                                                               const KiGeometryI& geometry,
                                                               KxNodeCoordCache& cache,
                                                               KxBox3d& box) {
      const auto coordOf = [&geometry, &cache](std::size_t node, void* slot) {
        cache.get(geometry, node, slot);
      };
      const std::size_t numNodes = cell.getNumNodes();
      if (numNodes == 8) {
        foldBlock<8, true>(cell, id, nodes, numNodes, coordOf, box);
      } else if (numNodes == 4) {
        foldBlock<4, true>(cell, id, nodes, numNodes, coordOf, box);
      } else if (numNodes <= s_block) {
        foldBlock<0, true>(cell, id, nodes, numNodes, coordOf, box);
      } else {
        KxBox3d grown = KxBox3d::inverted();
        const bool quadratic = foldMany(cell, id, nodes, numNodes, coordOf, grown);
        box = grown;
        return quadratic;
      }
      return false;
    }

    // From now until endPass, the node ids the cells may name are asked once rather than once
    // per cell; the pass starts with no quadratic cell seen.
    void beginPass() {
      m_passRange = getNodeRange();
      m_inPass = true;
      m_quadratic.store(false, std::memory_order_relaxed);
    }
    void endPass() { m_inPass = false; }

    // The node ids the cells may name: the range of the pass while one runs.
    KxNodeIdRange getCheckedRange() const { return m_inPass ? m_passRange : getNodeRange(); }
    bool isInPass() const { return m_inPass; }
    // Whether a box computed since the last beginPass was a quadratic cell's, which may reach
    // past the box of every node of the mesh.
    bool sawQuadratic() const { return m_quadratic.load(std::memory_order_relaxed); }

   protected:
    // The node ids the topology may name.
    virtual KxNodeIdRange getNodeRange() const = 0;

    // Records that a box was a quadratic cell's; any thread may, the flag is read after the pass.
    void noteQuadratic() const {
      if (!m_quadratic.load(std::memory_order_relaxed)) {
        m_quadratic.store(true, std::memory_order_relaxed);
      }
    }

    const KiGeometryI* m_geometry;

   private:
    static constexpr std::size_t s_block = 8;
    // Takes no part in a fold by blocks.
    struct IgnoreBlock {
      void operator()(std::size_t, const KbVec3<double>*, std::size_t) const {}
    };

    // A cell of count (t_count when not 0) nodes, at most s_block: asked, then folded into box,
    // or into the inverted box written into box when t_write.
    template <std::size_t t_count, bool t_write = false, typename CoordOf>
    __attribute__((always_inline)) static void foldBlock(const KiCell& cell, const T& id,
                                                         const KxNodeIdRange& nodes,
                                                         std::size_t count, const CoordOf& coordOf,
                                                         KxBox3d& box) {
      KxPointBlock<s_block> coords;
      std::size_t ids[s_block];
      askBlock<t_count>(cell, id, nodes, 0, count, coordOf, ids, coords);
      if (t_write) box = KxBox3d::inverted();
      extendByFours(box, coords, t_count != 0 ? t_count : count);
    }
    // A cell of count nodes, more than s_block: folded by blocks of s_block as foldBlocks folds
    // them, then, for a quadratic cell, over its control points too; true for such a cell.
    template <typename CoordOf>
    __attribute__((noinline)) static bool foldMany(const KiCell& cell, const T& id,
                                                   const KxNodeIdRange& nodes, std::size_t count,
                                                   const CoordOf& coordOf, KxBox3d& box) {
      if (count > kxMaxControlPoints) {
        foldBlocks(cell, id, nodes, count, coordOf, box);
        return false;
      }
      KxPointBlock<kxMaxControlPoints> points;
      foldBlocks(cell, id, nodes, count, coordOf, box,
                 [&](std::size_t first, const KbVec3<double>* coords, std::size_t block) {
                   for (std::size_t n = 0; n < block; ++n) {
                     new (points.slot(first + n)) KbVec3<double>(coords[n]);
                   }
                 });
      const KxQuadraticVolume kind = kxQuadraticVolumeOf(cell, count);
      if (kind == KxQuadraticVolume::None) return false;
      KbVec3<double> control[kxMaxControlPoints];
      box.extend(control, kxQuadraticControlPoints(kind, points.data(), control));
      return true;
    }
    // A cell of count nodes, more than s_block: by blocks of s_block, each block's coordinates
    // also handed to onBlock(first node, coordinates, count).
    template <typename CoordOf, typename OnBlock = IgnoreBlock>
    static void foldBlocks(const KiCell& cell, const T& id, const KxNodeIdRange& nodes,
                           std::size_t count, const CoordOf& coordOf, KxBox3d& box,
                           const OnBlock& onBlock = OnBlock()) {
      KxPointBlock<s_block> coords;
      std::size_t ids[s_block];
      for (std::size_t first = 0; first < count; first += s_block) {
        const std::size_t block = std::min(s_block, count - first);
        askBlock<0>(cell, id, nodes, first, block, coordOf, ids, coords);
        box.extend(coords.data(), block);
        onBlock(first, coords.data(), block);
      }
    }

    // The coordinates of the count (t_count when not 0) nodes of cell from its node first on,
    // into coords: their ids first (into ids), checked, then their coordinates (coordOf(id,
    // slot)).
    template <std::size_t t_count, typename CoordOf>
    __attribute__((always_inline)) static void askBlock(const KiCell& cell, const T& id,
                                                        const KxNodeIdRange& nodes,
                                                        std::size_t first, std::size_t count,
                                                        const CoordOf& coordOf, std::size_t* ids,
                                                        KxPointBlock<s_block>& coords) {
      if constexpr (t_count != 0) {
        // A count of the ids inside: a compare and an add with carry each.
        std::size_t inside = 0;
#pragma GCC unroll 8
        for (std::size_t n = 0; n < t_count; ++n) {
          ids[n] = cell.getNodeIndex(first + n);
          inside += nodes.contains(ids[n]);
        }
        if (inside != t_count) throwOutside(nodes, id, ids, t_count);
#pragma GCC unroll 8
        for (std::size_t n = 0; n < t_count; ++n) coordOf(ids[n], coords.slot(n));
      } else {
        bool outside = false;
        for (std::size_t n = 0; n < count; ++n) {
          ids[n] = cell.getNodeIndex(first + n);
          outside |= !nodes.contains(ids[n]);
        }
        if (outside) throwOutside(nodes, id, ids, count);
        for (std::size_t n = 0; n < count; ++n) coordOf(ids[n], coords.slot(n));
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
    mutable std::atomic<bool> m_quadratic{false};
  };

  bool boxesPastNodes() const override {
    const auto* calculator = dynamic_cast<const CalculatorUnstructured*>(this->m_calculator.get());
    return calculator != nullptr && calculator->sawQuadratic();
  }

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
