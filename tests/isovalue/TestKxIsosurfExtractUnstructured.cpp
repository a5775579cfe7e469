// The public isosurface extractor: what repeated requests recompute and report, the nudged
// level, dead cells, carried data sets, application tessellators.
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "IsosurfBitIdentical.h"
#include "IsosurfTestSupport.h"
#include "framework/KxTaskArena.h"
#include "isovalue/KxIsosurfExtractUnstructured.h"

namespace test_kx_isosurf_extract_unstructured {

namespace {

using Flags = app::RecordingCallback::Flags;

using Recorder = app::RecordingCallback;

const Flags kRebuild{true, true, false};
const Flags kMoved{true, false, false};
const Flags kDataSet{false, false, true};

std::unique_ptr<KiIsosurfExtractUnstructured> make(const KiVolumeMeshUnstructured& mesh,
                                                   bool parallel,
                                                   KiTessellator* tessellator = nullptr) {
  return std::unique_ptr<KiIsosurfExtractUnstructured>(
      KiIsosurfExtractUnstructured::getNewInstance(mesh, parallel, tessellator));
}

// A basic tessellator with a settable stamp that drops the polygons whose first node lies left
// of clipX, so that moving the mesh can change the tessellated cells.
class ClippingTessellator : public KiTessellator {
 public:
  std::unique_ptr<KiTessellator> basic{KiTessellator::getNewTessellatorBasic()};
  std::size_t stamp = 1;
  double clipX = -std::numeric_limits<double>::infinity();
  const KiGeometryI* input = nullptr;

  std::size_t getTimeStamp() const override { return stamp; }
  void setInput(const KiTopologyExplicitI& t, const KiGeometryI& g) override {
    input = &g;
    basic->setInput(t, g);
  }
  void beginSurfaceTessellation(KeWSurfaceTopologyExplicitI& t, KeWGeometryI& g) override {
    basic->beginSurfaceTessellation(t, g);
  }
  void endSurfaceTessellation() override { basic->endSurfaceTessellation(); }
  std::size_t tessellateSurfaceCell(const KiSurfaceCell* cell, const KiCell* parent) override {
    if (input->getCoord(cell->getNodeIndex(0)).x < clipX) return 0;
    return basic->tessellateSurfaceCell(cell, parent);
  }
  void beginLineTessellation(KeWLineTopologyExplicitI& t, KeWGeometryI& g) override {
    basic->beginLineTessellation(t, g);
  }
  void endLineTessellation() override { basic->endLineTessellation(); }
  std::size_t tessellateLineCell(const KiLineCell* cell, const KiCell* parent) override {
    return basic->tessellateLineCell(cell, parent);
  }
};

template <typename T>
std::size_t sizeOf(const KiDataSetI<T>& set) {
  return dynamic_cast<const KeXDataSetI<T>&>(set).getSize();
}

void translate(app::Geometry& g, const KbVec3d& d) {
  for (KbVec3d& p : g.coords) p += d;
  g.touch();
}

// The change table: the first request builds; a repeat changes nothing and calls nothing; moving
// the nodes recomputes the coordinates only, with the same numbering; a new level, field stamp,
// filter stamp or topology stamp rebuilds; a NaN level always rebuilds, to an empty surface.
TEST(KxIsosurfExtractUnstructured, ChangeTable) {
  auto mesh = app::makeHexMesh(8);
  auto field = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
  app::CellFilter filter([](std::size_t id) { return id % 5 != 0; });
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    auto x = make(*mesh, parallel);
    Recorder rec;
    x->setExtractorCallback(&rec);
    EXPECT_EQ(x->getExtract().getTopology().getNumCells(), 0u);

    const KiSurfaceMeshUnstructured& first = x->extractIsosurf(0.3, *field);
    EXPECT_EQ(&first, &x->getExtract());
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
    const isotest::Snapshot before = isotest::snapshot(first);
    ASSERT_GT(before.cells.size(), 0u);
    const std::size_t topologyStamp = first.getTopology().getTimeStamp();

    EXPECT_EQ(&x->extractIsosurf(0.3, *field), &first);
    EXPECT_TRUE(rec.takeBegins().empty());

    translate(mesh->geometry, KbVec3d(1, 2, 3));
    const KiSurfaceMeshUnstructured& moved = x->extractIsosurf(0.3, *field);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kMoved});
    const isotest::Snapshot after = isotest::snapshot(moved);
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(moved.getTopology().getTimeStamp(), topologyStamp);
    ASSERT_EQ(after.coords.size(), before.coords.size());
    for (std::size_t i = 0; i < after.coords.size(); ++i) {
      EXPECT_NEAR((after.coords[i] - before.coords[i] - KbVec3d(1, 2, 3)).length(), 0, 1e-12);
    }
    translate(mesh->geometry, KbVec3d(-1, -2, -3));

