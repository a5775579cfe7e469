// The shape slice of a structured or ijk volume mesh: an unstructured slice of its view.
#pragma once

#include "framework/KxShapeFunctor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiExtractorCallback.h"
#include "gridlux/KiMesh.h"
#include "isovalue/KxShapeSliceExtractUnstructured.h"
#include "structured/KxMeshIjkViewKeeper.h"

// Keeps the view up to date with the mesh (borrowed) and presents ijk filters and sets to the
// inner slice, which runs without a tessellator, through views that live for one call.
// The result's parent cell of cell (i, j, k) is i + j ni + k ni nj. Checks no binding.
class KxShapeSliceIjkAdaptor {
 public:
  // Mesh is one of the structured, unstructured-ijk or hexahedron-ijk volume mesh interfaces;
  // parallel goes to the inner slice (the view serves several threads).
  template <typename Mesh>
  KxShapeSliceIjkAdaptor(const Mesh& mesh, bool parallel)
      : m_keeper(mesh), m_inner(m_keeper.getView(), parallel, nullptr) {}
  KxShapeSliceIjkAdaptor(const KxShapeSliceIjkAdaptor&) = delete;
  KxShapeSliceIjkAdaptor& operator=(const KxShapeSliceIjkAdaptor&) = delete;

  // The slice at the level 0 of functor over the cells cellFilter accepts (all when null).
  const KiSurfaceMeshUnstructured& extract(const KxShapeFunctor& functor,
                                           const KiCellFilterIjk* cellFilter);

  // Sets by (i, j, k): per-node ones through node strides, others through cell strides.
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet);
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set);
  // Sets by node or cell id, passed on unchanged.
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) {
    return m_inner.extractScalarSet(scalarSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) {
    return m_inner.extractVec3Set(vec3Set);
  }
  const KiSurfaceMeshUnstructured& getExtract() const { return m_inner.getExtract(); }

  void setExtractorCallback(KiExtractorCallback* callback) {
    m_inner.setExtractorCallback(callback);
  }

 private:
  KxMeshIjkViewKeeper m_keeper;
  KxShapeSliceExtractUnstructured m_inner;
};
