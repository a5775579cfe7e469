// Common part of the plane, sphere and cylinder slices of structured and ijk volume meshes.
#pragma once

#include "framework/KxExtractor.h"
#include "isovalue/KxShapeSliceIjkAdaptor.h"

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