    x->extractIsosurf(0.31, *field);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
    field->touch();
    x->extractIsosurf(0.31, *field);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
    x->extractIsosurf(0.31, *field, &filter);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
    x->extractIsosurf(0.31, *field, &filter);
    EXPECT_TRUE(rec.takeBegins().empty());
    filter.touch();
    x->extractIsosurf(0.31, *field, &filter);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
    mesh->topology.setDead(std::vector<bool>(mesh->topology.getNumCells(), false));
    x->extractIsosurf(0.31, *field, &filter);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
    mesh->topology.setDead({});

    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(x->extractIsosurf(nan, *field).getTopology().getNumCells(), 0u);
      EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
    }
  }
}

// On 20^3 hexahedra and tetrahedra with the sphere-like field: serial and parallel extractors
// return bit-identical results (polygons, node numbering, edge factors, coordinates and carried
// data sets, also after a rebuild reusing the storage), closed surfaces; a level outside the data
// gives an empty surface; a per-cell set gives an empty surface without a message.
// At 0.3 three lattice nodes hold the level exactly; the nudged level then meets hexahedron
// faces whose two diagonals lie on opposite sides, which neighbouring cells must join alike.
TEST(KxIsosurfExtractUnstructured, SerialEqualsParallelAndEmptyCases) {
  std::unique_ptr<KiVolumeMeshUnstructured> meshes[] = {app::makeHexMesh(20), app::makeTetMesh(20)};
  for (const auto& mesh : meshes) {
    const auto& geo = dynamic_cast<const app::Geometry&>(mesh->getGeometry());
    auto field = app::sampleNodes("f", geo, app::bumpySphere);
    auto serial = make(*mesh, false);
    auto parallel = make(*mesh, true);
    for (double level : {0.3, 0.2, 0.45}) {
      SCOPED_TRACE(level);
      const isotest::Snapshot s = isotest::snapshot(serial->extractIsosurf(level, *field));
      ASSERT_FALSE(s.cells.empty());
      EXPECT_TRUE(s == isotest::snapshot(parallel->extractIsosurf(level, *field)));
      EXPECT_TRUE(isotest::isClosed(serial->getExtract().getTopology()));
      isotest::expectBitIdentical(*serial, *parallel);
      const std::size_t numNodes = serial->getExtract().getTopology().getEndNodeId();
      const std::size_t numCells = serial->getExtract().getTopology().getNumCells();
      app::Vec3Set v("v", KiDataSet::PER_NODE);
      for (const KbVec3d& p : geo.coords) v.values.push_back(p * 3.0 - KbVec3d(1, 0.5, 0.25));
      app::ScalarSet perCell("c", KiDataSet::PER_CELL);
      for (std::size_t c = 0; c < mesh->getTopology().getNumCells(); ++c) {
        perCell.values.push_back(0.5 * static_cast<double>(c));
      }
      isotest::expectBitIdentical(serial->extractScalarSet(*field),
                                  parallel->extractScalarSet(*field), numNodes);
      isotest::expectBitIdentical(serial->extractVec3Set(v), parallel->extractVec3Set(v), numNodes);
      isotest::expectBitIdentical(serial->extractScalarSet(perCell),
                                  parallel->extractScalarSet(perCell), numCells);
    }
    for (double level : {-1.0, 5.0, field->getMin() - 1e-9}) {
      EXPECT_EQ(serial->extractIsosurf(level, *field).getTopology().getNumCells(), 0u);
      EXPECT_EQ(parallel->extractIsosurf(level, *field).getTopology().getNumCells(), 0u);
      EXPECT_EQ(parallel->getExtract().getGeometry().getMin().x,
                std::numeric_limits<double>::max());
    }
    app::ScalarSet perCell("c", KiDataSet::PER_CELL);
    perCell.values.assign(mesh->getTopology().getNumCells(), 0.3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(serial->extractIsosurf(0.3, perCell).getTopology().getNumCells(), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

// The node ids of a hexahedron mesh's cells, cell after cell.
std::vector<std::size_t> hexNodeIds(const app::HexMesh& mesh) {
  std::vector<std::size_t> ids;
  for (std::size_t c = 0; c < mesh.topology.getNumCells(); ++c) {
    const KiVolumeCell* cell = mesh.topology.getCell(c);
    for (std::size_t i = 0; i < 8; ++i) ids.push_back(cell->getNodeIndex(i));
  }
  return ids;
}

// The parallel build numbers the nodes and polygons as the serial one whatever the order of the
// node ids along the cells: ids as built (each run of cells holds ids of its own but at its
// borders), reversed, shuffled (every run spans nearly all ids) and the cells in reverse order.
TEST(KxIsosurfExtractUnstructured, SerialEqualsParallelWhateverTheNodeNumbering) {
  auto mesh = app::makeHexMesh(24);
  auto field = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
  const std::vector<std::size_t> ids = hexNodeIds(*mesh);
  const std::size_t endNodeId = mesh->topology.getEndNodeId();
  auto renumber = [&](bool shuffle) {
    std::vector<std::size_t> to(endNodeId);
    for (std::size_t i = 0; i < endNodeId; ++i) to[i] = endNodeId - 1 - i;
    if (shuffle) std::shuffle(to.begin(), to.end(), std::mt19937(8));
    std::vector<std::size_t> cells;
    for (std::size_t id : ids) cells.push_back(to[id]);
    return cells;
  };
  std::vector<std::size_t> reversedCells;
  for (std::size_t c = ids.size() / 8; c-- > 0;) {
    reversedCells.insert(reversedCells.end(), ids.begin() + static_cast<std::ptrdiff_t>(8 * c),
                         ids.begin() + static_cast<std::ptrdiff_t>(8 * c + 8));
  }
  const std::pair<const char*, std::vector<std::size_t>> numberings[] = {
      {"as built", ids},
      {"reversed ids", renumber(false)},
      {"shuffled ids", renumber(true)},
      {"cells in reverse order", reversedCells}};
  for (const auto& numbering : numberings) {
    SCOPED_TRACE(numbering.first);
    mesh->topology.setCells(numbering.second, 8, endNodeId);
    auto serial = make(*mesh, false);
    auto parallel = make(*mesh, true);
    for (double level : {0.3, 0.45}) {
      SCOPED_TRACE(level);
      serial->extractIsosurf(level, *field);
      parallel->extractIsosurf(level, *field);
      ASSERT_GT(serial->getExtract().getTopology().getNumCells(), 0u);
      isotest::expectBitIdentical(*serial, *parallel);
    }
  }
}

// The node signs of a full run, which serial and parallel extractors share: on meshes of a few
// thousand nodes, whose signs fill whole words of bits (all below, none below, mixed, and a last
// partial word), the nodes are exactly the brute-force cut edges, each with its end values on
// either side of the level, whether few or most nodes lie below it.
TEST(KxIsosurfExtractUnstructured, NodesAreTheCutEdgesWhateverTheShareBelow) {
  std::unique_ptr<KiVolumeMeshUnstructured> meshes[] = {app::makeHexMesh(20), app::makeTetMesh(17)};
  for (const auto& mesh : meshes) {
    const auto& geo = dynamic_cast<const app::Geometry&>(mesh->getGeometry());
    auto field = app::sampleNodes("f", geo, app::bumpySphere);
    for (bool parallel : {false, true}) {
      auto x = make(*mesh, parallel);
      for (double level : {0.12, 0.43, 0.71}) {
        SCOPED_TRACE(testing::Message() << "nodes " << geo.coords.size() << " parallel " << parallel
                                        << " level " << level);
        const auto& result = dynamic_cast<const KeInterpolatedGeometryI&>(
            x->extractIsosurf(level, *field).getGeometry());
        const std::set<isotest::Edge> cut = isotest::cutEdges(mesh->getTopology(), *field, level);
        ASSERT_FALSE(cut.empty());
        std::set<isotest::Edge> found;
        for (std::size_t k = 0; k < result.getNumEdges(); ++k) {
          const KxInterpolatedEdge& e = result.getEdge(k);
          EXPECT_NE(field->get(e.id0) < level, field->get(e.id1) < level);
          found.insert(isotest::Edge(e.id0, e.id1));
        }
        EXPECT_EQ(found.size(), result.getNumEdges());
        EXPECT_EQ(found, cut);
      }
    }
  }
}

// A topology that hands out one cell object, refilled by every getCell, as the mesh views of
// structured meshes do: the serial extractor must finish with a cell before it asks for the next
// one. The surface equals the one of the same mesh with one object per cell.
TEST(KxIsosurfExtractUnstructured, SharedCellObjectGivesTheSameSurface) {
  class SharedCellTopology : public KiVolumeTopologyExplicitI {
   public:
    explicit SharedCellTopology(const app::Topology<app::HexCell>& cells) : m_cells(cells) {}
    std::size_t getNumCells() const override { return m_cells.getNumCells(); }
    const KiVolumeCell* getCell(std::size_t id) const override {
      m_shared.nodes = static_cast<const app::HexCell*>(m_cells.getCell(id))->nodes;
      return &m_shared;
    }
    std::size_t getEndNodeId() const override { return m_cells.getEndNodeId(); }
    std::size_t getTimeStamp() const override { return m_cells.getTimeStamp(); }

   private:
    const app::Topology<app::HexCell>& m_cells;
    mutable app::HexCell m_shared;
  };
  class SharedCellMesh : public KiVolumeMeshUnstructured {
   public:
    explicit SharedCellMesh(const app::HexMesh& mesh) : m_mesh(mesh), m_topology(mesh.topology) {}
    const KiGeometryI& getGeometry() const override { return m_mesh.geometry; }
    const KiVolumeTopologyExplicitI& getTopology() const override { return m_topology; }

   private:
    const app::HexMesh& m_mesh;
    SharedCellTopology m_topology;
  };
  auto mesh = app::makeHexMesh(12);
  auto field = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
  const SharedCellMesh shared(*mesh);
  auto reference = make(*mesh, false);
  auto x = make(shared, false);
  for (double level : {0.2, 0.43}) {
    SCOPED_TRACE(level);
    const isotest::Snapshot expected = isotest::snapshot(reference->extractIsosurf(level, *field));
    ASSERT_FALSE(expected.cells.empty());
    EXPECT_TRUE(expected == isotest::snapshot(x->extractIsosurf(level, *field)));
  }
}

// The parallel search really runs on several threads of the module's arena and still gives the
// serial result. The arena's own concurrency (which honours the process's CPU affinity) says how
// many threads may take part; on a loaded machine workers may join late, so the filter holds the
// first thread that asks until a second one has asked too (or ten seconds passed), and the test
// asks for two threads only.
TEST(KxIsosurfExtractUnstructured, ParallelSearchUsesSeveralThreads) {
  std::size_t arenaThreads = 0;
  KxTaskArena::execute(
      [&] { arenaThreads = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()); });
  const std::size_t wanted = std::min<std::size_t>(2, arenaThreads);
  class RecordingFilter : public KiCellFilterI {
   public:
    explicit RecordingFilter(std::size_t wanted) : m_wanted(wanted) {}
    mutable std::mutex mutex;
    mutable std::set<std::thread::id> threads;
    bool acceptCell(std::size_t) const override {
      std::chrono::steady_clock::time_point deadline;
      {
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
        if (!m_started) {
          m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          m_started = true;
        }
        deadline = m_deadline;
      }
      // One wait for the whole search: a serial search fails after ten seconds, it does not hang.
      while (std::chrono::steady_clock::now() < deadline) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          if (threads.size() >= m_wanted) break;
        }
        std::this_thread::yield();
      }
      return true;
    }
    std::size_t getTimeStamp() const override { return 1; }

   private:
    std::size_t m_wanted;
    mutable bool m_started = false;
    mutable std::chrono::steady_clock::time_point m_deadline;
  } filter(wanted);
  auto mesh = app::makeHexMesh(20);
  auto field = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
  auto serial = make(*mesh, false);
  auto parallel = make(*mesh, true);
  const isotest::Snapshot s = isotest::snapshot(serial->extractIsosurf(0.3, *field));
  EXPECT_TRUE(s == isotest::snapshot(parallel->extractIsosurf(0.3, *field, &filter)));
  EXPECT_GE(filter.threads.size(), wanted) << arenaThreads << " threads in the arena";
}

// An extractor, serial or parallel, keeps what it read of the cells while the topology's stamp
// holds (from its second search of a stamp on): new levels, filters, changed cells with a new stamp
// and a bad node id after a good run all give what a fresh serial extractor gives (or the same
// error). The mesh has several blocks of kept cells.
TEST(KxIsosurfExtractUnstructured, KeptCellsFollowTheTopologyStamp) {
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    auto mesh = app::makeHexMesh(18);
    auto field = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
    const std::vector<std::size_t> ids = hexNodeIds(*mesh);
    const std::size_t endNodeId = mesh->topology.getEndNodeId();
    const app::CellFilter filter([](std::size_t id) { return id % 5 != 2; });
    auto kept = make(*mesh, parallel);
    auto check = [&](double level, const KiCellFilterI* f) {
      SCOPED_TRACE(level);
      field->touch();
      auto fresh = make(*mesh, false);
      kept->extractIsosurf(level, *field, f);
      fresh->extractIsosurf(level, *field, f);
      ASSERT_GT(fresh->getExtract().getTopology().getNumCells(), 0u);
      isotest::expectBitIdentical(*kept, *fresh);
    };
    check(0.3, nullptr);
    check(0.2, nullptr);
    check(0.35, &filter);
    // The cells of the upper half in reverse order: other cells under the same ids.
    std::vector<std::size_t> upper(ids.begin() + static_cast<std::ptrdiff_t>(ids.size() / 2),
                                   ids.end());
    for (std::size_t c = 0; c < upper.size() / 16; ++c) {
      std::swap_ranges(upper.begin() + static_cast<std::ptrdiff_t>(8 * c),
                       upper.begin() + static_cast<std::ptrdiff_t>(8 * c + 8),
                       upper.end() - static_cast<std::ptrdiff_t>(8 * c + 8));
    }
    mesh->topology.setCells(upper, 8, endNodeId);
    check(0.3, nullptr);
    check(0.25, nullptr);
    check(0.28, nullptr);
    // Cells in random order: too many different steps between cells to keep them.
    std::vector<std::size_t> order(ids.size() / 8);
    for (std::size_t c = 0; c < order.size(); ++c) order[c] = c;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    std::vector<std::size_t> shuffled;
    for (std::size_t c : order) {
      shuffled.insert(shuffled.end(), ids.begin() + static_cast<std::ptrdiff_t>(8 * c),
                      ids.begin() + static_cast<std::ptrdiff_t>(8 * c + 8));
    }
    mesh->topology.setCells(shuffled, 8, endNodeId);
    check(0.3, nullptr);
    check(0.27, nullptr);
    check(0.22, &filter);
    std::vector<std::size_t> bad = ids;
    bad[8 * 5000 + 3] = endNodeId;
    bad[8 * 100 + 3] = endNodeId;
    mesh->topology.setCells(bad, 8, endNodeId);
    EXPECT_THROW(kept->extractIsosurf(0.3, *field), std::out_of_range);
    try {
      kept->extractIsosurf(0.3, *field);
    } catch (const std::out_of_range& e) {
      EXPECT_NE(std::string(e.what()).find("cell 100 names"), std::string::npos) << e.what();
    }
    mesh->topology.setCells(ids, 8, endNodeId);
    check(0.3, nullptr);
  }
}

