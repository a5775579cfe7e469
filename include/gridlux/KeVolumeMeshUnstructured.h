// The volume result mesh of linear cells made by the polyhedral conversion.
#pragma once

#include <ostream>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeVolumeCellSetI.h"
#include "gridlux/KeXVolumeMeshUnstructured.h"
#include "gridlux/KeXtractedGeometry.h"
#include "gridlux/KeXtractedMeshUnstructured.h"

/// An unstructured volume result: a KeVolumeCellSetI topology, an explicit geometry and attached
/// data sets.
///
/// The owning extractor clears it (data sets stay attached, emptied) and refills cells and
/// coordinates through the writable parts, so references to it stay valid. A clone shares the
/// cell objects with its source (each released once, whichever mesh goes first) and copies
/// everything else, stamps included. One thread at a time.
class GRIDLUX_API KeVolumeMeshUnstructured
    : public KeXVolumeMeshUnstructured,
      public KeXtractedMeshUnstructured<double, KbVec3<double>> {
 public:
  /// No data set, no cell, no coordinate.
  KeVolumeMeshUnstructured() = default;
  /// Copies every data set and the geometry; shares the cells.
  KeVolumeMeshUnstructured(const KeVolumeMeshUnstructured&) = default;
  ~KeVolumeMeshUnstructured() override = default;

  /// A new copy owned by the caller.
  KeVolumeMeshUnstructured* getNewClone() const override;
  const KiGeometryI& getGeometry() const override { return m_geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return m_cells; }

  /// Empties, in this order: every attached scalar set, every vector set (values gone, sets
  /// kept, a new stamp each), the cells (new topology stamp, node ids 0 to 0), the coordinates
  /// (new geometry stamp).
  void clear();

  /// The cell set, for the owner that writes the cells.
  KeVolumeCellSetI& getWritableTopology() { return m_cells; }
  /// The geometry, for the owner that writes the coordinates.
  KeXtractedGeometryI& getWritableGeometry() { return m_geometry; }

 protected:
  /// The geometry dump, an end of line, the topology dump ("#Volume topology explicitI " ...),
  /// an end of line, then the data sets.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  KeVolumeCellSetI m_cells;
  KeXtractedGeometryI m_geometry;
};
