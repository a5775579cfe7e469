// The geometry view by node id of each structured mesh kind.
#pragma once

#include <memory>
#include <type_traits>

#include "gridlux/KiMesh.h"
#include "structured/KxGeometryIFromIj.h"
#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxGeometryIFromSurfaceRectilinear.h"
#include "structured/KxGeometryIFromSurfaceRegular.h"
#include "structured/KxGeometryIFromVolumeRectilinear.h"
#include "structured/KxGeometryIFromVolumeRegular.h"

// Maps a structured mesh type to its node-id geometry view at compile time, and makeGeometryIView
// builds that view from a mesh. The primary template has no definition, so a mesh type without a
// specialization fails to compile.
template <typename Mesh>
struct KxGeometryIViewOf;
template <>
struct KxGeometryIViewOf<KiSurfaceMeshRegular> {
  using type = KxGeometryIFromSurfaceRegular;
};
template <>
struct KxGeometryIViewOf<KiSurfaceMeshRectilinear> {
  using type = KxGeometryIFromSurfaceRectilinear;
};
// The curvilinear kinds use the base views themselves, which pass getCoord on to the application.
template <>
struct KxGeometryIViewOf<KiSurfaceMeshCurvilinear> {
  using type = KxGeometryIFromIj;
};
template <>
struct KxGeometryIViewOf<KiVolumeMeshRegular> {
  using type = KxGeometryIFromVolumeRegular;
};
template <>
struct KxGeometryIViewOf<KiVolumeMeshRectilinear> {
  using type = KxGeometryIFromVolumeRectilinear;
};
template <>
struct KxGeometryIViewOf<KiVolumeMeshCurvilinear> {
  using type = KxGeometryIFromIjk;
};

// The view of mesh's geometry (borrowed) for the mesh's current cell counts.
template <typename Mesh>
std::unique_ptr<typename KxGeometryIViewOf<Mesh>::type> makeGeometryIView(const Mesh& mesh) {
  using View = typename KxGeometryIViewOf<Mesh>::type;
  // The counts are read once, here. If they change later, the caller must pass the new ones to the
  // view's update, or ids are split with the old strides.
  const auto& t = mesh.getTopology();
  // The branch not taken is discarded at compile time, so a surface topology needs no getNumCellsK
  // and a surface view no constructor with three counts.
  if constexpr (std::is_base_of_v<KiMeshIjk, Mesh>) {
    return std::make_unique<View>(mesh.getGeometry(), t.getNumCellsI(), t.getNumCellsJ(),
                                  t.getNumCellsK());
  } else {
    return std::make_unique<View>(mesh.getGeometry(), t.getNumCellsI(), t.getNumCellsJ());
  }
}
