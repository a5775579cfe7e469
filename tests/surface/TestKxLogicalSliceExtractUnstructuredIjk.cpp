// Logical slices of unstructured-ijk and hexahedron-ijk meshes: the layer's facets against the
// lattice through both factories, numbering, facet search, change detection, data sets and bad
// input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "IjkSkinTestMeshes.h"
#include "RecordingCallback.h"
#include "gridlux/KiLogicalSliceExtractUnstructuredIjk.h"
#include "gridlux/KxExtractError.h"
#include "surface/KxLogicalSliceExtractUnstructuredIjk.h"

namespace test_kx_logical_slice_extract_unstructured_ijk {

namespace {

using namespace ijkskin;
using Extractor = std::unique_ptr<KiLogicalSliceExtractUnstructuredIjk>;
using Ids = std::vector<std::size_t>;
using C = app::RecordingCallback::Call;
using V = KbVec3<double>;

// Used as a layer index on an axis of three cells, where the expected plane is the far end, 3.
// Adding one to this value wraps to 0, so a limit computed as index + 1 would give the wrong
// plane.
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Hexahedra whose node-id range can be narrowed below the ids they use.
struct HexaTopology : app::HexaTopologyIjk {
  // Taken off the reported end id while the cells keep their node ids. With 27 nodes, a value of 1
  // reports 26, and the cell that names node 26 falls out of range. It must not exceed the base
  // end id, because the subtraction is unsigned.
  std::size_t shrink = 0;
  using app::HexaTopologyIjk::HexaTopologyIjk;
  std::size_t getEndNodeId() const override {
    return app::HexaTopologyIjk::getEndNodeId() - shrink;
  }
};

// One block in both forms: explicit hexahedra and eight node ids per cell.
struct Block {
  // Members are initialized in declaration order: the geometry and topologies need the lattice,
  // and the meshes need the geometry and topologies. Keep this order when adding or moving
  // members.
  Lattice lattice;
  LatticeGeometry geometry;
  ListTopologyIjk listTopology;
  HexaTopology hexaTopology;
  app::UnstructuredIjkMesh unstMesh;
  app::HexahedronIjkMesh hexaMesh;
  explicit Block(std::size_t ni, std::size_t nj, std::size_t nk, Position p = identity)
      : lattice{ni, nj, nk},
        geometry(lattice, std::move(p)),
        listTopology(lattice),
        hexaTopology(ni, nj, nk, 0),
        unstMesh(geometry, listTopology),
        hexaMesh(geometry, hexaTopology) {}
  // The caller owns the extractor. Tests change the block after this call and expect the next
  // slice to notice, so the block is declared before its extractor and outlives it.
  Extractor make(bool hexa) const {
    return Extractor(hexa ? KiLogicalSliceExtractUnstructuredIjk::getNewInstance(hexaMesh, true)
                          : KiLogicalSliceExtractUnstructuredIjk::getNewInstance(unstMesh));
  }
  // Gives both topologies the same dead cells and raises the flag only for a non-empty set, so an
  // empty set clears it again. No stamp is renewed here, so call it before the first slice.
  void setDead(const std::set<Ijk>& dead) {
    listTopology.dead = hexaTopology.dead = dead;
    listTopology.deadFlag = hexaTopology.deadFlag = !dead.empty();
  }
  // The new geometry stamp is what makes the move visible to change detection. The topology stamps
  // stay as they are, so this counts as a change of coordinates and not of cells.
  void moveNodes(Position p) {
    geometry.position = std::move(p);
    geometry.stamp = KxTimeStamp::getTimeStamp();
  }
};

// A cast to a reference throws std::bad_cast when the surface has another type, so a mismatch
// fails the test at once instead of yielding a null pointer.
const KeSurfaceMeshUnstructured<std::size_t>& resultOf(const KiSurfaceMeshUnstructured& s) {
  return dynamic_cast<const KeSurfaceMeshUnstructured<std::size_t>&>(s);
}

// Per-node set whose value at node id n is 1000 + n; counts its reads.
template <typename T>
struct NodeSet : KiDataSetI<T> {
  KiDataSet::DataBinding binding;
  // Taken once per object, so repeated requests with the same set carry the same stamp, and a
  // refill has to come from a new slice.
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  // Mutable because get() is const but still has to count.
  mutable std::size_t calls = 0;
  explicit NodeSet(KiDataSet::DataBinding b) : binding(b) {}
  T get(std::size_t n) const override {
    ++calls;
    const double v = 1000.0 + static_cast<double>(n);
    // The choice must be made at compile time: the three-argument construction in the other branch
    // is not valid for double.
    if constexpr (std::is_same<T, double>::value) {
      return v;
    } else {
      return T(v, 0, 0);
    }
  }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "nodes"; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  // Both bounds go through get(), so asking for either one also raises the read count that the
  // data set test compares exactly.
  T getMin() const override { return get(0); }
  T getMax() const override { return get(0); }
};

const char* form(bool hexa) { return hexa ? "hexahedron-ijk" : "unstructured-ijk"; }

// The 2 x 2 layer i = 1 of a 3 x 2 x 2 block: 4 quadrangles over 9 nodes numbered in order of
// first use, cell (1,0,0) first, the same through both factories.
TEST(KxLogicalSliceExtractUnstructuredIjk, LayerNumberingIsFirstUseAndAlikeInBothForms) {
  // Holds one entry per form, the unstructured one first, for the comparison after the loop.
  std::vector<std::vector<Ids>> polygonsOf;
  for (bool hexa : {false, true}) {
    SCOPED_TRACE(form(hexa));
    Block block(3, 2, 2);
    Extractor slice = block.make(hexa);
    const KiSurfaceMeshUnstructured& s = slice->extractLogicalSlice(KiSliceAxis::I, 1, false);
    ASSERT_EQ(s.getTopology().getNumCells(), 4u);
    EXPECT_EQ(s.getTopology().getEndNodeId(), 9u);
    const std::vector<Ids> p = polygons(s);
    // The lowest id not seen yet. An id above it would mean a number was skipped, and an id equal
    // to it is a first use. Ending at 9 shows that every id from 0 to 8 occurs in some polygon.
    std::size_t next = 0;
    for (const Ids& polygon : p) {
      for (std::size_t id : polygon) {
        EXPECT_LE(id, next);
        if (id == next) ++next;
      }
    }
    EXPECT_EQ(next, 9u);
    // Cells (1, p, q), p outer: parents 1, 4, 7, 10 (i + 3 j + 6 k).
    EXPECT_EQ(resultOf(s).getSourceCells(), (Ids{1, 7, 4, 10}));
    // The first polygon is the i = 1 facet of cell (1,0,0): local nodes 0, 3, 7, 4.
    const Ids cell = block.lattice.hexNodes(1, 0, 0);
    // The map leads from input node id to surface node id, so the loop below searches it backwards
    // by value. If two input nodes shared one surface id, both would be pushed and the comparison
    // would fail.
    const auto& map = resultOf(s).getNodeMap();
    Ids inputIds;
    for (std::size_t id : p[0])
      for (const auto& entry : map)
        if (entry.second == id) inputIds.push_back(entry.first);
    EXPECT_EQ(inputIds, (Ids{cell[0], cell[3], cell[7], cell[4]}));
    polygonsOf.push_back(p);
  }
  EXPECT_EQ(polygonsOf[0], polygonsOf[1]);
}

// On an axis of n cells the expected plane is the smaller of index + (upper ? 1 : 0) and n, with
// the sum taken without wrap-around. On the axis of two cells, index 1 with upper gives 2, and
// index 9 with upper also gives 2.
struct LayerCase {
  KiSliceAxis axis;
  std::size_t index;
  bool upper;
  double plane;  // expected coordinate along the axis
};

// Every polygon is the lattice square of its cell on the expected plane.
TEST(KxLogicalSliceExtractUnstructuredIjk, FacetsLieOnTheExpectedPlane) {
  const LayerCase cases[] = {
      {KiSliceAxis::I, 0, false, 0}, {KiSliceAxis::I, 2, true, 3},
      {KiSliceAxis::I, 3, false, 3}, {KiSliceAxis::I, kMax, false, 3},
      {KiSliceAxis::J, 1, false, 1}, {KiSliceAxis::J, 1, true, 2},
      {KiSliceAxis::J, 9, true, 2},  {KiSliceAxis::K, 0, true, 1},
      {KiSliceAxis::K, 4, false, 4},
  };
  // The planes in the table above depend on these sizes, so change both together.
  const std::size_t n[3] = {3, 2, 4};
  for (bool hexa : {false, true}) {
    Block block(n[0], n[1], n[2]);
    // One extractor serves all the cases, so each slice must fully replace the one before it.
    Extractor slice = block.make(hexa);
    for (const LayerCase& c : cases) {
      // The enumerator's value doubles as an index into n and into the corner coordinates, so I, J
      // and K must be 0, 1 and 2.
      const std::size_t a = static_cast<std::size_t>(c.axis);
      SCOPED_TRACE(std::string(form(hexa)) + " axis " + std::to_string(a) + " index " +
                   std::to_string(c.index) + (c.upper ? " upper" : ""));
      const KiSurfaceMeshUnstructured& s = slice->extractLogicalSlice(c.axis, c.index, c.upper);
      const std::size_t P = a == 0 ? 1 : 0, Q = a == 2 ? 1 : 2;
      ASSERT_EQ(s.getTopology().getNumCells(), n[P] * n[Q]);
      // Neighbouring polygons share their corners. A J layer here has 3 x 4 = 12 polygons over 4 x
      // 5 = 20 nodes, not 48.
      EXPECT_EQ(s.getTopology().getEndNodeId(), (n[P] + 1) * (n[Q] + 1));
      // Advances with q inside p, so the test also fixes the order of the polygons: the lower of
      // the two spanning axes is the outer one.
      std::size_t cellIndex = 0;
      for (std::size_t p = 0; p < n[P]; ++p) {
        for (std::size_t q = 0; q < n[Q]; ++q, ++cellIndex) {
          Face expected;
          for (std::size_t dp = 0; dp < 2; ++dp) {
            for (std::size_t dq = 0; dq < 2; ++dq) {
              Point corner{};
              corner[a] = c.plane;
              corner[P] = static_cast<double>(p + dp);
              corner[Q] = static_cast<double>(q + dq);
              expected.push_back(corner);
            }
          }
          // The loops above produce the corners row by row, not around the square. Sorting makes
          // the comparison independent of the winding and of the starting corner.
          std::sort(expected.begin(), expected.end());
          EXPECT_EQ(faceOf(s, cellIndex), expected) << p << "," << q;
        }
      }
    }
  }
}

// Tetrahedra reach u = 0 with one facet and u = 1 with none.
TEST(KxLogicalSliceExtractUnstructuredIjk, TetrahedraGiveTheirNearFacetOnly) {
  ListTopologyIjk topology(1, 2, 1);
  // The two cells use node ids 0 to 3 and 4 to 7 and share none, so the near layer has six surface
  // nodes.
  for (std::size_t c = 0; c < 2; ++c) {
    app::ListCell tet({4 * c, 4 * c + 1, 4 * c + 2, 4 * c + 3}, app::tetFacets());
    // Nodes 0, 2 and 3 have u = 0, and only node 1 has u = 1. One facet therefore lies on the near
    // plane, while no facet can lie on the far one.
    tet.setIsoCoords({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)});
    topology.cells.push_back(tet);
  }
  topology.endNode = 8;
  // Seven cells along one axis and none along the others give 8 x 1 x 1 lattice nodes, one for
  // each node id the tetrahedra use.
  const LatticeGeometry geometry(Lattice{7, 0, 0}, identity);
  const app::UnstructuredIjkMesh mesh(geometry, topology);
  Extractor slice(KiLogicalSliceExtractUnstructuredIjk::getNewInstance(mesh));
  const KiSurfaceMeshUnstructured& near = slice->extractLogicalSlice(KiSliceAxis::I, 0, false);
  ASSERT_EQ(near.getTopology().getNumCells(), 2u);
  EXPECT_EQ(polygons(near), (std::vector<Ids>{{0, 1, 2}, {3, 4, 5}}));
  // Facet {0, 2, 3} of each cell, in the cell's order.
  EXPECT_EQ(resultOf(near).getNodeMap().at(6), 4u);
  // A cell without a facet on the plane is passed over without an error. The extractor reuses its
  // surface, so the checks on the near layer have to come before this call.
  EXPECT_EQ(slice->extractLogicalSlice(KiSliceAxis::I, 0, true).getTopology().getNumCells(), 0u);
  // Along K the near facet is {0, 1, 2}.
  const KiSurfaceMeshUnstructured& k = slice->extractLogicalSlice(KiSliceAxis::K, 0, false);
  EXPECT_EQ(resultOf(k).getNodeMap().begin()->first, 0u);
  EXPECT_EQ(k.getTopology().getNumCells(), 2u);
}

// A tetrahedron whose first facet names node id 77, which is not one of its nodes.
struct ForeignFacetCell : app::ListCell {
  ForeignFacetCell() : app::ListCell({10, 11, 12, 13}, app::tetFacets()) {}
  // Keeps the contract of the base method: append to the output and return the number of ids
  // added. Only facet 0 is altered, so the search can still succeed on a later facet.
  std::size_t appendNodesIndexOfFacet(std::size_t f, Ids& out) const override {
    if (f != 0) return app::ListCell::appendNodesIndexOfFacet(f, out);
    out.insert(out.end(), {10, 12, 77});
    return 3;
  }
};

// The facet search reads only the cell's own nodes; anything else is a mismatch.
TEST(KxLogicalSliceExtractUnstructuredIjk, FacetSearchRefusesForeignNodesAndNaN) {
  const std::vector<V> tetIso = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)};
  app::ListCell tet({5, 6, 7, 8}, app::tetFacets());
  tet.setIsoCoords(tetIso);
  ForeignFacetCell foreign;
  foreign.setIsoCoords(tetIso);
  // Every node but node 1 has a NaN first coordinate. NaN compares unequal to 0, so no node counts
  // as lying on the plane.
  app::ListCell nanCell({0, 1, 2, 3}, app::tetFacets());
  nanCell.setIsoCoords({V(kNaN, 0, 0), V(1, 0, 0), V(kNaN, 1, 0), V(kNaN, 0, 1)});
  const app::ListCell noFacet({0, 1, 2, 3}, {});
  struct Case {
    const char* name;
    const KiVolumeCell* cell;
    bool found;
    Ids ids;
  };
  const Case cases[] = {
      {"tetrahedron", &tet, true, {5, 7, 8}},
      {"foreign node", &foreign, true, {10, 12, 13}},  // facet 0 skipped, facet 2 found
      {"NaN", &nanCell, false, {}},
      {"no facet", &noFacet, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The leftover id shows whether a successful search replaces the list or merely appends to it.
    // After a failed search the content is not checked.
    Ids ids{99};
    EXPECT_EQ(KxLogicalSliceExtractUnstructuredIjk::findLayerFacet(ids, *c.cell, 0, 0.0), c.found);
    if (c.found) {
      EXPECT_EQ(ids, c.ids);
    }
  }
}

