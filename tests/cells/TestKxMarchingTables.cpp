// Marching tables built from their base cases: completeness, invariants of every case and the
// polygon totals, independently of the cell kernels that own them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "MarchingTableChecks.h"
#include "cells/KxMarchingCase.h"
#include "cells/KxMarchingTables.h"
#include "cells/KxTabOfMarchingCase.h"

namespace {

using namespace marching_checks;

// A table built here owns its cases.
struct CaseReleaser {
  void operator()(KxTabOfMarchingCase* t) const {
    t->deleteCases();
    delete t;
  }
};
using OwnedTable = std::unique_ptr<KxTabOfMarchingCase, CaseReleaser>;

OwnedTable build(std::size_t slots, int numBase, void (*add)(KxTabOfMarchingCase&, int)) {
  OwnedTable t(new KxTabOfMarchingCase(slots));
  for (int k = 0; k <= numBase; ++k) add(*t, k);
  return t;
}

Topology fromTable(const KxTabOfMarchingCase& table) {
  return [&table](unsigned char id, EdgePairs& pairs) {
    const KxMarchingCase* c = table.getMCcase(id);
    ASSERT_NE(c, nullptr);
    const auto& nodes = c->getNodeFaceSet();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i] == -1) {
        pairs.emplace_back(kSep, kSep);
      } else {
        pairs.emplace_back(nodes[i], nodes[i + 1]);
        ++i;
      }
    }
  };
}

struct TableRow {
  const RefCell& cell;
  std::size_t slots;
  int numBase;
  void (*add)(KxTabOfMarchingCase&, int);
  std::array<int, 7> totals;
};

const std::vector<TableRow>& tableRows() {
  static const std::vector<TableRow> rows = {
      {hexahedron(), 256, KxMarchingTables::kNumHexaBaseCases, &KxMarchingTables::addHexaFamily,
       kHexaTotals},
      {tetrahedron(), 16, KxMarchingTables::kNumTetraBaseCases, &KxMarchingTables::addTetraFamily,
       kTetraTotals},
      {pyramid(), 32, KxMarchingTables::kNumPyramidBaseCases, &KxMarchingTables::addPyramidFamily,
       kPyramidTotals},
      {wedge(), 64, KxMarchingTables::kNumWedgeBaseCases, &KxMarchingTables::addWedgeFamily,
       kWedgeTotals},
  };
  return rows;
}

}  // namespace

TEST(KxMarchingTables, BuildFillsEverySlotOnceWithSoundCases) {
  for (const TableRow& row : tableRows()) {
    testing::internal::CaptureStdout();
    OwnedTable t = build(row.slots, row.numBase, row.add);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << row.cell.name;
    EXPECT_EQ(t->getCounter(), static_cast<int>(row.slots)) << row.cell.name;
    for (std::size_t id = 0; id < row.slots; ++id) {
      const KxMarchingCase* c = t->getMCcase(static_cast<unsigned char>(id));
      ASSERT_NE(c, nullptr) << row.cell.name << " case " << id;
      EXPECT_EQ(c->getCaseId(), id);
      EXPECT_EQ(c->getNumNodes(), static_cast<int>(row.cell.nodes.size()));
      EXPECT_LE(c->getBaseCase(), row.numBase);
    }
    checkTable(row.cell, fromTable(*t), row.totals);
  }
}

TEST(KxMarchingTables, HexahedronBaseCaseThirteenKeepsItsFourTriangles) {
  OwnedTable t = build(256, KxMarchingTables::kNumHexaBaseCases, &KxMarchingTables::addHexaFamily);
  EXPECT_EQ(t->getMCcase(165)->getBaseCase(), 13);
  EXPECT_EQ(t->getMCcase(90)->getBaseCase(), 13);
  EXPECT_EQ(t->getMCcase(90)->getEdgeFaceSet(),
            (std::vector<std::int32_t>{0, 3, 8, -1, 1, 10, 2, -1, 9, 4, 5, -1, 6, 7, 11}));
}

TEST(KxMarchingTables, RebuildingABaseFamilyIsRefusedWithOneMessagePerCase) {
  OwnedTable t = build(64, KxMarchingTables::kNumWedgeBaseCases, &KxMarchingTables::addWedgeFamily);
  const KxMarchingCase* before = t->getMCcase(7);
  testing::internal::CaptureStdout();
  KxMarchingTables::addWedgeFamily(*t, 6);  // base case 7 and its complement 56
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "KxTabOfMarchingCase::addMC ,  64 : error caseId   7 already set !!!\n"
            "KxTabOfMarchingCase::addMC ,  65 : error caseId  56 already set !!!\n");
  EXPECT_EQ(t->getCounter(), 66);
  EXPECT_EQ(t->getMCcase(7), before);
}
