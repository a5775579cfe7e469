// Common part of the skins of ijk meshes that write a node-renumbering surface.
#pragma once

#include <cstddef>
#include <memory>

#include "framework/KxChangeTracker.h"
#include "framework/KxDeadCellFilter.h"
#include "framework/KxExtractor.h"
#include "framework/KxGridCounts.h"
#include "gridlux/KiSkinExtractUnstructuredIjk.h"
#include "results/KeSurfaceMeshUnstructured.h"
#include "structured/KxBindingCheck.h"
#include "structured/KxDataSetIFromIjk.h"

// Owns the result and the change tracker of the mesh; extractSkin wraps the filter for dead cells
// for one call and hands it to updateSkin, the derived class's change test and rebuild. The ijk
// data sets must be PER_CELL and are read at each polygon's source cell; the one-id sets must be
// PER_NODE. A refused binding prints its message on stdout and throws KxExtractError, the
// result unchanged. Data-set operations call no callback.
template <typename K>
class KxSkinExtractUnstructuredIjkBase : public virtual KiSkinExtractUnstructuredIjk,
                                         public KxExtractor {
 public:
  ~KxSkinExtractUnstructuredIjkBase() override = default;

  const KiSurfaceMeshUnstructured& extractSkin(const KiCellFilterIjk* cellFilter) override {
    KxGridCounts::of("skin", getInputTopology());
    const KxDeadCellFilterScopeIjk scope(getInputTopology(), cellFilter);
    updateSkin(scope.get());
    return *m_result;
  }
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& dataSet) override {
    checkBindingOf(dataSet);
    const KiTopologyIjk& t = getInputTopology();
    const KxDataSetIFromIjk<double> view(dataSet, t.getNumCellsI(), t.getNumCellsJ(),
                                         t.getNumCellsK());
    return m_result->mapScalarSet(view);
  }
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) override {
    checkBindingOf(dataSet);
    return m_result->mapScalarSet(dataSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& dataSet) override {
    checkBindingOf(dataSet);
    const KiTopologyIjk& t = getInputTopology();
    const KxDataSetIFromIjk<KbVec3<double>> view(dataSet, t.getNumCellsI(), t.getNumCellsJ(),
                                                 t.getNumCellsK());
    return m_result->mapVec3Set(view);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) override {
    checkBindingOf(dataSet);
    return m_result->mapVec3Set(dataSet);
  }
  const KiSurfaceMeshUnstructured& getExtract() const override { return *m_result; }

  const KeSurfaceMeshUnstructured<K>& getResult() const { return *m_result; }
  const KxChangeTracker& getChanges() const { return m_changes; }

 protected:
  KxSkinExtractUnstructuredIjkBase(std::unique_ptr<KeSurfaceMeshUnstructured<K>> result,
                                   const KiTopology* topology, const KiGeometry* geometry,
                                   bool parallel)
      : m_result(std::move(result)), m_parallel(parallel) {
    m_changes.watchMesh(topology, geometry);
  }

  // Nothing, a coordinate update or a rebuild, as the inputs changed.
  virtual void updateSkin(const KiCellFilterIjk* filter) = 0;
  // Walks the block for the filter and fills the result.
  virtual void buildSkin(const KiCellFilterIjk* filter) = 0;
  // The topology whose counts, dead cells and stamp the extractor follows.
  virtual const KiTopologyIjk& getInputTopology() const = 0;

  std::unique_ptr<KeSurfaceMeshUnstructured<K>> m_result;
  KxChangeTracker m_changes;
  // Walks split into slabs on the module's threads, joined in walk order.
  const bool m_parallel;
};
