// Clip line of unstructured surface meshes: the isoline at 0 of a plane functor's node values.
#pragma once

#include <memory>

#include "framework/KxExtractor.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KiClipLineExtractUnstructured.h"
#include "gridlux/KiIsolineExtractUnstructured.h"
#include "isovalue/KeIsolineMesh.h"
#include "isovalue/KxPlaneFunctor.h"
#include "isovalue/KxShapeExtractUnstructured.h"

// All cutting, joining, caching, data-set carrying and callbacks are the inner isoline
// extractor's; the node values keep their stamp while neither plane nor mesh changed, so a
// repeated request returns the previous line without callback.
class KxClipLineExtractUnstructured : public virtual KiClipLineExtractUnstructured,
                                      public KxShapeExtractUnstructured,
                                      public KxExtractor {
 public:
  // mesh is borrowed and must outlive the extractor.
  // parallel: node values and the isoline on the module's threads, same result.
  explicit KxClipLineExtractUnstructured(const KiSurfaceMeshUnstructured& mesh,
                                         bool parallel = false);
  ~KxClipLineExtractUnstructured() override;

  const KiLineMeshUnstructured& extractClipLine(const KbVec3<double>& normal, double distance,
                                                const KiCellFilterI* cellFilter) override;
  // Before the first extraction these give empty results owned by the clip line.
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) override;
  const KiLineMeshUnstructured& getExtract() const override;
  // Also hands the callback to the inner extractor (null: its own that does nothing).
  void setExtractorCallback(KiExtractorCallback* callback) override;

  const KxPlaneFunctor& getFunctor() const { return m_functor; }
  const KxNodeValueSet& getValues() const { return m_values; }

 private:
  bool m_parallel;
  KxPlaneFunctor m_functor;
  KxNodeValueSet m_values;
  std::unique_ptr<KiIsolineExtractUnstructured> m_inner;
  // Results before the first extraction.
  KeIsolineMesh m_empty{0.0, 0};
  KeXtractedScalarSetI<double> m_emptyScalars{"", KiDataSet::PER_NODE};
  KeXtractedVec3SetI<KbVec3<double>> m_emptyVec3s{"", KiDataSet::PER_NODE};
};
