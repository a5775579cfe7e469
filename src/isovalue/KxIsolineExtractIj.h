// Isolines of structured surface meshes through an unstructured view and the unstructured engine.
#pragma once

#include <vector>

#include "framework/KxExtractor.h"
#include "gridlux/KiIsolineExtractIj.h"
#include "isovalue/KxIsolineExtractUnstructured.h"
#include "structured/KxMeshIjViewKeeper.h"

// Keeps the quadrangle view up to date with the mesh and hands (i, j) filters and sets to the
// inner extractor through views made for one call. Callbacks come from the inner extractor.
class KxIsolineExtractIj : public virtual KiIsolineExtractIj, public KxExtractor {
 public:
  const std::vector<const KiLineMeshUnstructured*>& extractIsoline(
      std::vector<double>& isovalues, const KiScalardSetIj& scalars,
      const KiCellFilterIj* cellFilter) override;
  const std::vector<const KiScalardSetI*>& extractScalarSet(const KiScalardSetIj& dataSet) override;
  const std::vector<const KiVec3dSetI*>& extractVec3Set(const KiVec3dSetIj& dataSet) override;
  const std::vector<const KiLineMeshUnstructured*>& getExtract() const override {
    return m_inner.getExtract();
  }
  void setExtractorCallback(KiExtractorCallback* callback) override;

 protected:
  // mesh is borrowed; parallel is handed to the inner extractor.
  template <typename Mesh>
  KxIsolineExtractIj(const Mesh& mesh, bool parallel)
      : m_keeper(mesh), m_inner(m_keeper.getView(), parallel) {}

 private:
  KxMeshIjViewKeeper m_keeper;
  KxIsolineExtractUnstructured m_inner;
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
