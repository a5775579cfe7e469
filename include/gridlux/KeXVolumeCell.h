// Extension interface of the library's volume cells: measures that need the mesh geometry.
#pragma once

#include <cstddef>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// A volume cell that can measure itself in a given geometry. Holds no data; the result
/// tetrahedron, pyramid, hexahedron and wedge derive from it.
class GRIDLUX_API KeXVolumeCell : public KiVolumeCell {
 public:
  KeXVolumeCell() = default;
  KeXVolumeCell(const KeXVolumeCell&) = default;
  KeXVolumeCell& operator=(const KeXVolumeCell&) = default;
  ~KeXVolumeCell() override = default;

  /// Normal of one facet with the node coordinates of meshGeometry.
  /// @throw KiAbstractMethodError always: no result volume cell provides it.
  virtual KbVec3<double> getFacetNormal(std::size_t facet, const KiGeometryI* meshGeometry);
  /// Volume of the cell with the node coordinates of meshGeometry.
  /// @throw KiAbstractMethodError unless overridden.
  virtual double getVolume(const KiGeometryI* meshGeometry) const;
};
