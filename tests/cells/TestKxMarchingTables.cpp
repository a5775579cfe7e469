// Marching tables built from their base cases: completeness, invariants of every case and the
// polygon totals, independently of the cell kernels that own them; the face rule applied to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "MarchingTableChecks.h"
#include "cells/KxMarchingCase.h"
#include "cells/KxMarchingFaceRule.h"
#include "cells/KxMarchingTables.h"
#include "cells/KxTabOfMarchingCase.h"

namespace test_kx_marching_tables {

namespace {

using namespace marching_checks;

// A table built here owns its cases.
struct CaseReleaser {
  // Builds the marching table of each cell type from its base cases, checks every case in it, then
  // applies the face rule and checks again. A table has one slot per combination of node flags,
  // and each base case adds its whole family of derived cases. The tests read a finished table
  // through an adapter that yields pairs of nodes. The cases must be deleted through the table
  // before the table itself, since deleting the table is a separate step here.
  void operator()(KxTabOfMarchingCase* t) const {
    t->deleteCases();
    delete t;
  }
};
using OwnedTable = std::unique_ptr<KxTabOfMarchingCase, CaseReleaser>;

// The last base case is included: numBase is the highest base index, and index 0 comes on top of
// it.
OwnedTable build(std::size_t slots, int numBase, void (*add)(KxTabOfMarchingCase&, int)) {
  OwnedTable t(new KxTabOfMarchingCase(slots));
  for (int k = 0; k <= numBase; ++k) add(*t, k);
  return t;
}

// Turns the flat node list of a case into pairs, so 0 1 0 4 3 0 becomes (0, 1), (0, 4), (3, 0).
// The returned function keeps a reference to the table, so the table must outlive it.
Topology fromTable(const KxTabOfMarchingCase& table) {
  return [&table](unsigned char id, EdgePairs& pairs) {
    const KxMarchingCase* c = table.getMCcase(id);
    ASSERT_NE(c, nullptr);
    const auto& nodes = c->getNodeFaceSet();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i] == -1) {
        // A separator is a single entry in the list but becomes a whole pair, so the index moves
        // by one here and by two for an edge.
        pairs.emplace_back(kSep, kSep);
      } else {
        pairs.emplace_back(nodes[i], nodes[i + 1]);
        ++i;
      }
    }
  };
}

// One cell type with the means to build its table. The slots are 2 to the number of nodes, 16 for
// a tetrahedron and 256 for a hexahedron. The family totals hold for the table as built, the other
// totals once the face rule has been applied.
struct TableRow {
  const RefCell& cell;
  std::size_t slots;
  int numBase;
  void (*add)(KxTabOfMarchingCase&, int);
  std::array<int, 8> familyTotals;
  std::array<int, 8> totals;
};

const std::vector<TableRow>& tableRows() {
  static const std::vector<TableRow> rows = {
      {hexahedron(), 256, KxMarchingTables::kNumHexaBaseCases, &KxMarchingTables::addHexaFamily,
       kHexaFamilyTotals, kHexaTotals},
      {tetrahedron(), 16, KxMarchingTables::kNumTetraBaseCases, &KxMarchingTables::addTetraFamily,
       kTetraFamilyTotals, kTetraTotals},
      {pyramid(), 32, KxMarchingTables::kNumPyramidBaseCases, &KxMarchingTables::addPyramidFamily,
       kPyramidFamilyTotals, kPyramidTotals},
      {wedge(), 64, KxMarchingTables::kNumWedgeBaseCases, &KxMarchingTables::addWedgeFamily,
       kWedgeFamilyTotals, kWedgeTotals},
  };
  return rows;
}

}  // namespace

TEST(KxMarchingTables, BuildFillsEverySlotOnceWithSoundCases) {
  for (const TableRow& row : tableRows()) {
    // Adding a case to a filled slot prints a message, so silence during the build shows that no
    // two families overlap.
    testing::internal::CaptureStdout();
    OwnedTable t = build(row.slots, row.numBase, row.add);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << row.cell.name;
    // The counter also advances on a refused case, so it equals the number of slots only if no
    // addition was superfluous.
    EXPECT_EQ(t->getCounter(), static_cast<int>(row.slots)) << row.cell.name;
    for (std::size_t id = 0; id < row.slots; ++id) {
      const KxMarchingCase* c = t->getMCcase(static_cast<unsigned char>(id));
      ASSERT_NE(c, nullptr) << row.cell.name << " case " << id;
      EXPECT_EQ(c->getCaseId(), id);
      EXPECT_EQ(c->getNumNodes(), static_cast<int>(row.cell.nodes.size()));
      EXPECT_LE(c->getBaseCase(), row.numBase);
    }
    // The table still lacks the face rule here, so it is held to the family totals.
    checkTable(row.cell, fromTable(*t), row.familyTotals, false);
  }
}

