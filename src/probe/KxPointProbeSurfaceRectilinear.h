// Point probe of rectilinear surface meshes: a bisection per in-plane axis.
#pragma once

#include <cstddef>

#include "probe/KxPointProbeIj.h"

// The surface lies where the rectilinear surface view puts it: X along one world axis, Y along
// another and the distance along the axis of the normal's largest component (KxPlaneAxes), read
// at every query; a surface in z = 0 has X along x and Y along y. Only points exactly at the
// distance are on the surface. Hints are ignored.
class KxPointProbeSurfaceRectilinear : public KxPointProbeIj {
 public:
  explicit KxPointProbeSurfaceRectilinear(const KiSurfaceMeshRectilinear& mesh);
  ~KxPointProbeSurfaceRectilinear() override;

  bool probe(const KbVec3<double>& point, const KiCellFilterIj* cellFilter = nullptr) override;
  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j,
                     const KiCellFilterIj* cellFilter = nullptr) override;
  const KiMeshIj* getMesh() const override;

 private:
  const KiSurfaceMeshRectilinear* m_mesh;
};
