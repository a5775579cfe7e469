// The shape slice of a structured or ijk volume mesh: an unstructured slice of its view.
#pragma once

#include <memory>

#include "framework/KxShapeFunctor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiExtractorCallback.h"
#include "gridlux/KiMesh.h"
#include "isovalue/KxMeshIjkViewKeeper.h"
#include "isovalue/KxShapeSliceExtractUnstructured.h"

// Keeps the view up to date with the mesh (borrowed) and presents ijk filters and sets to the
// inner slice, which runs serially without a tessellator, through views that live for one call.
// The result's parent cell of cell (i, j, k) is i + j ni + k ni nj. Checks no binding.
class KxShapeSliceIjkAdaptor {
 public:
  explicit KxShapeSliceIjkAdaptor(const KiVolumeMeshRegular& mesh);
  explicit KxShapeSliceIjkAdaptor(const KiVolumeMeshRectilinear& mesh);
  explicit KxShapeSliceIjkAdaptor(const KiVolumeMeshCurvilinear& mesh);
  explicit KxShapeSliceIjkAdaptor(const KiVolumeMeshUnstructuredIjk& mesh);
  explicit KxShapeSliceIjkAdaptor(const KiVolumeMeshHexahedronIjk& mesh);
  KxShapeSliceIjkAdaptor(const KxShapeSliceIjkAdaptor&) = delete;
  KxShapeSliceIjkAdaptor& operator=(const KxShapeSliceIjkAdaptor&) = delete;
  ~KxShapeSliceIjkAdaptor();

  // The slice at the level 0 of functor over the cells cellFilter accepts (all when null).
  const KiSurfaceMeshUnstructured& extract(const KxShapeFunctor& functor,
                                           const KiCellFilterIjk* cellFilter);

  // Sets by (i, j, k): per-node ones through node strides, others through cell strides.
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet);
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set);
  // Sets by node or cell id, passed on unchanged.
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet);
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set);
  const KiSurfaceMeshUnstructured& getExtract() const;

  void setExtractorCallback(KiExtractorCallback* callback);

  const KxShapeSliceExtractUnstructured& getInnerSlice() const { return *m_inner; }

 private:
  void init();

  KxMeshIjkViewKeeper m_keeper;
  std::unique_ptr<KxShapeSliceExtractUnstructured> m_inner;
};
