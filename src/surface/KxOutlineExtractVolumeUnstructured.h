// Outline of unstructured volume meshes: the line skin with the outline's edge rule.
#pragma once

#include "gridlux/KiOutlineExtractUnstructured.h"
#include "surface/KxLineSkinExtractUnstructured.h"

// The skin faces of the shared face pass give their edges with their parent cell and facet; an
// edge stays only while every face that brings it belongs to one cell through different facets.
// Data sets are interpolated on the tessellated lines without callback.
class KxOutlineExtractVolumeUnstructured : public KxLineSkinExtractUnstructured,
                                           public virtual KiOutlineExtractUnstructured {
 public:
  // mesh and tessellator are borrowed; a null tessellator is replaced by an owned basic one.
  KxOutlineExtractVolumeUnstructured(const KiVolumeMeshUnstructured& mesh, bool parallel,
                                     KiTessellator* tessellator);
  ~KxOutlineExtractVolumeUnstructured() override;

  const KiLineMeshUnstructured& extractOutline(const KiCellFilterI* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) override;
  const KiLineMeshUnstructured& getExtract() const override { return m_lineResult; }
};
