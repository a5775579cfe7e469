// The curvilinear result surface: ni x nj cells over an explicit grid of points.
#pragma once

#include <cstddef>
#include <ostream>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXMeshIj.h"
#include "gridlux/KeXtractedGeometryIj.h"
#include "gridlux/KeXtractedSurfaceMeshIj.h"

/// A structured result surface of ni x nj quadrangles whose (ni + 1) x (nj + 1) points are
/// stored in its own point grid. A producer calls clear, setDimensions, then writes every point
/// and the dead flags; clear and setDimensions renew the stamps of topology and point grid.
/// One thread at a time, except distinct points written concurrently after setDimensions.
class GRIDLUX_API KeXtractedSurfaceMeshCurvilinear : public KeXSurfaceMeshCurvilinear,
                                                     public KeXtractedSurfaceMeshIj {
 public:
  /// 0 x 0 cells, no data sets, an empty point grid.
  KeXtractedSurfaceMeshCurvilinear() = default;
  /// Deep copy of the data sets; cell counts, dead flags, points and stamps copied, no new stamp.
  KeXtractedSurfaceMeshCurvilinear(const KeXtractedSurfaceMeshCurvilinear&) = default;
  ~KeXtractedSurfaceMeshCurvilinear() override = default;

  /// The point grid.
  const KiGeometryIj& getGeometry() const override { return m_points; }
  /// A new copy owned by the caller.
  KeXtractedSurfaceMeshCurvilinear* getNewClone() const override;

  /// The structured surface's clear (data sets emptied, dead flags reset, new stamp), then the
  /// point grid emptied to 0 x 0 points.
  void clear() override;
  /// ni x nj cells and (ni + 1) x (nj + 1) points, all (0,0,0).
  /// @throw std::length_error when a count overflows size_t; the surface is then unchanged.
  void setDimensions(std::size_t ni, std::size_t nj) override;
  /// Overwrites point (i, j). @throw std::out_of_range outside the point grid.
  void setCoord(std::size_t i, std::size_t j, const KbVec3<double>& point) {
    m_points.setCoord(i, j, point);
  }
  /// The point grid, for producers that write it directly.
  KeXtractedGeometryIj& getPoints() { return m_points; }

 protected:
  /// The Ij topology dump, the point grid dump and a line end, then the data sets; the same text
  /// through the mesh and the topology.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  KeXtractedGeometryIj m_points;
};
