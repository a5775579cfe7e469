// Plane, sphere and cylinder slices of unstructured volume meshes: the isosurface at 0 of a shape
// functor's node values, computed by an inner isosurface extractor.
#pragma once

#include <memory>

#include "framework/KxExtractor.h"
#include "framework/KxShapeFunctor.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KiIsosurfExtractUnstructured.h"
#include "gridlux/KiTessellator.h"
#include "isovalue/KxShapeExtractUnstructured.h"

// Holds no functor: the shape extractors pass theirs to each extractSlice. All caching, cutting,
// tessellation, data-set carrying and callbacks are the inner extractor's; the node values keep
// their stamp while neither the functor nor the mesh changed, so a repeated request costs a few
// stamp comparisons. The mesh and everything passed in are borrowed.
class KxShapeSliceExtractUnstructured : public KxShapeExtractUnstructured, public KxExtractor {
 public:
  KxShapeSliceExtractUnstructured(const KiVolumeMeshUnstructured& mesh, bool parallel,
                                  KiTessellator* tessellator);
  ~KxShapeSliceExtractUnstructured() override;

  // Refreshes the node values when the topology, geometry or functor stamp changed, then returns
  // the inner isosurface at 0 over the cells cellFilter accepts (all when null).
  const KiSurfaceMeshUnstructured& extractSlice(const KxShapeFunctor& functor,
                                                const KiCellFilterI* cellFilter);

  // Forwarded unchanged to the inner extractor, which judges the binding.
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet);
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set);
  const KiSurfaceMeshUnstructured& getExtract() const;

  // Also hands the callback to the inner extractor (null: its own that does nothing).
  void setExtractorCallback(KiExtractorCallback* callback) override;

  // The node values: one per node id below the topology's end node id.
  const KxNodeValueSet& getValues() const { return m_values; }

 private:
  const KiVolumeMeshUnstructured* m_mesh;
  KxNodeValueSet m_values;
  std::unique_ptr<KiIsosurfExtractUnstructured> m_inner;
  bool m_parallel;
};

// A shape slice behind its public interface: the interface's data-set and result calls go to the
// shared slice; the shape's own request loads the functor and calls extractSlice.
template <typename Interface, typename Functor>
class KxShapeSliceExtractUnstructuredOf : public virtual Interface,
                                          public KxShapeSliceExtractUnstructured {
 public:
  KxShapeSliceExtractUnstructuredOf(const KiVolumeMeshUnstructured& mesh, bool parallel,
                                    KiTessellator* tessellator)
      : KxShapeSliceExtractUnstructured(mesh, parallel, tessellator) {}
  ~KxShapeSliceExtractUnstructuredOf() override = default;

  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override {
    return KxShapeSliceExtractUnstructured::extractScalarSet(scalarSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override {
    return KxShapeSliceExtractUnstructured::extractVec3Set(vec3Set);
  }
  const KiSurfaceMeshUnstructured& getExtract() const override {
    return KxShapeSliceExtractUnstructured::getExtract();
  }

  const Functor& getFunctor() const { return m_functor; }

 protected:
  Functor m_functor;
};
