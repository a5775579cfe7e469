// Plane slices of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include <memory>

#include "framework/KxExtractor.h"
#include "gridlux/KiPlaneSliceExtractUnstructuredIjk.h"
#include "isovalue/KxPlaneFunctor.h"
#include "isovalue/KxShapeSliceIjkAdaptor.h"

// Loads its functor with each request's parameters and slices the mesh's view with it; checks
// every data set's binding before anything else.
class KxPlaneSliceExtractUnstructuredIjk : public virtual KiPlaneSliceExtractUnstructuredIjk,
                                           public KxExtractor {
 public:
  explicit KxPlaneSliceExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh);
  explicit KxPlaneSliceExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh);
  ~KxPlaneSliceExtractUnstructuredIjk() override;

  const KiSurfaceMeshUnstructured& extractPlaneSlice(const KbVec3<double>& normal, double distance,
                                                     const KiCellFilterIjk* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override;
  const KiSurfaceMeshUnstructured& getExtract() const override;
  void setExtractorCallback(KiExtractorCallback* callback) override;

  const KxShapeSliceIjkAdaptor& getAdaptor() const { return *m_adaptor; }

 private:
  KxPlaneFunctor m_functor;
  std::unique_ptr<KxShapeSliceIjkAdaptor> m_adaptor;
};
