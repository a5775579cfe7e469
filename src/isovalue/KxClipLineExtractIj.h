// Clip line of structured surface meshes through an unstructured view.
#pragma once

#include <memory>

#include "cells/KxSurfaceMeshUnstructuredFromMeshIj.h"
#include "framework/KxExtractor.h"
#include "framework/KxInputTimeStamps.h"
#include "gridlux/KiClipLineExtractIj.h"
#include "isovalue/KxClipLineExtractUnstructured.h"

// Keeps the quadrangle view up to date with the mesh and hands (i, j) filters and sets to the
// inner clip line through views made for one call. Callbacks come from the inner extractor.
class KxClipLineExtractIj : public virtual KiClipLineExtractIj, public KxExtractor {
 public:
  ~KxClipLineExtractIj() override;

  const KiLineMeshUnstructured& extractClipLine(const KbVec3<double>& normal, double distance,
                                                const KiCellFilterIj* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIj& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIj& dataSet) override;
  const KiLineMeshUnstructured& getExtract() const override { return m_inner->getExtract(); }
  void setExtractorCallback(KiExtractorCallback* callback) override;

  const KxClipLineExtractUnstructured& getInner() const { return *m_inner; }

 protected:
  // mesh is borrowed and seen through view, which is owned.
  KxClipLineExtractIj(const KiMeshIj& mesh, const KiGeometry& geometry,
                      std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> view);

 private:
  const KiMeshIj* m_mesh;
  std::unique_ptr<KxInputTimeStamps> m_stamps;
  std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> m_view;
  std::unique_ptr<KxClipLineExtractUnstructured> m_inner;
};

class KxClipLineExtractRegular : public KxClipLineExtractIj {
 public:
  explicit KxClipLineExtractRegular(const KiSurfaceMeshRegular& mesh);
};

class KxClipLineExtractRectilinear : public KxClipLineExtractIj {
 public:
  explicit KxClipLineExtractRectilinear(const KiSurfaceMeshRectilinear& mesh);
};

class KxClipLineExtractCurvilinear : public KxClipLineExtractIj {
 public:
  explicit KxClipLineExtractCurvilinear(const KiSurfaceMeshCurvilinear& mesh);
};
