// What the outlines of structured surface and volume meshes share.
#pragma once

#include <cstddef>
#include <tuple>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "framework/KxGridCounts.h"
#include "gridlux/KeXtractedLineMeshI.h"
#include "gridlux/KiOutlineExtractIj.h"
#include "gridlux/KiOutlineExtractIjk.h"
#include "structured/KxBlock.h"
#include "framework/KxBatchRun.h"
#include "surface/KxOutlineSetFill.h"

template <int Dim>
struct KxOutlineExtractOf;
template <>
struct KxOutlineExtractOf<2> {
  using Interface = KiOutlineExtractIj;
};
template <>
struct KxOutlineExtractOf<3> {
  using Interface = KiOutlineExtractIjk;
};

// Lines over copies of the grid nodes; the result records each line node's input node and each
// line cell's input cell (linear ids, I fastest), from which data sets are carried silently. The
// derived outline walks the grid; this part decides when and reports through the callbacks. A
// filtered walk may run in slabs on the module's threads (`parallel`, large enough grids), each
// slab gathering its segments, joined in walk order: the serial outline.
template <int Dim>
class KxOutlineExtractBlock : public virtual KxOutlineExtractOf<Dim>::Interface,
                              public KxExtractor {
 public:
  using Block = KxBlock<Dim>;

  ~KxOutlineExtractBlock() override = default;

  const KiScalardSetI& extractScalarSet(
      const typename Block::template DataSet<double>& dataSet) override {
    return mapSet<double>(dataSet, m_result.addScalarSet(dataSet.getName(), dataSet.getBinding()));
  }
  const KiVec3dSetI& extractVec3Set(
      const typename Block::template DataSet<KbVec3<double>>& dataSet) override {
    return mapSet<KbVec3<double>>(dataSet,
                                  m_result.addVec3Set(dataSet.getName(), dataSet.getBinding()));
  }
  const KiLineMeshUnstructured& getExtract() const override { return m_result; }

  const KeLineMeshUnstructured& getResult() const { return m_result; }
  const KxChangeTracker& getChanges() const { return m_changes; }

 protected:
  // A line of two new nodes: their input node ids and coordinates, and its input cell.
  struct Segment {
    std::size_t cell, nodeA, nodeB;
    KbVec3<double> a, b;
  };

  // topology is borrowed; watched: the geometry whose stamp is followed.
  KxOutlineExtractBlock(const typename Block::Topology& topology, const KiGeometry& watched,
                        bool parallel)
      : m_topology(topology), m_parallel(parallel) {
    m_changes.watchMesh(&topology, &watched);
  }

  // An extraction for filter: nothing when no input changed; an empty outline, nothing read,
  // when an extent is 0; otherwise refreshView(counts), the counts into m_n, then moveNodes()
  // when only the geometry changed, or build() on the cleared result.
  template <typename RefreshView, typename MoveNodes, typename Build>
  const KiLineMeshUnstructured& update(const typename Block::CellFilter* filter,
                                       RefreshView&& refreshView, MoveNodes&& moveNodes,
                                       Build&& build) {
    m_changes.setInput(KxInput::CellFilter, filter);
    const KxChange change = m_changes.classify();
    if (change == KxChange::None) return m_result;
    const typename Block::Counts n = Block::counts(m_topology);
    std::apply([](auto... extent) { KxGridCounts::of("outline", extent...); }, n);
    bool empty = false;
    for (std::size_t extent : n) empty = empty || extent == 0;
    if (empty) {
      runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] { m_result.clear(); });
      return m_result;
    }
    refreshView(n);
    m_n = n;
    if (change == KxChange::MoveNodes) {
      runUpdate(&m_changes, KxCallbackFlags::nodesMoved(), moveNodes);
      return m_result;
    }
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
      m_result.clear();
      build();
    });
    return m_result;
  }

  // Runs walk(begin, end, segments) over slabs of [first, last), one slab unless parallel and
  // the grid has at least kMinParallelCells cells, then walk(last, last, segments) for what
  // follows the slabs, and appends every segment in that order.
  template <typename Walk>
  void walkSlabs(std::size_t first, std::size_t last, const Walk& walk) {
    std::size_t cells = 1;
    for (std::size_t extent : m_n) cells *= extent;
    const bool parallel = m_parallel && cells >= kMinParallelCells && last > first;
    std::vector<std::size_t> starts{first};
    if (last > first) {
      for (std::size_t end : kxSplitRange(last - first, parallel ? kBatchesPerWalk : 1)) {
        starts.push_back(first + end);
      }
    }
    starts.push_back(last);
    std::vector<std::vector<Segment>> slabs(starts.size() - 1);
    kxRunBatches(slabs.size(), parallel,
                 [&](std::size_t b) { walk(starts[b], starts[b + 1], slabs[b]); });
    for (const std::vector<Segment>& slab : slabs) {
      for (const Segment& s : slab) {
        const std::size_t m = m_result.getNodeIds().size();
        m_result.getWritableTopology().addCell(m, m + 1);
        m_result.getCellIds().push_back(s.cell);
        m_result.getWritableGeometry().addCoord(s.a);
        m_result.getNodeIds().push_back(s.nodeA);
        m_result.getWritableGeometry().addCoord(s.b);
        m_result.getNodeIds().push_back(s.nodeB);
      }
    }
  }

  KeLineMeshUnstructured m_result;
  const typename Block::Topology& m_topology;
  KxChangeTracker m_changes;
  const bool m_parallel;
  // The cell counts of the last outline built.
  typename Block::Counts m_n{};

 private:
  template <typename T, typename R>
  const R& mapSet(const typename Block::template DataSet<T>& dataSet, R* result) {
    return carryDataSet(
        *result, dataSet, m_result.getTopology().getTimeStamp(), KxCarryCallback::Silent, [&] {
          const auto view = Block::dataSetView(dataSet, Block::counts(m_topology));
          kxFillFromSourceIds(*result, view, m_result.getNodeIds(), m_result.getCellIds());
        });
  }
};