// Rebuilding the cases that join a diagonal face the other way: every case then follows the
// rule, keeps its id and base case, and the cases that already followed it are untouched.
TEST(KxMarchingTables, FaceRuleRebuildsOnlyTheDisagreeingCases) {
  for (const TableRow& row : tableRows()) {
    SCOPED_TRACE(row.cell.name);
    OwnedTable t = build(row.slots, row.numBase, row.add);
    std::vector<std::vector<std::int32_t>> before;
    std::vector<bool> followed;
    for (std::size_t id = 0; id < row.slots; ++id) {
      const KxMarchingCase* c = t->getMCcase(static_cast<unsigned char>(id));
      // The strips are copied before the rule runs, so the later comparison is with the old values
      // and not with the table's current ones.
      before.push_back(c->getEdgeStripSet());
      followed.push_back(KxMarchingFaceRule::followsRule(*c));
    }
    const int changed = KxMarchingFaceRule::apply(*t);
    // The returned number must match the cases that broke the rule beforehand, so a case rebuilt
    // without need is noticed.
    EXPECT_EQ(changed, static_cast<int>(std::count(followed.begin(), followed.end(), false)));
    if (row.slots == 16) {
      EXPECT_EQ(changed, 0);  // triangular faces only
    }
    for (std::size_t id = 0; id < row.slots; ++id) {
      // The case is fetched from the table again, so the checks do not depend on a pointer taken
      // before the rule was applied.
      const KxMarchingCase* c = t->getMCcase(static_cast<unsigned char>(id));
      EXPECT_EQ(c->getCaseId(), id);
      EXPECT_TRUE(KxMarchingFaceRule::followsRule(*c)) << id;
      if (followed[id]) {
        EXPECT_EQ(c->getEdgeStripSet(), before[id]) << id;
      }
    }
    checkTable(row.cell, fromTable(*t), row.totals);
    // A second run finds nothing left to rebuild.
    EXPECT_EQ(KxMarchingFaceRule::apply(*t), 0);
  }
}

TEST(KxMarchingTables, FacesToStripsInvertsStripsToFaces) {
  const std::vector<std::vector<std::int32_t>> faces = {{4, 7, 1},
                                                        {0, 3, 8, 9},
                                                        {2, 5, 6, 1, 0},
                                                        {1, 2, 3, 4, 5, 6},
                                                        {6, 5, 4, 3, 2, 1, 0},
                                                        {0, 1, 2, -1, 3, 4, 5, 6, 7, 8, 9},
                                                        {9, 8, 7, 6, -1, 5, 4, 3, 2}};
  // The lists hold polygons of three to seven edges, alone and behind a separator, so odd and even
  // lengths are both covered.
  for (const auto& f : faces) {
    EXPECT_EQ(KxMarchingCase::stripsToFaces(KxMarchingFaceRule::facesToStrips(f)), f);
  }
  // After the first entry the strip takes edges alternately from the front and the back of the
  // boundary: 2, then 3, 6, 8, 5, 9.
  EXPECT_EQ(KxMarchingFaceRule::facesToStrips({2, 3, 8, 9, 5, 6}),
            (std::vector<std::int32_t>{2, 3, 6, 8, 5, 9}));
}

// Case 165 separates its flagged nodes 0, 2, 5, 7 by four triangles; its complement 90, as a
// complement, would cut off the unflagged ones instead and so join every face the other way.
// Under the face rule it separates its own flagged nodes 1, 3, 4, 6, facing them.
TEST(KxMarchingTables, HexahedronBaseCaseThirteenAndItsComplement) {
  OwnedTable t = build(256, KxMarchingTables::kNumHexaBaseCases, &KxMarchingTables::addHexaFamily);
  EXPECT_EQ(t->getMCcase(165)->getBaseCase(), 13);
  EXPECT_EQ(t->getMCcase(90)->getBaseCase(), 13);
  // Before the rule this is case 165 with each triangle reversed: 0 8 3 becomes 0 3 8, still
  // around node 0, which case 90 does not flag.
  EXPECT_EQ(t->getMCcase(90)->getEdgeFaceSet(),
            (std::vector<std::int32_t>{0, 3, 8, -1, 1, 10, 2, -1, 9, 4, 5, -1, 6, 7, 11}));
  KxMarchingFaceRule::apply(*t);
  EXPECT_EQ(t->getMCcase(165)->getEdgeFaceSet(),
            (std::vector<std::int32_t>{0, 8, 3, -1, 1, 2, 10, -1, 9, 5, 4, -1, 6, 11, 7}));
  EXPECT_EQ(t->getMCcase(90)->getBaseCase(), 13);
  // The triangles now surround the flagged nodes: edges 0, 1 and 9 meet at node 1, edges 2, 3 and
  // 11 at node 3.
  EXPECT_EQ(t->getMCcase(90)->getEdgeFaceSet(),
            (std::vector<std::int32_t>{0, 1, 9, -1, 2, 3, 11, -1, 4, 7, 8, -1, 5, 10, 6}));
}

TEST(KxMarchingTables, RebuildingABaseFamilyIsRefusedWithOneMessagePerCase) {
  OwnedTable t = build(64, KxMarchingTables::kNumWedgeBaseCases, &KxMarchingTables::addWedgeFamily);
  // Kept to show that the refused additions leave the first case in its slot, by address and not
  // only by content.
  const KxMarchingCase* before = t->getMCcase(7);
  testing::internal::CaptureStdout();
  KxMarchingTables::addWedgeFamily(*t, 6);  // base case 7 and its complement 56
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "KxTabOfMarchingCase::addMC ,  64 : error caseId   7 already set !!!\n"
            "KxTabOfMarchingCase::addMC ,  65 : error caseId  56 already set !!!\n");
  // The two refused cases are counted too: the messages carry the numbers 64 and 65, and the
  // counter ends at 66.
  EXPECT_EQ(t->getCounter(), 66);
  EXPECT_EQ(t->getMCcase(7), before);
}

}  // namespace test_kx_marching_tables
