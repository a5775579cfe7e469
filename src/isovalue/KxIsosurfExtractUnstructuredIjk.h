// Isosurfaces of unstructured-ijk and hexahedron-ijk volume meshes through an unstructured view.
#pragma once

#include "framework/KxExtractor.h"
#include "gridlux/KiIsosurfExtractUnstructuredIjk.h"
#include "isovalue/KxIsosurfExtractUnstructured.h"
#include "structured/KxMeshIjkViewKeeper.h"

// The inner unstructured extractor (serial or parallel, no tessellator) cuts the view, whose node
// ids are the mesh's own; the field is passed on unchanged, ijk filters and per-cell ijk sets
// through views that live for one call. The mesh is borrowed.
class KxIsosurfExtractUnstructuredIjk : public virtual KiIsosurfExtractUnstructuredIjk,
                                        public KxExtractor {
 public:
  KxIsosurfExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh, bool parallel);
  KxIsosurfExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh, bool parallel);
  ~KxIsosurfExtractUnstructuredIjk() override;

  const KiSurfaceMeshUnstructured& extractIsosurf(double isovalue, const KiScalardSetI& scalarSet,
                                                  const KiCellFilterIjk* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override;
  const KiSurfaceMeshUnstructured& getExtract() const override;

  void setExtractorCallback(KiExtractorCallback* callback) override;

 private:
  KxMeshIjkViewKeeper m_keeper;
  KxIsosurfExtractUnstructured m_inner;
};
