// Cylinder slices of regular, rectilinear and curvilinear volume meshes and of hexahedron-ijk
// meshes.
#pragma once

#include <memory>

#include "framework/KxExtractor.h"
#include "gridlux/KiCylinderSliceExtractIjk.h"
#include "gridlux/KiCylinderSliceExtractUnstructuredIjk.h"
#include "isovalue/KxCylinderFunctor.h"
#include "isovalue/KxShapeSliceIjkAdaptor.h"

// Loads its functor with each request's parameters and slices the mesh's view with it; the
// adaptor (owned) keeps the view. Checks no binding.
class KxCylinderSliceExtractIjk : public virtual KiCylinderSliceExtractIjk, public KxExtractor {
 public:
  ~KxCylinderSliceExtractIjk() override;

  const KiSurfaceMeshUnstructured& extractCylinderSlice(const KbVec3<double>& center, double radius,
                                                        const KbVec3<double>& axis,
                                                        const KiCellFilterIjk* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
  const KiSurfaceMeshUnstructured& getExtract() const override;
  void setExtractorCallback(KiExtractorCallback* callback) override;

  const KxCylinderFunctor& getFunctor() const { return m_functor; }
  const KxShapeSliceIjkAdaptor& getAdaptor() const { return *m_adaptor; }

 protected:
  template <typename Mesh>
  explicit KxCylinderSliceExtractIjk(const Mesh& mesh)
      : m_adaptor(std::make_unique<KxShapeSliceIjkAdaptor>(mesh)) {}

  KxShapeSliceIjkAdaptor& adaptor() { return *m_adaptor; }

 private:
  KxCylinderFunctor m_functor;
  std::unique_ptr<KxShapeSliceIjkAdaptor> m_adaptor;
};

class KxCylinderSliceExtractRegular : public virtual KxCylinderSliceExtractIjk {
 public:
  explicit KxCylinderSliceExtractRegular(const KiVolumeMeshRegular& mesh)
      : KxCylinderSliceExtractIjk(mesh) {}
};

class KxCylinderSliceExtractRectilinear : public virtual KxCylinderSliceExtractIjk {
 public:
  explicit KxCylinderSliceExtractRectilinear(const KiVolumeMeshRectilinear& mesh)
      : KxCylinderSliceExtractIjk(mesh) {}
};

class KxCylinderSliceExtractCurvilinear : public virtual KxCylinderSliceExtractIjk {
 public:
  explicit KxCylinderSliceExtractCurvilinear(const KiVolumeMeshCurvilinear& mesh)
      : KxCylinderSliceExtractIjk(mesh) {}
};

// The hexahedron-ijk form: adds sets by node id and checks every binding before anything else.
class KxCylinderSliceExtractUnstructuredIjk : public virtual KiCylinderSliceExtractUnstructuredIjk,
                                              public KxCylinderSliceExtractIjk {
 public:
  explicit KxCylinderSliceExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh)
      : KxCylinderSliceExtractIjk(mesh) {}

  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override;
};
