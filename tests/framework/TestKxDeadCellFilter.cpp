// Dead-cell filters: refusal of dead cells with and without a user filter, stamps, scopes.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "FrameworkTestMeshes.h"
#include "framework/KxDeadCellFilter.h"

namespace test_kx_dead_cell_filter {

namespace {

// Checks the filters that hide dead cells, first on linear ids and then on i, j, k, and the scope
// object that picks between them and the user's filter. A combined filter asks the user's filter
// first and the topology only for the cells it accepts. Stamps are read from the sources at each
// call, so touching a source later shows through a filter built earlier. The scope wraps only when
// the topology reports dead cells and otherwise hands the user's pointer on.
TEST(KxCellFilterIFromDeadCell, RefusesDeadCellsAndTakesTheTopologyStamp) {
  fwtest::Mesh mesh(5);
  mesh.topology.dead = {1, 4};
  const KxCellFilterIFromDeadCell filter(mesh.topology);
  std::vector<bool> accepted;
  for (std::size_t i = 0; i < 5; ++i) accepted.push_back(filter.acceptCell(i));
  EXPECT_EQ(accepted, (std::vector<bool>{true, false, true, true, false}));
  EXPECT_EQ(filter.getTimeStamp(), mesh.topology.stamp);
  // Touched after the filter was built: a stamp copied in the constructor would now be out of
  // date.
  mesh.topology.touch();
  EXPECT_EQ(filter.getTimeStamp(), mesh.topology.stamp);
}

// The user accepts 0, 1, 2 and the cells 1 and 3 are dead, which leaves 0 and 2. Cell 4 is alive
// but refused by the user.
TEST(KxCellFilterIFromDeadCellFilter, AcceptsLiveCellsTheUserAccepts) {
  fwtest::Mesh mesh(5);
  mesh.topology.dead = {1, 3};
  fwtest::Filter user({0, 1, 2});
  const KxCellFilterIFromDeadCellFilter filter(&user, mesh.topology);
  std::vector<bool> accepted;
  for (std::size_t i = 0; i < 5; ++i) accepted.push_back(filter.acceptCell(i));
  EXPECT_EQ(accepted, (std::vector<bool>{true, false, true, false, false}));
  // isDead is asked only for the cells the user filter accepts.
  EXPECT_EQ(mesh.topology.deadAsked, (std::vector<std::size_t>{0, 1, 2}));

  // With a sum, a larger stamp on either side gives a larger result. Taking the maximum would hide
  // a new stamp that is still below the other one.
  EXPECT_EQ(filter.getTimeStamp(), user.stamp + mesh.topology.stamp);
  const std::size_t before = filter.getTimeStamp();
  user.touch();
  EXPECT_GT(filter.getTimeStamp(), before);
  const std::size_t afterUser = filter.getTimeStamp();
  mesh.topology.touch();
  EXPECT_GT(filter.getTimeStamp(), afterUser);
  EXPECT_EQ(filter.getTimeStamp(), user.stamp + mesh.topology.stamp);
}

// A grid of 2 x 2 x 2 cells with a settable list of dead cells, which counts how often isDead is
// asked.
class IjkTopology : public KiTopologyIjk {
 public:
  std::set<std::tuple<std::size_t, std::size_t, std::size_t>> dead;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  // Mutable because isDead is const and still has to count.
  mutable int deadAsked = 0;
  std::size_t getTimeStamp() const override { return stamp; }
  bool hasDeadCells() const override { return !dead.empty(); }
  std::size_t getNumCellsI() const override { return 2; }
  std::size_t getNumCellsJ() const override { return 2; }
  std::size_t getNumCellsK() const override { return 2; }
  bool isDead(std::size_t i, std::size_t j, std::size_t k) const override {
    ++deadAsked;
    return dead.count({i, j, k}) != 0;
  }
};

class IjkFilter : public KiCellFilterIjk {
 public:
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  bool acceptCell(std::size_t i, std::size_t, std::size_t) const override { return i == 0; }
  std::size_t getTimeStamp() const override { return stamp; }
};

// Compares both filters with the rule written out by hand for the 8 cells, then checks that a
// refused cell never reaches isDead.
TEST(KxCellFilterIjkFromDeadCell, BothFormsRefuseDeadCells) {
  IjkTopology topology;
  topology.dead = {{0, 1, 1}, {1, 0, 0}};
  IjkFilter user;
  const KxCellFilterIjkFromDeadCell alone(topology);
  const KxCellFilterIjkFromDeadCellFilter combined(&user, topology);
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t j = 0; j < 2; ++j) {
      for (std::size_t k = 0; k < 2; ++k) {
        // Looked up in the set directly, so the expectation does not depend on isDead.
        const bool live = topology.dead.count({i, j, k}) == 0;
        EXPECT_EQ(alone.acceptCell(i, j, k), live);
        EXPECT_EQ(combined.acceptCell(i, j, k), live && i == 0);
      }
    }
  }
  EXPECT_EQ(alone.getTimeStamp(), topology.stamp);
  EXPECT_EQ(combined.getTimeStamp(), user.stamp + topology.stamp);
  // The loops above have already asked isDead, so the count starts again for the single call
  // below.
  topology.deadAsked = 0;
  // The user filter refuses i = 1, which settles the answer before the topology is asked.
  EXPECT_FALSE(combined.acceptCell(1, 1, 1));
  EXPECT_EQ(topology.deadAsked, 0);
}

