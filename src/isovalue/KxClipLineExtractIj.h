// Clip line of structured surface meshes through an unstructured view.
#pragma once

#include "framework/KxExtractor.h"
#include "gridlux/KiClipLineExtractIj.h"
#include "isovalue/KxClipLineExtractUnstructured.h"
#include "structured/KxMeshIjViewKeeper.h"

// Keeps the quadrangle view up to date with the mesh and hands (i, j) filters and sets to the
// inner clip line through views made for one call. Callbacks come from the inner extractor.
class KxClipLineExtractIj : public virtual KiClipLineExtractIj, public KxExtractor {
 public:
  const KiLineMeshUnstructured& extractClipLine(const KbVec3<double>& normal, double distance,
                                                const KiCellFilterIj* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIj& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIj& dataSet) override;
  const KiLineMeshUnstructured& getExtract() const override { return m_inner.getExtract(); }
  void setExtractorCallback(KiExtractorCallback* callback) override;

 protected:
  // mesh is borrowed; parallel is handed to the inner extractor.
  template <typename Mesh>
  KxClipLineExtractIj(const Mesh& mesh, bool parallel)
      : m_keeper(mesh), m_inner(m_keeper.getView(), parallel) {}

 private:
  KxMeshIjViewKeeper m_keeper;
  KxClipLineExtractUnstructured m_inner;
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
