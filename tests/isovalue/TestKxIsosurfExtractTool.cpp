// Crossing-cell search of the isosurface engine, serial and parallel, against brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ListMesh.h"
#include "gridlux/KxTimeStamp.h"
#include "isovalue/KxIsosurfExtractTool.h"
#include "isovalue/KxIsosurfExtractToolTBB.h"

namespace test_kx_isosurf_extract_tool {

namespace {

// Cells of any number of nodes, without facets: the search only reads node ids.
using app::ListCell;
using app::ListTopology;

// nx ny nz hexahedra of a lattice whose node ids start at `begin`, i varying fastest.
ListTopology makeBox(std::size_t nx, std::size_t ny, std::size_t nz, std::size_t begin) {
  ListTopology t;
  t.beginNodeId = begin;
  t.endNodeId = begin + (nx + 1) * (ny + 1) * (nz + 1);
  auto node = [&](std::size_t i, std::size_t j, std::size_t k) {
    return begin + i + (nx + 1) * (j + (ny + 1) * k);
  };
  for (std::size_t k = 0; k < nz; ++k)
    for (std::size_t j = 0; j < ny; ++j)
      for (std::size_t i = 0; i < nx; ++i) {
        t.cells.emplace_back(app::Ids{node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k),
                                      node(i, j + 1, k), node(i, j, k + 1), node(i + 1, j, k + 1),
                                      node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)});
      }
  return t;
}

// n^3 hexahedra of an (n+1)^3 lattice whose node ids start at `begin`.
ListTopology makeLattice(std::size_t n, std::size_t begin) { return makeBox(n, n, n, begin); }

// Refuses every third cell from cell 1 on.
app::CellFilter idFilter() {
  return app::CellFilter([](std::size_t id) { return id % 3 != 1; });
}

std::vector<std::size_t> bruteForce(const ListTopology& t, const std::vector<bool>& signs,
                                    const KiCellFilterI* filter) {
  std::vector<std::size_t> out;
  for (std::size_t id = 0; id < t.cells.size(); ++id) {
    if (filter && !filter->acceptCell(id)) continue;
    std::size_t below = 0;
    for (std::size_t n : t.cells[id].nodes()) below += signs[n - t.beginNodeId] ? 1 : 0;
    if (below != 0 && below != t.cells[id].nodes().size()) out.push_back(id);
  }
  return out;
}

// Another topology's cells under a stamp of its own, counting the cells read (to show that kept
// steps read none).
class CountingTopology : public KiVolumeTopologyExplicitI {
 public:
  explicit CountingTopology(const ListTopology& cells) : m_cells(&cells) {}
  std::size_t stamp = 1;
  mutable std::atomic<std::size_t> reads{0};
  std::size_t getNumCells() const override { return m_cells->getNumCells(); }
  const KiVolumeCell* getCell(std::size_t id) const override {
    ++reads;
    return m_cells->getCell(id);
  }
  std::size_t getEndNodeId() const override { return m_cells->getEndNodeId(); }
  std::size_t getBeginNodeId() const override { return m_cells->getBeginNodeId(); }
  std::size_t getTimeStamp() const override { return stamp; }

 private:
  const ListTopology* m_cells;
};

std::vector<std::size_t> run(KxIsosurfExtractTool& tool, std::vector<bool>& signs,
                             const KiCellFilterI* filter) {
  tool.findCrossingCells(signs, filter);
  const KxIsosurfExtractTool::CellList& cells = tool.getCrossingCells();
  return std::vector<std::size_t>(cells.begin(), cells.end());
}

}  // namespace