// An extractor rebuilt over and over (larger and smaller surfaces, reusing its storage) gives
// what a fresh extractor gives.
TEST(KxIsosurfExtractUnstructured, RebuildEqualsFreshExtraction) {
  auto mesh = app::makeTetMesh(10);
  auto field = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
  auto reused = make(*mesh, true);
  for (double level : {0.3, 0.1, 0.42, 0.25, 9.0, 0.3}) {
    SCOPED_TRACE(level);
    auto fresh = make(*mesh, false);
    const KiSurfaceMeshUnstructured& a = reused->extractIsosurf(level, *field);
    const KiSurfaceMeshUnstructured& b = fresh->extractIsosurf(level, *field);
    EXPECT_TRUE(isotest::snapshot(a) == isotest::snapshot(b));
    const auto& ta = dynamic_cast<const KeIsosurfTopologyBeforeTessellationI&>(a.getTopology());
    const auto& tb = dynamic_cast<const KeIsosurfTopologyBeforeTessellationI&>(b.getTopology());
    for (std::size_t c = 0; c < ta.getNumCells(); ++c) {
      ASSERT_EQ(ta.getCell(c)->getParentCellIndex(), tb.getCell(c)->getParentCellIndex());
      ASSERT_EQ(ta.getCell(c)->getFirstLocalNodes(), tb.getCell(c)->getFirstLocalNodes());
      ASSERT_EQ(ta.getCell(c)->getSecondLocalNodes(), tb.getCell(c)->getSecondLocalNodes());
    }
  }
}

