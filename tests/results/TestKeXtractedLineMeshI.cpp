// Line result meshes: cell lists, outline edge toggling and line building, dumps, clones.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "InterfaceStubs.h"
#include "TessellationFixtures.h"
#include "gridlux/KeXtractedLineMeshI.h"
#include "results/KeOutlineMesh.h"

namespace test_ke_xtracted_line_mesh_i {

namespace {

using stubs::dump;
using tess_test::Geometry;
using tess_test::Vec;

// Node i lies at (i, 2i, 0). All ten differ, so a coordinate copied from the wrong node is
// noticed.
Geometry tenNodes() {
  std::vector<Vec> coords;
  for (int i = 0; i < 10; ++i) coords.emplace_back(i, 2.0 * i, 0);
  return Geometry(coords);
}

TEST(KeLineCellsSet, EndNodeIdAndStamps) {
  KeLineCellsSet set;
  const std::size_t stamp = set.getTimeStamp();
  // The end node id is one past the highest node used, here 8 + 1 = 9.
  EXPECT_TRUE(set.addCell(3, 8));
  EXPECT_EQ(set.getEndNodeId(), 9u);
  // Adding a cell takes no stamp, whereas the clear below does.
  EXPECT_EQ(set.getTimeStamp(), stamp);
  EXPECT_EQ(dump(set), "#Line topology explicitI \n# num cells\n1\n# cell #0\nKeLineCell (3,8)\n");
  set.clear();
  EXPECT_EQ(set.getEndNodeId(), 0u);
  EXPECT_EQ(set.getNumCells(), 0u);
  EXPECT_GT(set.getTimeStamp(), stamp);
}

// Input ids of each output cell, smaller first.
std::set<std::pair<std::size_t, std::size_t>> inputEdges(const KeOutlineMesh& mesh) {
  // Sorting each pair and collecting them in a set makes the comparison independent of the order
  // of lines and of their direction. A set also hides duplicates, so callers check the number of
  // cells separately.
  std::set<std::pair<std::size_t, std::size_t>> out;
  const auto& t = mesh.getTopology();
  for (std::size_t i = 0; i < t.getNumCells(); ++i) {
    // A cell refers to output nodes; the node id list translates these into input nodes. Using at
    // makes an index beyond that list throw.
    std::size_t a = mesh.getNodeIds().at(t.getCell(i)->getNodeIndex(0));
    std::size_t b = mesh.getNodeIds().at(t.getCell(i)->getNodeIndex(1));
    out.emplace(std::min(a, b), std::max(a, b));
  }
  return out;
}

TEST(KeOutlineMesh, ToggleAndBuildCases) {
  // The owner is the id of the cell that contributes the edge from a to b.
  struct Toggle {
    std::size_t a, b, owner;
  };
  // What buildLines should leave: surviving edges as input ids with the smaller first, and the
  // number of distinct nodes they use.
  struct Case {
    std::vector<Toggle> toggles;
    std::set<std::pair<std::size_t, std::size_t>> edges;
    std::size_t numNodes;
  };
  // An edge survives only if a single owner named it, with (4,2) and (2,4) counting as the same
  // edge. Once a second owner has cancelled it, it has to be remembered as gone, or the third
  // toggle would start it afresh.
  const Case cases[] = {
      {{{4, 2, 7}, {2, 4, 9}}, {}, 0},             // two owners: gone
      {{{4, 2, 7}, {4, 2, 7}}, {{2, 4}}, 2},       // same owner twice: once
      {{{4, 2, 7}, {2, 4, 9}, {2, 4, 1}}, {}, 0},  // a third owner does not bring it back
      {{{4, 2, 7}, {4, 2, 7}, {2, 4, 9}, {2, 4, 9}}, {}, 0},  // diagonal cells, in either order
      {{{4, 2, 7}, {2, 4, 9}, {4, 2, 7}, {2, 4, 9}}, {}, 0},
      {{{2, 5, 0}, {9, 5, 1}}, {{2, 5}, {5, 9}}, 3},  // a shared node is copied once
      {{}, {}, 0},
  };
  const Geometry input = tenNodes();
  for (const Case& c : cases) {
    // Each case gets a new mesh, so no cancelled edge carries over to the next one.
    KeOutlineMesh mesh;
    mesh.reset(4);
    for (const Toggle& t : c.toggles) mesh.toggleEdge(t.a, t.b, t.owner);
    // The stamps are read after the toggles, so the increase has to come from buildLines itself,
    // even in cases that give no line.
    const std::size_t geometryStamp = mesh.getGeometry().getTimeStamp();
    const std::size_t topologyStamp = mesh.getTopology().getTimeStamp();
    mesh.buildLines(input);
    EXPECT_GT(mesh.getGeometry().getTimeStamp(), geometryStamp);
    EXPECT_GT(mesh.getTopology().getTimeStamp(), topologyStamp);
    EXPECT_EQ(inputEdges(mesh), c.edges);
    // In the case with edges 2-5 and 5-9 node 5 is shared, so two lines need three nodes, not
    // four.
    EXPECT_EQ(mesh.getGeometrySize(), c.numNodes);
    EXPECT_EQ(mesh.getNodeIds().size(), c.numNodes);
    EXPECT_EQ(mesh.getCellIds().size(), c.edges.size());
    // Output nodes are numbered from 0 without gaps, so the end node id equals the node count, and
    // is 0 when nothing is left.
    EXPECT_EQ(mesh.getTopology().getEndNodeId(), c.numNodes);
    for (std::size_t i = 0; i < c.numNodes; ++i) {
      // Node i of the outline has the coordinate of the input node listed at position i.
      EXPECT_EQ(mesh.getGeometry().getCoord(i), input.getCoord(mesh.getNodeIds()[i]));
    }
  }
}

TEST(KeOutlineMesh, UpdateCoordsFollowsInputNodes) {
  Geometry input = tenNodes();
  KeOutlineMesh mesh;
  mesh.reset(2);
  mesh.toggleEdge(2, 5, 3);
  mesh.buildLines(input);
  // The line keeps the id of its owner, so per-cell values can be looked up in the input cell 3.
  EXPECT_EQ(mesh.getCellIds(), std::vector<std::size_t>{3});
  // The outline holds copies of the coordinates, so moving an input node has no effect on it until
  // updateCoords runs.
  input.move(5, Vec(-1, -1, -1));
  const std::size_t stamp = mesh.getGeometry().getTimeStamp();
  const std::size_t cellStamp = mesh.getTopology().getTimeStamp();
  mesh.updateCoords(input);
  EXPECT_GT(mesh.getGeometry().getTimeStamp(), stamp);
  // Only positions changed, so the connectivity keeps its stamp.
  EXPECT_EQ(mesh.getTopology().getTimeStamp(), cellStamp);
  // The edge was toggled as 2 to 5, so input node 5 is output node 1.
  EXPECT_EQ(mesh.getGeometry().getCoord(1), Vec(-1, -1, -1));
}

// A mesh of one cell over input nodes 4 and 6 with a per-node set.
void fillOneCell(KeLineMeshUnstructured& mesh, const Geometry& input) {
  // Cells use output indices 0 and 1; the next line ties them to input nodes 4 and 6. That list
  // must be filled before updateCoords, which copies one coordinate for each entry.
  mesh.getWritableTopology().addCell(0, 1);
  mesh.getNodeIds() = {4, 6};
  mesh.getCellIds() = {3};
  mesh.updateCoords(input);
  // One value for each of the two nodes. Calling this again with the same name and binding returns
  // the set already there, not a second one.
  mesh.addScalarSet("s", KiDataSet::PER_NODE)->assign(2, 1.0);
}

TEST(KeLineMeshUnstructured, ClearAndClearDataSets) {
  const Geometry input = tenNodes();
  KeLineMeshUnstructured mesh;
  fillOneCell(mesh, input);
  EXPECT_EQ(mesh.getGeometry().getCoord(1), input.getCoord(6));
  const std::string text = dump(static_cast<const KiMesh&>(mesh));
  EXPECT_EQ(text.find("# KeLineMeshUnstructured\n#Geometry"), 0u) << "header, then geometry";

  // Set values only: cells, nodes and lists stay.
  const std::size_t topologyStamp = mesh.getTopology().getTimeStamp();
  mesh.clearDataSets();
  // The lookup finds the old set again, now without values.
  EXPECT_EQ(mesh.addScalarSet("s", KiDataSet::PER_NODE)->getSize(), 0u);
  EXPECT_EQ(mesh.getTopology().getNumCells(), 1u);
  EXPECT_EQ(mesh.getGeometrySize(), 2u);
  EXPECT_EQ(mesh.getTopology().getTimeStamp(), topologyStamp);

  // Filling again gives the clear below something to remove from each part.
  fillOneCell(mesh, input);
  // Read after the refill, because updateCoords has taken a geometry stamp of its own.
  const std::size_t geometryStamp = mesh.getGeometry().getTimeStamp();
  mesh.clear();
  EXPECT_EQ(mesh.getTopology().getNumCells(), 0u);
  EXPECT_EQ(mesh.getTopology().getEndNodeId(), 0u);
  EXPECT_GT(mesh.getTopology().getTimeStamp(), topologyStamp);
  EXPECT_GT(mesh.getGeometry().getTimeStamp(), geometryStamp);
  EXPECT_EQ(mesh.getGeometrySize(), 0u);
  EXPECT_TRUE(mesh.getNodeIds().empty());
  EXPECT_TRUE(mesh.getCellIds().empty());
  // Three calls to addScalarSet with the name s have so far left just one set, and clear empties
  // it without detaching it.
  ASSERT_EQ(mesh.getNumScalarSets(), 1u) << "sets stay attached";
  EXPECT_EQ(mesh.addScalarSet("s", KiDataSet::PER_NODE)->getSize(), 0u);
}

TEST(KeLineMeshUnstructured, CloneIsIndependent) {
  const Geometry input = tenNodes();
  KeLineMeshUnstructured mesh;
  fillOneCell(mesh, input);
  // Through the interface, as an application clones a result.
  std::unique_ptr<KeXLineMeshUnstructured> copy(
      static_cast<const KeXLineMeshUnstructured&>(mesh).getNewClone());
  // The interface does not show the id lists, so the clone is cast back to its concrete type.
  auto* clone = dynamic_cast<KeLineMeshUnstructured*>(copy.get());
  ASSERT_NE(clone, nullptr);
  const std::string before = dump(static_cast<const KiMesh&>(mesh));
  // Emptying the source first means shared nodes, cells or sets would show up in the comparison.
  mesh.clear();
  EXPECT_EQ(dump(static_cast<const KiMesh&>(*clone)), before);
  EXPECT_EQ(clone->getNodeIds(), (std::vector<std::size_t>{4, 6}));
  EXPECT_EQ(clone->getCellIds(), std::vector<std::size_t>{3});
  EXPECT_EQ(clone->getScalarSet(0)->get(1), 1.0);
}

TEST(KeOutlineMesh, CloneHasNoEdgesAndDumpHeader) {
  const Geometry input = tenNodes();
  KeOutlineMesh mesh;
  mesh.reset(4);
  mesh.toggleEdge(2, 5, 3);
  mesh.buildLines(input);
  mesh.addVec3Set("v", KiDataSet::PER_CELL)->assign(1, Vec(1, 2, 3));
  std::unique_ptr<KeOutlineMesh> clone(mesh.getNewClone());
  // The clone takes the finished lines but not the edges collected for them, while the source
  // keeps its own edge.
  EXPECT_EQ(clone->getEdgeHash().size(), 0u);
  EXPECT_EQ(mesh.getEdgeHash().size(), 1u);
  const std::string text = dump(static_cast<const KiMesh&>(*clone));
  // Both dumps agree although the edge hashes differ, so the hash is not part of the dump.
  EXPECT_EQ(text, dump(static_cast<const KiMesh&>(mesh)));
  EXPECT_EQ(text.find("# KeOutlineMesh\n#Geometry"), 0u);
  // Resetting the source must leave the lines, ids and vector set of the clone untouched.
  mesh.reset(1);
  EXPECT_EQ(clone->getTopology().getNumCells(), 1u);
  EXPECT_EQ(clone->getNodeIds(), (std::vector<std::size_t>{2, 5}));
  EXPECT_EQ(clone->getCellIds(), std::vector<std::size_t>{3});
  EXPECT_EQ(clone->getVec3Set(0)->get(0), Vec(1, 2, 3));
}

}  // namespace

}  // namespace test_ke_xtracted_line_mesh_i
