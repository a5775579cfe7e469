// Isosurfaces of unstructured-ijk and hexahedron-ijk volume meshes through an unstructured view.
#pragma once

#include <memory>

#include "gridlux/KiIsosurfExtractUnstructuredIjk.h"
#include "isovalue/KxIsosurfExtractUnstructured.h"
#include "structured/KxBindingCheck.h"
#include "structured/KxBlockFrontEnd.h"

// The inner unstructured extractor (serial or parallel, no tessellator) cuts the view, whose node
// ids are the mesh's own; node-id sets are passed on unchanged, ijk filters and ijk sets through
// views that live for one call. Every data set's binding is checked first. Interface is the public
// interface served; the mesh is borrowed.
template <typename Interface>
class KxIsosurfFrontEndIjk : public virtual Interface,
                             public KxBlockFrontEnd<3, KxIsosurfExtractUnstructured> {
 public:
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override {
    checkBindingOf(scalarSet);
    return extractSet<double>(scalarSet);
  }
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override {
    checkBindingOf(scalarSet);
    return inner().extractScalarSet(scalarSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override {
    checkBindingOf(vec3Set);
    return extractSet<KbVec3<double>>(vec3Set);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override {
    checkBindingOf(vec3Set);
    return inner().extractVec3Set(vec3Set);
  }
  const KiSurfaceMeshUnstructured& getExtract() const override { return getInner().getExtract(); }

 protected:
  // mesh: an unstructured-ijk or hexahedron-ijk volume mesh; parallel goes to the inner extractor.
  template <typename Mesh>
  KxIsosurfFrontEndIjk(const Mesh& mesh, bool parallel)
      : KxBlockFrontEnd(
            mesh, parallel,
            [](const KxBlock<3>::View& view, bool parallelEngine) {
              return std::make_unique<KxIsosurfExtractUnstructured>(view, parallelEngine, nullptr);
            },
            true) {}
  ~KxIsosurfFrontEndIjk() override = default;

  // The isosurface at isovalue of scalarSet over the cells cellFilter accepts (all when null).
  const KiSurfaceMeshUnstructured& isosurf(double isovalue, const KiScalardSetI& scalarSet,
                                           const KiCellFilterIjk* cellFilter) {
    const KxBlock<3>::Counts n = refreshCounts();
    return withFilter(cellFilter, n, [&](const KiCellFilterI* filter) -> decltype(auto) {
      return inner().extractIsosurf(isovalue, scalarSet, filter);
    });
  }
};

class KxIsosurfExtractUnstructuredIjk
    : public KxIsosurfFrontEndIjk<KiIsosurfExtractUnstructuredIjk> {
 public:
  KxIsosurfExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh, bool parallel)
      : KxIsosurfFrontEndIjk(mesh, parallel) {}
  KxIsosurfExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh, bool parallel)
      : KxIsosurfFrontEndIjk(mesh, parallel) {}
  ~KxIsosurfExtractUnstructuredIjk() override;

  const KiSurfaceMeshUnstructured& extractIsosurf(double isovalue, const KiScalardSetI& scalarSet,
                                                  const KiCellFilterIjk* cellFilter) override {
    return isosurf(isovalue, scalarSet, cellFilter);
  }
};
