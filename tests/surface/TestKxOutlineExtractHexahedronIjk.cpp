// Outline of hexahedron-ijk meshes: goldens, the unstructured volume outline as oracle, carried
// sets with their binding checks and callbacks, change detection, bad ids and oversized meshes.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BlockMesh.h"
#include "IjkSkinTestMeshes.h"
#include "OutlineTestSupport.h"
#include "RecordingCallback.h"
#include "gridlux/KiOutlineExtractUnstructured.h"
#include "gridlux/KiOutlineExtractUnstructuredIjk.h"
#include "gridlux/KxExtractError.h"
#include "results/KeOutlineMesh.h"

namespace test_kx_outline_extract_hexahedron_ijk {

namespace {

using namespace outlinetest;
using C = app::RecordingCallback::Call;
using Extractor = std::unique_ptr<KiOutlineExtractUnstructuredIjk>;

// The unit cube of N^3 hexahedra, as a hexahedron-ijk mesh and as an unstructured one.
struct Cube {
  // Members are initialised in declaration order, and mesh is built from hex->geometry and
  // topology, so it has to stay declared after both of them.
  std::unique_ptr<app::HexMesh> hex;
  app::HexaTopologyIjk topology;
  app::HexahedronIjkMesh mesh;
  // The same n goes to both forms, so hex and mesh describe the same n * n * n cells and their
  // outlines can be compared segment by segment.
  explicit Cube(std::size_t n)
      : hex(app::makeHexMesh(n)), topology(n, n, n, 0), mesh(hex->geometry, topology) {}
};

using FilterIjk = ijkskin::FunctionFilterIjk;

// The same filter by linear cell id of an n^3 block.
struct FilterI : KiCellFilterI {
  // Held by reference: the wrapped filter has to outlive this object.
  const FilterIjk& ijk;
  std::size_t n;
  FilterI(const FilterIjk& f, std::size_t size) : ijk(f), n(size) {}
  bool acceptCell(std::size_t id) const override {
    // Undoes id = i + n (j + n k). For n = 3, id 14 gives i = 14 % 3 = 2, j = 4 % 3 = 1 and k = 14
    // / 9 = 1; back again, 2 + 3 (1 + 3) = 14.
    return ijk.accept(id % n, (id / n) % n, id / (n * n));
  }
  // The stamp is the wrapped filter's own, so renewing that one stamp marks both filters as
  // changed.
  std::size_t getTimeStamp() const override { return ijk.stamp; }
};

// Values by linear id: 3 id + 1, or (id, 2 id, 0).
template <typename T>
struct IdSetI : KiDataSetI<T> {
  KiDataSet::DataBinding binding;
  // Taken once at construction, so asking again for the same set shows an unchanged stamp. The
  // filled-once checks below depend on that.
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit IdSetI(KiDataSet::DataBinding b) : binding(b) {}
  T get(std::size_t id) const override {
    // The choice must be made at compile time: in a plain if, both returns would have to convert
    // to T, and a vector does not convert to double.
    if constexpr (std::is_same<T, double>::value) {
      return 3.0 * double(id) + 1;
    } else {
      return KbVec3d(double(id), 2.0 * double(id), 0);
    }
  }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "ids"; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  T getMin() const override { return get(0); }
  T getMax() const override { return get(1); }
};

// Gives the tests access to the node ids and cell ids of the result. The cast is to a reference,
// so a result of another type throws std::bad_cast instead of yielding null.
const KeOutlineMesh& outline(const KiLineMeshUnstructured& m) {
  return dynamic_cast<const KeOutlineMesh&>(m);
}

TEST(KxOutlineExtractHexahedronIjk, Goldens) {
  struct Case {
    std::size_t ni, nj, nk, cells, nodes;
  };
  // A box has four edges in each direction, cut into unit segments: 4 (ni + nj + nk) cells, so
  // 2x1x1 gives 16. With shared nodes there are 8 corners plus 4 (ni + nj + nk - 3) nodes between
  // them, so 2x2x2 gives 8 + 12 = 20.
  for (const Case& c : {Case{1, 1, 1, 12, 8}, Case{2, 1, 1, 16, 12}, Case{2, 2, 2, 24, 20}}) {
    app::HexaTopologyIjk topology(c.ni, c.nj, c.nk, 5);
    // Geometry and topology receive the same four numbers, so that a node id used by a cell names
    // the matching lattice point.
    const ijkskin::LatticeGeometry geometry({c.ni, c.nj, c.nk, 5}, ijkskin::identity);
    const app::HexahedronIjkMesh mesh(geometry, topology);
    Extractor ex(KiOutlineExtractUnstructuredIjk::getNewInstance(mesh, true, nullptr));
    const KeOutlineMesh& m = outline(ex->extractOutline());
    EXPECT_EQ(m.getTopology().getNumCells(), c.cells);
    EXPECT_EQ(m.getGeometrySize(), c.nodes) << "nodes are shared";
    EXPECT_FALSE(hasRepeats(segments(m)));
    // Lattice steps have length 1, so the total equals the segment count: 16 for 2x1x1. A missing
    // or doubled segment would change it.
    EXPECT_DOUBLE_EQ(totalLength(m), 4.0 * double(c.ni + c.nj + c.nk));
    for (std::size_t n = 0; n < m.getGeometrySize(); ++n) {
      // getNodeIds maps a result node to its node in the input mesh, so both must have the same
      // position.
      EXPECT_EQ(m.getGeometry().getCoord(n), geometry.getCoord(m.getNodeIds()[n]));
    }
  }
}

TEST(KxOutlineExtractHexahedronIjk, SameEdgesAsTheUnstructuredOutline) {
  // The fixed seed makes each run reproduce the same cell subsets.
  std::mt19937 rng(3);
  for (int r = 0; r < 6; ++r) {
    const std::size_t n = 3;
    Cube cube(n);
    // The lambda below captures this pointer by value, so the bits stay alive for as long as any
    // copy of the lambda does.
    auto bits = std::make_shared<std::vector<bool>>();
    // Run 0 accepts every cell and, because || stops early, draws nothing from the generator.
    // Later runs accept about two cells in three.
    for (std::size_t c = 0; c < n * n * n; ++c) bits->push_back(r == 0 || rng() % 3 != 0);
    const FilterIjk filter([bits, n](std::size_t i, std::size_t j, std::size_t k) {
      // The index runs fastest in i, which is the order FilterI undoes; otherwise the two filters
      // would accept different cells.
      return (*bits)[i + n * (j + n * k)];
    });
    const FilterI byId(filter, n);
    Extractor ex(KiOutlineExtractUnstructuredIjk::getNewInstance(cube.mesh));
    // Run 0 passes no filter at all, so the unfiltered path is compared too. The result is then
    // the common reference for the serial and the parallel unstructured outline.
    const auto expected = segments(ex->extractOutline(r == 0 ? nullptr : &filter));
    EXPECT_FALSE(hasRepeats(expected));
    for (bool parallel : {false, true}) {
      std::unique_ptr<KiOutlineExtractUnstructured> un(
          KiOutlineExtractUnstructured::getNewInstance(*cube.hex, parallel));
      EXPECT_EQ(segments(un->extractOutline(r == 0 ? nullptr : &byId)), expected)
          << "run " << r << (parallel ? " parallel" : " serial");
    }
  }
}

// Hexahedra by (i, j, k) over a flat array of eight node ids each, cell i + n (j + n k); counts
// the cells read.
struct ListHexahedra : KiHexahedronTopologyExplicitIjk {
  // `end` is an exclusive bound: node ids run from 0 to end - 1.
  std::size_t n, end;
  std::vector<std::size_t> ids;
  // Mutable because the counting method is const, and atomic because a parallel walk may call it
  // from several threads at once.
  mutable std::atomic<std::size_t> reads{0};
  ListHexahedra(std::size_t size, std::vector<std::size_t> cells, std::size_t endNodeId)
      : n(size), end(endNodeId), ids(std::move(cells)) {}
  std::size_t getNumCellsI() const override { return n; }
  std::size_t getNumCellsJ() const override { return n; }
  std::size_t getNumCellsK() const override { return n; }
  std::size_t getEndNodeId() const override { return end; }
  // The ids do not change after construction, so a constant stamp is enough.
  std::size_t getTimeStamp() const override { return 1; }
  void getCellNodeIds(std::size_t i, std::size_t j, std::size_t k, std::size_t& n0, std::size_t& n1,
                      std::size_t& n2, std::size_t& n3, std::size_t& n4, std::size_t& n5,
                      std::size_t& n6, std::size_t& n7) const override {
    ++reads;
    // Each cell takes eight consecutive ids. For n = 4, cell (1, 2, 3) has index 1 + 4 (2 + 12) =
    // 57, so its ids start at 456. The array must hold 8 n^3 entries.
    const std::size_t* c = &ids[8 * (i + n * (j + n * k))];
    n0 = c[0], n1 = c[1], n2 = c[2], n3 = c[3], n4 = c[4], n5 = c[5], n6 = c[6], n7 = c[7];
  }
};

// Cubes whose cells are cut loose at random corners (a copy of the node, moved): the cracks give
// inner skin faces. The outline has the segments of the unstructured outline of the same
// hexahedra; serially each cell is read once; the parallel walk (in slabs at n = 16) gives the
// serial result, order included.
TEST(KxOutlineExtractHexahedronIjk, CrackedCubesMatchTheUnstructuredOutline) {
  std::mt19937 rng(5);
  // Size 4 appears twice on purpose: the generator runs on between rounds, so the second round
  // gets different cracks.
  for (std::size_t n : {4, 4, 16}) {
    SCOPED_TRACE("n " + std::to_string(n));
    std::unique_ptr<app::HexMesh> hex = app::makeHexMesh(n);
    std::vector<std::size_t> ids;
    std::size_t corner[8];
    for (std::size_t k = 0; k < n; ++k) {
      for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < n; ++i) {
          app::hexNodes(n, i, j, k, corner);
          if (rng() % 4 == 0) {
            // A reference into corner, so assigning to it below changes the id this cell will
            // store. Neighbouring cells keep the old node, and that opens the crack.
            std::size_t& cut = corner[rng() % 8];
            // The sum is a temporary computed before push_back runs, so a reallocation of coords
            // cannot disturb it.
            hex->geometry.coords.push_back(hex->geometry.coords[cut] + KbVec3d(0.01, 0.02, 0.03));
            // The copy was appended last, so its id is the new size minus one.
            cut = hex->geometry.coords.size() - 1;
          }
          ids.insert(ids.end(), corner, corner + 8);
        }
      }
    }
    // Read only after the loop, since each cut adds a node; an earlier value would leave the
    // copies outside the id range.
    const std::size_t end = hex->geometry.coords.size();
    // The unstructured mesh receives the same id list, so both extractors see identical cracks.
    hex->topology.setCells(ids, 8, end);
    ListHexahedra topology(n, ids, end);
    const app::HexahedronIjkMesh mesh(hex->geometry, topology);

