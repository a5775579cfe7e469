// An unstructured view of a structured surface mesh, kept up to date with the mesh.
#pragma once

#include <memory>

#include "framework/KxChangeTracker.h"
#include "gridlux/KiMesh.h"
#include "structured/KxSurfaceMeshUnstructuredFromMeshIj.h"

// The two-index twin of KxMeshIjkViewKeeper: owns the view, borrows the mesh. The view is updated
// only when the mesh's topology or geometry stamp differs from the one recorded at its last
// update.
class KxMeshIjViewKeeper {
 public:
  explicit KxMeshIjViewKeeper(const KiSurfaceMeshRegular& mesh);
  explicit KxMeshIjViewKeeper(const KiSurfaceMeshRectilinear& mesh);
  explicit KxMeshIjViewKeeper(const KiSurfaceMeshCurvilinear& mesh);
  KxMeshIjViewKeeper(const KxMeshIjViewKeeper&) = delete;
  KxMeshIjViewKeeper& operator=(const KxMeshIjViewKeeper&) = delete;
  ~KxMeshIjViewKeeper();

  // Updates the view when the mesh changed.
  void refresh();

  const KxSurfaceMeshUnstructuredFromMeshIj& getView() const { return *m_view; }
  const KiTopologyIj& getTopologyIj() const { return *m_topology; }

 private:
  KxMeshIjViewKeeper(const KiTopologyIj& topology, const KiGeometry& geometry,
                     std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> view);

  const KiTopologyIj* m_topology;
  // Topology and geometry the view was last updated for.
  KxChangeTracker m_changes;
  std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj> m_view;
};
