// Writable geometry: the interface a tessellator writes its output nodes through.
#pragma once

#include <cstddef>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedGeometry.h"

/// Output nodes of a tessellation. Next to each coordinate it records the node's parametric
/// coordinate in the parent input cell and the input node it copies, so that data sets can be
/// carried onto the output later. Writers take no time stamps except resizeCoords and
/// resizeParametricCoords; the owner stamps after rewriting coordinates in place.
class GRIDLUX_API KeWGeometryI : public KeXGeometryI {
 public:
  KeWGeometryI() = default;
  KeWGeometryI(const KeWGeometryI&) = default;
  KeWGeometryI& operator=(const KeWGeometryI&) { return *this; }
  ~KeWGeometryI() override = default;

  /// Appends a coordinate (no new stamp).
  virtual void addCoord(const KbVec3<double>& point) = 0;
  /// Resizes the coordinates to n, new ones (0,0,0); takes a new stamp.
  virtual void resizeCoords(std::size_t n) = 0;
  /// Overwrites coordinate i; i must be below getSize().
  virtual void setCoord(std::size_t i, const KbVec3<double>& point) = 0;
  /// Appends the parametric coordinate of the next node in its parent cell.
  virtual void addParametricCoord(const KbVec3<double>& point) = 0;
  /// Resizes the parametric coordinates to n, new ones (0,0,0); takes a new stamp.
  virtual void resizeParametricCoords(std::size_t n) = 0;
  /// Overwrites parametric coordinate i.
  virtual void setParametricCoord(std::size_t i, const KbVec3<double>& point) = 0;
  /// Appends the input node id the next node copies, or SIZE_MAX for a node created in a cell.
  virtual void addSourceNodeIndex(std::size_t inputNodeId) = 0;
};
