// Cell extraction engine of unstructured meshes: change detection, collection and shrinking.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxNodeIdRange.h"
#include "gridlux/KiCellExtractUnstructured.h"
#include "gridlux/KiTessellator.h"
#include "results/KxSurfaceExtractor.h"
#include "surface/KeCellTopologyBeforeTessellationI.h"

// A request collects the chosen cells again only when the topology, the filter or the list
// changed; otherwise a new geometry or tessellator re-tessellates the collected cells and a new
// factor alone moves the node copies. Collection happens before any callback or change of state,
// so that a bad cell (a node id outside the topology's range) leaves the previous result intact.
// The volume and surface forms say what a chosen cell contributes. The structured extractors own
// one of these on a view of their mesh and delegate to it.
//
// Made serial, every loop of an extraction runs on the calling thread (a serial scope covers the
// shared objects it fills). Made parallel, the collection and the shrunk copies of the own basic
// tessellator run on the module's arena, in runs fixed by cell index, with the serial result to
// the bit; a user tessellator, an unshrunk tessellation and the data sets stay on the calling
// thread.
class KxCellExtractUnstructured : public virtual KiCellExtractUnstructured,
                                  public KxSurfaceExtractor {
 public:
  using CellList = KeCellTopologyBeforeTessellationI::CellList;

  // mesh is borrowed and must outlive the extractor; so must a tessellator, which may be null.
  KxCellExtractUnstructured(const KiMeshUnstructuredI& mesh, KiTessellator* tessellator,
                            bool parallel);
  ~KxCellExtractUnstructured() override;

  const KiSurfaceMeshUnstructured& extractCells(double shrinkFactor,
                                                const KiCellFilterI* cellFilter) override;
  const KiSurfaceMeshUnstructured& extractCells(const std::vector<std::size_t>& cellIds,
                                                double shrinkFactor,
                                                const KiCellFilterI* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override;
  const KiSurfaceMeshUnstructured& getExtract() const override;

  const KeCellTopologyBeforeTessellationI& getCellTopology() const { return m_cellTopology; }
  const KxChangeTracker& getChanges() const { return m_changes; }
  // Sorted and free of repeats; empty after an extraction by filter.
  const std::vector<std::size_t>& getStoredList() const {
    return m_changes.recordedIds(KxParameter::CellList);
  }
  // NaN until the first extraction.
  double getStoredFactor() const { return m_changes.recordedValue(KxParameter::Factor); }
  // True until the first extraction, then whether the last one was by list.
  bool isListMode() const { return m_changes.recordedValue(KxParameter::Options) != 0.0; }
  bool isParallel() const { return m_parallel; }

  // @throw std::invalid_argument unless shrinkFactor is finite
  static void checkFactor(double shrinkFactor);

 protected:
  // Appends the cells before tessellation of every cell that cellFilter accepts (every cell when
  // null), in increasing id order. The factor is not used by either form.
  virtual void appendAcceptedCells(CellList& cells, double shrinkFactor,
                                   const KiCellFilterI* cellFilter) = 0;
  // Appends the cells before tessellation of one input cell; a null cell gives none.
  // @throw std::out_of_range when the cell names a node id outside the topology's range
  virtual void appendCell(CellList& cells, std::size_t cellId, double shrinkFactor) = 0;
  // The input topology whose cells the collected volume cells name; null for surface cells.
  virtual const KiVolumeTopologyExplicitI* getVolumeTopology() const { return nullptr; }

  // Throws std::out_of_range naming cellId and nodeId unless nodeId lies in the input
  // topology's [getBeginNodeId, getEndNodeId), read at the start of the collection.
  void checkNodeId(std::size_t cellId, std::size_t nodeId) const;
  // checkNodeId for every node of cell.
  void checkNodeIds(std::size_t cellId, const KiCell& cell) const;

 private:
  // Reads the node range of the input topology for the checks of a collection.
  void startCollection();
  // Sets the request (filter, factor, kind; no list unless byList, whose sorted list the caller
  // set) in the tracker and classifies it.
  KxChange classify(double shrinkFactor, const KiCellFilterI* cellFilter, bool byList);
  // Carries out a classified request: cells collects the chosen cells (before any callback), the
  // rest re-tessellates them or moves their node copies.
  template <typename Collect>
  void update(KxChange change, double shrinkFactor, Collect&& collect);
  // Tessellates the collected cells into the result and shrinks it unless the factor is 1.
  void tessellateCells(double shrinkFactor);
  // The parallel collection: appendCell(list of the run, id) for every id that chosen(id) keeps
  // among ids(0) ... ids(count - 1), in runs of consecutive positions; the lists in run order.
  // The exception of the first run that throws (the one the serial walk meets first) propagates.
  template <typename Id, typename Chosen>
  std::vector<CellList> collectInRuns(std::size_t count, Id&& ids, Chosen&& chosen,
                                      double shrinkFactor);

  template <typename T, typename Set>
  const Set& carrySet(const KiDataSetI<T>& input, Set& result);

  const KiMeshUnstructuredI* m_mesh;
  KeCellTopologyBeforeTessellationI m_cellTopology;
  KxChangeTracker m_changes;
  KxNodeIdRange m_nodeIds{0, 0};
  bool m_parallel;
};