    std::unique_ptr<KiOutlineExtractUnstructured> un(
        KiOutlineExtractUnstructured::getNewInstance(*hex));
    const auto expected = segments(un->extractOutline());
    Extractor serial(KiOutlineExtractUnstructuredIjk::getNewInstance(mesh));
    // The dump is compared as text, so it also pins the order of nodes and cells, which the
    // segment comparison with the other extractor does not need.
    const std::string dump = stubs::dump(static_cast<const KiMesh&>(serial->extractOutline()));
    // 64 reads for n = 4 and 4096 for n = 16. The check has to come before the parallel
    // extraction, which reads the same topology and raises the counter.
    EXPECT_EQ(topology.reads.load(), n * n * n);
    EXPECT_EQ(segments(serial->getExtract()), expected);
    Extractor parallel(KiOutlineExtractUnstructuredIjk::getNewInstance(mesh, true, nullptr));
    EXPECT_EQ(stubs::dump(static_cast<const KiMesh&>(parallel->extractOutline())), dump);
  }
}

TEST(KxOutlineExtractHexahedronIjk, SetsBindingsAndCallbacks) {
  Cube cube(2);
  Extractor ex(KiOutlineExtractUnstructuredIjk::getNewInstance(cube.mesh));
  app::RecordingCallback rec;
  ex->setExtractorCallback(&rec);
  // The reference is kept through all later extractions: the extractor refills this same mesh
  // object, so m shows the latest outline.
  const KeOutlineMesh& m = outline(ex->extractOutline());
  // Drops the calls of the first outline, so that the next comparison sees only what the set
  // extraction reports.
  rec.calls.clear();

  const IdSetI<double> perNode(KiDataSet::PER_NODE);
  const KiScalardSetI& s = ex->extractScalarSet(perNode);
  for (std::size_t n = 0; n < m.getGeometrySize(); ++n) {
    // A carried value belongs to the input node: if result node n stems from node 5, the value
    // must be 3 * 5 + 1 = 16.
    EXPECT_EQ(s.get(n), 3.0 * double(m.getNodeIds()[n]) + 1);
  }
  // A second request for an unchanged set returns the same object and, as the next check shows,
  // adds no calls.
  EXPECT_EQ(&ex->extractScalarSet(perNode), &s);
  EXPECT_EQ(rec.calls, (std::vector<C>{{true, false, false, true}, {false, false, false, true}}))
      << "filled once, reported once";

  const stubs::DataSetIjk<KbVec3d> perCell(KiDataSet::PER_CELL);
  const KiVec3dSetI& v = ex->extractVec3Set(perCell);
  for (std::size_t c = 0; c < m.getTopology().getNumCells(); ++c) {
    const std::size_t id = m.getCellIds()[c];
    // The expected value is the cell's own (i, j, k) from its linear id in the 2x2x2 block: id 5
    // gives (1, 0, 1).
    EXPECT_EQ(v.get(c), KbVec3d(double(id % 2), double((id / 2) % 2), double(id / 4)));
    // The segment lies on that cell's box.
    for (std::size_t e = 0; e < 2; ++e) {
      // The unit cube has two cells per direction, each 0.5 wide. Doubling the coordinates puts
      // them in cell units, so that cell i spans i to i + 1.
      const KbVec3d p = 2.0 * m.getGeometry().getCoord(m.getTopology().getCell(c)->getNodeIndex(e));
      EXPECT_TRUE(p.x >= v.get(c).x && p.x <= v.get(c).x + 1 && p.y >= v.get(c).y &&
                  p.y <= v.get(c).y + 1 && p.z >= v.get(c).z && p.z <= v.get(c).z + 1);
    }
  }

  // Refused bindings: message, KxExtractError, nothing attached or refilled.
  const stubs::DataSetIjk<double> scalarPerNodeIjk(KiDataSet::PER_NODE);
  const stubs::DataSetIjk<KbVec3d> vecPerNodeIjk(KiDataSet::PER_NODE);
  const IdSetI<double> scalarPerCellI(KiDataSet::PER_CELL);
  const IdSetI<KbVec3d> vecPerCellI(KiDataSet::PER_CELL);
  // The accepted pairings are per-node sets addressed by linear id and per-cell sets addressed by
  // (i, j, k). These four cases are the opposite pairings, for scalars and vectors.
  const std::pair<std::function<void()>, std::string> refused[] = {
      {[&] { ex->extractScalarSet(scalarPerNodeIjk); },
       "Extraction of dataset of type KiScalardSetIjk must have a binding PER_CELL\n"},
      {[&] { ex->extractScalarSet(scalarPerCellI); },
       "Extraction of dataset of type KiScalardSetI must have a binding PER_NODE\n"},
      {[&] { ex->extractVec3Set(vecPerNodeIjk); },
       "Extraction of dataset of type KiVec3dSetIjk must have a binding PER_CELL\n"},
      {[&] { ex->extractVec3Set(vecPerCellI); },
       "Extraction of dataset of type KiVec3dSetI must have a binding PER_NODE\n"},
  };
  const std::string before = stubs::dump(static_cast<const KiMesh&>(m));
  rec.calls.clear();
  for (const auto& r : refused) {
    // Output is captured anew for each case, so every message is compared alone and in full,
    // including its line end.
    testing::internal::CaptureStdout();
    EXPECT_THROW(r.first(), KxExtractError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), r.second);
  }
  EXPECT_EQ(stubs::dump(static_cast<const KiMesh&>(m)), before);
  EXPECT_TRUE(rec.calls.empty());

  // A rebuild refills on the next request.
  cube.hex->geometry.touch();
  rec.calls.clear();
  ex->extractOutline();
  EXPECT_EQ(rec.calls, (std::vector<C>{{true, true, false, false}, {false, true, false, false}}));
  EXPECT_EQ(&ex->extractScalarSet(perNode), &s);
  // The count stays at the two calls of the outline: a moved geometry leaves node ids as they
  // were, so the carried values still fit and need no refill.
  EXPECT_EQ(rec.calls.size(), 2u) << "a geometry move keeps the sets";
  const FilterIjk half([](std::size_t i, std::size_t, std::size_t) { return i == 0; });
  // The filter keeps only the cells with i = 0, which changes the numbering, so the set has to be
  // filled again on the next request.
  ex->extractOutline(&half);
  rec.calls.clear();
  const KiScalardSetI& again = ex->extractScalarSet(perNode);
  // Exactly one pair of calls, this time for the refill.
  EXPECT_EQ(rec.calls.size(), 2u);
  for (std::size_t n = 0; n < m.getGeometrySize(); ++n) {
    EXPECT_EQ(again.get(n), 3.0 * double(m.getNodeIds()[n]) + 1);
  }
}