// A level equal to node values is moved off them: no node lies on an input node, every edge
// factor is strictly inside (0, 1), and the surface stays closed; at the maximum the level
// moves down, so the nodes holding it end up above a surface that still forms; a field equal
// to the level everywhere gives nothing.
TEST(KxIsosurfExtractUnstructured, LevelOnNodeValuesIsNudged) {
  std::unique_ptr<KiVolumeMeshUnstructured> meshes[] = {app::makeHexMesh(20), app::makeTetMesh(20)};
  for (const auto& mesh : meshes) {
    const auto& geo = dynamic_cast<const app::Geometry&>(mesh->getGeometry());
    // Exact lattice values: x = i / 20 and the level 0.5 is held by a whole plane of nodes.
    auto field = app::sampleNodes("x", geo, [](const KbVec3d& p) {
      return std::round(p.x * 20) / 20 + 0.01 * std::round(p.y * 20) / 20;
    });
    auto owner = make(*mesh, true);
    KiIsosurfExtractUnstructured* x = owner.get();
    const auto& kx = dynamic_cast<const KxIsosurfExtractUnstructured&>(*x);
    std::set<std::tuple<double, double, double>> inputNodes;
    for (const KbVec3d& p : geo.coords) inputNodes.emplace(p.x, p.y, p.z);
    for (double level : {0.5, 0.5 + 0.01 * 0.25, field->getMax(), field->getMin()}) {
      SCOPED_TRACE(level);
      // At the minimum the level moves up and the nodes holding it count as below; at the
      // maximum it moves down: a surface forms either way.
      const KiSurfaceMeshUnstructured& r = x->extractIsosurf(level, *field);
      ASSERT_GT(r.getTopology().getNumCells(), 0u);
      const KeInterpolatedGeometryI& ig = kx.getMeshBeforeTessellation().getGeometry();
      for (std::size_t k = 0; k < ig.getNumEdges(); ++k) {
        ASSERT_GT(ig.getEdgeFactor(k), 0.0);
        ASSERT_LT(ig.getEdgeFactor(k), 1.0);
        const KbVec3d p = ig.getCoord(k);
        ASSERT_EQ(inputNodes.count({p.x, p.y, p.z}), 0u);
      }
    }
    app::ScalarSet constant("c", KiDataSet::PER_NODE);
    constant.values.assign(geo.coords.size(), 0.25);
    EXPECT_EQ(x->extractIsosurf(0.25, constant).getTopology().getNumCells(), 0u);
  }
}

