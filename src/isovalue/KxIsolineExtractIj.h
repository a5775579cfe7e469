// Isolines of structured surface meshes through an unstructured view and the unstructured engine.
#pragma once

#include <vector>

#include "gridlux/KiIsolineExtractIj.h"
#include "isovalue/KxIsolineExtractUnstructured.h"
#include "structured/KxBlockFrontEnd.h"

// The inner extractor cuts the quadrangle view, which is updated at the first extraction and
// whenever the mesh changed; (i, j) filters and sets reach it through views made for one call.
// Callbacks come from the inner extractor.
class KxIsolineExtractIj : public virtual KiIsolineExtractIj,
                           public KxBlockFrontEnd<2, KxIsolineExtractUnstructured> {
 public:
  ~KxIsolineExtractIj() override;

  const std::vector<const KiLineMeshUnstructured*>& extractIsoline(
      std::vector<double>& isovalues, const KiScalardSetIj& scalars,
      const KiCellFilterIj* cellFilter) override;
  const std::vector<const KiScalardSetI*>& extractScalarSet(const KiScalardSetIj& dataSet) override;
  const std::vector<const KiVec3dSetI*>& extractVec3Set(const KiVec3dSetIj& dataSet) override;
  const std::vector<const KiLineMeshUnstructured*>& getExtract() const override {
    return getInner().getExtract();
  }

 protected:
  // mesh is borrowed; parallel is handed to the inner extractor.
  template <typename Mesh>
  KxIsolineExtractIj(const Mesh& mesh, bool parallel)
      : KxBlockFrontEnd(mesh, parallel, makeEngine, false) {}

 private:
  static std::unique_ptr<KxIsolineExtractUnstructured> makeEngine(const KxBlock<2>::View& view,
                                                                  bool parallel);
};

class KxIsolineExtractRegular : public KxIsolineExtractIj {
 public:
  KxIsolineExtractRegular(const KiSurfaceMeshRegular& mesh, bool parallel)
      : KxIsolineExtractIj(mesh, parallel) {}
};

class KxIsolineExtractRectilinear : public KxIsolineExtractIj {
 public:
  KxIsolineExtractRectilinear(const KiSurfaceMeshRectilinear& mesh, bool parallel)
      : KxIsolineExtractIj(mesh, parallel) {}
};

class KxIsolineExtractCurvilinear : public KxIsolineExtractIj {
 public:
  KxIsolineExtractCurvilinear(const KiSurfaceMeshCurvilinear& mesh, bool parallel)
      : KxIsolineExtractIj(mesh, parallel) {}
};