// Refused, dead and missing cells add no polygon; per-cell values follow the parents.
TEST(KxLogicalSliceExtractUnstructuredIjk, RefusedDeadAndMissingCellsAddNothing) {
  for (bool hexa : {false, true}) {
    SCOPED_TRACE(form(hexa));
    Block block(2, 3, 2);
    // Cell (0,1,1) has id 2 + 6 = 8 and lies in the layer sliced below.
    block.setDead({{0, 1, 1}});
    if (!hexa) block.listTopology.missing = {{0, 2, 0}};
    Extractor slice = block.make(hexa);
    // Refuses only the cells with j = 0 and k = 1, which in this layer means id 6.
    const FunctionFilterIjk filter(
        [](std::size_t, std::size_t j, std::size_t k) { return !(j == 0 && k == 1); });
    const KiSurfaceMeshUnstructured& s =
        slice->extractLogicalSlice(KiSliceAxis::I, 0, true, &filter);
    // Layer i = 0: cells (0, j, k) with id 2 j + 6 k, j outer.
    // (0,0,1) refused, (0,1,1) dead, (0,2,0) missing from the unstructured-ijk form.
    const Ids expected = hexa ? Ids{0, 2, 4, 10} : Ids{0, 2, 10};
    // With j outer, the layer's ids run 0, 6, 2, 8, 4, 10. Dropping 6 and 8 leaves 0, 2, 4, 10,
    // and the missing cell 4 also goes in the unstructured form.
    EXPECT_EQ(resultOf(s).getSourceCells(), expected);
    // The layer has 3 x 2 = 6 cells. This is an upper bound, so a cell that is dropped for another
    // reason need not be put to the filter.
    EXPECT_LE(filter.calls, 6u);
    const stubs::DataSetIjk<double> perCell(KiDataSet::PER_CELL);
    const KeXDataSetI<double>& values = slice->extractScalarSet(perCell);
    ASSERT_EQ(values.getSize(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c) {
      const std::size_t id = expected[c];
      // Splits the id back into i, j and k and expects 100 i + 10 j + k. Id 10 gives i = 0, j = 2,
      // k = 1 and so the value 21.
      EXPECT_EQ(values.get(c), static_cast<double>(100 * (id % 2) + 10 * ((id / 2) % 3) + id / 6));
    }
    // Refusing the whole layer is valid input and yields an empty surface, not an exception.
    const FunctionFilterIjk refuseAll([](std::size_t, std::size_t, std::size_t) { return false; });
    EXPECT_EQ(slice->extractLogicalSlice(KiSliceAxis::J, 1, false, &refuseAll)
                  .getTopology()
                  .getNumCells(),
              0u);
  }
}

// Unchanged: nothing; moved nodes: coordinates only, same numbering; anything else rebuilds.
TEST(KxLogicalSliceExtractUnstructuredIjk, ChangeDetectionAndCallbacks) {
  // Each extraction that changes something makes two callback calls. The lists differ only in the
  // third flag, which is set for a rebuild and clear when only the coordinates are refilled.
  const std::vector<C> rebuild = {{true, true, true, false}, {false, true, true, false}};
  const std::vector<C> moved = {{true, true, false, false}, {false, true, false, false}};
  for (bool hexa : {false, true}) {
    SCOPED_TRACE(form(hexa));
    Block block(2, 2, 3);
    Extractor slice = block.make(hexa);
    app::RecordingCallback calls;
    slice->setExtractorCallback(&calls);
    const KiSurfaceMeshUnstructured& s = slice->extractLogicalSlice(KiSliceAxis::K, 1, false);
    EXPECT_EQ(calls.calls, rebuild);
    const std::vector<Ids> before = polygons(s);
    const std::size_t topologyStamp = s.getTopology().getTimeStamp();

    calls.calls.clear();
    // Only the topology of the current form is read, so the sum of both counters works for either
    // form.
    const std::size_t cellReads = block.listTopology.calls + block.hexaTopology.calls;
    const std::size_t coordReads = block.geometry.calls;
    slice->extractLogicalSlice(KiSliceAxis::K, 1, false);
    EXPECT_TRUE(calls.calls.empty());
    EXPECT_EQ(block.listTopology.calls + block.hexaTopology.calls, cellReads);
    EXPECT_EQ(block.geometry.calls, coordReads);

    // Shifts x by 10 and leaves y and z alone, so the first surface node moves from (0, 0, 1) to
    // (10, 0, 1).
    block.moveNodes([](std::size_t i, std::size_t j, std::size_t k) {
      return V(static_cast<double>(i) + 10, static_cast<double>(j), static_cast<double>(k));
    });
    slice->extractLogicalSlice(KiSliceAxis::K, 1, false);
    EXPECT_EQ(calls.calls, moved);
    EXPECT_EQ(polygons(s), before);
    EXPECT_EQ(s.getTopology().getTimeStamp(), topologyStamp);
    // The coordinates are refilled without fetching a single cell, so the numbering from the last
    // rebuild has to be kept for this.
    EXPECT_EQ(block.listTopology.calls + block.hexaTopology.calls, cellReads);
    EXPECT_EQ(s.getGeometry().getCoord(0), V(10, 0, 1));

    calls.calls.clear();
    // The same index with the other facet is a different request and needs a full rebuild.
    slice->extractLogicalSlice(KiSliceAxis::K, 1, true);
    EXPECT_EQ(calls.calls, rebuild);
    calls.calls.clear();
    slice->extractLogicalSlice(KiSliceAxis::K, 8, true);  // out of range to another
    slice->extractLogicalSlice(KiSliceAxis::K, 9, true);
    // Two calls for each slice. Indices 8 and 9 both end on the plane z = 3, yet the second still
    // rebuilds, because the requested index is compared and not the plane it leads to.
    EXPECT_EQ(calls.calls.size(), 4u);
    EXPECT_EQ(s.getGeometry().getCoord(0).z, 3.0);
  }
}

// Non-finite node coordinates are copied as they are.
TEST(KxLogicalSliceExtractUnstructuredIjk, NonFiniteCoordinatesAreCopied) {
  // Spoils x and y on the row j = 1 but keeps z, so the plane can still be checked on every node.
  const Position odd = [](std::size_t i, std::size_t j, std::size_t k) {
    return j == 1 ? V(kNaN, INFINITY, static_cast<double>(k)) : identity(i, j, k);
  };
  for (bool hexa : {false, true}) {
    SCOPED_TRACE(form(hexa));
    Block block(2, 2, 2, odd);
    Extractor slice = block.make(hexa);
    const KiSurfaceMeshUnstructured& s = slice->extractLogicalSlice(KiSliceAxis::K, 2, true);
    // All four polygons are present although some corners are not finite: the choice of facet does
    // not depend on the node coordinates.
    ASSERT_EQ(s.getTopology().getNumCells(), 4u);
    std::size_t nonFinite = 0;
    for (std::size_t n = 0; n < s.getTopology().getEndNodeId(); ++n) {
      const V p = s.getGeometry().getCoord(n);
      // NaN is unequal even to itself, so an equality check could not recognise these nodes.
      if (std::isnan(p.x) && std::isinf(p.y)) ++nonFinite;
      EXPECT_EQ(p.z, 2.0);
    }
    // The row j = 1 crosses the plane at i = 0, 1 and 2.
    EXPECT_EQ(nonFinite, 3u);
  }
}

// A layer fetches at most nP x nQ cells and asks the filter as often.
TEST(KxLogicalSliceExtractUnstructuredIjk, ARebuildFetchesOnlyTheLayer) {
  // Shared by both forms, so the read counters keep growing. The test therefore compares
  // differences, starting after the extractor is made.
  Block block(4, 3, 5);
  for (bool hexa : {false, true}) {
    SCOPED_TRACE(form(hexa));
    Extractor slice = block.make(hexa);
    const std::size_t before = block.listTopology.calls + block.hexaTopology.calls;
    const FunctionFilterIjk all([](std::size_t, std::size_t, std::size_t) { return true; });
    slice->extractLogicalSlice(KiSliceAxis::J, 1, false, &all);
    // A J layer of this block has 4 x 5 = 20 cells out of 60, and each is fetched once.
    EXPECT_EQ(block.listTopology.calls + block.hexaTopology.calls - before, 20u);
    EXPECT_EQ(all.calls, 20u);
  }
}

// Bad axis, no cell along the axis: an empty surface. A second call with them is silent.
TEST(KxLogicalSliceExtractUnstructuredIjk, BadAxisAndEmptyAxisGiveAnEmptySurface) {
  for (bool hexa : {false, true}) {
    SCOPED_TRACE(form(hexa));
    Block block(2, 2, 2);
    Extractor slice = block.make(hexa);
    app::RecordingCallback calls;
    slice->setExtractorCallback(&calls);
    // Fills the surface first, so that the bad axis has something to clear and the change is
    // reported.
    slice->extractLogicalSlice(KiSliceAxis::J, 0, false);
    calls.calls.clear();
    // Matches none of the three axes.
    const auto bad = static_cast<KiSliceAxis>(7);
    EXPECT_EQ(slice->extractLogicalSlice(bad, 0, false).getTopology().getNumCells(), 0u);
    EXPECT_EQ(slice->getExtract().getTopology().getEndNodeId(), 0u);
    EXPECT_EQ(calls.calls.size(), 2u);
    slice->extractLogicalSlice(bad, 0, false);
    // Still two calls in total: the bad request is remembered like a good one, so repeating it
    // changes nothing.
    EXPECT_EQ(calls.calls.size(), 2u);

    Block flat(2, 0, 2);
    Extractor flatSlice = flat.make(hexa);
    for (bool upper : {false, true})
      EXPECT_EQ(
          flatSlice->extractLogicalSlice(KiSliceAxis::J, 0, upper).getTopology().getNumCells(), 0u);
    EXPECT_EQ(flatSlice->extractLogicalSlice(KiSliceAxis::I, 5, false).getTopology().getNumCells(),
              0u);
  }
}

TEST(KxLogicalSliceExtractUnstructuredIjk, DataSetsAndBindingMessages) {
  for (bool hexa : {false, true}) {
    SCOPED_TRACE(form(hexa));
    Block block(2, 2, 2);
    Extractor slice = block.make(hexa);
    const stubs::DataSetIjk<double> perCellIjk(KiDataSet::PER_CELL);
    const stubs::DataSetIjk<KbVec3<double>> perCellVec(KiDataSet::PER_CELL);
    // Before the first slice: an empty set.
    EXPECT_EQ(slice->extractScalarSet(perCellIjk).getSize(), 0u);

    // The layer's cells are (0,1,0), (0,1,1), (1,1,0) and (1,1,1), in that order. Position 3
    // therefore holds 111, and position 1 holds the vector (0, 1, 1).
    const KiSurfaceMeshUnstructured& s = slice->extractLogicalSlice(KiSliceAxis::J, 1, true);
    // The same set was requested before the slice and came back empty, so the new slice alone must
    // cause it to be filled.
    const KeXDataSetI<double>& cells = slice->extractScalarSet(perCellIjk);
    ASSERT_EQ(cells.getSize(), 4u);
    EXPECT_EQ(cells.get(3), 111.0);  // cell (1,1,1)
    EXPECT_EQ(slice->extractVec3Set(perCellVec).get(1), V(0, 1, 1));

    // Per node: one value per surface node, its input node's.
    NodeSet<double> perNode(KiDataSet::PER_NODE);
    const KeXDataSetI<double>& nodes = slice->extractScalarSet(perNode);
    ASSERT_EQ(nodes.getSize(), 9u);
    for (const auto& entry : resultOf(s).getNodeMap())
      EXPECT_EQ(nodes.get(entry.second), 1000.0 + static_cast<double>(entry.first));
    const NodeSet<KbVec3<double>> perNodeVec(KiDataSet::PER_NODE);
    EXPECT_EQ(slice->extractVec3Set(perNodeVec).getSize(), 9u);
    // Repeated requests read nothing; a new slice refills.
    const std::size_t reads = perNode.calls;
    // Equal addresses show that the extractor hands back the set it already holds.
    EXPECT_EQ(&slice->extractScalarSet(perNode), &nodes);
    EXPECT_EQ(perNode.calls, reads);
    slice->extractLogicalSlice(KiSliceAxis::I, 0, false);
    EXPECT_EQ(slice->extractScalarSet(perNode).getSize(), 9u);
    // The new layer also has 3 x 3 nodes, and each is read exactly once.
    EXPECT_EQ(perNode.calls, reads + 9u);

    // Wrong bindings: the message on stdout, KxExtractError, nothing changed.
    const stubs::DataSetIjk<double> perNodeIjk(KiDataSet::PER_NODE);
    const stubs::DataSetIjk<KbVec3<double>> perNodeVecIjk(KiDataSet::PER_NODE);
    const NodeSet<double> perCellI(KiDataSet::PER_CELL);
    const NodeSet<KbVec3<double>> perCellVecI(KiDataSet::PER_CELL);
    // Pairs the exact text, newline included, with the call that must print it. The lambdas
    // capture by reference, so they have to run while the sets and the extractor are in scope.
    const std::vector<std::pair<std::string, std::function<void()>>> refused = {
        {"Extraction of dataset of type KiScalardSetIjk must have a binding PER_CELL\n",
         [&] { slice->extractScalarSet(perNodeIjk); }},
        {"Extraction of dataset of type KiScalardSetI must have a binding PER_NODE\n",
         [&] { slice->extractScalarSet(perCellI); }},
        {"Extraction of dataset of type KiVec3dSetIjk must have a binding PER_CELL\n",
         [&] { slice->extractVec3Set(perNodeVecIjk); }},
        {"Extraction of dataset of type KiVec3dSetI must have a binding PER_NODE\n",
         [&] { slice->extractVec3Set(perCellVecI); }},
    };
    const std::size_t stamp = s.getTopology().getTimeStamp();
    // A refused request must not leave an empty set behind, so the number of sets is compared as
    // well as the stamp.
    const std::size_t sets = resultOf(s).getNumScalarSets() + resultOf(s).getNumVec3Sets();
    for (const auto& r : refused) {
      // Each capture must be ended before the next begins. EXPECT_THROW does not leave the loop
      // when it fails, so the two calls stay paired.
      testing::internal::CaptureStdout();
      EXPECT_THROW(r.second(), KxExtractError);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), r.first);
    }
    EXPECT_EQ(s.getTopology().getTimeStamp(), stamp);
    EXPECT_EQ(resultOf(s).getNumScalarSets() + resultOf(s).getNumVec3Sets(), sets);
  }
}

