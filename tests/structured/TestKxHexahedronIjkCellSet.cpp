// Hexahedron-ijk cells by corners: facets, the two-slab cache and its cell iterator.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <set>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "InterfaceStubs.h"
#include "framework/KxHexahedronIjkCell.h"
#include "structured/KxHexahedronIjkCellSet.h"

namespace test_kx_hexahedron_ijk_cell_set {

namespace {

using Ijk = std::array<std::size_t, 3>;

TEST(KxHexahedronIjkCell, FacetsByAxisSideAndOpposite) {
  KxHexahedronIjkCell cell;
  // Corner n lies at x = n, so the coordinates of a facet can be read back as corner numbers.
  for (std::size_t n = 0; n < 8; ++n) cell.corners[n] = KbVec3d(static_cast<double>(n), 0, 0);
  auto corners = [](const std::vector<KbVec3d>& coords) {
    std::vector<std::size_t> ids;
    for (const KbVec3d& p : coords) ids.push_back(static_cast<std::size_t>(p.x));
    return ids;
  };
  // Indexed by facet number. Facets 0 and 1 bound the cell along k, 2 and 3 along i, 4 and 5 along
  // j. The order of corners within a facet counts too, since the lists are compared element by
  // element.
  const std::vector<std::vector<std::size_t>> facets = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4},
                                                        {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}};
  // Translates axis and side to a facet number: axis 0, side 0 is facet 2, whose corners 0, 3, 7,
  // 4 all lie on the low i side.
  const std::size_t axisSide[3][2] = {{2, 3}, {4, 5}, {0, 1}};
  for (int axis = 0; axis < 3; ++axis)
    for (std::size_t side = 0; side < 2; ++side) {
      std::vector<KbVec3d> out;
      EXPECT_EQ(cell.getFacetCoords(axis, side, out), 4u);
      EXPECT_EQ(corners(out), facets[axisSide[axis][side]]) << axis << side;
    }
  const std::size_t opposite[6] = {1, 0, 3, 2, 5, 4};
  for (std::size_t f = 0; f < 6; ++f) {
    // The vector starts with one point because the call appends. The count returned is that of the
    // added corners, 4, and the old point is removed before the comparison.
    std::vector<KbVec3d> out{KbVec3d(9, 9, 9)};
    EXPECT_EQ(cell.getOppositeFacetCoords(f, out), 4u);
    out.erase(out.begin());
    EXPECT_EQ(corners(out), facets[opposite[f]]) << f;
  }
  std::vector<KbVec3d> out;
  // An axis, side or facet number out of range gives 0 and leaves the vector untouched.
  EXPECT_EQ(cell.getFacetCoords(3, 0, out), 0u);
  EXPECT_EQ(cell.getFacetCoords(-1, 0, out), 0u);
  EXPECT_EQ(cell.getFacetCoords(0, 2, out), 0u);
  EXPECT_EQ(cell.getOppositeFacetCoords(6, out), 0u);
  EXPECT_TRUE(out.empty());
}

/// Cell (i, j, k) has corner c at (i + di, j + dj, k + dk) + shift * (1, 1, 1); counts its calls.
struct CornerGeometry : KiGeometryHexahedronIjk {
  // Mutable because getCellCoords is const in the interface but still has to count.
  mutable std::size_t calls = 0;
  // Tests change this between walks to tell freshly fetched corners from cached ones.
  double shift = 0;
  void getCellCoords(std::size_t i, std::size_t j, std::size_t k, KbVec3d& c0, KbVec3d& c1,
                     KbVec3d& c2, KbVec3d& c3, KbVec3d& c4, KbVec3d& c5, KbVec3d& c6,
                     KbVec3d& c7) const override {
    ++calls;
    KbVec3d* c[8] = {&c0, &c1, &c2, &c3, &c4, &c5, &c6, &c7};
    // Corners 0 to 3 go round the low k face and 4 to 7 repeat that round one step up in k. Corner
    // 6 is thus the one diagonally opposite corner 0.
    static const int offset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int n = 0; n < 8; ++n)
      *c[n] = KbVec3d(static_cast<double>(i + offset[n][0]) + shift,
                      static_cast<double>(j + offset[n][1]) + shift,
                      static_cast<double>(k + offset[n][2]) + shift);
  }
  // The stamp stays the same when shift changes, so a walk that sees moved corners cannot have
  // relied on the stamp.
  std::size_t getTimeStamp() const override { return 7; }
};

