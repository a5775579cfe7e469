// Extension interfaces of the result cells: measures that need the geometry of the mesh.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// Marks a cell class of the library; adds nothing to KiCell.
class GRIDLUX_API KeXCell : public virtual KiCell {};

/// A surface cell that can measure its area and normal in a given geometry.
class GRIDLUX_API KeXSurfaceCell : public KiSurfaceCell {
 public:
  /// Area of the cell with the node coordinates of meshGeometry.
  /// @throw KiAbstractMethodError unless overridden.
  virtual double getArea(const KiGeometryI* meshGeometry) const;
  /// Unit normal of the cell with the node coordinates of meshGeometry.
  /// @throw KiAbstractMethodError unless overridden.
  virtual KbVec3<double> getNormal(const KiGeometryI* meshGeometry) const;
};

/// A line cell that can measure its length in a given geometry.
class GRIDLUX_API KeXLineCell : public KiLineCell {
 public:
  /// Length of the cell with the node coordinates of meshGeometry.
  /// @throw KiAbstractMethodError unless overridden.
  virtual double getLength(const KiGeometryI* meshGeometry) const;
};
