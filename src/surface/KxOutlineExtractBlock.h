// What the outlines of structured surface and volume meshes share.
#pragma once

#include <tuple>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "framework/KxGridCounts.h"
#include "gridlux/KeXtractedLineMeshI.h"
#include "gridlux/KiOutlineExtractIj.h"
#include "gridlux/KiOutlineExtractIjk.h"
#include "structured/KxBlock.h"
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
// derived outline walks the grid; this part decides when and reports through the callbacks.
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
  // topology is borrowed; watched: the geometry whose stamp is followed.
  KxOutlineExtractBlock(const typename Block::Topology& topology, const KiGeometry& watched)
      : m_topology(topology) {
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

  KeLineMeshUnstructured m_result;
  const typename Block::Topology& m_topology;
  KxChangeTracker m_changes;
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