TEST(KxDeadCellFilterScope, WrapsOnlyWhenTheTopologyHasDeadCells) {
  fwtest::Mesh mesh(4);
  fwtest::Filter user({0, 1});
  {
    // No dead cell: the user's filter passes through unchanged, a null filter stays null.
    KxDeadCellFilterScopeI withUser(mesh.topology, &user);
    // The same address, not just the same answers: without dead cells no wrapper comes between.
    EXPECT_EQ(withUser.get(), &user);
    EXPECT_FALSE(withUser.isWrapped());
    KxDeadCellFilterScopeI without(mesh.topology, nullptr);
    EXPECT_EQ(without.get(), nullptr);
  }
  // The scopes of the block above have ended, so no scope is alive while the topology gains its
  // dead cell.
  mesh.topology.dead = {1};
  KxDeadCellFilterScopeI withUser(mesh.topology, &user);
  // Stops the test here if no wrapper was made, since the checks below are about the wrapper's
  // answers.
  ASSERT_TRUE(withUser.isWrapped());
  EXPECT_TRUE(withUser.get()->acceptCell(0));
  // The user accepts cell 1, so this refusal can only come from the dead cell.
  EXPECT_FALSE(withUser.get()->acceptCell(1));
  EXPECT_FALSE(withUser.get()->acceptCell(2));
  EXPECT_EQ(withUser.get()->getTimeStamp(), user.stamp + mesh.topology.stamp);

  KxDeadCellFilterScopeI without(mesh.topology, nullptr);
  // With a dead cell even a null user filter yields a real one, and the test must not go on to use
  // a null pointer.
  ASSERT_NE(without.get(), nullptr);
  EXPECT_TRUE(without.get()->acceptCell(2));
  EXPECT_FALSE(without.get()->acceptCell(1));
  // There is no user stamp to add, so the topology's stamp stands alone.
  EXPECT_EQ(without.get()->getTimeStamp(), mesh.topology.stamp);

  IjkTopology ijk;
  ijk.dead = {{1, 1, 1}};
  KxDeadCellFilterScopeIjk ijkScope(ijk, nullptr);
  ASSERT_NE(ijkScope.get(), nullptr);
  EXPECT_FALSE(ijkScope.get()->acceptCell(1, 1, 1));
}

TEST(KxDeadCellFilterScope, WrapperIsFreedWhenTheCallThrows) {
  // Run under the address sanitizer, a leaked wrapper would be reported at exit.
  fwtest::Mesh mesh(2);
  // Cell 0 is dead, so the wrapper refuses it and the throw below happens while the scope is
  // alive.
  mesh.topology.dead = {0};
  EXPECT_THROW(
      {
        KxDeadCellFilterScopeI scope(mesh.topology, nullptr);
        if (!scope.get()->acceptCell(0)) throw std::runtime_error("extraction failed");
      },
      std::runtime_error);
}

}  // namespace

}  // namespace test_kx_dead_cell_filter
