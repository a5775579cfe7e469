// Interface of the tessellators that turn cells before tessellation into linear result cells.
#pragma once

#include <cstddef>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiEdgeErrorMetric.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiTopology.h"

class KeWSurfaceTopologyExplicitI;
class KeWLineTopologyExplicitI;
class KeWGeometryI;

/// A tessellator writes the linear cells of a result into a writable topology and its nodes into
/// a writable geometry. It is driven in this order: setInput (input mesh); then, per result
/// rebuild, a begin operation, one tessellate call per cell in cell order, and the matching end
/// operation. Topologies and geometries handed to it are borrowed, never owned.
/// An extractor given a tessellator borrows it (several extractors may share one); an extractor
/// given none creates, owns and deletes a basic one.
class GRIDLUX_API KiTessellator {
 public:
  KiTessellator() = default;
  KiTessellator(const KiTessellator&) {}
  KiTessellator& operator=(const KiTessellator&) { return *this; }
  virtual ~KiTessellator() = default;

  /// Stamp of the tessellator's settings; extractors re-tessellate when it changes.
  virtual std::size_t getTimeStamp() const = 0;
  /// Makes the tessellator read the nodes of this mesh from now on. Both are borrowed.
  virtual void setInput(const KiTopologyExplicitI& topology, const KiGeometryI& geometry) = 0;

  /// Starts a surface run: keeps both writers and clears the topology writer.
  virtual void beginSurfaceTessellation(KeWSurfaceTopologyExplicitI& topology,
                                        KeWGeometryI& geometry) = 0;
  /// Completes the surface run started by beginSurfaceTessellation.
  virtual void endSurfaceTessellation() = 0;
  /// Appends the output cells of one cell; parentCell is the input cell whose iso-parametric
  /// space the written parametric coordinates refer to. @return the number of cells appended.
  virtual std::size_t tessellateSurfaceCell(const KiSurfaceCell* cell,
                                            const KiCell* parentCell) = 0;

  /// The line twins of the three surface operations.
  virtual void beginLineTessellation(KeWLineTopologyExplicitI& topology,
                                     KeWGeometryI& geometry) = 0;
  virtual void endLineTessellation() = 0;
  virtual std::size_t tessellateLineCell(const KiLineCell* cell, const KiCell* parentCell) = 0;

  /// A new basic tessellator, which renumbers nodes and copies cells (or their sub-triangles and
  /// sub-edges) without refinement. The caller owns it.
  static KiTessellator* getNewTessellatorBasic();
  /// A new geometric tessellator, which splits sub-triangles and sub-edges of curved parents
  /// recursively, placing new nodes on the parent's shape, until the metric accepts every edge
  /// or the depth GRIDLUX_TESSELLATION_MAX_DEPTH (default 10) is reached. Its stamp is the
  /// metric's. The caller owns it; the metric is borrowed and must outlive it.
  /// @throw std::invalid_argument when metric is null
  static KiTessellator* getNewTessellatorGeometry(KiEdgeErrorMetric<KbVec3<double>>* metric);
};