TEST(KxOutlineExtractHexahedronIjk, GeometryMoveKeepsNumbering) {
  Cube cube(2);
  Extractor ex(KiOutlineExtractUnstructuredIjk::getNewInstance(cube.mesh));
  app::RecordingCallback rec;
  ex->setExtractorCallback(&rec);
  const KeOutlineMesh& m = outline(ex->extractOutline());
  // A copy, not a reference, since m is updated in place and a reference would compare the list
  // with itself.
  const std::vector<std::size_t> ids = m.getNodeIds();
  const std::size_t topologyStamp = m.getTopology().getTimeStamp();
  rec.calls.clear();
  ex->extractOutline();
  // Neither stamp has changed, so the second extraction does no work and reports nothing.
  EXPECT_TRUE(rec.calls.empty());
  for (KbVec3d& p : cube.hex->geometry.coords) p = p * 3.0;
  cube.hex->geometry.touch();
  ex->extractOutline();
  EXPECT_EQ(rec.calls, (std::vector<C>{{true, true, false, false}, {false, true, false, false}}));
  EXPECT_EQ(m.getNodeIds(), ids);
  EXPECT_EQ(m.getTopology().getTimeStamp(), topologyStamp);
  // The cube's edges grow from length 1 to 3, and 12 edges of length 3 make 36.
  EXPECT_DOUBLE_EQ(totalLength(m), 36.0);
}

