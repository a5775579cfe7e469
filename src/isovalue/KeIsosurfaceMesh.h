// Result of the fractional-index slice of structured meshes: polygons over interpolated nodes.
#pragma once

#include <ostream>

#include "gridlux/KbVec3.h"
#include "gridlux/KePolygonsSetI.h"
#include "gridlux/KeXMeshUnstructured.h"
#include "gridlux/KeXtractedMeshUnstructured.h"
#include "results/KeInterpolatedGeometryI.h"

// Node k lies on the k-th distinct input edge met; the owning extractor fills both parts. Data
// sets carried onto the slice are attached here.
class KeIsosurfaceMesh : public KeXSurfaceMeshUnstructured,
                         public KeXtractedMeshUnstructured<double, KbVec3<double>> {
 public:
  KeIsosurfaceMesh();
  // Same data sets, polygons (with their stamp), edges and coordinates.
  KeIsosurfaceMesh(const KeIsosurfaceMesh& other);
  KeIsosurfaceMesh& operator=(const KeIsosurfaceMesh&) = delete;
  ~KeIsosurfaceMesh() override;

  // A new copy owned by the caller.
  KeIsosurfaceMesh* getNewClone() const override;

  const KeInterpolatedGeometryI& getGeometry() const override { return m_geometry; }
  const KePolygonsSetI& getTopology() const override { return m_topology; }
  KeInterpolatedGeometryI& getInterpolatedGeometry() { return m_geometry; }
  KePolygonsSetI& getPolygons() { return m_topology; }

 protected:
  // Geometry, a line end, topology, a line end, then the data sets.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  KeInterpolatedGeometryI m_geometry;
  KePolygonsSetI m_topology;
};
