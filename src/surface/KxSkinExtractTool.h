// Face pass of the skin: every facet of every accepted cell through one face table.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxNodeIdRange.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiTopology.h"
#include "surface/KxHashTableForSkin.h"
#include "surface/KxSkinFaceOrder.h"
#include "surface/KxSkinFaceTable.h"
#include "surface/KxSkinFaces.h"

class KeSkinTopologyBeforeTessellationI;

// Serial face pass. Topology and geometry are borrowed; the cell filter is borrowed for one pass
// only. The tool tracks the topology and filter of its last pass.
class KxSkinExtractTool {
 public:
  KxSkinExtractTool(const KiVolumeTopologyExplicitI& topology, const KiGeometry& geometry);
  KxSkinExtractTool(const KxSkinExtractTool&) = default;
  KxSkinExtractTool& operator=(const KxSkinExtractTool&) = delete;
  virtual ~KxSkinExtractTool() = default;

  // Runs the face pass into skin unless the topology's and the filter's stamps (SIZE_MAX for no
  // filter) are those of the last pass. True when it ran.
  bool extract(KeSkinTopologyBeforeTessellationI& skin, const KiCellFilterI* cellFilter);
  // False when the topology's and the filter's stamps are those of the last stored pass.
  bool needsFacePass(const KiCellFilterI* cellFilter);
  // Fills skin from the faces of a pass (null: no face) and records the pass's stamps.
  void store(KeSkinTopologyBeforeTessellationI& skin, const KxSkinFaceOrder* faces,
             const KiCellFilterI* cellFilter);

  // Owner and facet of the faces left after the pass over the accepted cells (null filter: every
  // cell), in the skin's order, owned by the caller; null when the pass built nothing (the
  // parallel pass on no cell). The parallel pass gives the serial pass's faces in the same order.
  // A cell naming a node id outside the topology's range throws std::out_of_range (the lowest
  // such cell, also in parallel); nothing of the tool changes then. The pass's working table is
  // gone when this returns.
  std::unique_ptr<KxSkinFaceOrder> buildFaceOrder(const KiCellFilterI* cellFilter);
  // The faces of buildFaceOrder with their keys, read again from their owner cells: after a
  // serial pass a face table iterated in that order, after a parallel pass runs of faces.
  std::unique_ptr<KxSkinFaces> buildFaceTable(const KiCellFilterI* cellFilter);

 protected:
  // Sets the pass's filter for the scope's life. The filter may be a wrapper that dies with the
  // extraction call: it is never kept past the pass.
  class FilterScope {
   public:
    FilterScope(const KiCellFilterI*& slot, const KiCellFilterI* filter) : m_slot(slot) {
      m_slot = filter;
    }
    FilterScope(const FilterScope&) = delete;
    FilterScope& operator=(const FilterScope&) = delete;
    ~FilterScope() { m_slot = nullptr; }

   private:
    const KiCellFilterI*& m_slot;
  };

  // The skin cells of a face whose facet has sub-triangles read every node of their owner cell,
  // not only the facet's: throws for the lowest owner cell of the table naming an id outside the
  // range among all its nodes. Costs one look at each skin face.
  virtual void checkOwnerCells(const KxSkinFaceOrder& faces) const;
  // The lowest owner cell of faces [first, end) below bound naming an id outside nodeIds, with
  // the first such id of its node list; {bound, 0} when there is none.
  std::pair<std::size_t, std::size_t> findBadOwner(const KxSkinFaceEntry* first,
                                                   const KxSkinFaceEntry* end, std::size_t bound,
                                                   const KxNodeIdRange& nodeIds) const;

  // The pass proper, with m_cellFilter set for its duration.
  virtual std::unique_ptr<KxSkinFaceOrder> runFacePass();

  // Adds or erases every facet of the accepted cells of [begin, end) in increasing id order into
  // a KxSkinFaceTable or KxSkinFaceTableWide. scratch receives the node ids of one facet at a
  // time. At the first cell naming an id outside nodeIds: throws without fault, else records it
  // there and stops. A cell of 2^32 or more facets throws std::length_error.
  template <typename Table>
  void insertFaces(Table& table, std::size_t begin, std::size_t end,
                   std::vector<std::size_t>& scratch, const KxNodeIdRange& nodeIds,
                   KxNodeIdFault* fault) const;

  const KiVolumeTopologyExplicitI* m_topology;
  const KiCellFilterI* m_cellFilter = nullptr;
  KxChangeTracker m_changes;
};