TEST(KxOutlineExtractHexahedronIjk, EmptyInputsDeadCellsAndFilters) {
  Cube cube(2);
  Extractor ex(KiOutlineExtractUnstructuredIjk::getNewInstance(cube.mesh));
  const FilterIjk none([](std::size_t, std::size_t, std::size_t) { return false; });
  EXPECT_EQ(ex->extractOutline().getTopology().getNumCells(), 24u);
  EXPECT_EQ(ex->extractOutline(&none).getTopology().getNumCells(), 0u);
  // A filter that refuses every cell leaves no nodes behind either, not only no segments.
  EXPECT_EQ(outline(ex->getExtract()).getGeometrySize(), 0u);

  app::HexaTopologyIjk topology(2, 2, 1, 0);
  const ijkskin::LatticeGeometry geometry({2, 2, 1, 0}, ijkskin::identity);
  const app::HexahedronIjkMesh mesh(geometry, topology);
  Extractor dead(KiOutlineExtractUnstructuredIjk::getNewInstance(mesh));
  // Set after the extractor was created but before its first extraction: the topology is read when
  // the outline is requested, so no new stamp is needed yet.
  topology.deadFlag = true;
  topology.dead = {{1, 1, 0}};
  const FilterIjk notch(
      [](std::size_t i, std::size_t j, std::size_t) { return !(i == 1 && j == 1); });
  Extractor filtered(KiOutlineExtractUnstructuredIjk::getNewInstance(mesh));
  EXPECT_EQ(segments(dead->extractOutline()), segments(filtered->extractOutline(&notch)));

  topology.deadFlag = false;
  topology.nk = 0;
  // This extractor has already worked on the topology, so the change to nk is only noticed through
  // a newer stamp.
  topology.stamp = KxTimeStamp::getTimeStamp();
  app::RecordingCallback rec;
  dead->setExtractorCallback(&rec);
  EXPECT_EQ(dead->extractOutline().getTopology().getNumCells(), 0u);
  // The third flag is set here, unlike after a mere geometry move, because the topology was
  // rebuilt, even though the result is empty.
  EXPECT_EQ(rec.calls, (std::vector<C>{{true, true, true, false}, {false, true, true, false}}));
}

