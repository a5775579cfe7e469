// Plane slices of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include <memory>

#include "framework/KxExtractor.h"
#include "gridlux/KiPlaneSliceExtractIjk.h"
#include "isovalue/KxPlaneFunctor.h"
#include "isovalue/KxShapeSliceIjkAdaptor.h"

// Loads its functor with each request's parameters and slices the mesh's view with it; the
// adaptor (owned) keeps the view. Checks no binding.
class KxPlaneSliceExtractIjk : public virtual KiPlaneSliceExtractIjk, public KxExtractor {
 public:
  ~KxPlaneSliceExtractIjk() override;

  const KiSurfaceMeshUnstructured& extractPlaneSlice(const KbVec3<double>& normal, double distance,
                                                     const KiCellFilterIjk* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
  const KiSurfaceMeshUnstructured& getExtract() const override;
  void setExtractorCallback(KiExtractorCallback* callback) override;

  const KxPlaneFunctor& getFunctor() const { return m_functor; }
  const KxShapeSliceIjkAdaptor& getAdaptor() const { return *m_adaptor; }

 protected:
  template <typename Mesh>
  explicit KxPlaneSliceExtractIjk(const Mesh& mesh)
      : m_adaptor(std::make_unique<KxShapeSliceIjkAdaptor>(mesh)) {}

  KxShapeSliceIjkAdaptor& adaptor() { return *m_adaptor; }

 private:
  KxPlaneFunctor m_functor;
  std::unique_ptr<KxShapeSliceIjkAdaptor> m_adaptor;
};

class KxPlaneSliceExtractRegular : public KxPlaneSliceExtractIjk {
 public:
  explicit KxPlaneSliceExtractRegular(const KiVolumeMeshRegular& mesh)
      : KxPlaneSliceExtractIjk(mesh) {}
};

class KxPlaneSliceExtractRectilinear : public KxPlaneSliceExtractIjk {
 public:
  explicit KxPlaneSliceExtractRectilinear(const KiVolumeMeshRectilinear& mesh)
      : KxPlaneSliceExtractIjk(mesh) {}
};

class KxPlaneSliceExtractCurvilinear : public KxPlaneSliceExtractIjk {
 public:
  explicit KxPlaneSliceExtractCurvilinear(const KiVolumeMeshCurvilinear& mesh)
      : KxPlaneSliceExtractIjk(mesh) {}
};
