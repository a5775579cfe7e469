// Implementation base of the surface extractors: a tessellator and the tessellated result.
#pragma once

#include "framework/KxTessellatorExtractor.h"
#include "gridlux/KeXtractedTessellatedSurfaceMeshI.h"
#include "gridlux/KiMesh.h"

// Holds the result mesh by value after the tessellator part. The mesh borrows the input
// topology, which must outlive the extractor; the derived extractors fill it and return it.
class KxSurfaceExtractor : public KxTessellatorExtractor {
 public:
  // A null tessellator makes the extractor create and own a basic one.
  KxSurfaceExtractor(const KiMeshUnstructuredI& mesh, KiTessellator* tessellator);
  ~KxSurfaceExtractor() override;

  const KeXtractedTessellatedSurfaceMeshI& getResultMesh() const { return m_result; }

 protected:
  KeXtractedTessellatedSurfaceMeshI m_result;
};