// Hexahedra naming a node id at or above the end node id once `broken` is set.
struct BrokenTopology : app::HexaTopologyIjk {
  bool broken = false;
  BrokenTopology() : app::HexaTopologyIjk(2, 1, 1, 0) {}
  std::size_t getEndNodeId() const override {
    // A cell has eight distinct nodes, and only six ids lie below 6, so the very first cell must
    // break the bound.
    return broken ? 6 : app::HexaTopologyIjk::getEndNodeId();
  }
};

TEST(KxOutlineExtractHexahedronIjk, NodeIdOutOfRangeChangesNothing) {
  BrokenTopology topology;
  const ijkskin::LatticeGeometry geometry({2, 1, 1, 0}, ijkskin::identity);
  const app::HexahedronIjkMesh mesh(geometry, topology);
  Extractor ex(KiOutlineExtractUnstructuredIjk::getNewInstance(mesh));
  app::RecordingCallback rec;
  ex->setExtractorCallback(&rec);
  const std::string before = stubs::dump(static_cast<const KiMesh&>(ex->extractOutline()));
  topology.broken = true;
  // Without a newer stamp the extractor would take the mesh as unchanged and would not read the
  // cells again.
  topology.stamp = KxTimeStamp::getTimeStamp();
  rec.calls.clear();
  try {
    ex->extractOutline();
    FAIL() << "expected std::out_of_range";
  } catch (const std::out_of_range& e) {
    const std::string what = e.what();
    // The message has to name the offending cell, and the next check looks for the bound it broke.
    EXPECT_NE(what.find("(0,0,0)"), std::string::npos) << what;
    EXPECT_NE(what.find("6"), std::string::npos) << what;
  }
  EXPECT_TRUE(rec.calls.empty());
  // The failed extraction must leave the previous outline intact, including its order and
  // numbering.
  EXPECT_EQ(stubs::dump(static_cast<const KiMesh&>(ex->getExtract())), before);
  // The stamp is deliberately not renewed: the rebuild below can then only come from the failed
  // call not having recorded the stamps it saw.
  topology.broken = false;
  ex->extractOutline();
  EXPECT_EQ(rec.calls.size(), 2u) << "stamps stayed unrecorded: the repaired mesh rebuilds";
}

