// An unstructured view of a block mesh, kept up to date with the mesh.
#pragma once

#include <memory>

#include "framework/KxChangeTracker.h"
#include "structured/KxBlock.h"

// Owns the view; the mesh is borrowed. The view is updated only when the stamp of the mesh's
// topology (and of its geometry, unless the keeper follows the topology alone) differs from the
// one recorded at its last update; a keeper whose view is not taken as current at construction
// updates it at its first refresh.
template <int Dim>
class KxMeshViewKeeper {
 public:
  using Topology = typename KxBlock<Dim>::Topology;
  using View = typename KxBlock<Dim>::View;

  // followsGeometry false: the geometry is never asked for, nor its stamp read.
  template <typename Mesh>
  KxMeshViewKeeper(const Mesh& mesh, bool viewIsCurrent, bool followsGeometry = true)
      : m_topology(&mesh.getTopology()),
        m_view(std::make_unique<typename KxViewOf<Mesh>::type>(mesh)) {
    if (followsGeometry) {
      m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
    } else {
      m_changes.watch(KxInput::Topology, &mesh.getTopology(), KxChange::Rebuild);
    }
    if (viewIsCurrent) m_changes.record();
  }
  KxMeshViewKeeper(const KxMeshViewKeeper&) = delete;
  KxMeshViewKeeper& operator=(const KxMeshViewKeeper&) = delete;
  ~KxMeshViewKeeper() = default;

  // Updates the view when the mesh changed.
  void refresh() {
    if (m_changes.classify() != KxChange::None) {
      m_view->update();
      m_changes.record();
    }
  }

  const View& getView() const { return *m_view; }
  const Topology& getTopology() const { return *m_topology; }
  // The mesh's current cell counts.
  typename KxBlock<Dim>::Counts getCounts() const { return KxBlock<Dim>::counts(*m_topology); }

 private:
  const Topology* m_topology;
  // Topology and geometry the view was last updated for.
  KxChangeTracker m_changes;
  std::unique_ptr<View> m_view;
};
