// Shared part of the logical slices: the layer of an axis and the data sets of structured slices.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"

#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedDataSetIj.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiSliceAxis.h"
#include "gridlux/KiTopology.h"

// One cell layer of an ijk block: the slice axis A, the in-plane axes P < Q (the surface's I and
// J), their cell counts and the chosen cell and node layers.
struct KxSliceLayer {
  std::size_t axis = 0, axisP = 1, axisQ = 2;
  std::size_t nA = 0, nP = 0, nQ = 0;
  std::size_t cell = 0, node = 0;

  // The layer of sliceIndex along axis with node layer `node`; an index from nA on gives the far
  // face of the last layer. False, and nothing to slice, for an axis other than I, J and K or a
  // block without cells along the axis.
  static bool make(KiSliceAxis axis, std::size_t sliceIndex, std::size_t node,
                   const KiTopologyIjk& topology, KxSliceLayer& out);
  // The volume index (i, j, k) of in-plane position (p, q) at layer index `layer`.
  std::array<std::size_t, 3> ijk(std::size_t p, std::size_t q, std::size_t layer) const {
    std::array<std::size_t, 3> out{};
    out[axis] = layer;
    out[axisP] = p;
    out[axisQ] = q;
    return out;
  }
};

// Node layer of a slice: sliceIndex, or the one after it on the upper face (saturating, so that
// the largest index still names the far face).
std::size_t kxSliceNodeLayer(std::size_t sliceIndex, bool upperFace);

// body(first, end) over rows [0, rows) of rowSize items each: in one call on the calling thread
// unless parallel and the rows hold more than a few thousand items, else over chunks of rows on
// the module's arena (each row in one chunk).
template <typename Body>
void kxForSliceRows(bool parallel, std::size_t rows, std::size_t rowSize, const Body& body) {
  constexpr std::size_t kGrain = 4096;
  if (!parallel || rows < 2 || rows * rowSize <= kGrain) {
    body(std::size_t{0}, rows);
    return;
  }
  const std::size_t grainRows =
      std::max<std::size_t>(1, kGrain / std::max<std::size_t>(1, rowSize));
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, rows, grainRows),
      [&body](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); }, partitioner);
}

// Carries ijk data sets onto a structured slice: PER_CELL sets are read at the cell layer (nP x nQ
// values), others at the node layer ((nP + 1) x (nQ + 1) values), value (p, q) at p + q x first
// size; an index from nA on reads the last layer. Counts are read from the topology at each call.
// With parallel, large layers are read on several threads at once (same values).
class KxLogicalSliceExtractDataSet {
 public:
  explicit KxLogicalSliceExtractDataSet(const KiTopologyIjk& topology, bool parallel = false)
      : m_topology(&topology), m_parallel(parallel) {}

  void fillScalarSetAlongI(const KiScalardSetIjk& set, std::size_t sliceIndex,
                           std::size_t nodeLayer, KeXtractedScalarSetIj<double>& result) const {
    fill(KiSliceAxis::I, set, sliceIndex, nodeLayer, result);
  }
  void fillScalarSetAlongJ(const KiScalardSetIjk& set, std::size_t sliceIndex,
                           std::size_t nodeLayer, KeXtractedScalarSetIj<double>& result) const {
    fill(KiSliceAxis::J, set, sliceIndex, nodeLayer, result);
  }
  void fillScalarSetAlongK(const KiScalardSetIjk& set, std::size_t sliceIndex,
                           std::size_t nodeLayer, KeXtractedScalarSetIj<double>& result) const {
    fill(KiSliceAxis::K, set, sliceIndex, nodeLayer, result);
  }
  void fillVec3SetAlongI(const KiVec3dSetIjk& set, std::size_t sliceIndex, std::size_t nodeLayer,
                         KeXtractedVec3SetIj<KbVec3<double>>& result) const {
    fill(KiSliceAxis::I, set, sliceIndex, nodeLayer, result);
  }
  void fillVec3SetAlongJ(const KiVec3dSetIjk& set, std::size_t sliceIndex, std::size_t nodeLayer,
                         KeXtractedVec3SetIj<KbVec3<double>>& result) const {
    fill(KiSliceAxis::J, set, sliceIndex, nodeLayer, result);
  }
  void fillVec3SetAlongK(const KiVec3dSetIjk& set, std::size_t sliceIndex, std::size_t nodeLayer,
                         KeXtractedVec3SetIj<KbVec3<double>>& result) const {
    fill(KiSliceAxis::K, set, sliceIndex, nodeLayer, result);
  }

  // The fill of the axis; any other axis, or no cell along it, leaves the result empty.
  template <typename T, typename R>
  void fill(KiSliceAxis axis, const KiDataSetIjk<T>& set, std::size_t sliceIndex,
            std::size_t nodeLayer, R& result) const {
    KxSliceLayer layer;
    if (!KxSliceLayer::make(axis, sliceIndex, nodeLayer, *m_topology, layer)) {
      result.resize(0, 0);
      return;
    }
    const bool perCell = set.getBinding() == KiDataSet::PER_CELL;
    const std::size_t sizeP = perCell ? layer.nP : layer.nP + 1;
    const std::size_t sizeQ = perCell ? layer.nQ : layer.nQ + 1;
    const std::size_t at = perCell ? layer.cell : layer.node;
    result.resize(sizeP, sizeQ);
    // P runs fastest, as in the result and, for the lower in-plane axis, in the input's order.
    // One row read per q.
    T* const values = result.getValuesToWrite();
    kxForSliceRows(m_parallel, sizeQ, sizeP, [&](std::size_t first, std::size_t end) {
      for (std::size_t q = first; q < end; ++q) {
        const std::array<std::size_t, 3> v = layer.ijk(0, q, at);
        set.getValueRow(v[0], v[1], v[2], static_cast<int>(layer.axisP), sizeP, values + q * sizeP);
      }
    });
  }

 protected:
  const KiTopologyIjk* m_topology;
  bool m_parallel;
};