// Counts or node ids beyond 2^31 - 1, on a topology that must never be asked for a cell.
struct HugeTopology : KiHexahedronTopologyExplicitIjk {
  std::size_t ni, nj, nk, end;
  HugeTopology(std::size_t i, std::size_t j, std::size_t k, std::size_t e)
      : ni(i), nj(j), nk(k), end(e) {}
  std::size_t getNumCellsI() const override { return ni; }
  std::size_t getNumCellsJ() const override { return nj; }
  std::size_t getNumCellsK() const override { return nk; }
  std::size_t getEndNodeId() const override { return end; }
  std::size_t getTimeStamp() const override { return 1; }
  void getCellNodeIds(std::size_t, std::size_t, std::size_t, std::size_t&, std::size_t&,
                      std::size_t&, std::size_t&, std::size_t&, std::size_t&, std::size_t&,
                      std::size_t&) const override {
    // std::length_error derives from std::logic_error, not the other way round, so a cell read
    // cannot satisfy the EXPECT_THROW for std::length_error below.
    throw std::logic_error("no cell may be read");
  }
};

TEST(KxOutlineExtractHexahedronIjk, OversizedMeshesAreRefused) {
  const std::size_t big = std::size_t(1) << 16;
  const stubs::GeometryI geometry;
  // The first three cases exceed the limit by cell count. The last has a single cell, so only its
  // end node id can cause the refusal.
  const HugeTopology cases[] = {
      {big, big, 1, 8},                     // 2^32 cells
      {big / 2, big, 1, 8},                 // 2^31 cells
      {SIZE_MAX / 2, 4, 3, 8},              // a product overflowing size_t
      {1, 1, 1, std::size_t(INT_MAX) + 1},  // 2^31 node ids
  };
  for (const HugeTopology& t : cases) {
    const app::HexahedronIjkMesh mesh(geometry, t);
    Extractor ex(KiOutlineExtractUnstructuredIjk::getNewInstance(mesh));
    app::RecordingCallback rec;
    ex->setExtractorCallback(&rec);
    EXPECT_THROW(ex->extractOutline(), std::length_error);
    EXPECT_TRUE(rec.calls.empty());
    // The extract can still be read after the refusal and is empty, as nothing was ever built.
    EXPECT_EQ(ex->getExtract().getTopology().getNumCells(), 0u);
  }
}

