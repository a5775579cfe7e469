// Clip line of structured surface meshes through an unstructured view.
#pragma once

#include <memory>

#include "gridlux/KiClipLineExtractIj.h"
#include "isovalue/KxClipLineExtractUnstructured.h"
#include "structured/KxBlockFrontEnd.h"

// The inner clip line cuts the quadrangle view, which is updated at the first extraction and
// whenever the mesh changed; (i, j) filters and sets reach it through views made for one call.
// Callbacks come from the inner extractor.
class KxClipLineExtractIj : public virtual KiClipLineExtractIj,
                            public KxBlockFrontEnd<2, KxClipLineExtractUnstructured> {
 public:
  ~KxClipLineExtractIj() override;

  const KiLineMeshUnstructured& extractClipLine(const KbVec3<double>& normal, double distance,
                                                const KiCellFilterIj* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIj& dataSet) override {
    return extractSet<double>(dataSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIj& dataSet) override {
    return extractSet<KbVec3<double>>(dataSet);
  }
  const KiLineMeshUnstructured& getExtract() const override { return getInner().getExtract(); }

 protected:
  // mesh is borrowed; parallel is handed to the inner extractor.
  template <typename Mesh>
  KxClipLineExtractIj(const Mesh& mesh, bool parallel)
      : KxBlockFrontEnd(mesh, parallel, makeEngine, false) {}

 private:
  static std::unique_ptr<KxClipLineExtractUnstructured> makeEngine(const KxBlock<2>::View& view,
                                                                   bool parallel);
};

class KxClipLineExtractRegular : public KxClipLineExtractIj {
 public:
  KxClipLineExtractRegular(const KiSurfaceMeshRegular& mesh, bool parallel)
      : KxClipLineExtractIj(mesh, parallel) {}
};

class KxClipLineExtractRectilinear : public KxClipLineExtractIj {
 public:
  KxClipLineExtractRectilinear(const KiSurfaceMeshRectilinear& mesh, bool parallel)
      : KxClipLineExtractIj(mesh, parallel) {}
};

class KxClipLineExtractCurvilinear : public KxClipLineExtractIj {
 public:
  KxClipLineExtractCurvilinear(const KiSurfaceMeshCurvilinear& mesh, bool parallel)
      : KxClipLineExtractIj(mesh, parallel) {}
};
