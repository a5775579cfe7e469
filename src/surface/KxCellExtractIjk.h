// Cell extraction of structured volume meshes through an unstructured view and the engine.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KiCellExtractIjk.h"
#include "structured/KxVolumeMeshUnstructuredFromMeshIjk.h"
#include "surface/KxCellExtractUnstructured.h"

// Owns a view of the mesh by one cell id and an inner engine on that view, which holds the
// result, the stored list and factor, and issues every callback. Filters and data sets reach
// the engine through views made for one call. The own stamps only tell when the view must be
// refreshed.
class KxCellExtractIjk : public virtual KiCellExtractIjk, public KxExtractor {
 public:
  ~KxCellExtractIjk() override;

  const KiSurfaceMeshUnstructured& extractCells(double shrinkFactor,
                                                const KiCellFilterIjk* cellFilter) override;
  const KiSurfaceMeshUnstructured& extractCells(const std::vector<CellIjk>& cells,
                                                double shrinkFactor,
                                                const KiCellFilterIjk* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
  const KiSurfaceMeshUnstructured& getExtract() const override;
  // Also hands the callback to the inner engine, which issues the callbacks.
  void setExtractorCallback(KiExtractorCallback* callback) override;

  const KxCellExtractUnstructured& getInner() const { return *m_inner; }
  const KiVolumeMeshUnstructured& getView() const { return *m_view; }

 protected:
  // mesh is borrowed and seen through view, which is owned; tessellator (borrowed, may be null)
  // goes to the inner engine.
  KxCellExtractIjk(const KiMeshIjk& mesh, const KiGeometry& geometry,
                   std::unique_ptr<KxVolumeMeshUnstructuredFromMeshIjk> view,
                   KiTessellator* tessellator);

  KxCellExtractUnstructured& inner() { return *m_inner; }

 private:
  // Refreshes the view when the mesh's topology or geometry changed since the last refresh.
  void refreshView();

  KxChangeTracker m_viewChanges;
  const KiMeshIjk* m_mesh;
  std::unique_ptr<KxVolumeMeshUnstructuredFromMeshIjk> m_view;
  std::unique_ptr<KxCellExtractUnstructured> m_inner;
};

class KxCellExtractVolumeRegular : public KxCellExtractIjk {
 public:
  explicit KxCellExtractVolumeRegular(const KiVolumeMeshRegular& mesh);
};

class KxCellExtractVolumeRectilinear : public KxCellExtractIjk {
 public:
  explicit KxCellExtractVolumeRectilinear(const KiVolumeMeshRectilinear& mesh);
};

class KxCellExtractVolumeCurvilinear : public KxCellExtractIjk {
 public:
  explicit KxCellExtractVolumeCurvilinear(const KiVolumeMeshCurvilinear& mesh);
};
