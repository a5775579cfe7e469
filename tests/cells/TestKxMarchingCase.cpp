// Marching cases: strip and face lists, rotations, complements and case-id arithmetic.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cells/KxMarchingCase.h"

namespace test_kx_marching_case {

namespace {

using List = std::vector<std::int32_t>;

// Checks how a marching case derives its other data from one strip list, and how new cases are
// derived from it by rotation and complement. Setting the strips also yields the polygon
// boundaries, as edges and as pairs of end nodes. A derived case renumbers the flagged nodes and
// the cut edges together, so the tests compare ids and lists side by side. Each derived case is a
// new object that the caller must delete, which is why the results go straight into unique
// pointers.
std::unique_ptr<KxMarchingCase> hexa(std::uint8_t id, const List& strips) {
  auto c = std::make_unique<KxMarchingHexaCase>(1, id);
  c->setEdgeStripSet(strips);
  return c;
}

// Compares by value, so a case derived by a full turn or a double complement can be matched with
// the one it started from.
void expectSameCase(const KxMarchingCase& a, const KxMarchingCase& b) {
  EXPECT_EQ(a.getCaseId(), b.getCaseId());
  EXPECT_EQ(a.getBaseCase(), b.getBaseCase());
  EXPECT_EQ(a.getEdgeStripSet(), b.getEdgeStripSet());
  EXPECT_EQ(a.getEdgeFaceSet(), b.getEdgeFaceSet());
  EXPECT_EQ(a.getNodeFaceSet(), b.getNodeFaceSet());
}

}  // namespace

TEST(KxMarchingCase, StripsTurnIntoBoundaryOrderForEveryLayout) {
  // Strips and boundary orders of the hand-written base cases: every polygon layout they use.
  const std::vector<std::pair<List, List>> rows = {
      {{0, 8, 3}, {0, 8, 3}},
      {{11, 2, 8, 0}, {11, 2, 0, 8}},
      {{3, 8, 2, 4, 6}, {3, 8, 4, 6, 2}},
      {{11, 3, 6, 0, 5, 9}, {11, 3, 0, 9, 5, 6}},
      {{11, 2, 8, 0, -1, 5, 10, 6}, {11, 2, 0, 8, -1, 5, 10, 6}},
      {{1, 9, 0, -1, 3, 8, 2, 4, 6}, {1, 9, 0, -1, 3, 8, 4, 6, 2}},
      {{1, 9, 3, 8, -1, 5, 10, 7, 11}, {1, 9, 8, 3, -1, 5, 10, 11, 7}},
      {{2, 3, 11, -1, 1, 9, 0, -1, 5, 10, 6}, {2, 3, 11, -1, 1, 9, 0, -1, 5, 10, 6}},
      {{0, 8, 3, -1, 1, 2, 10, -1, 9, 5, 4, -1, 6, 11, 7},
       {0, 8, 3, -1, 1, 2, 10, -1, 9, 5, 4, -1, 6, 11, 7}},
      {{}, {}},
  };
  // The boundary takes the first strip entry, then the odd positions upwards, then the even ones
  // downwards. The strip 3 8 2 4 6 has positions 0 1 3 4 2 read in that order, giving 3 8 4 6 2.
  // An entry of -1 ends one polygon and the order starts afresh.
  for (const auto& row : rows) {
    EXPECT_EQ(KxMarchingCase::stripsToFaces(row.first), row.second);
  }
  // A layout the tables do not use still gets each polygon's boundary order.
  EXPECT_EQ(KxMarchingCase::stripsToFaces({0, 8, 3, -1, 1, 2, 10, 9}),
            (List{0, 8, 3, -1, 1, 2, 9, 10}));
}

TEST(KxMarchingCase, ReversingStripsSwapsPairsAfterTheFirstEntry) {
  // The swap turns the polygon round: strip 1 2 3 4 has boundary 1 2 4 3, and strip 1 3 2 4 has
  // boundary 1 3 4 2, the same loop walked backwards. A last entry without a partner stays in
  // place.
  EXPECT_EQ(KxMarchingCase::reverseStrips({1, 2, 3, 4}), (List{1, 3, 2, 4}));
  EXPECT_EQ(KxMarchingCase::reverseStrips({1, 2, 3, 4, 5, -1, 6, 7, 8}),
            (List{1, 3, 2, 5, 4, -1, 6, 8, 7}));
  const List l{0, 8, 3, -1, 1, 2, 10, -1, 9, 5, 4, 6};
  // Swapping the same pairs twice restores the list, which a double complement relies on.
  EXPECT_EQ(KxMarchingCase::reverseStrips(KxMarchingCase::reverseStrips(l)), l);
}

TEST(KxMarchingCase, ComplementOfNodeZeroCase) {
  auto c = hexa(1, {0, 8, 3});
  // Cut edges 0, 8 and 3 are written as their end nodes 0-1, 0-4 and 3-0, two entries per edge.
  EXPECT_EQ(c->getNodeFaceSet(), (List{0, 1, 0, 4, 3, 0}));
  std::unique_ptr<KxMarchingCase> comp(c->getNewComplement());
  // The complement flags the other seven nodes, 255 - 1 = 254, and keeps the base case. The same
  // edges are cut, so only the direction of the polygon changes.
  EXPECT_EQ(comp->getCaseId(), 254);
  EXPECT_EQ(comp->getBaseCase(), 1);
  EXPECT_EQ(comp->getEdgeStripSet(), (List{0, 3, 8}));
  EXPECT_EQ(comp->getEdgeFaceSet(), (List{0, 3, 8}));
  EXPECT_EQ(comp->getNodeFaceSet(), (List{0, 1, 3, 0, 0, 4}));
  std::unique_ptr<KxMarchingCase> back(comp->getNewComplement());
  expectSameCase(*back, *c);
}

TEST(KxMarchingCase, RotationsOfNodeZeroCase) {
  auto c = hexa(1, {0, 8, 3});
  std::unique_ptr<KxMarchingCase> r3(c->getNewRotation3(1));
  // The flag moves from node 0 to node 3, so the id goes from 1 to 1 << 3 = 8, and the strip moves
  // to the three edges meeting at node 3.
  EXPECT_EQ(r3->getCaseId(), 8);
  EXPECT_EQ(r3->getEdgeStripSet(), (List{3, 11, 2}));
  std::unique_ptr<KxMarchingCase> r1(c->getNewRotation1(1));
  EXPECT_EQ(r1->getCaseId(), 16);
  EXPECT_EQ(r1->getEdgeStripSet(), (List{8, 4, 7}));
  EXPECT_EQ(r1->getNodeFaceSet(), (List{0, 4, 4, 5, 7, 4}));
  std::unique_ptr<KxMarchingCase> full(c->getNewRotation3(4));
  expectSameCase(*full, *c);
  std::unique_ptr<KxMarchingCase> none(c->getNewRotation2(0));
  expectSameCase(*none, *c);
  // A negative count leaves the case as it is and is not a turn backwards: three quarter turns
  // back would move the flag off node 0.
  std::unique_ptr<KxMarchingCase> negative(c->getNewRotation2(-3));
  expectSameCase(*negative, *c);
}

TEST(KxMarchingCase, EveryGeneratorReturnsToTheCaseAfterItsOrder) {
  struct Row {
    std::unique_ptr<KxMarchingCase> c;
    int orders[3];  // 0: the generator does not exist
  };
  std::vector<Row> rows;
  rows.push_back({hexa(152, {3, 8, 2, 4, 6}), {4, 4, 4}});
  rows.push_back({std::make_unique<KxMarchingTetraCase>(2, 3), {3, 3, 3}});
  rows.push_back({std::make_unique<KxMarchingPyramidCase>(5, 14), {4, 0, 0}});
  rows.push_back({std::make_unique<KxMarchingWedgeCase>(8, 11), {0, 2, 3}});
  // The hexahedron helper sets its own strips, while these three cases get theirs here by row
  // index, so the indices must follow the order of insertion above.
  rows[1].c->setEdgeStripSet({1, 4, 2, 3});
  rows[2].c->setEdgeStripSet({0, 3, 5, 7, 6});
  rows[3].c->setEdgeStripSet({1, 7, 2, 3, 5});
  for (const Row& row : rows) {
    for (int g = 0; g < 3; ++g) {
      auto turn = [&](int n) {
        return std::unique_ptr<KxMarchingCase>(g == 0   ? row.c->getNewRotation1(n)
                                               : g == 1 ? row.c->getNewRotation2(n)
                                                        : row.c->getNewRotation3(n));
      };
      if (row.orders[g] == 0) {
        // A generator the cell type lacks returns a null pointer, which callers must test for.
        EXPECT_EQ(turn(1), nullptr) << "generator " << g + 1;
        continue;
      }
      auto once = turn(1);
      // One turn must change the flags. Without this check, a generator that did nothing would
      // pass the full-turn comparison below.
      EXPECT_NE(once->getCaseId(), row.c->getCaseId()) << "generator " << g + 1;
      expectSameCase(*turn(row.orders[g]), *row.c);
    }
  }
}

TEST(KxMarchingCase, EmptyCaseStaysEmpty) {
  KxMarchingHexaCase empty(0, 0);
  // The four cases are created before the loop body first runs, as raw pointers, and each is
  // handed to an owner at once.
  for (KxMarchingCase* derived : {empty.getNewRotation1(1), empty.getNewRotation2(3),
                                  empty.getNewRotation3(2), empty.getNewComplement()}) {
    std::unique_ptr<KxMarchingCase> owned(derived);
    EXPECT_TRUE(owned->getEdgeStripSet().empty());
    EXPECT_TRUE(owned->getEdgeFaceSet().empty());
    EXPECT_TRUE(owned->getNodeFaceSet().empty());
  }
  std::unique_ptr<KxMarchingCase> full(empty.getNewComplement());
  EXPECT_EQ(full->getCaseId(), 255);
  std::unique_ptr<KxMarchingCase> fullTurned(full->getNewRotation1(1));
  // With all eight nodes flagged, a rotation only permutes set bits, so the id stays 255.
  EXPECT_EQ(fullTurned->getCaseId(), 255);
}

TEST(KxMarchingCase, ComplementIdsAndEdgeTables) {
  // The complement flips one bit per node: 15 - 2 = 13 for four nodes, 31 - 16 = 15 for five, 63 -
  // 1 = 62 for six and 255 - 1 = 254 for eight.
  EXPECT_EQ(KxMarchingTetraCase(0, 2).getComplementCaseId(), 13);
  EXPECT_EQ(KxMarchingPyramidCase(0, 16).getComplementCaseId(), 15);
  EXPECT_EQ(KxMarchingWedgeCase(0, 1).getComplementCaseId(), 62);
  EXPECT_EQ(KxMarchingHexaCase(0, 1).getComplementCaseId(), 254);
  // Node counts and a few edge ends, including the tetrahedron's own numbering.
  EXPECT_EQ(KxMarchingTetraCase(0, 0).getNumNodes(), 4);
  EXPECT_EQ(KxMarchingTetraCase(0, 0).getEdgeFirstNode(4), 1);
  EXPECT_EQ(KxMarchingTetraCase(0, 0).getEdgeSecondNode(4), 3);
  EXPECT_EQ(KxMarchingPyramidCase(0, 0).getEdgeSecondNode(6), 4);
  // Edge ends keep the direction of the edge table, so the first node may be the larger one, as in
  // 2 to 0.
  EXPECT_EQ(KxMarchingWedgeCase(0, 0).getEdgeFirstNode(2), 2);
  EXPECT_EQ(KxMarchingWedgeCase(0, 0).getEdgeSecondNode(2), 0);
  // The hexahedron's edges are 0 to 11. An index outside that range, on either side, gives -1.
  EXPECT_EQ(KxMarchingHexaCase(0, 0).getEdgeFirstNode(12), -1);
  EXPECT_EQ(KxMarchingHexaCase(0, 0).getEdgeSecondNode(-1), -1);
}

}  // namespace test_kx_marching_case