// Dead cells never contribute, with or without a caller filter.
TEST(KxIsosurfExtractUnstructured, DeadCells) {
  auto mesh = app::makeTetMesh(10);
  auto field = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
  std::vector<bool> dead(mesh->topology.getNumCells());
  for (std::size_t c = 0; c < dead.size(); ++c) dead[c] = c % 7 == 3;
  mesh->topology.setDead(dead);
  app::CellFilter filter([](std::size_t id) { return id % 2 == 0; });
  auto x = make(*mesh, true);
  for (const KiCellFilterI* f :
       {static_cast<const KiCellFilterI*>(nullptr), static_cast<const KiCellFilterI*>(&filter)}) {
    const KiSurfaceMeshUnstructured& r = x->extractIsosurf(0.3, *field, f);
    const auto& topo = dynamic_cast<const KeIsosurfTopologyBeforeTessellationI&>(r.getTopology());
    ASSERT_GT(topo.getNumCells(), 0u);
    for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
      const std::size_t parent = topo.getCell(c)->getParentCellIndex();
      EXPECT_FALSE(dead[parent]);
      if (f) {
        EXPECT_EQ(parent % 2, 0u);
      }
    }
  }
}

// A field that fails part-way through a read, after a given number of good reads.
class FailingField : public app::ScalarSet {
 public:
  explicit FailingField(const app::ScalarSet& from) : app::ScalarSet(from) {}
  mutable std::atomic<std::size_t> goodReads{SIZE_MAX};
  double get(std::size_t i) const override {
    if (goodReads.fetch_sub(1) == 0) {
      goodReads = 0;
      throw std::runtime_error("field");
    }
    return app::ScalarSet::get(i);
  }
};