// The mesh holds its topology and geometry by value, so the references it hands out live as long
// as it does. Tests change extents and shift directly through these members.
struct VertexMesh : KiVolumeMeshVertexHexahedronIjk {
  stubs::TopologyIjk topology;
  CornerGeometry geometry;
  VertexMesh(std::size_t ni, std::size_t nj, std::size_t nk) : topology(ni, nj, nk) {}
  const KiTopologyIjk& getTopology() const override { return topology; }
  const KiGeometryHexahedronIjk& getGeometry() const override { return geometry; }
};

Ijk at(const KxHexahedronIjkCellIterator& it) {
  const KxTriplet& t = *it.getTriplet();
  return {t.getI(), t.getJ(), t.getK()};
}

/// The lower corner of a cached cell gives its (i, j, k) back (shift 0).
Ijk cellAt(const KxHexahedronIjkCell& c) {
  return {static_cast<std::size_t>(c.corners[0].x), static_cast<std::size_t>(c.corners[0].y),
          static_cast<std::size_t>(c.corners[0].z)};
}

TEST(KxHexahedronIjkCellSet, LoopOrderStridesAndRingOfTheLargestExtent) {
  const struct {
    std::size_t ni, nj, nk;
    const std::type_info& order;
    std::size_t strides[3];
    std::size_t ring;
  } cases[] = {
      {4, 2, 3, typeid(KxTripletIjk), {6, 3, 1}, 12},
      {2, 3, 4, typeid(KxTripletKji), {1, 2, 6}, 12},
      {2, 4, 3, typeid(KxTripletJki), {1, 6, 2}, 12},
      {3, 3, 3, typeid(KxTripletIjk), {9, 3, 1}, 18},
      {2, 3, 3, typeid(KxTripletKji), {1, 2, 6}, 12},
  };
  for (const auto& c : cases) {
    VertexMesh mesh(c.ni, c.nj, c.nk);
    KxHexahedronIjkCellSet set(mesh);
    // The ring has no cells until begin() sizes it.
    EXPECT_EQ(set.getRingSize(), 0u);
    EXPECT_EQ(set.getTopologyStamp(), mesh.topology.stamp);
    EXPECT_EQ(set.getGeometryStamp(), 7u);
    KxHexahedronIjkCellIterator it = set.begin();
    EXPECT_TRUE(typeid(*it.getTriplet()) == c.order) << c.ni << c.nj << c.nk;
    EXPECT_EQ(it.getStrideI(), c.strides[0]);
    EXPECT_EQ(it.getStrideJ(), c.strides[1]);
    EXPECT_EQ(it.getStrideK(), c.strides[2]);
    EXPECT_EQ(set.getRingSize(), c.ring);
    EXPECT_EQ(at(it), (Ijk{0, 0, 0}));
  }
}

// Every forward neighbour is the right cell, outside ones are null, and a walk fetches each
// cell's corners exactly once.
TEST(KxHexahedronIjkCellSet, FullWalkFetchesEveryCellOnce) {
  const Ijk shapes[] = {{4, 2, 3}, {2, 3, 4}, {2, 4, 3}, {5, 1, 1},
                        {1, 1, 1}, {1, 3, 1}, {3, 3, 3}};
  for (const Ijk& n : shapes) {
    VertexMesh mesh(n[0], n[1], n[2]);
    KxHexahedronIjkCellSet set(mesh);
    // The second walk uses the same set with its ring already filled. It must fetch each cell once
    // again and not reuse what the first walk left.
    for (int round = 0; round < 2; ++round) {
      mesh.geometry.calls = 0;
      std::set<Ijk> visited;
      for (KxHexahedronIjkCellIterator it = set.begin(); it != set.end(); ++it) {
        const Ijk p = at(it);
        EXPECT_TRUE(visited.insert(p).second);
        EXPECT_EQ(cellAt(*it), p);
        // With no offset the neighbour is the current cell itself, the same object and not an
        // equal one.
        EXPECT_EQ(it.getNeighbour(false, false, false), &*it);
        // The three bits of mask choose the offsets along i, j and k: mask 5 asks for (i + 1, j, k
        // + 1). Masks 1 to 7 cover the seven forward neighbours.
        for (int mask = 1; mask < 8; ++mask) {
          const bool di = mask & 1, dj = mask & 2, dk = mask & 4;
          const Ijk q{p[0] + di, p[1] + dj, p[2] + dk};
          const KxHexahedronIjkCell* neighbour = it.getNeighbour(di, dj, dk);
          // Only the upper bounds are tested, since offsets never step backwards.
          if (q[0] >= n[0] || q[1] >= n[1] || q[2] >= n[2]) {
            EXPECT_EQ(neighbour, nullptr);
          } else {
            ASSERT_NE(neighbour, nullptr);
            EXPECT_EQ(cellAt(*neighbour), q) << "from " << p[0] << p[1] << p[2] << " mask " << mask;
          }
        }
      }
      EXPECT_EQ(visited.size(), n[0] * n[1] * n[2]);
      // An inner cell is asked for as a neighbour from several earlier cells and once more as the
      // current one, yet its corners are fetched a single time because the ring keeps the slab
      // ahead.
      EXPECT_EQ(mesh.geometry.calls, n[0] * n[1] * n[2]) << n[0] << n[1] << n[2];
    }
  }
}

