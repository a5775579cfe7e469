// Face part of the skin extractor: the skin faces tessellated into a surface result.
#pragma once

#include "gridlux/KeXtractedTessellatedSurfaceMeshI.h"
#include "gridlux/KiDataSet.h"
#include "results/KxSurfaceExtractor.h"
#include "surface/KxSkinExtractUnstructuredBase.h"

class KxFaceSkinExtractUnstructured : public KxSurfaceExtractor,
                                      public virtual KxSkinExtractUnstructuredBase {
 public:
  // mesh and tessellator are borrowed; a null tessellator is replaced by an owned basic one.
  KxFaceSkinExtractUnstructured(const KiVolumeMeshUnstructured& mesh, bool parallel,
                                KiTessellator* tessellator);
  ~KxFaceSkinExtractUnstructured() override;

  const KeXtractedTessellatedSurfaceMeshI& getFaceResult() const { return m_result; }

  // The set of that name and binding attached to the face result, refilled from dataSet unless
  // it already holds the values of this result topology and this input.
  const KiScalardSetI& mapScalarSet(const KiScalardSetI& dataSet);
  const KiVec3dSetI& mapVec3Set(const KiVec3dSetI& dataSet);

 protected:
  // Tessellates the skin faces into the face result.
  void buildResult(const KeSkinTopologyBeforeTessellationI& skinTopology) override;
  // Moves the face result's nodes to the input geometry.
  void updateResultGeometry() override;
};
