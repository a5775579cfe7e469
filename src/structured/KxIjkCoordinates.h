// The lattice coordinates of a structured volume mesh by (i, j, k).
#pragma once

#include <cstddef>
#include <memory>

#include "gridlux/KiGeometry.h"
#include "gridlux/KiMesh.h"
#include "structured/KxGeometryAdaptor.h"
#include "structured/KxGeometryIjkFromVolumeRectilinear.h"
#include "structured/KxGeometryIjkFromVolumeRegular.h"

// A curvilinear mesh's own geometry (borrowed); for a regular or rectilinear mesh an owned view,
// made for the cell counts of construction and refreshed by update.
class KxIjkCoordinates {
 public:
  explicit KxIjkCoordinates(const KiVolumeMeshRegular& mesh)
      : KxIjkCoordinates(std::make_unique<KxGeometryIjkFromVolumeRegular>(
            mesh.getGeometry(), mesh.getTopology().getNumCellsI(),
            mesh.getTopology().getNumCellsJ(), mesh.getTopology().getNumCellsK())) {}
  explicit KxIjkCoordinates(const KiVolumeMeshRectilinear& mesh)
      : KxIjkCoordinates(std::make_unique<KxGeometryIjkFromVolumeRectilinear>(mesh.getGeometry())) {
  }
  explicit KxIjkCoordinates(const KiVolumeMeshCurvilinear& mesh)
      : m_coordinates(&mesh.getGeometry()) {}

  // Gives an owned view the mesh's current cell counts (and box or axes).
  void update(std::size_t ni, std::size_t nj, std::size_t nk) {
    if (m_view != nullptr) m_view->update(ni, nj, nk);
  }
  const KiGeometryIjk& get() const { return *m_coordinates; }

 private:
  explicit KxIjkCoordinates(std::unique_ptr<KxGeometryIjkAdaptor> view)
      : m_view(std::move(view)), m_coordinates(m_view.get()) {}

  std::unique_ptr<KxGeometryIjkAdaptor> m_view;
  const KiGeometryIjk* m_coordinates;
};