// A node id outside the topology's range throws before anything changes and never reaches the
// geometry; application exceptions leave the record stale, so the next call rebuilds.
TEST(KxLogicalSliceExtractUnstructuredIjk, BadNodeIdsAndThrowingInputs) {
  for (bool hexa : {false, true}) {
    SCOPED_TRACE(form(hexa));
    Block block(2, 2, 2);
    Extractor slice = block.make(hexa);
    app::RecordingCallback calls;
    slice->setExtractorCallback(&calls);
    // Layer k = 0 does not contain cell (1,1,1), which is spoiled later, so this slice succeeds
    // and gives the state to compare with.
    const KiSurfaceMeshUnstructured& s = slice->extractLogicalSlice(KiSliceAxis::K, 0, false);
    const std::vector<Ids> before = polygons(s);
    const std::size_t stamp = s.getTopology().getTimeStamp();
    calls.calls.clear();
    // Node 26, the far corner of cell (1,1,1), is outside [0, 26) in the hexahedron form.
    block.hexaTopology.shrink = 1;
    // The seventh id would be 26, which is 2 + 3 x 2 + 9 x 2 on the 3 x 3 x 3 nodes. The 99 in its
    // place is far outside the range.
    block.listTopology.at(1, 1, 1) = isoHex({13, 14, 17, 16, 22, 23, 99, 25});
    // Edits to the cells show up only through newer stamps.
    block.listTopology.stamp = block.hexaTopology.stamp = KxTimeStamp::getTimeStamp();
    const std::size_t coordReads = block.geometry.calls;
    // A plain try block is used because the text of the exception is examined too. The ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
      slice->extractLogicalSlice(KiSliceAxis::K, 1, false);
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::out_of_range& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("cell (1,1,1)"), std::string::npos) << text;
      EXPECT_NE(text.find(hexa ? "node id 26" : "node id 99"), std::string::npos) << text;
      if (hexa) {
        EXPECT_EQ(text, "cell (1,1,1) names node id 26, outside the topology's node ids [0, 26)");
      }
    }
    // The ids are checked before the first callback, so a listener never sees a change begin that
    // cannot be completed.
    EXPECT_TRUE(calls.calls.empty());
    EXPECT_EQ(block.geometry.calls, coordReads);
    EXPECT_EQ(polygons(s), before);
    EXPECT_EQ(s.getTopology().getTimeStamp(), stamp);

    // Mended ids, then a geometry that throws during the refill.
    block.hexaTopology.shrink = 0;
    block.listTopology.at(1, 1, 1) = isoHex(block.lattice.hexNodes(1, 1, 1));
    // The new stamp forces the coordinates to be read, and the first read throws.
    block.moveNodes([](std::size_t, std::size_t, std::size_t) -> V {
      throw std::runtime_error("application geometry failed");
    });
    EXPECT_THROW(slice->extractLogicalSlice(KiSliceAxis::K, 0, false), std::runtime_error);
    // The stamp is deliberately left alone here. The inputs look the same as in the failed call,
    // so the rebuild below can only come from the stale record.
    block.geometry.position = identity;
    calls.calls.clear();
    slice->extractLogicalSlice(KiSliceAxis::K, 0, false);
    EXPECT_FALSE(calls.calls.empty());
    EXPECT_EQ(s.getTopology().getNumCells(), 4u);
    // The last cell, (1,1,0), shares three of its four nodes with earlier cells. Its only new node
    // is the corner (2, 2, 0), which therefore gets the highest id.
    EXPECT_EQ(s.getGeometry().getCoord(s.getTopology().getEndNodeId() - 1), V(2, 2, 0));
  }
}

}  // namespace

}  // namespace test_kx_logical_slice_extract_unstructured_ijk
