// Common part of the plane, sphere and cylinder slices of structured and ijk volume meshes.
#pragma once

#include <memory>

#include "isovalue/KxShapeSliceExtractUnstructured.h"
#include "structured/KxBindingCheck.h"
#include "structured/KxBlockFrontEnd.h"

// Holds the shape's functor; the inner slice, which runs without a tessellator, cuts the mesh's
// view, and ijk filters and sets reach it through views that live for one call. The result's
// parent cell of cell (i, j, k) is i + j ni + k ni nj. The shape's request loads the functor and
// calls slice. Interface is the shape's public interface. Checks no binding.
template <typename Interface, typename Functor>
class KxShapeSliceExtractIjk : public virtual Interface,
                               public KxBlockFrontEnd<3, KxShapeSliceExtractUnstructured> {
  using FrontEnd = KxBlockFrontEnd<3, KxShapeSliceExtractUnstructured>;

 public:
  // Sets by (i, j, k): per-node ones through node strides, others through cell strides.
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override {
    return this->template extractSet<double>(scalarSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override {
    return this->template extractSet<KbVec3<double>>(vec3Set);
  }
  const KiSurfaceMeshUnstructured& getExtract() const override {
    return this->getInner().getExtract();
  }

 protected:
  // mesh (structured, unstructured-ijk or hexahedron-ijk) is borrowed; parallel goes to the inner
  // slice (the view serves several threads).
  template <typename Mesh>
  KxShapeSliceExtractIjk(const Mesh& mesh, bool parallel)
      : FrontEnd(
            mesh, parallel,
            [](const KxBlock<3>::View& view, bool parallelEngine) {
              return std::make_unique<KxShapeSliceExtractUnstructured>(view, parallelEngine,
                                                                       nullptr);
            },
            true) {}
  ~KxShapeSliceExtractIjk() override = default;

  // The slice at the level 0 of the functor as the request left it.
  const KiSurfaceMeshUnstructured& slice(const KiCellFilterIjk* cellFilter) {
    const KxBlock<3>::Counts n = this->refreshCounts();
    return this->withFilter(cellFilter, n, [&](const KiCellFilterI* filter) -> decltype(auto) {
      return this->inner().extractSlice(m_functor, filter);
    });
  }

  Functor m_functor;
};

// The node-id form of a shape slice (Interface adds the sets by node id): every data set's binding
// is checked before anything else, then the set goes to the inner slice, a node-id one unchanged.
template <typename Interface, typename Base>
class KxShapeSliceExtractChecked : public virtual Interface, public Base {
 public:
  template <typename Mesh>
  KxShapeSliceExtractChecked(const Mesh& mesh, bool parallel) : Base(mesh, parallel) {}

  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override {
    checkBindingOf(scalarSet);
    return Base::extractScalarSet(scalarSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override {
    checkBindingOf(vec3Set);
    return Base::extractVec3Set(vec3Set);
  }
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override {
    checkBindingOf(scalarSet);
    return this->inner().extractScalarSet(scalarSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override {
    checkBindingOf(vec3Set);
    return this->inner().extractVec3Set(vec3Set);
  }
};
