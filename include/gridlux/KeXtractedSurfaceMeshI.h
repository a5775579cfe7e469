// The polygon surface result: polygon topology, explicit geometry and attached data sets in one
// object.
#pragma once

#include <ostream>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KePolygonsSetI.h"
#include "gridlux/KeXMeshUnstructured.h"
#include "gridlux/KeXtractedGeometry.h"
#include "gridlux/KeXtractedMeshUnstructured.h"

/// An unstructured surface result whose topology is its own KePolygonsSetI part and whose
/// geometry is its own KeXtractedGeometryI part.
///
/// The mesh, topology and geometry interfaces share their virtual bases, so the mesh seen through
/// KiMesh, through getTopology() or through getGeometry() dumps the same text; the topology's
/// stamp is the polygon set's and the geometry's stamp and box are the coordinate store's. The
/// owning extractor clears the mesh (data sets stay attached, emptied) and refills cells and
/// coordinates through the writable parts. One thread at a time.
class GRIDLUX_API KeXtractedSurfaceMeshI : public KeXSurfaceMeshUnstructured,
                                           public KeXtractedMeshUnstructured<double, KbVec3<double>>,
                                           public KePolygonsSetI,
                                           public KeXtractedGeometryI {
 public:
  /// No data sets, no cells, no coordinates; fresh topology and geometry stamps.
  KeXtractedSurfaceMeshI() = default;
  /// Deep copy of the data sets, cells and coordinates; both stamps and the box are copied, no
  /// new stamp is taken.
  KeXtractedSurfaceMeshI(const KeXtractedSurfaceMeshI&) = default;
  ~KeXtractedSurfaceMeshI() override = default;

  /// A new copy owned by the caller.
  KeXtractedSurfaceMeshI* getNewClone() const override;
  /// The mesh itself as its geometry part.
  const KiGeometryI& getGeometry() const override;
  /// The mesh itself as its polygon-set part.
  const KiSurfaceTopologyExplicitI& getTopology() const override;

  /// Clears the whole mesh, in this order: every attached scalar set, every vector set (values
  /// emptied, sets kept, a new stamp each), the cells (new topology stamp, node ids 0), then the
  /// coordinates (new geometry stamp, box invalid).
  void clear() override;

  /// The polygon-set part, for the owner that writes the cells.
  KePolygonsSetI& getWritableTopology() { return *this; }
  /// The geometry part, for the owner that writes the coordinates. Its clear() is the mesh's.
  KeXtractedGeometryI& getWritableGeometry() { return *this; }

 protected:
  /// The geometry dump, an empty line, the polygon-set dump ("#Surface topology explicitI " ...),
  /// an empty line, then the data sets.
  std::ostream& toStream(std::ostream& os) const override;
};