// An application field throwing while the surface is cut, or while it is carried: the callback
// pair still closes, the surface is left empty, and the next request with the same inputs
// recomputes rather than keeping what the failed one left.
TEST(KxIsosurfExtractUnstructured, ThrowingFieldLeavesTheNextRequestRecomputing) {
  auto mesh = app::makeTetMesh(6);
  auto sampled = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
  const std::size_t numNodes = mesh->geometry.coords.size();
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    FailingField field(*sampled);
    auto x = make(*mesh, parallel);
    Recorder rec;
    x->setExtractorCallback(&rec);
    x->extractIsosurf(0.3, field);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});

    // The signs read every node once; the cut then reads the field again and fails.
    field.goodReads = numNodes;
    EXPECT_THROW(x->extractIsosurf(0.25, field), std::runtime_error);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
    EXPECT_EQ(x->getExtract().getTopology().getNumCells(), 0u);
    field.goodReads = SIZE_MAX;
    auto fresh = make(*mesh, false);
    fresh->extractIsosurf(0.25, field);
    x->extractIsosurf(0.25, field);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
    ASSERT_GT(x->getExtract().getTopology().getNumCells(), 0u);
    EXPECT_TRUE(isotest::snapshot(x->getExtract()) == isotest::snapshot(fresh->getExtract()));

    field.goodReads = 3;
    EXPECT_THROW(x->extractScalarSet(field), std::runtime_error);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kDataSet});
    field.goodReads = SIZE_MAX;
    const KiScalardSetI& carried = x->extractScalarSet(field);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kDataSet});
    const KiScalardSetI& expected = fresh->extractScalarSet(field);
    ASSERT_EQ(sizeOf(carried), sizeOf(expected));
    for (std::size_t i = 0; i < sizeOf(carried); ++i) EXPECT_EQ(carried.get(i), expected.get(i));
  }
}