// Smooth and noisy sign patterns, with and without a filter, with a non-zero begin node id:
// serial, parallel and brute force give the same list, and repeated parallel runs (which reuse
// the extractor's partitioner) give it again.
TEST(KxIsosurfExtractTool, SerialParallelAndBruteForceAgree) {
  const std::size_t n = 24;
  const ListTopology topo = makeLattice(n, 5);
  const std::size_t numNodes = topo.endNodeId - topo.beginNodeId;
  std::mt19937 rng(12345);
  const app::CellFilter filter = idFilter();

  struct Case {
    const char* name;
    double density;  // share of nodes flipped at random; 0 = a sphere only
    const KiCellFilterI* filter;
  };
  const Case cases[] = {{"sphere", 0.0, nullptr},
                        {"sphere filtered", 0.0, &filter},
                        {"noise", 0.02, nullptr},
                        {"dense noise", 0.5, &filter}};
  KxIsosurfExtractTool serial(topo);
  KxIsosurfExtractToolTBB parallel(topo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> signs(numNodes);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (std::size_t k = 0; k < numNodes; ++k) {
      const double x = static_cast<double>(k % (n + 1)) / n - 0.5;
      const double y = static_cast<double>((k / (n + 1)) % (n + 1)) / n - 0.5;
      const double z = static_cast<double>(k / ((n + 1) * (n + 1))) / n - 0.5;
      signs[k] = x * x + y * y + z * z < 0.1;
      if (u(rng) < c.density) signs[k] = !signs[k];
    }
    const std::vector<std::size_t> expected = bruteForce(topo, signs, c.filter);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(run(serial, signs, c.filter), expected);
    for (int repeat = 0; repeat < 3; ++repeat) {
      EXPECT_EQ(run(parallel, signs, c.filter), expected);
    }
  }
}

