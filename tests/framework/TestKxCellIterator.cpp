// Cell iterators: exactly the accepted cells, in id order, and nothing on an empty topology.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "FrameworkTestMeshes.h"
#include "framework/KxCellIterator.h"
#include "framework/KxDeadCellFilter.h"

namespace test_kx_cell_iterator {

namespace {

// The extractors' walking loop; returns the visited ids and checks getCell on each.
template <typename It>
std::vector<std::size_t> walk(It& it, It& last, const fwtest::Topology& topology) {
  std::vector<std::size_t> visited;
  last.toEnd();
  for (it.begin(); it != last; it.increment()) {
    const auto id = static_cast<std::size_t>(it.getCurrent());
    EXPECT_EQ(it.getCell(), &topology.cells.at(id));
    visited.push_back(id);
  }
  EXPECT_EQ(it.getCurrent(), -1);
  return visited;
}

TEST(KxCellIterator, FilteredWalksVisitExactlyTheAcceptedCells) {
  struct Case {
    const char* name;
    std::size_t numCells;
    std::set<std::size_t> accepted;
  };
  const Case cases[] = {{"0 and 3 of 5", 5, {0, 3}},
                        {"last only", 5, {4}},
                        {"first only", 5, {0}},
                        {"none", 5, {}},
                        {"all", 4, {0, 1, 2, 3}},
                        {"empty topology", 0, {}},
                        {"ids beyond the cells", 3, {1, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fwtest::Mesh mesh(c.numCells);
    fwtest::Filter filter(c.accepted);
    KxSurfaceCellFilterIterator it(mesh.topology, &filter), last(mesh.topology, &filter);
    std::vector<std::size_t> expected;
    for (std::size_t id : c.accepted) {
      if (id < c.numCells) expected.push_back(id);
    }
    EXPECT_EQ(walk(it, last, mesh.topology), expected);
    // The filter is asked about every id once, and never on an empty topology.
    std::vector<std::size_t> everyId;
    for (std::size_t i = 0; i < c.numCells; ++i) everyId.push_back(i);
    EXPECT_EQ(filter.asked, everyId);
  }
}

TEST(KxCellIterator, UnfilteredWalksVisitEveryCell) {
  for (std::size_t n : {0u, 1u, 5u}) {
    SCOPED_TRACE(n);
    fwtest::Mesh mesh(n);
    KxSurfaceCellIterator it(mesh.topology), last(mesh.topology);
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < n; ++i) expected.push_back(i);
    EXPECT_EQ(walk(it, last, mesh.topology), expected);

    KxSurfaceCellFilterIterator nullFilter(mesh.topology, nullptr),
        nullLast(mesh.topology, nullptr);
    EXPECT_EQ(walk(nullFilter, nullLast, mesh.topology), expected);
    // No cell is asked for beyond the ones walked: an empty topology is never asked for cell 0.
    EXPECT_EQ(mesh.topology.cellsAsked.size(), 2 * n);
  }
}

TEST(KxCellIterator, DeadCellsAreSkippedOnlyThroughADeadCellFilter) {
  fwtest::Mesh mesh(5);
  mesh.topology.dead = {1, 3};
  KxSurfaceCellFilterIterator plain(mesh.topology, nullptr), plainLast(mesh.topology, nullptr);
  EXPECT_EQ(walk(plain, plainLast, mesh.topology).size(), 5u);

  KxDeadCellFilterScopeI scope(mesh.topology, nullptr);
  KxSurfaceCellFilterIterator it(mesh.topology, scope.get()), last(mesh.topology, scope.get());
  EXPECT_EQ(walk(it, last, mesh.topology), (std::vector<std::size_t>{0, 2, 4}));

  // The filter can be replaced between walks.
  fwtest::Filter filter({2, 3});
  it.setFilter(&filter);
  EXPECT_EQ(walk(it, last, mesh.topology), (std::vector<std::size_t>{2, 3}));
}

// Cell counts beyond 32 bits exist only where size_t has 64 bits (not in the 32-bit build).
#if SIZE_MAX > UINT32_MAX
// A volume topology whose cell count does not fit in 32 bits; only the first and last cells exist.
class HugeTopology : public KiVolumeTopologyExplicitI {
 public:
  static constexpr std::size_t kCells = (std::size_t{1} << 32) + 3;
  std::size_t getTimeStamp() const override { return 0; }
  std::size_t getNumCells() const override { return kCells; }
  const KiVolumeCell* getCell(std::size_t) const override { return nullptr; }
  std::size_t getEndNodeId() const override { return 0; }
};

class LastCellsFilter : public KiCellFilterI {
 public:
  bool acceptCell(std::size_t id) const override { return id + 2 >= HugeTopology::kCells; }
  std::size_t getTimeStamp() const override { return 0; }
};

TEST(KxCellIterator, CellIdsBeyond32BitsAreReached) {
  HugeTopology topology;
  KxVolumeCellIterator it(topology);
  EXPECT_EQ(it.getEnd(), static_cast<std::ptrdiff_t>(HugeTopology::kCells));

  // Walking 2^32 ids is too slow for a unit test: jump the current id close to the end, then
  // let the filtered iterator step past the 32-bit range.
  struct Jump : KxVolumeCellFilterIterator {
    Jump(const KiVolumeTopologyExplicitI& t, const KiCellFilterI* f)
        : KxVolumeCellIterator(t), KxVolumeCellFilterIterator(t, f) {}
    void jumpTo(std::ptrdiff_t id) { m_current = id; }
  };
  LastCellsFilter filter;
  Jump jumping(topology, &filter);
  std::vector<std::ptrdiff_t> visited;
  jumping.jumpTo(static_cast<std::ptrdiff_t>(HugeTopology::kCells) - 5);
  for (jumping.increment(); jumping.getCurrent() != -1; jumping.increment()) {
    visited.push_back(jumping.getCurrent());
  }
  const auto n = static_cast<std::ptrdiff_t>(HugeTopology::kCells);
  EXPECT_EQ(visited, (std::vector<std::ptrdiff_t>{n - 2, n - 1}));
}
#endif

}  // namespace

TEST(KxCellIterator, DefaultConstructedVolumeIteratorsCoverNoCell) {
  // The filtering base leaves getCell to the cell kind.
  struct FilterOnly : KxCellFilterIterator {
    const KiCell* getCell() const override { return nullptr; }
  };
  KxVolumeCellIterator plain;
  FilterOnly filtered;
  KxVolumeCellFilterIterator volumeFiltered;
  EXPECT_EQ(filtered.getFilter(), nullptr);
  EXPECT_EQ(volumeFiltered.getFilter(), nullptr);
  for (KxCellIterator* it : std::vector<KxCellIterator*>{&plain, &filtered, &volumeFiltered}) {
    EXPECT_EQ(it->getEnd(), 0);
    EXPECT_EQ(it->getCurrent(), 0);
    it->begin();
    EXPECT_EQ(it->getCurrent(), -1);
  }
  EXPECT_EQ(plain.getCell(), nullptr);
  EXPECT_EQ(volumeFiltered.getCell(), nullptr);
}

}  // namespace test_kx_cell_iterator