// A topology whose cell reads throw while `failing` is set.
struct FailingTopology : app::HexaTopologyIjk {
  mutable bool failing = true;
  FailingTopology() : app::HexaTopologyIjk(1, 1, 1, 0) {}
  void getCellNodeIds(std::size_t i, std::size_t j, std::size_t k, std::size_t& n0, std::size_t& n1,
                      std::size_t& n2, std::size_t& n3, std::size_t& n4, std::size_t& n5,
                      std::size_t& n6, std::size_t& n7) const override {
    // Thrown from inside the walk, as an application's own callback might do. The extractor must
    // let the exception out with its type unchanged.
    if (failing) throw std::runtime_error("application failed");
    app::HexaTopologyIjk::getCellNodeIds(i, j, k, n0, n1, n2, n3, n4, n5, n6, n7);
  }
};

TEST(KxOutlineExtractHexahedronIjk, ApplicationExceptionsPassThrough) {
  FailingTopology topology;
  const ijkskin::LatticeGeometry geometry({1, 1, 1, 0}, ijkskin::identity);
  const app::HexahedronIjkMesh mesh(geometry, topology);
  Extractor ex(KiOutlineExtractUnstructuredIjk::getNewInstance(mesh));
  EXPECT_THROW(ex->extractOutline(), std::runtime_error);
  topology.failing = false;
  // The topology keeps its stamp, so this also shows that a failed attempt is not recorded as
  // done. One cube gives 12 edges.
  EXPECT_EQ(ex->extractOutline().getTopology().getNumCells(), 12u);
}

}  // namespace

}  // namespace test_kx_outline_extract_hexahedron_ijk
