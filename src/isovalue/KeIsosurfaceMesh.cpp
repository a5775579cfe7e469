// Result of the fractional-index slice: construction, copy and dump.
#include "isovalue/KeIsosurfaceMesh.h"

// Holds the geometry and polygons of a slice as members, so that copying, cloning and printing the
// mesh handle both parts together.
KeIsosurfaceMesh::KeIsosurfaceMesh() : m_geometry(KeInterpolatedGeometryI::kResultExpectedEdges) {}

// The first four bases named are virtual, so this most derived class must pass other to them
// itself; left out, they would be default constructed and lose their share of the copy.
KeIsosurfaceMesh::KeIsosurfaceMesh(const KeIsosurfaceMesh& other)
    : KiMesh(other),
      KiMeshUnstructured(other),
      KiMeshUnstructuredI(other),
      KeXMeshUnstructured(other),
      KeXSurfaceMeshUnstructured(other),
      KeXtractedMeshUnstructured<double, KbVec3<double>>(other),
      m_geometry(other.m_geometry),
      m_topology(other.m_topology) {}

KeIsosurfaceMesh::~KeIsosurfaceMesh() = default;

KeIsosurfaceMesh* KeIsosurfaceMesh::getNewClone() const { return new KeIsosurfaceMesh(*this); }

std::ostream& KeIsosurfaceMesh::toStream(std::ostream& os) const {
  os << static_cast<const KiGeometry&>(m_geometry) << std::endl;
  os << static_cast<const KiTopology&>(m_topology) << std::endl;
  return toStreamDataSets(os);
}
