// Dumps of the unstructured line mesh and the regular surface mesh: title, topology, geometry.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "InterfaceStubs.h"
#include "gridlux/KiMesh.h"

namespace test_ki_mesh_dumps {

namespace {

// Prints two meshes built from stub topologies and geometries and compares the whole text with a
// composed expectation. Both tests dump through the KiMesh base reference, so the output comes
// from what the concrete mesh overrides. The line mesh lists coordinates for its node range, while
// the surface mesh leaves the geometry text to the stub.
class EmptyLineTopology : public KiLineTopologyExplicitI {
 public:
  std::size_t getTimeStamp() const override { return 1; }
  std::size_t getNumCells() const override { return 0; }
  const KiLineCell* getCell(std::size_t) const override { return nullptr; }
  std::size_t getBeginNodeId() const override { return 2; }
  std::size_t getEndNodeId() const override { return 4; }
};

class LineGeometry : public KiGeometryI {
 public:
  // The id becomes x, so a line printed with the wrong node's coordinate shows up.
  KbVec3d getCoord(std::size_t id) const override { return KbVec3d(double(id), 0.5, -1.0); }
  std::size_t getTimeStamp() const override { return 1; }
};

class GridTopology : public KiTopologyIj {
 public:
  std::size_t getTimeStamp() const override { return 1; }
  std::size_t getNumCellsI() const override { return 2; }
  std::size_t getNumCellsJ() const override { return 3; }
};

class GridGeometry : public KiGeometryRegular {
 public:
  std::size_t getTimeStamp() const override { return 1; }

 protected:
  // The base dump is abstract: the application writes its own box.
  std::ostream& toStream(std::ostream& os) const override { return os << "#grid box"; }
};

template <typename T>
std::string dump(const T& object) {
  std::ostringstream os;
  os << object;
  return os.str();
}

}  // namespace

TEST(KiMeshDumps, UnstructuredLineMeshWritesTitleTopologyThenNodeRange) {
  const EmptyLineTopology topology;
  const LineGeometry geometry;
  const stubs::LineMesh mesh(geometry, topology);
  // The topology part is taken from the topology's own dump, so this test pins only the title, the
  // separators and the node lines.
  const std::string expected = "#KiLineMeshUnstructured\n" +
                               dump(static_cast<const KiTopology&>(mesh.topology)) +
                               "\n#mesh geometry\n2: (2,0.5,-1)\n3: (3,0.5,-1)\n";
  EXPECT_EQ(dump(static_cast<const KiMesh&>(mesh)), expected);
}

TEST(KiMeshDumps, RegularSurfaceMeshWritesTitleTopologyThenGeometry) {
  const GridTopology topology;
  const GridGeometry geometry;
  const stubs::SurfaceMeshRegular mesh(geometry, topology);
  // The geometry stub writes no line break, so the one after the box comes from the mesh dump.
  const std::string expected = "#SurfaceMeshRegular\n" +
                               dump(static_cast<const KiTopology&>(mesh.topology)) + "\n" +
                               "#grid box\n";
  EXPECT_EQ(dump(static_cast<const KiMesh&>(mesh)), expected);
}

}  // namespace test_ki_mesh_dumps
