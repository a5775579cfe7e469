// The converted volume mesh and its cell set: building cells, clearing, cloning with shared
// cells, the dump and the extension interface's default.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "SkinTestMeshes.h"
#include "gridlux/KeVolumeMeshUnstructured.h"

namespace test_ke_volume_mesh_unstructured {

namespace {

using app::Ids;
using app::ListCell;

// Checks the converted volume mesh and its cell set from the outside, through their dumps, node
// lists, time stamps and thrown errors. Text dumps stand in for type checks: a cell's printed name
// tells which shape was built. The mesh tests start from one small filled mesh, then clear it,
// clone it or destroy it in both orders. The cell set tests build single cells from id ranges or
// from application cells and require refused input to leave the set empty.
std::string dump(const KiMesh& mesh) {
  std::ostringstream os;
  os << mesh;
  return os.str();
}

Ids nodesOf(const KiCell& cell) {
  Ids ids;
  for (std::size_t i = 0; i < cell.getNumNodes(); ++i) ids.push_back(cell.getNodeIndex(i));
  return ids;
}

// A filled mesh: a tetrahedron and a pyramid over 6 nodes, a scalar and a vector set.
void fill(KeVolumeMeshUnstructured& mesh) {
  KeVolumeCellSetI& cells = mesh.getWritableTopology();
  // Four ids make a tetrahedron and five a pyramid: appendCell picks the shape from the length of
  // the range.
  const std::size_t tet[] = {0, 1, 2, 5}, pyramid[] = {0, 1, 3, 4, 5};
  cells.appendCell(tet, tet + 4);
  cells.appendCell(pyramid, pyramid + 5);
  // The end is exclusive, one past the highest id used, which is 5.
  cells.setEndNodeId(6);
  KeXtractedGeometryI& g = mesh.getWritableGeometry();
  g.resize(6);
  for (std::size_t i = 0; i < 6; ++i) g.setCoord(i, KbVec3d(double(i), 0, 1));
  // The values must match the bindings: six for the nodes here, two for the cells in the vector
  // set.
  mesh.addScalarSet("s", KiDataSet::PER_NODE)->assign(6, 2.0);
  mesh.addVec3Set("v", KiDataSet::PER_CELL)->assign(2, KbVec3d(1, 2, 3));
}

TEST(KeVolumeMeshUnstructured, NewMeshIsEmptyAndDumpsSo) {
  const KeVolumeMeshUnstructured mesh;
  EXPECT_EQ(mesh.getTopology().getNumCells(), 0u);
  EXPECT_EQ(mesh.getTopology().getBeginNodeId(), 0u);
  EXPECT_EQ(mesh.getTopology().getEndNodeId(), 0u);
  EXPECT_EQ(mesh.getNumScalarSets() + mesh.getNumVec3Sets(), 0u);
  // The whole text is compared, so the blank lines and the space after "explicitI" count as well.
  EXPECT_EQ(dump(mesh),
            "#Geometry I\n# dataset size\n0\n\n#Volume topology explicitI \n# num cells\n0\n\n"
            "# num scalar sets\n0\n# num vector sets\n0\n");
  EXPECT_FALSE(mesh.getTopology().hasDeadCells());
}

TEST(KeVolumeMeshUnstructured, DumpShowsGeometryCellsAndSets) {
  KeVolumeMeshUnstructured mesh;
  fill(mesh);
  const std::string text = dump(mesh);
  // Each part is searched for on its own, so the parts' order in the dump is not checked. The
  // coordinates of nodes 0 and 5 show that the list runs from the first node to the last.
  for (const char* part : {"#Geometry I\n# dataset size\n6\n(0,0,1)\n", "(5,0,1)\n\n",
                           "#Volume topology explicitI \n# num cells\n2\n",
                           "KeTetrahedronCell (0,1,2,5)", "KePyramidCell (0,1,3,4,5)",
                           "# num scalar sets\n1\n# scalar set #0", "# num vector sets\n1\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  }
}

TEST(KeVolumeCellSetI, AppendLinearCellCopiesOnlyTheFourLinearShapes) {
  struct Case {
    const char* name;
    ListCell cell;
    const char* type;  // null: refused
  };
  // The refused cells come close to a linear shape, so node and facet counts alone cannot decide.
  // The one with 8 nodes and 6 facets even has 3 + 3 + 4 + 4 + 5 + 5 = 24 facet corners, as many
  // as the six quadrangles of a hexahedron.
  const Case cases[] = {
      {"tetrahedron", ListCell({0, 1, 2, 3}, app::tetFacets()), "KeTetrahedronCell"},
      {"pyramid", ListCell({0, 1, 2, 3, 4}, app::pyramidFacets()), "KePyramidCell"},
      {"wedge: 6 nodes, 5 facets", ListCell({0, 1, 2, 3, 4, 5}, app::wedgeFacets()), "KeWedgeCell"},
      {"hexahedron", app::makeHex({0, 1, 2, 3, 4, 5, 6, 7}), "KeHexahedronCell"},
      {"6 nodes, 6 facets",
       ListCell({0, 1, 2, 3, 4, 5},
                {{0, 1, 2, 3, 4}, {0, 5, 1}, {1, 5, 2}, {2, 5, 3}, {3, 5, 4}, {4, 5, 0}}),
       nullptr},
      {"8 nodes, 5 facets",
       ListCell({0, 1, 2, 3, 4, 5, 6, 7},
                {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}}),
       nullptr},
      {"7 nodes", ListCell({0, 1, 2, 3, 4, 5, 6}, app::hexFacets()), nullptr},
      {"6 nodes, 5 facets of 3, 3, 4, 5, 4 nodes",
       ListCell({0, 1, 2, 3, 4, 5},
                {{0, 1, 2}, {3, 5, 4}, {0, 3, 4, 1}, {1, 4, 5, 2, 0}, {2, 5, 3, 0}}),
       nullptr},
      {"8 nodes, 6 facets of 3, 3, 4, 4, 5, 5 nodes",
       ListCell(
           {0, 1, 2, 3, 4, 5, 6, 7},
           {{0, 1, 2}, {0, 2, 3}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1, 2}, {3, 2, 6, 7, 4}}),
       nullptr},
      {"4 nodes, 4 facets with a quadrangle",
       ListCell({0, 1, 2, 3}, {{0, 1, 2, 3}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeVolumeCellSetI set;
    const std::size_t stamp = set.getTimeStamp();
    EXPECT_EQ(set.appendLinearCell(&c.cell), c.type != nullptr);
    // The stamp stays the same even when a cell was added, so a reader that only compares stamps
    // does not notice the new cell.
    EXPECT_EQ(set.getTimeStamp(), stamp);
    if (c.type == nullptr) {
      EXPECT_EQ(set.getNumCells(), 0u);
      continue;
    }
    ASSERT_EQ(set.getNumCells(), 1u);
    std::ostringstream os;
    os << *set.getCell(0);
    // Searching backwards from position 0 can only match at the start, so this tests that the dump
    // begins with the type name.
    EXPECT_EQ(os.str().rfind(c.type, 0), 0u) << os.str();
    // Facets given in the library's own local order: the copy keeps the node order.
    EXPECT_EQ(nodesOf(*set.getCell(0)), c.cell.nodes());
  }
  KeVolumeCellSetI set;
  EXPECT_FALSE(set.appendLinearCell(nullptr));
}

TEST(KeVolumeCellSetI, AppendCellBuildsTheShapeOfTheIdCount) {
  // The ids are neither sorted nor contiguous, so a cell that reordered or renumbered its nodes
  // would fail the comparison below.
  const std::size_t ids[] = {7, 3, 9, 12, 4, 8, 1, 2};
  // Indexed by the number of ids: 4, 5, 6 and 8 give a cell, while the other lengths, the empty
  // range included, are refused.
  const char* types[] = {
      nullptr,         nullptr,       nullptr, nullptr,           "KeTetrahedronCell",
      "KePyramidCell", "KeWedgeCell", nullptr, "KeHexahedronCell"};
  for (std::size_t n = 0; n <= 8; ++n) {
    SCOPED_TRACE(n);
    KeVolumeCellSetI set;
    EXPECT_EQ(set.appendCell(ids, ids + n), types[n] != nullptr);
    if (types[n] == nullptr) {
      EXPECT_EQ(set.getNumCells(), 0u);
      continue;
    }
    std::ostringstream os;
    os << *set.getCell(0);
    EXPECT_EQ(os.str().rfind(types[n], 0), 0u) << os.str();
    EXPECT_EQ(nodesOf(*set.getCell(0)), Ids(ids, ids + n));
  }
}

TEST(KeVolumeCellSetI, GetCellBeyondTheCellsIsRefused) {
  KeVolumeCellSetI set;
  const std::size_t ids[] = {0, 1, 2, 3};
  set.appendCell(ids, ids + 4);
#ifdef NDEBUG
  // The failure depends on the build: with NDEBUG it is an exception, without it the process dies
  // with a message, which the death test observes in a child process.
  EXPECT_THROW(set.getCell(1), std::out_of_range);
#else
  EXPECT_DEATH(set.getCell(1), "out of range");
#endif
}

TEST(KeVolumeMeshUnstructured, ClearKeepsTheSetsButEmptiesEverything) {
  KeVolumeMeshUnstructured mesh;
  fill(mesh);
  // A begin other than 0 makes its reset by clear visible, since fill leaves it alone.
  mesh.getWritableTopology().setBeginNodeId(1);
  const std::size_t topologyStamp = mesh.getTopology().getTimeStamp();
  const std::size_t geometryStamp = mesh.getGeometry().getTimeStamp();
  mesh.clear();
  EXPECT_EQ(mesh.getNumScalarSets(), 1u);
  EXPECT_EQ(mesh.getNumVec3Sets(), 1u);
  EXPECT_EQ(mesh.getScalarSet(0)->getName(), "s");
  EXPECT_EQ(mesh.getVec3Set(0)->getBinding(), KiDataSet::PER_CELL);
  // Adding under the same name and binding gives access to the values. It comes after the counts
  // were checked, so it cannot disturb them.
  EXPECT_TRUE(mesh.addScalarSet("s", KiDataSet::PER_NODE)->getValues().empty());
  EXPECT_TRUE(mesh.addVec3Set("v", KiDataSet::PER_CELL)->getValues().empty());
  EXPECT_EQ(mesh.getTopology().getNumCells(), 0u);
  // The stamp must grow, or a reader holding the old one would take the cleared mesh for
  // unchanged.
  EXPECT_GT(mesh.getTopology().getTimeStamp(), topologyStamp);
  EXPECT_EQ(mesh.getTopology().getBeginNodeId(), 0u);
  EXPECT_EQ(mesh.getTopology().getEndNodeId(), 0u);
  EXPECT_GT(mesh.getGeometry().getTimeStamp(), geometryStamp);
  EXPECT_EQ(mesh.getWritableGeometry().getSize(), 0u);
}

TEST(KeVolumeMeshUnstructured, ClonesShareCellsReleasedOnceInEitherOrder) {
  for (const bool sourceFirst : {true, false}) {
    SCOPED_TRACE(sourceFirst ? "source freed first" : "clone freed first");
    auto source = std::make_unique<KeVolumeMeshUnstructured>();
    fill(*source);
    std::unique_ptr<KiVolumeMeshUnstructured> clone(source->getNewClone());
    const std::string text = dump(*source);
    EXPECT_EQ(dump(*clone), text);
    EXPECT_EQ(clone->getTopology().getTimeStamp(), source->getTopology().getTimeStamp());
    // Equal addresses prove that the cells are shared, not copied.
    EXPECT_EQ(clone->getTopology().getCell(1), source->getTopology().getCell(1));
    if (sourceFirst) {
      source.reset();
      // The cells must outlive the source for as long as the clone refers to them.
      EXPECT_EQ(nodesOf(*clone->getTopology().getCell(1)), (Ids{0, 1, 3, 4, 5}));
      EXPECT_NE(dump(*clone).find("KePyramidCell (0,1,3,4,5)"), std::string::npos);
      clone.reset();
    } else {
      clone.reset();
      EXPECT_EQ(dump(*source), text);
      // A clear of the source after its clone went leaves nothing behind either.
      source->clear();
      source.reset();
    }
  }
}

// A result mesh that does not override the clone.
class Unclonable : public KeXVolumeMeshUnstructured {
 public:
  // Both accessors forward to a real mesh only to make the class concrete; getNewClone stays
  // inherited, and that is what the test calls.
  const KiGeometryI& getGeometry() const override { return m_mesh.getGeometry(); }
  const KiVolumeTopologyExplicitI& getTopology() const override { return m_mesh.getTopology(); }

 private:
  KeVolumeMeshUnstructured m_mesh;
};

TEST(KeXVolumeMeshUnstructured, GetNewCloneIsNotImplemented) {
  const Unclonable mesh;
  try {
    // The delete releases the clone should the call return one instead of throwing.
    delete mesh.getNewClone();
    ADD_FAILURE() << "no exception";
  } catch (const KiAbstractMethodError& error) {
    EXPECT_EQ(error.getMessage(),
              "method KeXVolumeMeshUnstructured::getNewClone() is not implemented !");
  }
}

}  // namespace

}  // namespace test_ke_volume_mesh_unstructured