// Data sets on the polygons: per node interpolated along the cut edges (a linear field exactly),
// per cell taken from the parent; a repeat recomputes nothing; a new extraction refills the same
// set; an empty surface gives an empty set.
TEST(KxIsosurfExtractUnstructured, DataSetsBeforeTessellation) {
  auto mesh = app::makeTetMesh(12);
  auto field = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
  const auto linear = [](const KbVec3d& p) { return 3 * p.x - p.y + 2 * p.z + 1; };
  auto g = app::sampleNodes("g", mesh->geometry, linear);
  app::Vec3Set v("v", KiDataSet::PER_NODE);
  for (const KbVec3d& p : mesh->geometry.coords) v.values.push_back(p * 2.0);
  app::ScalarSet perCell("cellId", KiDataSet::PER_CELL);
  for (std::size_t c = 0; c < mesh->topology.getNumCells(); ++c) perCell.values.push_back(c * 0.5);

  auto x = make(*mesh, false);
  Recorder rec;
  x->setExtractorCallback(&rec);
  const KiSurfaceMeshUnstructured& r = x->extractIsosurf(0.3, *field);
  rec.takeBegins();

  const KiScalardSetI& gr = x->extractScalarSet(*g);
  EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kDataSet});
  EXPECT_EQ(gr.getName(), "g");
  EXPECT_EQ(gr.getBinding(), KiDataSet::PER_NODE);
  const std::size_t numNodes = r.getTopology().getEndNodeId();
  for (std::size_t i = 0; i < numNodes; ++i) {
    ASSERT_NEAR(gr.get(i), linear(r.getGeometry().getCoord(i)), 1e-12);
  }
  const KiVec3dSetI& vr = x->extractVec3Set(v);
  for (std::size_t i = 0; i < numNodes; ++i) {
    ASSERT_NEAR((vr.get(i) - r.getGeometry().getCoord(i) * 2.0).length(), 0, 1e-12);
  }
  const KiScalardSetI& cr = x->extractScalarSet(perCell);
  rec.takeBegins();
  const auto& topo = dynamic_cast<const KeIsosurfTopologyBeforeTessellationI&>(r.getTopology());
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    ASSERT_EQ(cr.get(c), topo.getCell(c)->getParentCellIndex() * 0.5);
  }

  EXPECT_EQ(&x->extractScalarSet(*g), &gr);
  EXPECT_TRUE(rec.takeBegins().empty());

  x->extractIsosurf(0.25, *field);
  rec.takeBegins();
  EXPECT_EQ(&x->extractScalarSet(*g), &gr);
  EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kDataSet});
  for (std::size_t i = 0; i < r.getTopology().getEndNodeId(); ++i) {
    ASSERT_NEAR(gr.get(i), linear(r.getGeometry().getCoord(i)), 1e-12);
  }

  x->extractIsosurf(7.0, *field);
  EXPECT_EQ(sizeOf(x->extractScalarSet(*g)), 0u);
  EXPECT_EQ(sizeOf(x->extractScalarSet(perCell)), 0u);
}

// With an application tessellator every result is the tessellated mesh, whose nodes are the
// polygons' nodes (a linear field: all on the level); data sets are carried onto it; a new
// tessellator stamp re-tessellates with (true, true, false); moving the nodes updates the
// coordinates with (true, false, false), or (true, true, false) when the tessellated cells
// change.
TEST(KxIsosurfExtractUnstructured, ApplicationTessellator) {
  auto mesh = app::makeHexMesh(10);
  const auto linear = [](const KbVec3d& p) { return p.x + 2 * p.y + 3 * p.z; };
  auto field = app::sampleNodes("f", mesh->geometry, linear);
  ClippingTessellator tess;
  for (bool parallel : {false, true}) {
    auto x = make(*mesh, parallel, &tess);
    Recorder rec;
    x->setExtractorCallback(&rec);
    EXPECT_EQ(x->getExtract().getTopology().getNumCells(), 0u);
    const KiSurfaceMeshUnstructured& r = x->extractIsosurf(2.73, *field);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
    EXPECT_EQ(&r, &x->getExtract());
    ASSERT_NE(dynamic_cast<const KeXtractedTessellatedSurfaceMeshI*>(&r), nullptr);
    const std::size_t numNodes =
        dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(r).getGeometrySize();
    ASSERT_GT(r.getTopology().getNumCells(), 0u);
    for (std::size_t i = 0; i < numNodes; ++i) {
      ASSERT_NEAR(linear(r.getGeometry().getCoord(i)), 2.73, 1e-12);
    }
    // Same surface area as the polygons.
    const auto& kx = dynamic_cast<const KxIsosurfExtractUnstructured&>(*x);
    EXPECT_NEAR(isotest::area(r), isotest::area(kx.getMeshBeforeTessellation()), 1e-12);

    auto g = app::sampleNodes("g", mesh->geometry, [](const KbVec3d& p) { return p.z - p.x; });
    const KiScalardSetI& gr = x->extractScalarSet(*g);
    ASSERT_EQ(sizeOf(gr), numNodes);
    for (std::size_t i = 0; i < numNodes; ++i) {
      const KbVec3d p = r.getGeometry().getCoord(i);
      ASSERT_NEAR(gr.get(i), p.z - p.x, 1e-12);
    }
    app::ScalarSet perCell("cellId", KiDataSet::PER_CELL);
    for (std::size_t c = 0; c < mesh->topology.getNumCells(); ++c) perCell.values.push_back(c);
    const KiScalardSetI& cr = x->extractScalarSet(perCell);
    ASSERT_EQ(sizeOf(cr), r.getTopology().getNumCells());
    rec.takeBegins();

    tess.stamp++;
    x->extractIsosurf(2.73, *field);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
    EXPECT_EQ(sizeOf(x->extractScalarSet(*g)), numNodes);
    rec.takeBegins();

    const isotest::Snapshot before = isotest::snapshot(r);
    translate(mesh->geometry, KbVec3d(0.5, 0, 0));
    x->extractIsosurf(2.73, *field);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kMoved});
    const isotest::Snapshot after = isotest::snapshot(r);
    EXPECT_EQ(after.cells, before.cells);
    for (std::size_t i = 0; i < after.coords.size(); ++i) {
      ASSERT_NEAR((after.coords[i] - before.coords[i] - KbVec3d(0.5, 0, 0)).length(), 0, 1e-12);
    }

    // Clip the polygons left of x = 1 (in the moved mesh), then move back: cells come back.
    tess.clipX = 1.0;
    tess.stamp++;
    x->extractIsosurf(2.73, *field);
    rec.takeBegins();
    const std::size_t clipped = r.getTopology().getNumCells();
    translate(mesh->geometry, KbVec3d(-0.5, 0, 0));
    x->extractIsosurf(2.73, *field);
    EXPECT_EQ(rec.takeBegins(), std::vector<Flags>{kRebuild});
    EXPECT_LT(r.getTopology().getNumCells(), clipped);
    tess.clipX = -std::numeric_limits<double>::infinity();
    tess.stamp++;
  }
}

