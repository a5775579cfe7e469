// Defaults and dumps of the mesh interfaces.
#include "gridlux/KiMesh.h"

#include "gridlux/KiAbstractMethodError.h"

// Writes meshes as text and supplies the throwing defaults for cloning. The stream operator calls
// the virtual toStream, and most mesh kinds pass their title, topology and geometry on to one of
// two shared writers: unstructured meshes list the coordinates node by node, structured surfaces
// let the geometry print itself. The dumps read the mesh and change nothing but the stream.
std::ostream& operator<<(std::ostream& os, const KiMesh& m) { return m.toStream(os); }

namespace {

// One "id: (x,y,z)" line per node id in [begin, end).
void writeNodes(std::ostream& os, const KiGeometryI& geometry, std::size_t begin, std::size_t end) {
  // The id printed is the one passed to getCoord, so numbering starts at begin, not at 0. An empty
  // range prints nothing.
  for (std::size_t i = begin; i < end; ++i) os << i << ": " << geometry.getCoord(i) << std::endl;
}

// Title, topology, then the coordinates of the topology's node range.
template <typename Topology>
std::ostream& writeTopologyThenNodes(std::ostream& os, const char* title, const Topology& t,
                                     const KiGeometryI& geometry) {
  os << title << std::endl;
  // The cast selects the stream operator of KiTopology, whatever topology type the template was
  // given.
  os << static_cast<const KiTopology&>(t) << std::endl;
  os << "#mesh geometry" << std::endl;
  // The topology, not the geometry, sets the range, with the end excluded: begin 4 and end 7 print
  // nodes 4, 5 and 6.
  writeNodes(os, geometry, t.getBeginNodeId(), t.getEndNodeId());
  return os;
}

// Title, topology, then geometry: the dump of the structured surface meshes.
std::ostream& writeTopologyThenGeometry(std::ostream& os, const char* title,
                                        const KiTopology& topology, const KiGeometry& geometry) {
  os << title << std::endl;
  os << topology << std::endl;
  // What appears here is up to the geometry's own toStream; the KiGeometry default adds just the
  // line end.
  os << geometry << std::endl;
  return os;
}

}  // namespace

std::ostream& KiMeshIjk::toStream(std::ostream& os) const {
  const KiTopologyIjk& t = getTopology();
  // Writes cell counts alone, without coordinates or connectivity.
  os << "#mesh topology" << std::endl;
  os << "#numCellsI" << std::endl << t.getNumCellsI() << std::endl;
  os << "#numCellsJ" << std::endl << t.getNumCellsJ() << std::endl;
  os << "#numCellsK" << std::endl << t.getNumCellsK() << std::endl;
  return os;
}

KiSurfaceMeshUnstructured* KiSurfaceMeshUnstructured::getNewClone() const {
  // Cloning is optional for a mesh class: calling it without an override throws instead of
  // returning null. The other getNewClone defaults below do the same.
  throw KiAbstractMethodError("KiSurfaceMeshUnstructured::getNewClone()");
}

std::ostream& KiSurfaceMeshUnstructured::toStream(std::ostream& os) const {
  const KiSurfaceTopologyExplicitI& t = getTopology();
  os << "#SurfaceMeshUnstructured" << std::endl;
  os << "#Geometry I" << std::endl;
  // Coordinates come before the topology here, the reverse of writeTopologyThenNodes, so this dump
  // does not go through that helper.
  writeNodes(os, getGeometry(), t.getBeginNodeId(), t.getEndNodeId());
  os << static_cast<const KiTopology&>(t) << std::endl;
  return os;
}

KiVolumeMeshUnstructured* KiVolumeMeshUnstructured::getNewClone() const {
  throw KiAbstractMethodError("KiVolumeMeshUnstructured::getNewClone()");
}

std::ostream& KiVolumeMeshUnstructured::toStream(std::ostream& os) const {
  return writeTopologyThenNodes(os, "#KiVolumeMeshUnstructured", getTopology(), getGeometry());
}

KiLineMeshUnstructured* KiLineMeshUnstructured::getNewClone() const {
  throw KiAbstractMethodError("KiLineMeshUnstructured::getNewClone()");
}

std::ostream& KiLineMeshUnstructured::toStream(std::ostream& os) const {
  return writeTopologyThenNodes(os, "#KiLineMeshUnstructured", getTopology(), getGeometry());
}

KiVolumeMeshUnstructuredIjk* KiVolumeMeshUnstructuredIjk::getNewClone() const {
  throw KiAbstractMethodError("KiVolumeMeshUnstructuredIjk::getNewClone()");
}

std::ostream& KiVolumeMeshUnstructuredIjk::toStream(std::ostream& os) const {
  return writeTopologyThenNodes(os, "#KiVolumeMeshUnstructuredIjk", getTopology(), getGeometry());
}

KiSurfaceMeshRegular* KiSurfaceMeshRegular::getNewClone() const {
  throw KiAbstractMethodError("KiSurfaceMeshRegular::getNewClone()");
}

std::ostream& KiSurfaceMeshRegular::toStream(std::ostream& os) const {
  return writeTopologyThenGeometry(os, "#SurfaceMeshRegular", getTopology(), getGeometry());
}

KiSurfaceMeshRectilinear* KiSurfaceMeshRectilinear::getNewClone() const {
  throw KiAbstractMethodError("KiSurfaceMeshRectilinear::getNewClone()");
}

std::ostream& KiSurfaceMeshRectilinear::toStream(std::ostream& os) const {
  return writeTopologyThenGeometry(os, "#SurfaceMeshRectilinear", getTopology(), getGeometry());
}

KiSurfaceMeshCurvilinear* KiSurfaceMeshCurvilinear::getNewClone() const {
  throw KiAbstractMethodError("KiSurfaceMeshCurvilinear::getNewClone()");
}

std::ostream& KiSurfaceMeshCurvilinear::toStream(std::ostream& os) const {
  return writeTopologyThenGeometry(os, "#SurfaceMeshCurvilinear", getTopology(), getGeometry());
}

KiLineMeshCurvilinear* KiLineMeshCurvilinear::getNewClone() const {
  throw KiAbstractMethodError("KiLineMeshCurvilinear::getNewClone()");
}

std::ostream& KiLineMeshCurvilinear::toStream(std::ostream& os) const {
  const std::size_t n = getTopology().getNumCells();
  os << "#num cell " << std::endl << n << std::endl;
  os << "#mesh geometry" << std::endl;
  // A line of n cells has n + 1 nodes, numbered from 0: three cells print nodes 0 to 3. Without
  // the test, a line with no cells would still ask the geometry for node 0.
  if (n > 0) writeNodes(os, getGeometry(), 0, n + 1);
  return os;
}
