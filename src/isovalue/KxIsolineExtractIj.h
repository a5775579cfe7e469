// Isolines of structured surface meshes through an unstructured view and the unstructured engine.
#pragma once

#include <memory>
#include <vector>

#include "cells/KxSurfaceMeshUnstructuredFromMeshIj.h"
#include "framework/KxExtractor.h"
#include "framework/KxInputTimeStamps.h"
#include "gridlux/KiIsolineExtractIj.h"
#include "isovalue/KxIsolineExtractUnstructured.h"

// Keeps the quadrangle view up to date with the mesh and hands (i, j) filters and sets to the
// inner extractor through views made for one call. Callbacks come from the inner extractor.
class KxIsolineExtractIj : public virtual KiIsolineExtractIj, public KxExtractor {
 public:
  ~KxIsolineExtractIj() override;

  const std::vector<const KiLineMeshUnstructured*>& extractIsoline(
      std::vector<double>& isovalues, const KiScalardSetIj& scalars,
      const KiCellFilterIj* cellFilter) override;
  const std::vector<const KiScalardSetI*>& extractScalarSet(const KiScalardSetIj& dataSet) override;
  const std::vector<const KiVec3dSetI*>& extractVec3Set(const KiVec3dSetIj& dataSet) override;
  const std::vector<const KiLineMeshUnstructured*>& getExtract() const override {
    return m_inner->getExtract();
  }
  void setExtractorCallback(KiExtractorCallback* callback) override;

  const KxIsolineExtractUnstructured& getInner() const { return *m_inner; }

 protected:
  // mesh is borrowed and seen through view, which is owned.
  KxIsolineExtractIj(const KiMeshIj& mesh, const KiGeometry& geometry,
                     std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> view);

 private:
  const KiMeshIj* m_mesh;
  std::unique_ptr<KxInputTimeStamps> m_stamps;
  std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> m_view;
  std::unique_ptr<KxIsolineExtractUnstructured> m_inner;
};

class KxIsolineExtractRegular : public KxIsolineExtractIj {
 public:
  explicit KxIsolineExtractRegular(const KiSurfaceMeshRegular& mesh);
};

class KxIsolineExtractRectilinear : public KxIsolineExtractIj {
 public:
  explicit KxIsolineExtractRectilinear(const KiSurfaceMeshRectilinear& mesh);
};

class KxIsolineExtractCurvilinear : public KxIsolineExtractIj {
 public:
  explicit KxIsolineExtractCurvilinear(const KiSurfaceMeshCurvilinear& mesh);
};