// Quadratic tetrahedra through the basic tessellator: their triangles and quadrangles come out
// split into triangles, every node on the level of a linear field, with the quadratic cells as
// source cells.
TEST(KxIsosurfExtractUnstructured, QuadraticCellsThroughTheBasicTessellator) {
  auto mesh = isotest::makeQuadTetMesh(4);
  const auto linear = [](const KbVec3d& p) { return 2 * p.x - p.y + 0.5 * p.z; };
  auto field = app::sampleNodes("f", mesh->geometry, linear);
  std::unique_ptr<KiTessellator> tess(KiTessellator::getNewTessellatorBasic());
  auto x = make(*mesh, true, tess.get());
  const auto& r =
      dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(x->extractIsosurf(0.61, *field));
  ASSERT_GT(r.getTopology().getNumCells(), 0u);
  for (std::size_t c = 0; c < r.getTopology().getNumCells(); ++c) {
    EXPECT_EQ(r.getTopology().getCell(c)->getNumNodes(), 3u);
    EXPECT_LT(r.getCellSourceCells()[c], mesh->topology.getNumCells());
  }
  for (std::size_t i = 0; i < r.getGeometrySize(); ++i) {
    ASSERT_NEAR(linear(r.getGeometry().getCoord(i)), 0.61, 1e-12);
  }
  app::ScalarSet perCell("id", KiDataSet::PER_CELL);
  for (std::size_t c = 0; c < mesh->topology.getNumCells(); ++c) perCell.values.push_back(c);
  const KiScalardSetI& ids = x->extractScalarSet(perCell);
  for (std::size_t c = 0; c < r.getTopology().getNumCells(); ++c) {
    EXPECT_EQ(ids.get(c), static_cast<double>(r.getCellSourceCells()[c]));
  }
}

// A copy of the polygons, built serially or in parallel, keeps their numbering, coordinates,
// parents and data sets, and its cells (their node ids and edge ends) outlive the extractor that
// built the original.
TEST(KxIsosurfExtractUnstructured, CloneOfThePolygons) {
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    auto mesh = app::makeHexMesh(6);
    auto field = app::sampleNodes("f", mesh->geometry, app::bumpySphere);
    auto x = make(*mesh, parallel);
    x->extractIsosurf(0.3, *field);
    x->extractScalarSet(*field);
    const auto& before = dynamic_cast<const KeIsosurfMeshBeforeTessellationI&>(x->getExtract());
    std::unique_ptr<KeIsosurfMeshBeforeTessellationI> copy(before.getNewClone());
    EXPECT_TRUE(isotest::snapshot(*copy) == isotest::snapshot(before));
    ASSERT_EQ(copy->getNumScalarSets(), 1u);
    EXPECT_EQ(sizeOf(*copy->getScalarSet(0)), before.getTopology().getEndNodeId());
    for (std::size_t c = 0; c < before.getTopology().getNumCells(); ++c) {
      EXPECT_EQ(copy->getTopology().getCell(c)->getParentCellIndex(),
                before.getTopology().getCell(c)->getParentCellIndex());
    }
    const isotest::Snapshot kept = isotest::snapshot(before);
    std::vector<std::vector<std::size_t>> ends;
    for (std::size_t c = 0; c < before.getTopology().getNumCells(); ++c) {
      const KeXIsosurfaceCellBeforeTessellation* cell = before.getTopology().getCell(c);
      ends.push_back(cell->getFirstLocalNodes().toVector());
      ends.push_back(cell->getSecondLocalNodes().toVector());
    }
    x.reset();
    EXPECT_GT(copy->getTopology().getNumCells(), 0u);
    EXPECT_TRUE(isotest::snapshot(*copy) == kept);
    for (std::size_t c = 0; c < copy->getTopology().getNumCells(); ++c) {
      const KeXIsosurfaceCellBeforeTessellation* cell = copy->getTopology().getCell(c);
      ASSERT_EQ(cell->getFirstLocalNodes(), ends[2 * c]) << c;
      ASSERT_EQ(cell->getSecondLocalNodes(), ends[2 * c + 1]) << c;
    }
  }
}

}  // namespace

}  // namespace test_kx_isosurf_extract_unstructured
