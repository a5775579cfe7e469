// Sphere slices of regular, rectilinear and curvilinear volume meshes and of hexahedron-ijk meshes.
#pragma once

#include <memory>

#include "framework/KxExtractor.h"
#include "gridlux/KiSphereSliceExtractIjk.h"
#include "gridlux/KiSphereSliceExtractUnstructuredIjk.h"
#include "isovalue/KxShapeSliceIjkAdaptor.h"
#include "isovalue/KxSphereFunctor.h"

// Loads its functor with each request's parameters and slices the mesh's view with it; the
// adaptor (owned) keeps the view. Checks no binding.
class KxSphereSliceExtractIjk : public virtual KiSphereSliceExtractIjk, public KxExtractor {
 public:
  ~KxSphereSliceExtractIjk() override;

  const KiSurfaceMeshUnstructured& extractSphereSlice(const KbVec3<double>& center, double radius,
                                                      const KiCellFilterIjk* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
  const KiSurfaceMeshUnstructured& getExtract() const override;
  void setExtractorCallback(KiExtractorCallback* callback) override;

  const KxSphereFunctor& getFunctor() const { return m_functor; }
  const KxShapeSliceIjkAdaptor& getAdaptor() const { return *m_adaptor; }

 protected:
  template <typename Mesh>
  explicit KxSphereSliceExtractIjk(const Mesh& mesh)
      : m_adaptor(std::make_unique<KxShapeSliceIjkAdaptor>(mesh)) {}

  KxShapeSliceIjkAdaptor& adaptor() { return *m_adaptor; }

 private:
  KxSphereFunctor m_functor;
  std::unique_ptr<KxShapeSliceIjkAdaptor> m_adaptor;
};

class KxSphereSliceExtractRegular : public virtual KxSphereSliceExtractIjk {
 public:
  explicit KxSphereSliceExtractRegular(const KiVolumeMeshRegular& mesh)
      : KxSphereSliceExtractIjk(mesh) {}
};

class KxSphereSliceExtractRectilinear : public virtual KxSphereSliceExtractIjk {
 public:
  explicit KxSphereSliceExtractRectilinear(const KiVolumeMeshRectilinear& mesh)
      : KxSphereSliceExtractIjk(mesh) {}
};

class KxSphereSliceExtractCurvilinear : public virtual KxSphereSliceExtractIjk {
 public:
  explicit KxSphereSliceExtractCurvilinear(const KiVolumeMeshCurvilinear& mesh)
      : KxSphereSliceExtractIjk(mesh) {}
};

// The hexahedron-ijk form: adds sets by node id and checks every binding before anything else.
class KxSphereSliceExtractUnstructuredIjk : public virtual KiSphereSliceExtractUnstructuredIjk,
                                            public KxSphereSliceExtractIjk {
 public:
  explicit KxSphereSliceExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh)
      : KxSphereSliceExtractIjk(mesh) {}

  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override;
};
