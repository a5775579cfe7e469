// Skins of unstructured-ijk and hexahedron-ijk meshes: block goldens against the unstructured
// skin, numbering and order, missing and shared cell objects, malformed cells, node-id range,
// change detection and carried data sets with their binding checks.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "IjkSkinTestMeshes.h"
#include "RecordingCallback.h"
#include "gridlux/KiSkinExtractUnstructuredIjk.h"
#include "results/KeSurfaceMeshUnstructured.h"

namespace test_kx_skin_extract_unstructured_ijk {

namespace {

using namespace ijkskin;
using Extractor = std::unique_ptr<KiSkinExtractUnstructuredIjk>;
using Ids = std::vector<std::size_t>;

// One block in both forms: explicit hexahedra and eight node ids per cell.
struct Block {
  // Declaration order matters: the geometry is built from the lattice, and both meshes are built
  // from the geometry and a topology, so the meshes must come last. Tests edit the topologies and
  // geometry after making an extractor and expect it to see the edits, so a Block has to outlive
  // its extractors.
  Lattice lattice;
  LatticeGeometry geometry;
  ListTopologyIjk listTopology;
  app::HexaTopologyIjk hexaTopology;
  app::UnstructuredIjkMesh unstMesh;
  app::HexahedronIjkMesh hexaMesh;
  explicit Block(std::size_t ni, std::size_t nj, std::size_t nk, Position p = identity)
      : lattice{ni, nj, nk},
        geometry(lattice, std::move(p)),
        listTopology(lattice),
        hexaTopology(ni, nj, nk, 0),
        unstMesh(geometry, listTopology),
        hexaMesh(geometry, hexaTopology) {}
  // The hexahedron call spells out its two optional arguments, while the other call leaves them to
  // their defaults.
  Extractor make(bool hexa) const {
    return Extractor(hexa ? KiSkinExtractUnstructuredIjk::getNewInstance(hexaMesh, true, nullptr)
                          : KiSkinExtractUnstructuredIjk::getNewInstance(unstMesh));
  }
  // Keeps the two topologies in step, so one Block serves both runs of a test. It does not renew
  // their time stamps: a caller that has already extracted must do that itself for the change to
  // be noticed.
  void setDead(const std::set<Ijk>& dead) {
    listTopology.dead = hexaTopology.dead = dead;
    listTopology.deadFlag = hexaTopology.deadFlag = !dead.empty();
  }
};

struct BlockCase {
  const char* name;
  Ijk n;
  std::set<Ijk> dead;
  Accept filter;  // null: none
  // Expected counts. With the centre of 3x3x3 dead, 54 outer faces and 6 around the hole make 60,
  // and 56 outer nodes and the hole's 8 corners make 64. Refusing k = 0 in 2x2x2 leaves a 2x2x1
  // slab: 4 + 4 + 8 = 16 faces on 3 * 3 * 2 = 18 nodes.
  std::size_t faces, nodes;
};

// Checks the skin twice: by hand-computed counts, and face by face against the skin of an
// unstructured mesh holding the same accepted cells.
TEST(KxSkinExtractUnstructuredIjk, BlocksGiveTheFacesOfTheUnstructuredSkin) {
  const Accept layerK0Refused = [](std::size_t, std::size_t, std::size_t k) { return k != 0; };
  const BlockCase cases[] = {
      {"one cell", {1, 1, 1}, {}, nullptr, 6, 8},
      {"two cells", {2, 1, 1}, {}, nullptr, 10, 12},
      {"dead centre", {3, 3, 3}, {{1, 1, 1}}, nullptr, 60, 64},
      {"layer k = 0 refused", {2, 2, 2}, {}, layerK0Refused, 16, 18},
      {"all dead", {1, 2, 1}, {{0, 0, 0}, {0, 1, 0}}, nullptr, 0, 0},
  };
  for (const BlockCase& c : cases) {
    for (bool hexa : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (hexa ? " hexahedron-ijk" : " unstructured-ijk"));
      Block block(c.n[0], c.n[1], c.n[2]);
      block.setDead(c.dead);
      const FunctionFilterIjk filter(
          c.filter ? c.filter : [](std::size_t, std::size_t, std::size_t) { return true; });
      Extractor skin = block.make(hexa);
      const KiSurfaceMeshUnstructured& result = skin->extractSkin(c.filter ? &filter : nullptr);
      EXPECT_EQ(result.getTopology().getNumCells(), c.faces);
      EXPECT_EQ(result.getTopology().getEndNodeId(), c.nodes);
      // The reference skin knows one predicate, so dead cells and filtered cells are folded
      // together here. Both must expose the facets of their neighbours in the same way.
      const auto accept = [&](std::size_t i, std::size_t j, std::size_t k) {
        return c.dead.count({i, j, k}) == 0 && (!c.filter || c.filter(i, j, k));
      };
      EXPECT_EQ(faces(result), unstructuredSkin(c.n[0], c.n[1], c.n[2], identity, accept));
    }
  }
}

TEST(KxSkinExtractUnstructuredIjk, PolygonsFollowCellAndFacetOrderWithNodesByFirstUse) {
  for (bool hexa : {false, true}) {
    SCOPED_TRACE(hexa);
    Block block(1, 1, 2);
    Extractor skin = block.make(hexa);
    // Source cells, polygons and the node map are read through the concrete class. A reference
    // cast throws std::bad_cast if the extractor returns another type, which fails the test.
    const auto& result =
        dynamic_cast<const KeSurfaceMeshUnstructured<std::size_t>&>(skin->extractSkin(nullptr));
    // Cell (0,0,0) then (0,0,1); within a cell the side slots i-, j-, k-, i+, j+, k+ of the
    // explicit cells, or the hexahedron facets k-, k+, i-, i+, j-, j+.
    EXPECT_EQ(result.getSourceCells(), (Ids{0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
    // Mesh node ids run fastest in i, then j, then k, so in this 1x1x2 block id = i + 2j + 4k. Ids
    // 0, 2, 6, 4 therefore lie on side i = 0, and 0, 1, 3, 2 on side k = 0, the first facet in the
    // order of either form.
    const Ids firstFacet = hexa ? Ids{0, 1, 3, 2} : Ids{0, 2, 6, 4};
    EXPECT_EQ(polygons(result)[0], (Ids{0, 1, 2, 3}));
    for (std::size_t n = 0; n < 4; ++n) {
      EXPECT_EQ(result.getCoord(n), block.geometry.getCoord(firstFacet[n]));
    }
    // Smallest skin node id not met so far. An id above it would mean a number was skipped; an id
    // equal to it introduces a new node. Ending at 12 shows that the 2 * 2 * 3 nodes are numbered
    // without gaps.
    std::size_t next = 0;
    for (const Ids& p : polygons(result)) {
      for (std::size_t id : p) {
        EXPECT_LE(id, next);
        if (id == next) ++next;
      }
    }
    EXPECT_EQ(next, 12u);
  }
}

// A facet is dropped as interior only if both neighbours describe the same facet from opposite
// sides. Adjacent lattice positions are not enough, so here the touching sides both stay and the
// count is 2 * 6 = 12 instead of 10.
TEST(KxSkinExtractUnstructuredIjk, NeighboursNotSharingTheirFacetEmitBoth) {
  // Unstructured-ijk: the second cell uses copies of the shared nodes.
  Block split(2, 1, 1);
  Ids ids = split.lattice.hexNodes(1, 0, 0);
  // Local corners 0, 3, 4 and 7 form the i- side of the cell. Their ids 1, 4, 7 and 10 become 101,
  // 104, 107 and 110, which is why the end node id is raised to 200 below.
  for (std::size_t l : {0, 3, 4, 7}) ids[l] += 100;
  split.listTopology.at(1, 0, 0) = isoHex(ids);
  split.listTopology.endNode = 200;
  Extractor skin = split.make(false);
  const auto& result =
      dynamic_cast<const KeSurfaceMeshUnstructured<std::size_t>&>(skin->extractSkin(nullptr));
  ASSERT_EQ(result.getNumCells(), 12u);
  // Cell 0's slot i+ then cell 1's slot i-, right after cell 0's i-, j-, k- faces.
  EXPECT_EQ(result.getSourceCells(), (Ids{0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1}));

  // Hexahedron-ijk: the second cell lists the shared four nodes, but not in reverse orientation.
  struct Rotated : app::HexaTopologyIjk {
    Rotated() : app::HexaTopologyIjk(2, 1, 1, 0) {}
    void getCellNodeIds(std::size_t i, std::size_t j, std::size_t k, std::size_t& n0,
                        std::size_t& n1, std::size_t& n2, std::size_t& n3, std::size_t& n4,
                        std::size_t& n5, std::size_t& n6, std::size_t& n7) const override {
      app::HexaTopologyIjk::getCellNodeIds(i, j, k, n0, n1, n2, n3, n4, n5, n6, n7);
      // Mirrors the i- side of the second cell in j: its corners 1, 4, 7, 10 are listed as 4, 1,
      // 10, 7. The set of nodes is unchanged, but the facet now runs the same way round as the
      // first cell's i+ facet, so the two do not cancel.
      if (i == 1) std::swap(n0, n3), std::swap(n4, n7);
    }
  } rotated;
  const app::HexahedronIjkMesh mesh(split.geometry, rotated);
  Extractor hexa(KiSkinExtractUnstructuredIjk::getNewInstance(mesh));
  EXPECT_EQ(hexa->extractSkin(nullptr).getTopology().getNumCells(), 12u);
}

// A cell without an object must act like a dead one, both when its own facets are due and when a
// neighbour looks across at it. Cell (1,0,0) has live neighbours at i = 0 and i = 2, so it is met
// from either side.
TEST(KxSkinExtractUnstructuredIjk, MissingCellsAreRefusedFromBothSides) {
  for (bool shareOne : {false, true}) {
    SCOPED_TRACE(shareOne);
    Block block(3, 2, 2);
    block.listTopology.missing = {{1, 0, 0}, {1, 1, 1}, {0, 0, 1}};
    block.listTopology.shareOne = shareOne;
    block.setDead({{2, 1, 0}});
    Extractor skin = block.make(false);
    const KiSurfaceMeshUnstructured& result = skin->extractSkin(nullptr);
    const auto accept = [&](std::size_t i, std::size_t j, std::size_t k) {
      return block.listTopology.missing.count({i, j, k}) == 0 && !(i == 2 && j == 1 && k == 0);
    };
    EXPECT_EQ(faces(result), unstructuredSkin(3, 2, 2, identity, accept));
  }
}

// A failed rebuild must leave the previous skin in place. The first extraction succeeds with 10
// faces, then one cell is spoiled and the next extraction has to throw, naming that cell.
TEST(KxSkinExtractUnstructuredIjk, MalformedCellsAreRefusedNamingTheCell) {
  const std::vector<Ids> hex = app::hexFacets();
  struct Case {
    const char* name;
    std::vector<Ids> facets;
    Ijk cell;  // the malformed cell; (0,0,0) is the model
  };
  // Facets list local corners. In the facet {0, 1, 6}, corners 0 and 6 are diagonally opposite in
  // the cell, so no side holds both. The last case spoils the second cell, whose seven facets
  // disagree with the six of the model cell.
  const Case cases[] = {
      {"five facets", {hex.begin(), hex.end() - 1}, {0, 0, 0}},
      {"two facets on one side", {hex[0], hex[0], hex[2], hex[3], hex[4], hex[5]}, {0, 0, 0}},
      {"a facet on no side", {{0, 1, 6}, hex[1], hex[2], hex[3], hex[4], hex[5]}, {0, 0, 0}},
      {"an empty facet", {{}, hex[1], hex[2], hex[3], hex[4], hex[5]}, {0, 0, 0}},
      {"more facets than the model",
       {hex[0], hex[1], hex[2], hex[3], hex[4], hex[5], hex[5]},
       {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block block(2, 1, 1);
    Extractor skin = block.make(false);
    app::RecordingCallback calls;
    skin->setExtractorCallback(&calls);
    skin->extractSkin(nullptr);
    const std::size_t before = skin->getExtract().getTopology().getTimeStamp();
    app::ListCell& cell = block.listTopology.at(c.cell[0], c.cell[1], c.cell[2]);
    // The node ids are kept, so the refusal comes from the cell's shape and not from ids out of
    // range.
    app::ListCell bad(cell.nodes(), c.facets);
    bad.setIsoCoords({identity(0, 0, 0), identity(1, 0, 0), identity(1, 1, 0), identity(0, 1, 0),
                      identity(0, 0, 1), identity(1, 0, 1), identity(1, 1, 1), KbVec3d(0.5, 1, 1)});
    cell = bad;
    // Without a new stamp the extractor would take the topology as unchanged and return the old
    // skin without looking at the spoiled cell.
    block.listTopology.stamp = KxTimeStamp::getTimeStamp();
    calls.calls.clear();
    try {
      skin->extractSkin(nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      const std::string name = "(" + std::to_string(c.cell[0]) + ",0,0)";
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
    // The callback must stay silent on failure, even for the start of an extraction, so that
    // listeners do not see a begin without an end. The unchanged stamp tells users of the skin
    // that nothing was rebuilt.
    EXPECT_TRUE(calls.calls.empty());
    EXPECT_EQ(skin->getExtract().getTopology().getTimeStamp(), before);
    EXPECT_EQ(skin->getExtract().getTopology().getNumCells(), 10u);
  }
}

// The 2x2x1 block has 3 * 3 * 2 = 18 nodes, ids 0 to 17. Lowering the end id to 17 puts the last
// node out of range, and cell (1,1,0) is the one that uses it.
TEST(KxSkinExtractUnstructuredIjk, NodeIdsOutsideTheRangeThrowBeforeAnythingChanges) {
  for (bool hexa : {false, true}) {
    SCOPED_TRACE(hexa);
    Block block(2, 2, 1);
    Extractor skin = block.make(hexa);
    skin->extractSkin(nullptr);
    const std::size_t before = skin->getExtract().getTopology().getTimeStamp();
    // Coordinate reads so far. The count must not grow during the failing call, which shows that
    // ids are checked before the geometry is touched.
    const std::size_t reads = block.geometry.calls;
    app::RecordingCallback calls;
    skin->setExtractorCallback(&calls);
    // The interior corner of every cell moves past the end.
    block.listTopology.endNode = block.hexaTopology.getEndNodeId() - 1;
    struct Short : app::HexaTopologyIjk {
      using app::HexaTopologyIjk::HexaTopologyIjk;
      // The end id is one past the last valid id. Returning the id of the far corner, 2 + 3 * 2 +
      // 9 * 1 = 17, excludes just that corner.
      std::size_t getEndNodeId() const override { return node(ni, nj, nk); }
    };
    Short shortTopology(2, 2, 1, 0);
    const app::HexahedronIjkMesh shortMesh(block.geometry, shortTopology);
    block.listTopology.stamp = KxTimeStamp::getTimeStamp();
    Extractor shortSkin(KiSkinExtractUnstructuredIjk::getNewInstance(shortMesh));
    // The explicit form changes its end id in place and reuses the extractor that already holds a
    // skin. The hexahedron form needs another topology class and thus a fresh extractor, which is
    // why 0 faces are expected for it below and 16 for the other.
    KiSkinExtractUnstructuredIjk& target = hexa ? *shortSkin : *skin;
    target.setExtractorCallback(&calls);
    try {
      target.extractSkin(nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      EXPECT_NE(std::string(e.what()).find("cell (1,1,0)"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("node id 17"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(calls.calls.empty());
    EXPECT_EQ(block.geometry.calls, reads);
    EXPECT_EQ(skin->getExtract().getTopology().getTimeStamp(), before);
    EXPECT_EQ(target.getExtract().getTopology().getNumCells(), hexa ? 0u : 16u);
  }
}

// Walks one extractor through four states: first build, unchanged inputs, moved nodes and changed
// cells. The reference taken from the first call is used throughout, so the skin must be updated
// in place.
TEST(KxSkinExtractUnstructuredIjk, RebuildsMovesOrDoesNothingAsInputsChange) {
  for (bool hexa : {false, true}) {
    SCOPED_TRACE(hexa);
    Block block(2, 1, 1);
    Extractor skin = block.make(hexa);
    app::RecordingCallback calls;
    skin->setExtractorCallback(&calls);
    const KiSurfaceMeshUnstructured& result = skin->extractSkin(nullptr);
    const auto numbering = polygons(result);
    const std::size_t topologyStamp = result.getTopology().getTimeStamp();
    skin->extractSkin(nullptr);
    using C = app::RecordingCallback::Call;
    // Two calls to extractSkin but one pair of records: the second call finds nothing new and
    // stays silent. The third flag is true here and after the cells die, and false when nodes
    // merely move.
    EXPECT_EQ(calls.calls, (std::vector<C>{{true, true, true, false}, {false, true, true, false}}));

    calls.calls.clear();
    block.geometry.position = [](std::size_t i, std::size_t j, std::size_t k) {
      return KbVec3d(2.0 * i, 3.0 * j, 4.0 * k);
    };
    // Replacing the position function is not noticed by itself; the stamp announces it. The
    // topology stamps stay as they are, so polygons and node numbering must survive while
    // coordinates are read again.
    block.geometry.stamp = KxTimeStamp::getTimeStamp();
    skin->extractSkin(nullptr);
    EXPECT_EQ(calls.calls,
              (std::vector<C>{{true, true, false, false}, {false, true, false, false}}));
    EXPECT_EQ(polygons(result), numbering);
    EXPECT_EQ(result.getTopology().getTimeStamp(), topologyStamp);
    // Node map entries pair a mesh node id with its skin node id, so each skin node is checked
    // against the new position of its own mesh node.
    for (const auto& entry :
         dynamic_cast<const KeSurfaceMeshUnstructured<std::size_t>&>(result).getNodeMap()) {
      EXPECT_EQ(result.getGeometry().getCoord(entry.second), block.geometry.getCoord(entry.first));
    }

    calls.calls.clear();
    block.setDead({{0, 0, 0}, {1, 0, 0}});
    block.listTopology.stamp = block.hexaTopology.stamp = KxTimeStamp::getTimeStamp();
    skin->extractSkin(nullptr);
    EXPECT_EQ(calls.calls, (std::vector<C>{{true, true, true, false}, {false, true, true, false}}));
    EXPECT_EQ(result.getTopology().getNumCells(), 0u);
  }
}

TEST(KxSkinExtractUnstructuredIjk, CarriesSetsAndRefusesWrongBindingsWithTheirMessages) {
  for (bool hexa : {false, true}) {
    SCOPED_TRACE(hexa);
    Block block(2, 1, 1);
    Extractor skin = block.make(hexa);
    const auto& result =
        dynamic_cast<const KeSurfaceMeshUnstructured<std::size_t>&>(skin->extractSkin(nullptr));
    const stubs::DataSetIjk<double> perCell(KiDataSet::PER_CELL);
    const KiScalardSetI& values = skin->extractScalarSet(perCell);
    for (std::size_t c = 0; c < result.getNumCells(); ++c) {
      // In a 2x1x1 block the source cell number equals i, so faces of the first cell carry 0 and
      // those of the second 100.
      EXPECT_EQ(values.get(c), 100.0 * result.getSourceCells()[c]);
    }
    const stubs::DataSetIjk<KbVec3d> perCellVec(KiDataSet::PER_CELL);
    // Face 9 is the last of the ten and comes from cell (1,0,0), whose indices are the expected
    // vector.
    EXPECT_EQ(skin->extractVec3Set(perCellVec).get(9), KbVec3d(1, 0, 0));
    struct NodeSet : stubs::DataSetI<double> {
      NodeSet(KiDataSet::DataBinding b) : stubs::DataSetI<double>("n", b, 0, 1) {}
      // Returning the id itself makes a carried value reveal which mesh node it was read from.
      double get(std::size_t id) const override { return static_cast<double>(id); }
    };
    const KiScalardSetI& nodes = skin->extractScalarSet(NodeSet(KiDataSet::PER_NODE));
    for (const auto& entry : result.getNodeMap()) {
      EXPECT_EQ(nodes.get(entry.second), static_cast<double>(entry.first));
    }

    const std::size_t numSets = result.getNumScalarSets() + result.getNumVec3Sets();
    const stubs::DataSetIjk<double> perNodeIjk(KiDataSet::PER_NODE);
    const stubs::DataSetIjk<KbVec3d> perNodeIjkVec(KiDataSet::PER_NODE);
    const NodeSet perCellI(KiDataSet::PER_CELL);
    const stubs::DataSetI<KbVec3d> perCellIVec("v", KiDataSet::PER_CELL, {}, {});
    // The calls are wrapped in functions so that they run, and throw, inside EXPECT_THROW below.
    // Sets indexed by ijk must be per cell and sets indexed by id per node; these four break that
    // rule for scalars and vectors.
    const std::pair<std::function<void()>, std::string> refusals[] = {
        {[&] { skin->extractScalarSet(perNodeIjk); },
         "Extraction of dataset of type KiScalardSetIjk must have a binding PER_CELL\n"},
        {[&] { skin->extractVec3Set(perNodeIjkVec); },
         "Extraction of dataset of type KiVec3dSetIjk must have a binding PER_CELL\n"},
        {[&] { skin->extractScalarSet(perCellI); },
         "Extraction of dataset of type KiScalardSetI must have a binding PER_NODE\n"},
        {[&] { skin->extractVec3Set(perCellIVec); },
         "Extraction of dataset of type KiVec3dSetI must have a binding PER_NODE\n"},
    };
    for (const auto& r : refusals) {
      // The message is printed to standard output, so it is captured around each call separately
      // and compared exactly, including the newline.
      testing::internal::CaptureStdout();
      EXPECT_THROW(r.first(), KxExtractError);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), r.second);
    }
    // A refused set must not leave a partly filled set behind on the skin.
    EXPECT_EQ(result.getNumScalarSets() + result.getNumVec3Sets(), numSets);
  }
}

}  // namespace

}  // namespace test_kx_skin_extract_unstructured_ijk
