// Cell extraction of structured surface meshes through an unstructured view and the engine.
#pragma once

#include <memory>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KiCellExtractIj.h"
#include "structured/KxSurfaceMeshUnstructuredFromMeshIj.h"
#include "surface/KxCellExtractUnstructured.h"

// The two-index twin of KxCellExtractIjk: a quadrangle view of the mesh and an inner surface
// engine, which tessellates with a basic tessellator of its own.
class KxCellExtractIj : public virtual KiCellExtractIj, public KxExtractor {
 public:
  ~KxCellExtractIj() override;

  const KiSurfaceMeshUnstructured& extractCells(double shrinkFactor,
                                                const KiCellFilterIj* cellFilter) override;
  const KiSurfaceMeshUnstructured& extractCells(const std::vector<CellIj>& cells,
                                                double shrinkFactor,
                                                const KiCellFilterIj* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIj& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIj& vec3Set) override;
  const KiSurfaceMeshUnstructured& getExtract() const override;
  // Also hands the callback to the inner engine, which issues the callbacks.
  void setExtractorCallback(KiExtractorCallback* callback) override;

  const KxCellExtractUnstructured& getInner() const { return *m_inner; }
  const KiSurfaceMeshUnstructured& getView() const { return *m_view; }

 protected:
  // mesh is borrowed and seen through view, which is owned.
  KxCellExtractIj(const KiMeshIj& mesh, const KiGeometry& geometry,
                  std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> view);

 private:
  void refreshView();

  KxChangeTracker m_viewChanges;
  const KiMeshIj* m_mesh;
  std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> m_view;
  std::unique_ptr<KxCellExtractUnstructured> m_inner;
};

class KxCellExtractSurfaceRegular : public KxCellExtractIj {
 public:
  explicit KxCellExtractSurfaceRegular(const KiSurfaceMeshRegular& mesh);
};

class KxCellExtractSurfaceRectilinear : public KxCellExtractIj {
 public:
  explicit KxCellExtractSurfaceRectilinear(const KiSurfaceMeshRectilinear& mesh);
};

class KxCellExtractSurfaceCurvilinear : public KxCellExtractIj {
 public:
  explicit KxCellExtractSurfaceCurvilinear(const KiSurfaceMeshCurvilinear& mesh);
};
