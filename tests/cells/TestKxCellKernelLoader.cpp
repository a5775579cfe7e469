// Load-time set-up of the cell kernels: flags and complete marching tables before main, the
// kernels' table lookups, and the release and rebuild of the tables.
#include <gtest/gtest.h>

#include <functional>

#include "KernelAccess.h"
#include "MarchingExamples.h"
#include "MarchingTableChecks.h"
#include "QuadraticTableChecks.h"
#include "cells/KxMarchingCase.h"
#include "cells/KxTabOfMarchingCase.h"
#include "gridlux/KxPolygonCellExtract.h"
#include "gridlux/KxPolyhedronCellExtract.h"
#include "gridlux/KxQuadrangleCellExtract.h"

namespace test_kx_cell_kernel_loader {

namespace {

// Runs four marching kernels, listed as rows of function pointers, through the same life cycle:
// state after loading, repeated initClass, lookup, exitClass and rebuild. The tables and flags are
// static state of the kernels, so what one test does is seen by the next. The load test therefore
// has to come first, and a test that releases a table also builds it again before it ends. The
// quadratic kernels are driven beside them through their own access classes and shared checks.
struct KernelRow {
  const marching_checks::RefCell& cell;
  // A function rather than a stored pointer, because exitClass makes the table null and initClass
  // then builds another one; a pointer kept in the row would go stale.
  KxTabOfMarchingCase* (*table)();
  bool (*initClass)();
  void (*exitClass)();
  void (*topology)(unsigned char, marching_checks::EdgePairs&);
  bool* flag;
  std::array<int, 8> totals;
};

const std::vector<KernelRow>& kernels() {
  using namespace marching_checks;
  // The order matters: later tests take the tetrahedron as kernels()[1] and the pyramid as
  // kernels()[2].
  static const std::vector<KernelRow> rows = {
      {hexahedron(), &HexaAccess::table, &HexaAccess::initClass, &HexaAccess::exitClass,
       &KxHexahedronCellExtract::getIsosurfTopology, &KxHexahedronCellExtract::s_isInit,
       kHexaTotals},
      {tetrahedron(), &TetraAccess::table, &TetraAccess::initClass, &TetraAccess::exitClass,
       &KxTetrahedronCellExtract::getIsosurfTopology, &KxTetrahedronCellExtract::s_isInit,
       kTetraTotals},
      {pyramid(), &PyramidAccess::table, &PyramidAccess::initClass, &PyramidAccess::exitClass,
       &KxPyramidCellExtract::getIsosurfTopology, &KxPyramidCellExtract::s_isInit, kPyramidTotals},
      {wedge(), &WedgeAccess::table, &WedgeAccess::initClass, &WedgeAccess::exitClass,
       &KxWedgeCellExtract::getIsosurfTopology, &KxWedgeCellExtract::s_isInit, kWedgeTotals},
  };
  return rows;
}

// The counter is checked apart from the slots because it also counts refused additions. A null
// table ends only this helper, not the calling test.
void expectComplete(const KernelRow& k, int expectedCounter) {
  const KxTabOfMarchingCase* t = k.table();
  ASSERT_NE(t, nullptr) << k.cell.name;
  // One bit per node: 4 nodes give 16 cases, 8 nodes give 256.
  const std::size_t n = std::size_t(1) << k.cell.nodes.size();
  EXPECT_EQ(t->getNumSlots(), n) << k.cell.name;
  EXPECT_EQ(t->getCounter(), expectedCounter) << k.cell.name;
  // The index is wider than the case id; an unsigned char would wrap from 255 to 0 and never reach
  // 256.
  for (std::size_t id = 0; id < n; ++id) {
    EXPECT_NE(t->getMCcase(static_cast<unsigned char>(id)), nullptr) << k.cell.name << " " << id;
  }
}

}  // namespace

// Runs first in this file: the state left by loading, before any test changed it.
TEST(KxCellKernelLoader, TablesAndFlagsAreSetAtLoad) {
  for (const KernelRow& k : kernels()) {
    EXPECT_TRUE(*k.flag) << k.cell.name;
    // As many additions as slots, with no slot empty, means that each case was added exactly once.
    expectComplete(k, static_cast<int>(std::size_t(1) << k.cell.nodes.size()));
  }
  EXPECT_TRUE(KxPolyhedronCellExtract::s_isInit);
  EXPECT_TRUE(KxPolygonCellExtract::s_isInit);
  EXPECT_TRUE(KxQuadrangleCellExtract::s_isInit);
  quadratic_checks::expectFlagsSet();
  quadratic_checks::expectTablesComplete();
}

TEST(KxCellKernelLoader, QuadraticInitClassAgainChangesNothing) {
  quadratic_checks::expectInitClassAgainChangesNothing();
}

// The flag-only kernels cycle; the generating ones rebuild the same lists after exitClass.
TEST(KxCellKernelLoader, QuadraticExitThenInit) {
  // Taken before any release, so that the comparison below is against the lists as they stood with
  // the flags set.
  const std::vector<quadratic_checks::Ids> before = quadratic_checks::generatedLists();
  Hexa20Access::exitClass();
  Hexa21Access::exitClass();
  Hexa27Access::exitClass();
  Wedge18Access::exitClass();
  Wedge15Access::exitClass();
  Tetra10Access::exitClass();
  EXPECT_FALSE(KxHexahedron20CellExtract::s_isInit);
  EXPECT_FALSE(KxHexahedron21CellExtract::s_isInit);
  EXPECT_FALSE(KxHexahedron27CellExtract::s_isInit);
  EXPECT_FALSE(KxWedge18CellExtract::s_isInit);
  EXPECT_FALSE(KxWedge15CellExtract::s_isInit);
  EXPECT_FALSE(KxTetrahedron10CellExtract::s_isInit);
  EXPECT_EQ(quadratic_checks::generatedLists(), before);  // exitClass leaves the tables
  // The flags are false here, unlike in the previous test, so the same check now starts from the
  // released state.
  quadratic_checks::expectInitClassAgainChangesNothing();
}

TEST(KxCellKernelLoader, KernelTablesMeetEveryInvariant) {
  for (const KernelRow& k : kernels()) marching_checks::checkTable(k.cell, k.topology, k.totals);
}

TEST(KxCellKernelLoader, GoldenEdgeListsAreAppended) {
  for (const auto& ex : marching_examples::examples()) {
    // The pair already in the list must survive in front, which shows that the lookup appends and
    // does not clear its output.
    marching_examples::EdgePairs edges{{42, 43}};
    ex.topology(static_cast<unsigned char>(ex.caseId), edges);
    marching_examples::EdgePairs expected{{42, 43}};
    expected.insert(expected.end(), ex.expected.begin(), ex.expected.end());
    EXPECT_EQ(edges, expected) << ex.cell << " case " << ex.caseId;
  }
}

TEST(KxCellKernelLoader, InitClassAgainChangesNothing) {
  for (const KernelRow& k : kernels()) {
    const KxTabOfMarchingCase* before = k.table();
    const int counter = before->getCounter();
    EXPECT_TRUE(k.initClass()) << k.cell.name;
    EXPECT_EQ(k.table(), before);
    // A repeated fill would raise the counter even if every addition were refused, so an equal
    // counter rules that out.
    EXPECT_EQ(k.table()->getCounter(), counter);
  }
}

TEST(KxCellKernelLoader, RerunningTheEmptyCaseStepIsRefusedWithTwoMessages) {
  KxTabOfMarchingCase* t = HexaAccess::table();
  const int counter = t->getCounter();
  const KxMarchingCase* empty = t->getMCcase(0);
  const KxMarchingCase* full = t->getMCcase(255);
  testing::internal::CaptureStdout();
  // Cases 0 and 255, no node or all nodes flagged, are both set by this one step.
  HexaAccess::initMarchingCase0();
  const std::string out = testing::internal::GetCapturedStdout();
  char expected[256];
  // Each message carries the counter from before its own addition. From 256, the messages show 256
  // and 257 and the counter ends at 258.
  std::snprintf(expected, sizeof expected,
                "KxTabOfMarchingCase::addMC , %3d : error caseId %3d already set !!!\n"
                "KxTabOfMarchingCase::addMC , %3d : error caseId %3d already set !!!\n",
                counter, 0, counter + 1, 255);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(t->getCounter(), counter + 2);
  // The same pointers as before: a refused addition does not replace the stored case.
  EXPECT_EQ(t->getMCcase(0), empty);
  EXPECT_EQ(t->getMCcase(255), full);
  // A base case with derived cases: one message per refused case (base 13 and its complement).
  testing::internal::CaptureStdout();
  HexaAccess::initMarchingCase13();
  const std::string out13 = testing::internal::GetCapturedStdout();
  // Cases 165 and 90 are complements, as 165 + 90 = 255. The numbering goes on from counter + 2
  // because the two refusals above were counted.
  std::snprintf(expected, sizeof expected,
                "KxTabOfMarchingCase::addMC , %3d : error caseId %3d already set !!!\n"
                "KxTabOfMarchingCase::addMC , %3d : error caseId %3d already set !!!\n",
                counter + 2, 165, counter + 3, 90);
  EXPECT_EQ(out13, expected);
}

TEST(KxCellKernelLoader, ExitThenInitBuildsACompleteNewTable) {
  for (const KernelRow& k : kernels()) {
    k.exitClass();
    EXPECT_FALSE(*k.flag) << k.cell.name;
    EXPECT_EQ(k.table(), nullptr) << k.cell.name;
    // A released table gives no polygons instead of a null dereference.
    marching_checks::EdgePairs edges;
    // Case 1 flags a single node, which a complete table answers with polygons, so an empty list
    // can only come from the released table.
    k.topology(1, edges);
    EXPECT_TRUE(edges.empty()) << k.cell.name;
    k.exitClass();  // twice is harmless
    EXPECT_TRUE(k.initClass()) << k.cell.name;
    EXPECT_TRUE(*k.flag) << k.cell.name;
    // The new table counts from zero again, so the refusals provoked on the old hexahedron table
    // no longer show.
    expectComplete(k, static_cast<int>(std::size_t(1) << k.cell.nodes.size()));
    marching_checks::checkTable(k.cell, k.topology, k.totals);
  }
  // The loader's step form: the flag takes initClass's answer.
  TetraAccess::exitClass();
  KxTetrahedronCellExtract::s_isInit = TetraAccess::initClass();
  EXPECT_TRUE(KxTetrahedronCellExtract::s_isInit);
  expectComplete(kernels()[1], 16);
}

TEST(KxCellKernelLoader, ClearedFlagRebuildsWithoutLeakingTheOldTable) {
  // Only the flag is cleared and the old table is still in place, unlike after exitClass.
  // Refilling that table would have its 32 cases refused and bring the counter to 64 instead of
  // 32.
  KxPyramidCellExtract::s_isInit = false;
  EXPECT_TRUE(PyramidAccess::initClass());
  expectComplete(kernels()[2], 32);
}

}  // namespace test_kx_cell_kernel_loader