// The first search of a topology stamp (here a filtered one) only reads the cells, the next
// unfiltered one reads and keeps their node ids: later searches of the same stamp read no cell
// and give the brute-force list, serially and in parallel, for lattices (a non-zero begin id;
// rows long enough to be read many cells at a time;
// cells without nodes, also where blocks of cells start, so that blocks meet their steps in
// different orders),
// for tetrahedra of hexahedra (a cycle of six steps), for steps whose successors change and
// differ from the one before in a single offset or in their number of nodes, for cells whose
// blocks need few steps each but too many together, for cells in random order (too many steps
// for a block: kept as ids, from the block's start or from a cell in its middle, also after
// cells without nodes); a cell of more than 255 nodes is kept as a step, but a block of ids
// holding one is read again, the others not; a new stamp reads the cells again, twice before
// they are kept.
TEST(KxIsosurfExtractTool, KeptStepsGiveTheScannedList) {
  struct Case {
    const char* name;
    ListTopology topo;
    bool kept;
  };
  std::vector<Case> cases;
  cases.push_back({"lattice", makeLattice(21, 3), true});
  // Rows longer than 64 cells, some running over the end of a block.
  cases.push_back({"long rows", makeBox(300, 7, 5, 1), true});
  cases.push_back({"empty cells at block starts", makeLattice(21, 0), true});
  for (std::size_t id : {1, 4095, 4096, 4097, 8191, 9260}) {
    cases.back().topo.cells[id] = ListCell(app::Ids{});
  }
  ListTopology tets;
  const ListTopology hexes = makeLattice(15, 2);
  tets.beginNodeId = hexes.beginNodeId;
  tets.endNodeId = hexes.endNodeId;
  for (const ListCell& hex : hexes.cells) {
    static const std::size_t split[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                            {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
    for (const auto& t : split) {
      app::Ids ids;
      for (std::size_t v : t) ids.push_back(hex.nodes()[v]);
      tets.cells.emplace_back(std::move(ids));
    }
  }
  cases.push_back({"tetrahedra", tets, true});
  // After the first pattern come in turn patterns differing from each other in one offset or in
  // their number of nodes; the first id moves by 0 or 1 and jumps back now and then.
  struct Pattern {
    std::size_t count;
    std::size_t offsets[8];
  };
  static const Pattern patterns[] = {{4, {0, 1, 2, 3}}, {4, {0, 1, 2, 4}},
                                     {4, {0, 1, 2, 3}}, {4, {0, 1, 2, 5}},
                                     {4, {0, 1, 2, 3}}, {5, {0, 1, 2, 3, 4}},
                                     {4, {0, 1, 2, 3}}, {8, {0, 1, 2, 3, 4, 5, 6, 7}},
                                     {4, {0, 1, 2, 3}}, {8, {0, 1, 2, 3, 4, 5, 6, 9}}};
  ListTopology successors;
  successors.endNodeId = 2010;
  for (std::size_t id = 0; id < 3 * 4096 + 17; ++id) {
    const Pattern& p = patterns[id % (sizeof patterns / sizeof patterns[0])];
    app::Ids ids;
    for (std::size_t i = 0; i < p.count; ++i) ids.push_back((id / 2) % 2000 + p.offsets[i]);
    successors.cells.emplace_back(std::move(ids));
  }
  cases.push_back({"changing successors", successors, true});
  // 40 blocks of 4096 cells over 5000 nodes, each block with four steps of its own.
  ListTopology many;
  many.endNodeId = 5000;
  for (std::size_t id = 0; id < 40 * 4096; ++id) {
    const std::size_t block = id / 4096;
    const std::size_t first = (37 * id) % 4000;
    many.cells.emplace_back(
        app::Ids{first, first + 1 + block, first + 2 + block + id % 4, first + 900});
  }
  cases.push_back({"too many steps in all", many, true});
  ListTopology shuffled = makeLattice(21, 0);
  std::shuffle(shuffled.cells.begin(), shuffled.cells.end(), std::mt19937(3));
  cases.push_back({"random order", shuffled, true});
  // Ordered up to the middle of the second block, then shuffled; empty cells on either side.
  ListTopology halfShuffled = makeLattice(21, 4);
  std::shuffle(halfShuffled.cells.begin() + 6000, halfShuffled.cells.end(), std::mt19937(5));
  for (std::size_t id : {5999, 6000, 6001, 7000, 8192}) {
    halfShuffled.cells[id] = ListCell(app::Ids{});
  }
  cases.push_back({"random order from a block's middle", halfShuffled, true});
  app::Ids ring;
  for (std::size_t k = 0; k < 300; ++k) ring.push_back((7 * k) % shuffled.endNodeId);
  ListTopology hugeStep = makeLattice(21, 0);
  hugeStep.cells[5000] = ListCell(ring);
  cases.push_back({"a cell of 300 nodes among steps", hugeStep, true});
  ListTopology hugeId = shuffled;
  hugeId.cells[5000] = ListCell(ring);
  cases.push_back({"a cell of 300 nodes among ids", hugeId, false});

  const app::CellFilter filter = idFilter();
  std::mt19937 rng(99);
  for (const Case& c : cases) {
    const std::size_t numNodes = c.topo.endNodeId - c.topo.beginNodeId;
    for (bool parallel : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (parallel ? " parallel" : " serial"));
      CountingTopology topo(c.topo);
      std::unique_ptr<KxIsosurfExtractTool> tool;
      if (parallel) {
        tool = std::make_unique<KxIsosurfExtractToolTBB>(topo);
      } else {
        tool = std::make_unique<KxIsosurfExtractTool>(topo);
      }
      for (int round = 0; round < 7; ++round) {
        std::vector<bool> signs(numNodes);
        std::bernoulli_distribution below(0.1 + 0.12 * round);
        for (std::size_t k = 0; k < numNodes; ++k) signs[k] = below(rng);
        const KiCellFilterI* f = round == 0 || round == 3 ? &filter : nullptr;
        if (round == 4) ++topo.stamp;
        topo.reads = 0;
        EXPECT_EQ(run(*tool, signs, f), bruteForce(c.topo, signs, f)) << "round " << round;
        const bool fromStore = round == 2 || round == 3 || round == 6;
        if (!fromStore) {
          EXPECT_GT(topo.reads, 0u) << "round " << round;
        } else if (c.kept) {
          EXPECT_EQ(topo.reads, 0u) << "round " << round;
        } else {
          // Only the cells of the blocks not kept are read again.
          EXPECT_GT(topo.reads, 0u) << "round " << round;
          EXPECT_LT(topo.reads, c.topo.cells.size()) << "round " << round;
        }
      }
    }
  }
}

// Degenerate input: no cell, cells of fewer than two nodes, all nodes on one side.
TEST(KxIsosurfExtractTool, DegenerateInput) {
  ListTopology empty;
  std::vector<bool> none;
  KxIsosurfExtractTool serialEmpty(empty);
  KxIsosurfExtractToolTBB parallelEmpty(empty);
  EXPECT_TRUE(run(serialEmpty, none, nullptr).empty());
  EXPECT_TRUE(run(parallelEmpty, none, nullptr).empty());

  ListTopology odd;
  odd.beginNodeId = 10;
  odd.endNodeId = 14;
  const std::vector<std::vector<std::size_t>> cells = {
      {},            // no node
      {10},          // one node
      {10, 11},      // a crossing edge
      {10, 12},      // both below
      {12, 13, 11},  // crossing at the last node
  };
  for (const auto& ids : cells) odd.cells.emplace_back(ids);
  std::vector<bool> signs = {true, false, true, true};
  KxIsosurfExtractTool serial(odd);
  KxIsosurfExtractToolTBB parallel(odd);
  const std::vector<std::size_t> expected = {2, 4};
  EXPECT_EQ(run(serial, signs, nullptr), expected);
  EXPECT_EQ(run(parallel, signs, nullptr), expected);

  std::vector<bool> allBelow(4, true);
  EXPECT_TRUE(run(serial, allBelow, nullptr).empty());
  EXPECT_TRUE(run(parallel, allBelow, nullptr).empty());
}

// A cell naming a node id outside [begin, end) stops the search with std::out_of_range naming
// the lowest such cell and its first bad id, in parallel as serially, whether or not the cell
// could cross, for cells of any number of nodes (those of 4, 5, 6 and 8 read unrolled), also after
// a search kept the ids of good cells; the list is empty afterwards and the next search runs
// normally.
TEST(KxIsosurfExtractTool, NodeIdsOutsideTheRangeThrow) {
  const std::size_t big = std::numeric_limits<std::size_t>::max();
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::vector<std::size_t>>> bad;  // cell id, its ids
    std::string message;
  };
  const Case cases[] = {
      {"below the begin id", {{5, {3, 10, 11}}}, "cell 5 names node id 3,"},
      {"at the end id", {{0, {10, 11, 14}}}, "cell 0 names node id 14,"},
      {"far out, one node", {{999, {big}}}, "cell 999 names node id " + std::to_string(big)},
      {"the first bad id of the cell", {{300, {12, 20, 1}}}, "cell 300 names node id 20,"},
      {"a bad id in a cell of four", {{77, {10, 11, 99, 12}}}, "cell 77 names node id 99,"},
      {"the last id of a cell of five",
       {{3000, {10, 11, 12, 13, 40}}},
       "cell 3000 names node id 40,"},
      {"below the begin id in a cell of six",
       {{9000, {10, 11, 12, 13, 5, 11}}},
       "cell 9000 names node id 5,"},
      {"the first of two bad ids in a cell of eight",
       {{5000, {10, 11, 30, 12, 2, 11, 12, 13}}},
       "cell 5000 names node id 30,"},
      {"the lowest of several cells",
       {{700, {99}}, {41, {11, 0}}, {650, {50}}},
       "cell 41 names node id 0,"},
      {"the lowest of several blocks of cells",
       {{12400, {99}}, {4100, {11, 0}}, {8200, {50}}},
       "cell 4100 names node id 0,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListTopology t;
    t.beginNodeId = 10;
    t.endNodeId = 14;
    for (std::size_t i = 0; i < 12500; ++i)
      t.cells.emplace_back(app::Ids{10 + i % 4, 10 + (i + 1) % 4});
    const ListTopology good = t;
    for (const auto& b : c.bad) t.cells[b.first] = ListCell(b.second);
    std::vector<bool> signs = {true, false, true, true};
    KxIsosurfExtractTool serial(t);
    KxIsosurfExtractToolTBB parallel(t);
    auto expectThrow = [&] {
      for (KxIsosurfExtractTool* tool : {static_cast<KxIsosurfExtractTool*>(&serial),
                                         static_cast<KxIsosurfExtractTool*>(&parallel)}) {
        try {
          tool->findCrossingCells(signs, nullptr);
          ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
          EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
          EXPECT_NE(std::string(e.what()).find("[10, 14)"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(tool->getCrossingCells().empty());
      }
    };
    expectThrow();
    const ListTopology bad = t;
    t.cells = good.cells;
    const std::vector<std::size_t> expected = bruteForce(good, signs, nullptr);
    // Twice: the second search keeps the ids.
    for (int repeat = 0; repeat < 2; ++repeat) {
      EXPECT_EQ(run(serial, signs, nullptr), expected);
      EXPECT_EQ(run(parallel, signs, nullptr), expected);
    }
    // The ids kept of the good cells do not stand for the bad ones once the stamp changes.
    t.cells = bad.cells;
    t.touch();
    expectThrow();
    t.cells = good.cells;
    t.touch();
    EXPECT_EQ(run(serial, signs, nullptr), expected);
    EXPECT_EQ(run(parallel, signs, nullptr), expected);
  }
}

}  // namespace test_kx_isosurf_extract_tool
