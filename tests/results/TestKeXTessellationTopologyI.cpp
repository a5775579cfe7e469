// Tessellation topology: flat records, cell objects created by finish, copies and dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KeXTessellationPolygonCell.h"
#include "gridlux/KeXTessellationTopologyI.h"

namespace test_ke_x_tessellation_topology_i {

namespace {

using stubs::dump;

void addThreeCells(KeXTessellationTopologyI& t) {
  const std::size_t tri[] = {0, 1, 2};
  const std::size_t quad[] = {2, 1, 3, 4};
  const std::size_t penta[] = {4, 3, 5, 6, 7};
  t.addCell(3, tri);
  t.addCell(4, quad);
  t.addCell(5, penta);
}

}  // namespace

TEST(KeXTessellationTopologyI, FinishBuildsTypedCellsOverOneFlatList) {
  KeXTessellationTopologyI t;
  addThreeCells(t);
  EXPECT_EQ(t.getNumCells(), 0u);  // nothing visible before finish
  t.finish();
  ASSERT_EQ(t.getNumCells(), 3u);
  EXPECT_EQ(t.getEndNodeId(), 8u);
  EXPECT_EQ(t.getBeginNodeId(), 0u);
  EXPECT_EQ(t.getCellOffsets(), (std::vector<std::size_t>{0, 3, 7}));
  EXPECT_NE(dynamic_cast<const KeXTessellationTriangleCell*>(t.getCell(0)), nullptr);
  EXPECT_NE(dynamic_cast<const KeXTessellationQuadrangleCell*>(t.getCell(1)), nullptr);
  EXPECT_EQ(t.getCell(2)->getNumNodes(), 5u);
  EXPECT_EQ(t.getCell(2)->getNumEdges(), 5u);
  EXPECT_EQ(t.getCell(2)->getNodeIndex(2), 5u);
  // Cells view the topology's storage: their ids are the flat list's.
  EXPECT_EQ(&t.getNodeIds()[3], &t.getNodeIds()[0] + t.getCellOffsets()[1]);
  EXPECT_EQ(t.getCell(1)->getNodeIndex(0), 2u);
  EXPECT_EQ(dump(*t.getCell(0)), "Triangle Cell (0,1,2)");
  EXPECT_EQ(dump(*t.getCell(1)), "Polygon Cell (2,1,3,4)");
  EXPECT_EQ(dump(*t.getCell(2)), "Polygon Cell (4,3,5,6,7)");
}

TEST(KeXTessellationTopologyI, ClearAndEmptyFinish) {
  KeXTessellationTopologyI t;
  addThreeCells(t);
  t.finish();
  const std::size_t stamp = t.getTimeStamp();
  t.clear();
  EXPECT_GT(t.getTimeStamp(), stamp);
  t.finish();
  EXPECT_EQ(t.getNumCells(), 0u);
  EXPECT_EQ(t.getEndNodeId(), 0u);
  // Cells recorded without ids give end node id 0 rather than reading an empty list.
  t.addCell(0, nullptr);
  t.finish();
  EXPECT_EQ(t.getNumCells(), 1u);
  EXPECT_EQ(t.getEndNodeId(), 0u);
  EXPECT_EQ(dump(*t.getCell(0)), "Polygon Cell ()");
}

TEST(KeXTessellationTopologyI, SecondFinishAndLateAddsKeepOneCellPerRecord) {
  KeXTessellationTopologyI t;
  addThreeCells(t);
  t.finish();
  t.finish();
  EXPECT_EQ(t.getNumCells(), 3u);
  // Appending after finish may move the storage: the old cells go until the next finish.
  const std::size_t more[] = {9, 10, 11};
  t.addCell(3, more);
  EXPECT_EQ(t.getNumCells(), 0u);
  t.finish();
  ASSERT_EQ(t.getNumCells(), 4u);
  EXPECT_EQ(t.getEndNodeId(), 12u);
  EXPECT_EQ(t.getCell(0)->getNodeIndex(2), 2u);
  EXPECT_EQ(t.getCell(3)->getNodeIndex(0), 9u);
}

TEST(KeXTessellationTopologyI, DumpAndCopy) {
  KeXTessellationTopologyI t;
  const std::size_t tri[] = {0, 1, 2};
  t.addCell(3, tri);
  t.finish();
  const std::string text = dump(t);
  EXPECT_NE(text.find("#Surface topology explicitI "), std::string::npos);
  EXPECT_NE(text.find("Triangle Cell (0,1,2)"), std::string::npos);

  KeXTessellationTopologyI copy(t);
  EXPECT_GT(copy.getTimeStamp(), t.getTimeStamp());
  ASSERT_EQ(copy.getNumCells(), 1u);
  EXPECT_NE(copy.getCell(0), t.getCell(0));
  EXPECT_EQ(copy.getEndNodeId(), 3u);
  t.clear();  // the copy views its own ids
  EXPECT_EQ(copy.getCell(0)->getNodeIndex(2), 2u);
  EXPECT_EQ(dump(copy), text);
}

TEST(KeXTessellationTopologyI, AssignCellsReplacesRecords) {
  KeXTessellationTopologyI t;
  addThreeCells(t);
  t.finish();
  t.assignCells({0, 1, 2, 3, 4, 5, 6}, {0, 3}, 42);
  EXPECT_EQ(t.getTimeStamp(), 42u);
  ASSERT_EQ(t.getNumCells(), 2u);
  EXPECT_EQ(t.getCell(1)->getNumNodes(), 4u);
  EXPECT_EQ(t.getEndNodeId(), 7u);
  EXPECT_THROW(t.assignCells({0, 1}, {2, 1}, 43), std::invalid_argument);
}

// Cells of one kind are found by position, mixed kinds through pointers: either way every cell
// has the type its node count gives and views its own record; ids past the end throw.
TEST(KeXTessellationTopologyI, CellsOfOneKindAndOfMixedKinds) {
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {{"triangles", {3, 3, 3}},
                        {"quadrangles", {4, 4}},
                        {"pentagons", {5, 5}},
                        {"mixed", {4, 3, 4, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::size_t> ids, offsets;
    for (std::size_t n : c.sizes) {
      offsets.push_back(ids.size());
      for (std::size_t j = 0; j < n; ++j) ids.push_back(10 * offsets.size() + j);
    }
    KeXTessellationTopologyI t;
    t.assignCells(ids, offsets, 7);
    ASSERT_EQ(t.getNumCells(), c.sizes.size());
    for (std::size_t k = 0; k < c.sizes.size(); ++k) {
      const KiSurfaceCell* cell = t.getCell(k);
      ASSERT_EQ(cell->getNumNodes(), c.sizes[k]);
      EXPECT_EQ(dynamic_cast<const KeXTessellationTriangleCell*>(cell) != nullptr, c.sizes[k] == 3);
      EXPECT_EQ(dynamic_cast<const KeXTessellationQuadrangleCell*>(cell) != nullptr,
                c.sizes[k] == 4);
      for (std::size_t j = 0; j < c.sizes[k]; ++j) {
        EXPECT_EQ(cell->getNodeIndex(j), 10 * (k + 1) + j);
      }
    }
#ifdef NDEBUG
    EXPECT_THROW(t.getCell(c.sizes.size()), std::out_of_range);
#endif
    // A late record of another kind makes the kinds mixed.
    const std::size_t tri[] = {1, 2, 3};
    t.addCell(3, tri);
    t.finish();
    ASSERT_EQ(t.getNumCells(), c.sizes.size() + 1);
    EXPECT_NE(dynamic_cast<const KeXTessellationTriangleCell*>(t.getCell(c.sizes.size())), nullptr);
    EXPECT_EQ(t.getCell(0)->getNodeIndex(0), 10u);
  }
}

// Records appended one by one (32-bit ids while they fit, no offsets while the sizes agree) are
// made into ids, offsets and cells on the first read. Readers on several threads at once get
// the same objects, holding the records' ids; a copy made before any read has its own; the
// layout chosen by the read survives a clear.
TEST(KeXTessellationTopologyI, RecordsMadeIntoCellsOnFirstReadFromSeveralThreads) {
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;
    std::size_t bigId;  // an id past 32 bits in the middle record, or 0
  };
  const std::size_t big = std::size_t(UINT32_MAX) + 5;
  const Case cases[] = {{"triangles", std::vector<std::size_t>(20000, 3), 0},
                        {"mixed", {3, 3, 4, 3, 5, 3, 3, 4}, 0},
                        {"wide ids", std::vector<std::size_t>(100, 3), big},
                        {"late other size", {3, 3, 3, 3, 6}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::size_t> ids, offsets;
    for (std::size_t k = 0; k < c.sizes.size(); ++k) {
      offsets.push_back(ids.size());
      for (std::size_t j = 0; j < c.sizes[k]; ++j) ids.push_back(7 * k + j);
    }
    if (c.bigId != 0) ids[ids.size() / 2] = c.bigId;
    KeXTessellationTopologyI t;
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      t.clear();
      for (std::size_t k = 0; k < c.sizes.size(); ++k) t.addCell(c.sizes[k], &ids[offsets[k]]);
      t.finish();
      ASSERT_EQ(t.getNumCells(), c.sizes.size());
      EXPECT_EQ(t.getEndNodeId(), *std::max_element(ids.begin(), ids.end()) + 1);
      const KeXTessellationTopologyI copy(t);

      struct Seen {
        const std::vector<std::size_t>* ids = nullptr;
        const std::vector<std::size_t>* offsets = nullptr;
        std::vector<const KiSurfaceCell*> cells;
      };
      std::vector<Seen> seen(4);
      std::atomic<std::size_t> arrived{0};
      std::vector<std::thread> readers;
      for (std::size_t r = 0; r < seen.size(); ++r) {
        readers.emplace_back([&t, &s = seen[r], &arrived, r, n = seen.size()] {
          // All start together, each at another read, so that any of them may make the cells.
          ++arrived;
          while (arrived.load() < n) std::this_thread::yield();
          if (r % 2 == 1) s.ids = &t.getNodeIds();
          if (r % 4 == 2) s.offsets = &t.getCellOffsets();
          for (std::size_t k = 0; k < t.getNumCells(); ++k) s.cells.push_back(t.getCell(k));
          s.ids = &t.getNodeIds();
          s.offsets = &t.getCellOffsets();
        });
      }
      for (std::thread& r : readers) r.join();
      EXPECT_EQ(t.getNodeIds(), ids);
      EXPECT_EQ(t.getCellOffsets(), offsets);
      for (const Seen& s : seen) {
        EXPECT_EQ(s.ids, &t.getNodeIds());
        EXPECT_EQ(s.offsets, &t.getCellOffsets());
        EXPECT_EQ(s.cells, seen[0].cells);
      }
      for (std::size_t k = 0; k < c.sizes.size(); ++k) {
        const KiSurfaceCell* cell = t.getCell(k);
        EXPECT_EQ(cell, seen[0].cells[k]);
        ASSERT_EQ(cell->getNumNodes(), c.sizes[k]);
        EXPECT_EQ(dynamic_cast<const KeXTessellationTriangleCell*>(cell) != nullptr,
                  c.sizes[k] == 3);
        for (std::size_t j = 0; j < c.sizes[k]; ++j) {
          EXPECT_EQ(cell->getNodeIndex(j), ids[offsets[k] + j]);
          EXPECT_EQ(copy.getCell(k)->getNodeIndex(j), ids[offsets[k] + j]);
        }
        EXPECT_NE(copy.getCell(k), cell);
      }
      EXPECT_EQ(copy.getNodeIds(), ids);
    }
  }
}

TEST(KeXTessellationPolygonCell, AssignWritesThroughTheView) {
  std::vector<std::size_t> storage = {5, 6, 7, 8};
  KeXTessellationPolygonCell cell(storage.data() + 1, 3);
  cell.assignNodeIndices({1, 2, 3});
  EXPECT_EQ(storage, (std::vector<std::size_t>{5, 1, 2, 3}));
  KeXTessellationPolygonCell view = cell;
  EXPECT_EQ(view.getNodeIndex(0), 1u);
  EXPECT_THROW(cell.assignNodeIndices({1}), std::out_of_range);
}

}  // namespace test_ke_x_tessellation_topology_i
