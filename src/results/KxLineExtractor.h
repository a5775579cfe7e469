// Implementation base of the line extractors: a tessellator and the tessellated line result.
#pragma once

#include "framework/KxTessellatorExtractor.h"
#include "gridlux/KeXtractedTessellatedLineMeshI.h"
#include "gridlux/KiMesh.h"

// Holds the line result by value after the tessellator part; the result borrows the input
// topology, which must outlive the extractor.
class KxLineExtractor : public KxTessellatorExtractor {
 public:
  // A null tessellator makes the extractor create and own a basic one.
  KxLineExtractor(const KiMeshUnstructuredI& mesh, KiTessellator* tessellator)
      : KxTessellatorExtractor(mesh, tessellator), m_lineResult(mesh.getTopology()) {}
  ~KxLineExtractor() override = default;

  const KeXtractedTessellatedLineMeshI& getLineResult() const { return m_lineResult; }

 protected:
  KeXtractedTessellatedLineMeshI m_lineResult;
};