TEST(KxHexahedronIjkCellSet, InterruptedWalkAndChangedExtentsFetchFreshCorners) {
  VertexMesh mesh(3, 2, 2);
  KxHexahedronIjkCellSet set(mesh);
  KxHexahedronIjkCellIterator it = set.begin();
  const std::type_info& order = typeid(*it.getTriplet());
  EXPECT_EQ((*it).corners[0], KbVec3d(0, 0, 0));
  // This pulls a cell of the next slab into the ring, so the walk is left with corners fetched
  // ahead of its position.
  it.getNeighbour(true, true, true);
  ++it;
  // Interrupted: the geometry moves, a new walk sees it everywhere.
  mesh.geometry.shift = 0.5;
  for (it = set.begin(); it != set.end(); ++it) {
    const Ijk p = at(it);
    EXPECT_EQ((*it).corners[0], KbVec3d(p[0] + 0.5, p[1] + 0.5, p[2] + 0.5));
  }
  EXPECT_TRUE(typeid(*set.begin().getTriplet()) == order);
  // Corner 6 of cell (2, 1, 1) is at (3, 2, 2), plus the shift of 0.5.
  EXPECT_EQ(set.getCell(2, 1, 1).corners[6], KbVec3d(3.5, 2.5, 2.5));

  // Grown along k: the next walk takes the Kji order and covers the new extents.
  mesh.topology.nk = 5;
  mesh.geometry.shift = 0;
  std::size_t cells = 0;
  // The set is not told about the new extent; begin() has to pick it up from the topology. 3 * 2 *
  // 5 gives the 30 cells.
  for (it = set.begin(); it != set.end(); ++it, ++cells) EXPECT_EQ(cellAt(*it), at(it));
  EXPECT_EQ(cells, 30u);
  EXPECT_TRUE(typeid(*set.begin().getTriplet()) == typeid(KxTripletKji));

  // An emptied ring is rebuilt by the next walk.
  set.clearRing();
  cells = 0;
  for (it = set.begin(); it != set.end(); ++it, ++cells) EXPECT_EQ(cellAt(*it), at(it));
  EXPECT_EQ(cells, 30u);
}

TEST(KxHexahedronIjkCellSet, EmptyExtentsAndCopiesAreSafe) {
  const Ijk shapes[] = {{0, 3, 4}, {3, 0, 2}, {2, 2, 0}, {0, 0, 0}};
  for (const Ijk& n : shapes) {
    VertexMesh mesh(n[0], n[1], n[2]);
    KxHexahedronIjkCellSet set(mesh);
    std::size_t cells = 0;
    // The limit of 100 ends the loop if an empty set should never reach its end.
    for (KxHexahedronIjkCellIterator it = set.begin(); it != set.end() && cells < 100; ++it)
      ++cells;
    EXPECT_EQ(cells, 0u);
    EXPECT_EQ(mesh.geometry.calls, 0u);
  }
  VertexMesh mesh(2, 2, 2);
  KxHexahedronIjkCellSet set(mesh);
  // An iterator made from the set alone stands on no cell. It can be copied, assigned and
  // compared, but dereferencing it throws and its neighbours are null.
  KxHexahedronIjkCellIterator unset(set);
  KxHexahedronIjkCellIterator copy(unset);
  copy = unset;
  EXPECT_FALSE(copy != unset);
  EXPECT_THROW(*copy, std::logic_error);
  EXPECT_EQ(copy.getNeighbour(true, false, false), nullptr);
  KxHexahedronIjkCellIterator it = set.begin();
  ++it;
  KxHexahedronIjkCellIterator& self = it;
  // Self-assignment must keep the position. In a 2 x 2 x 2 set the tie gives the Ijk order, so one
  // step from the start moves along k.
  it = self;
  EXPECT_EQ(at(it), (Ijk{0, 0, 1}));
  copy = it;
  // Each iterator has its own position: copy wraps from (0, 0, 1) to (0, 1, 0) while it stays
  // where it was.
  ++copy;
  EXPECT_EQ(at(it), (Ijk{0, 0, 1}));
  EXPECT_EQ(at(copy), (Ijk{0, 1, 0}));
  EXPECT_TRUE(copy != it);
  EXPECT_TRUE(it != unset);
}

}  // namespace

}  // namespace test_kx_hexahedron_ijk_cell_set
