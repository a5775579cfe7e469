// Common part of the plane, sphere and cylinder slices of structured and ijk volume meshes.
#pragma once

#include "framework/KxExtractor.h"
#include "isovalue/KxShapeSliceIjkAdaptor.h"
#include "structured/KxBindingCheck.h"

// Holds the shape's functor and the adaptor that keeps the mesh's view; the shape's request loads
// the functor and calls slice. Interface is the shape's public interface. Checks no binding.
template <typename Interface, typename Functor>
class KxShapeSliceExtractIjk : public virtual Interface, public KxExtractor {
 public:
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override {
    return m_adaptor.extractScalarSet(scalarSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override {
    return m_adaptor.extractVec3Set(vec3Set);
  }
  const KiSurfaceMeshUnstructured& getExtract() const override { return m_adaptor.getExtract(); }
  void setExtractorCallback(KiExtractorCallback* callback) override {
    KxExtractor::setExtractorCallback(callback);
    m_adaptor.setExtractorCallback(callback);
  }

 protected:
  // mesh is borrowed; parallel goes to the inner slice.
  template <typename Mesh>
  KxShapeSliceExtractIjk(const Mesh& mesh, bool parallel) : m_adaptor(mesh, parallel) {}
  ~KxShapeSliceExtractIjk() override = default;

  // The slice at the level 0 of the functor as the request left it.
  const KiSurfaceMeshUnstructured& slice(const KiCellFilterIjk* cellFilter) {
    return m_adaptor.extract(m_functor, cellFilter);
  }

  Functor m_functor;
  KxShapeSliceIjkAdaptor m_adaptor;
};

// The node-id form of a shape slice (Interface adds the sets by node id): every data set's binding
// is checked before anything else, then the set goes to the adaptor.
template <typename Interface, typename Base>
class KxShapeSliceExtractChecked : public virtual Interface, public Base {
 public:
  template <typename Mesh>
  KxShapeSliceExtractChecked(const Mesh& mesh, bool parallel) : Base(mesh, parallel) {}

  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override {
    checkBindingOf(scalarSet);
    return this->m_adaptor.extractScalarSet(scalarSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override {
    checkBindingOf(vec3Set);
    return this->m_adaptor.extractVec3Set(vec3Set);
  }
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override {
    checkBindingOf(scalarSet);
    return this->m_adaptor.extractScalarSet(scalarSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override {
    checkBindingOf(vec3Set);
    return this->m_adaptor.extractVec3Set(vec3Set);
  }
};
