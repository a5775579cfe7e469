// An unstructured view of a structured or ijk volume mesh, kept up to date with the mesh.
#pragma once

#include <cstddef>
#include <memory>

#include "framework/KxChangeTracker.h"
#include "gridlux/KiMesh.h"
#include "structured/KxVolumeMeshUnstructuredFromMeshIjk.h"

// Owns the view; the mesh is borrowed. The view is updated only when the mesh's topology or
// geometry stamp differs from the one recorded at its last update.
class KxMeshIjkViewKeeper {
 public:
  explicit KxMeshIjkViewKeeper(const KiVolumeMeshRegular& mesh);
  explicit KxMeshIjkViewKeeper(const KiVolumeMeshRectilinear& mesh);
  explicit KxMeshIjkViewKeeper(const KiVolumeMeshCurvilinear& mesh);
  explicit KxMeshIjkViewKeeper(const KiVolumeMeshUnstructuredIjk& mesh);
  explicit KxMeshIjkViewKeeper(const KiVolumeMeshHexahedronIjk& mesh);
  KxMeshIjkViewKeeper(const KxMeshIjkViewKeeper&) = delete;
  KxMeshIjkViewKeeper& operator=(const KxMeshIjkViewKeeper&) = delete;
  ~KxMeshIjkViewKeeper();

  // Reads the mesh's current cell counts and updates the view when the mesh changed.
  void refresh(std::size_t& ni, std::size_t& nj, std::size_t& nk);

  const KxVolumeMeshUnstructuredFromMeshIjk& getView() const { return *m_view; }
  const KiTopologyIjk& getTopologyIjk() const { return *m_topology; }

 private:
  KxMeshIjkViewKeeper(const KiTopologyIjk& topology, const KiGeometry& geometry,
                      std::unique_ptr<KxVolumeMeshUnstructuredFromMeshIjk> view);

  const KiTopologyIjk* m_topology;
  // Topology and geometry the view was last updated for.
  KxChangeTracker m_changes;
  std::unique_ptr<KxVolumeMeshUnstructuredFromMeshIjk> m_view;
};
