// Crossing-cell search of the isosurface engine, serial and parallel, against brute force.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "gridlux/KxTimeStamp.h"
#include "isovalue/KxIsosurfExtractTool.h"
#include "isovalue/KxIsosurfExtractToolTBB.h"

namespace {

// A cell of any number of nodes; pass 1 only reads node ids.
class ListCell : public KiVolumeCell {
 public:
  std::vector<std::size_t> ids;
  std::size_t getNumEdges() const override { return 0; }
  std::size_t getNumNodes() const override { return ids.size(); }
  std::size_t getNodeIndex(std::size_t i) const override { return ids[i]; }
  std::size_t getNumFacets() const override { return 0; }
  std::size_t appendNodesIndexOfFacet(std::size_t, std::vector<std::size_t>&) const override {
    return 0;
  }
  void getIsosurfTopology(unsigned char,
                          std::vector<std::pair<std::size_t, std::size_t>>&) const override {}
};

class ListTopology : public KiVolumeTopologyExplicitI {
 public:
  std::vector<ListCell> cells;
  std::size_t beginNodeId = 0;
  std::size_t endNodeId = 0;
  std::size_t getNumCells() const override { return cells.size(); }
  const KiVolumeCell* getCell(std::size_t id) const override { return &cells[id]; }
  std::size_t getEndNodeId() const override { return endNodeId; }
  std::size_t getBeginNodeId() const override { return beginNodeId; }
  std::size_t getTimeStamp() const override { return 1; }
};

// n^3 hexahedra of an (n+1)^3 lattice whose node ids start at `begin`.
ListTopology makeLattice(std::size_t n, std::size_t begin) {
  ListTopology t;
  t.beginNodeId = begin;
  t.endNodeId = begin + (n + 1) * (n + 1) * (n + 1);
  auto node = [&](std::size_t i, std::size_t j, std::size_t k) {
    return begin + i + (n + 1) * (j + (n + 1) * k);
  };
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        ListCell c;
        c.ids = {node(i, j, k),
                 node(i + 1, j, k),
                 node(i + 1, j + 1, k),
                 node(i, j + 1, k),
                 node(i, j, k + 1),
                 node(i + 1, j, k + 1),
                 node(i + 1, j + 1, k + 1),
                 node(i, j + 1, k + 1)};
        t.cells.push_back(c);
      }
  return t;
}

class IdFilter : public KiCellFilterI {
 public:
  bool acceptCell(std::size_t id) const override { return id % 3 != 1; }
  std::size_t getTimeStamp() const override { return 7; }
};

std::vector<std::size_t> bruteForce(const ListTopology& t, const std::vector<bool>& signs,
                                    const KiCellFilterI* filter) {
  std::vector<std::size_t> out;
  for (std::size_t id = 0; id < t.cells.size(); ++id) {
    if (filter && !filter->acceptCell(id)) continue;
    std::size_t below = 0;
    for (std::size_t n : t.cells[id].ids) below += signs[n - t.beginNodeId] ? 1 : 0;
    if (below != 0 && below != t.cells[id].ids.size()) out.push_back(id);
  }
  return out;
}

std::vector<std::size_t> run(KxIsosurfExtractTool& tool, std::vector<bool>& signs,
                             const KiCellFilterI* filter) {
  tool.findCrossingCells(signs, filter);
  return tool.getCrossingCells();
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
  IdFilter filter;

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

// Degenerate input: no cell, cells of fewer than two nodes, node ids outside the topology's
// range (never crossing, never read out of range), all nodes on one side.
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
  const std::size_t big = std::numeric_limits<std::size_t>::max();
  const std::vector<std::vector<std::size_t>> cells = {
      {},            // no node
      {10},          // one node
      {10, 11},      // a crossing edge
      {10, 12},      // both below
      {3, 10, 11},   // an id below the range
      {10, 11, 14},  // an id at the end of the range
      {11, big},     // an id far out
      {12, 13, 11},  // crossing at the last node
  };
  for (const auto& ids : cells) {
    ListCell c;
    c.ids = ids;
    odd.cells.push_back(c);
  }
  std::vector<bool> signs = {true, false, true, true};
  KxIsosurfExtractTool serial(odd);
  KxIsosurfExtractToolTBB parallel(odd);
  const std::vector<std::size_t> expected = {2, 7};
  EXPECT_EQ(run(serial, signs, nullptr), expected);
  EXPECT_EQ(run(parallel, signs, nullptr), expected);

  std::vector<bool> allBelow(4, true);
  EXPECT_TRUE(run(serial, allBelow, nullptr).empty());
  EXPECT_TRUE(run(parallel, allBelow, nullptr).empty());
}
