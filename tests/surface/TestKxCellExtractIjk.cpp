// Cell extraction of structured, unstructured-ijk and hexahedron-ijk volume meshes and of
// structured surface meshes: every kind against the unstructured extractor on the same cells
// given explicitly, list translation, filters, views, callbacks and binding checks.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "CellExtractTestSupport.h"
#include "SkinTestMeshes.h"
#include "UnitCubeMesh.h"
#include "gridlux/KiCellExtractIj.h"
#include "gridlux/KiCellExtractIjk.h"
#include "gridlux/KiCellExtractUnstructured.h"
#include "gridlux/KiCellExtractUnstructuredIjk.h"
#include "surface/KxCellExtractIj.h"
#include "surface/KxCellExtractIjk.h"

namespace test_kx_cell_extract_ijk {

namespace {

using app::callPair;
using celltest::Recorder;
using celltest::same;
using celltest::snapshot;
using Ids = std::vector<std::size_t>;
using CellIjk = KiCellExtractIjk::CellIjk;
using CellIj = KiCellExtractIj::CellIj;

// Compares cell extraction on block meshes with the unstructured extractor run on the same cells
// written out explicitly. The volume tests share one small block: Kinds owns the application
// objects, and blocks() pairs an extractor for each kind with its reference mesh. Each comparison
// sends the same request to both sides, then checks polygon counts, snapshots and carried sets.
// Other tests look at the engine behind the block extractor, at tessellator use, at binding checks
// and at a topology that reuses one cell object. Ids run with i fastest throughout, which is what
// lets flat lists and index triples name the same cell.
constexpr std::size_t NI = 3, NJ = 2, NK = 2;

// Nodes outnumber cells by one along each axis, hence the strides of 4 and 4 * 3. Node (1, 2, 1)
// is 1 + 4 * (2 + 3 * 1) = 21, and the ids run from 0 to 35.
std::size_t latticeNode(std::size_t i, std::size_t j, std::size_t k) {
  return i + (NI + 1) * (j + (NJ + 1) * k);
}

// Cell (2, 1, 1) is 2 + 3 * (1 + 2 * 1) = 11, the last of the 12. Indices are not checked: (NI, 0,
// 0) would give 3, the id of cell (0, 1, 0).
std::size_t cellId(std::size_t i, std::size_t j, std::size_t k) { return i + NI * (j + NJ * k); }

// Each id gets its own value, so a mixed-up node shows. Multiples of one half are exact in a
// double, so results can be compared for equality.
double nodeValue(std::size_t id) { return 1.0 + 0.5 * static_cast<double>(id); }

// The products bend the grid lines, so neither a box nor three axes could stand in for this
// geometry: node (1, 2, 1) lies near (1.4, 1.8, 1.1).
KbVec3d curved(std::size_t i, std::size_t j, std::size_t k) {
  const double x = static_cast<double>(i), y = static_cast<double>(j), z = static_cast<double>(k);
  return KbVec3d(x + 0.1 * y * y, y - 0.2 * z, z + 0.05 * x * y);
}

// An unstructured volume mesh of explicit cells over a coordinate list.
template <typename Cell>
struct ExplicitVolume : KiVolumeMeshUnstructured {
  app::Geometry geometry;
  stubs::ExplicitTopology<KiVolumeTopologyExplicitI, Cell> topology{{}, 0, 0};
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return topology; }
};

// A per-node set by (i, j, k) whose value at node (i, j, k) is nodeValue of its lattice id.
struct NodeSetIjk : stubs::DataSetIjk<double> {
  NodeSetIjk() : stubs::DataSetIjk<double>(KiDataSet::PER_NODE) {}
  // Values are computed from the indices without the node offset, as the structured kinds are
  // addressed by (i, j, k) and not by node id.
  double get(std::size_t i, std::size_t j, std::size_t k) const override {
    return nodeValue(latticeNode(i, j, k));
  }
  std::string getName() const override { return "nodes"; }
};

// One structured or ijk block of NI x NJ x NK cells, its extractor, and the same cells as an
// explicit unstructured mesh with the reference extractor.
struct Block {
  std::string name;
  // Made from a mesh that belongs to Kinds, so the Kinds object has to outlive the block.
  std::unique_ptr<KiCellExtractIjk> extractor;
  // The block owns only the explicit mesh; the test creates the reference extractor from it.
  std::unique_ptr<KiVolumeMeshUnstructured> reference;
  // The result of the per-node set of nodeValue through the form this kind takes.
  std::function<const KiScalardSetI&(KiCellExtractIjk&)> carryNodes;
};

// Application objects of every kind, kept alive for the blocks.
struct Kinds {
  // Member order matters here: the meshes below are constructed from the geometries and topologies
  // above them, which must already exist.
  stubs::TopologyIjk grid{NI, NJ, NK};
  stubs::GeometryRegular box{KbVec3d(0, 0, 0), KbVec3d(NI, NJ, NK)};
  stubs::GeometryRectilinear axes;
  app::GeometryIjk curvedGeometry{curved};
  app::RegularMesh regular{box, grid};
  app::RectilinearMesh rectilinear{axes, grid};
  app::CurvilinearMesh curvilinear{curvedGeometry, grid};
  // Unstructured-ijk: hexahedra as application cells; hexahedron-ijk: node ids offset by 5.
  stubs::VolumeTopologyIjk cellsIjk{NI, NJ, NK};
  app::HexaTopologyIjk hexaIjk{NI, NJ, NK, 5};
  app::Geometry lattice, shifted;
  app::UnstructuredIjkMesh unstructuredIjk{lattice, cellsIjk};
  app::HexahedronIjkMesh hexahedronIjk{shifted, hexaIjk};
  NodeSetIjk nodesIjk;
  app::ScalarSet nodes{"nodes", KiDataSet::PER_NODE};
  // The same values moved up by 5 places, for the mesh whose node ids are offset by 5.
  app::ScalarSet shiftedNodes{"nodes", KiDataSet::PER_NODE};

  Kinds() {
    // With i innermost, each position in the list equals latticeNode(i, j, k), so the list can be
    // indexed by node id.
    for (std::size_t k = 0; k <= NK; ++k)
      for (std::size_t j = 0; j <= NJ; ++j)
        for (std::size_t i = 0; i <= NI; ++i) lattice.coords.push_back(curved(i, j, k));
    // The five fillers lie far from the block, whose coordinates stay below 4, so an extractor
    // that forgot the offset would give visibly wrong points.
    shifted.coords.assign(5, KbVec3d(9, 9, 9));
    shifted.coords.insert(shifted.coords.end(), lattice.coords.begin(), lattice.coords.end());
    for (std::size_t id = 0; id < lattice.coords.size(); ++id)
      nodes.values.push_back(nodeValue(id));
    // Node values start at 1.0, so a -1.0 in a result would reveal a read below the offset.
    shiftedNodes.values.assign(5, -1.0);
    shiftedNodes.values.insert(shiftedNodes.values.end(), nodes.values.begin(), nodes.values.end());
    // Exclusive end of the node ids, 4 * 3 * 3 = 36.
    cellsIjk.endNode = lattice.coords.size();
    // Cells are appended in cellId order, which lets blocks() copy this list unchanged into the
    // explicit topology.
    for (std::size_t k = 0; k < NK; ++k)
      for (std::size_t j = 0; j < NJ; ++j)
        for (std::size_t i = 0; i < NI; ++i) {
          Ids ids(8);
          // Corners go round the k face and then round the k + 1 face in the same sense, the order
          // explicitHexahedra uses too.
          const std::size_t c[8][3] = {
              {i, j, k},     {i + 1, j, k},     {i + 1, j + 1, k},     {i, j + 1, k},
              {i, j, k + 1}, {i + 1, j, k + 1}, {i + 1, j + 1, k + 1}, {i, j + 1, k + 1}};
          for (int n = 0; n < 8; ++n) ids[n] = latticeNode(c[n][0], c[n][1], c[n][2]);
          cellsIjk.cells.emplace_back(ids, app::hexFacets(), 12);
        }
  }

  // The cells of a block as explicit hexahedra over node ids offset by `offset`, with the
  // coordinates of `point` and the dead cells of the grid.
  std::unique_ptr<KiVolumeMeshUnstructured> explicitHexahedra(
      const std::function<KbVec3d(std::size_t, std::size_t, std::size_t)>& point,
      std::size_t offset, const std::set<std::array<std::size_t, 3>>& dead) const {
    auto mesh = std::make_unique<ExplicitVolume<KxHexahedronCell>>();
    // The fillers take ids 0 to offset - 1, so the first block node gets the id offset. With an
    // offset of 0 there are none.
    mesh->geometry.coords.assign(offset, KbVec3d(9, 9, 9));
    for (std::size_t k = 0; k <= NK; ++k)
      for (std::size_t j = 0; j <= NJ; ++j)
        for (std::size_t i = 0; i <= NI; ++i) mesh->geometry.coords.push_back(point(i, j, k));
    for (std::size_t k = 0; k < NK; ++k)
      for (std::size_t j = 0; j < NJ; ++j)
        for (std::size_t i = 0; i < NI; ++i) {
          // Turns lattice indices into a node id of this mesh, offset included.
          auto n = [&](std::size_t a, std::size_t b, std::size_t c) {
            return offset + latticeNode(a, b, c);
          };
          mesh->topology.cells.emplace_back(n(i, j, k), n(i + 1, j, k), n(i + 1, j + 1, k),
                                            n(i, j + 1, k), n(i, j, k + 1), n(i + 1, j, k + 1),
                                            n(i + 1, j + 1, k + 1), n(i, j + 1, k + 1));
          // The dead set is read now, while the mesh is built; cells marked dead later would not
          // reach the reference.
          if (dead.count({i, j, k})) mesh->topology.dead.insert(i + NI * (j + NJ * k));
        }
    // Counts the fillers as well: 36 without an offset, 41 with an offset of 5.
    mesh->topology.endNode = mesh->geometry.coords.size();
    return mesh;
  }

  // Call this only once the dead cells are set, since the references copy them here. The lambdas
  // keep this object's address, so it must stay in place and alive while the blocks are used.
  std::vector<Block> blocks() {
    auto carryIjk = [this](KiCellExtractIjk& e) -> const KiScalardSetI& {
      return e.extractScalarSet(nodesIjk);
    };
    // Builds a position function from one function per axis. The parameters are plain function
    // pointers, which works because the lambda passed in captures nothing.
    auto point = [](double (*x)(std::size_t), double (*y)(std::size_t), double (*z)(std::size_t)) {
      return [=](std::size_t i, std::size_t j, std::size_t k) { return KbVec3d(x(i), y(j), z(k)); };
    };
    auto id = [](std::size_t n) { return static_cast<double>(n); };
    std::vector<Block> out;
    // The box is as long as its cell counts, so its nodes sit at integer points, which the
    // identity on each axis reproduces.
    out.push_back({"regular",
                   std::unique_ptr<KiCellExtractIjk>(KiCellExtractIjk::getNewInstance(regular)),
                   explicitHexahedra(point(id, id, id), 0, grid.dead), carryIjk});
    const stubs::GeometryRectilinear& r = axes;
    out.push_back(
        {"rectilinear",
         std::unique_ptr<KiCellExtractIjk>(KiCellExtractIjk::getNewInstance(rectilinear)),
         explicitHexahedra([&r](std::size_t i, std::size_t j,
                                std::size_t k) { return KbVec3d(r.getX(i), r.getY(j), r.getZ(k)); },
                           0, grid.dead),
         carryIjk});
    out.push_back({"curvilinear",
                   std::unique_ptr<KiCellExtractIjk>(KiCellExtractIjk::getNewInstance(curvilinear)),
                   explicitHexahedra(curved, 0, grid.dead), carryIjk});
    auto unstructured = std::make_unique<ExplicitVolume<stubs::VolumeCell>>();
    unstructured->geometry = lattice;
    // The cells themselves are copied, so both sides list their facets and nodes alike.
    unstructured->topology.cells = cellsIjk.cells;
    unstructured->topology.endNode = cellsIjk.endNode;
    // The block topology keys dead cells by index triple and the explicit one by id; (1, 1, 0)
    // becomes 1 + 3 * 1 = 4.
    for (const auto& d : cellsIjk.dead)
      unstructured->topology.dead.insert(d[0] + NI * (d[1] + NJ * d[2]));
    out.push_back({"unstructured-ijk",
                   std::unique_ptr<KiCellExtractIjk>(
                       KiCellExtractUnstructuredIjk::getNewInstance(unstructuredIjk)),
                   std::move(unstructured), [this](KiCellExtractIjk& e) -> const KiScalardSetI& {
                     // Sets by node id are taken by the derived interface, hence the dynamic cast.
                     // The static cast selects the overload for KiScalardSetI.
                     return dynamic_cast<KiCellExtractUnstructuredIjk&>(e).extractScalarSet(
                         static_cast<const KiScalardSetI&>(nodes));
                   }});
    // The offset of 5 has to agree in three places: the hexahedron topology, the explicit mesh and
    // the shifted node values.
    out.push_back({"hexahedron-ijk",
                   std::unique_ptr<KiCellExtractIjk>(
                       KiCellExtractUnstructuredIjk::getNewInstance(hexahedronIjk)),
                   explicitHexahedra(curved, 5, hexaIjk.dead),
                   [this](KiCellExtractIjk& e) -> const KiScalardSetI& {
                     return dynamic_cast<KiCellExtractUnstructuredIjk&>(e).extractScalarSet(
                         static_cast<const KiScalardSetI&>(shiftedNodes));
                   }});
    return out;
  }
};

// The caller gives the number of values to read: the node count for a per-node set, the polygon
// count for a per-cell one.
std::vector<double> values(const KiScalardSetI& set, std::size_t n) {
  std::vector<double> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(set.get(i));
  return out;
}

// The node count comes from the tessellated mesh interface; the reference cast throws
// std::bad_cast if the result is of another type.
std::size_t numNodes(const KiSurfaceMeshUnstructured& m) {
  return dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(m).getGeometrySize();
}

// Every volume kind, by filter and by list, with a dead cell: the same polygons, coordinates and
// carried sets as the unstructured extractor on the same cells given explicitly.
TEST(KxCellExtractIjk, EveryVolumeKindEqualsTheUnstructuredExtraction) {
  Kinds kinds;
  // The same cell dies in all three topologies, because the kinds do not share one. This must come
  // before blocks() copies the sets.
  for (auto* dead : {&kinds.grid.dead, &kinds.cellsIjk.dead, &kinds.hexaIjk.dead}) {
    dead->insert({1, 1, 0});
  }
  kinds.grid.deadFlag = kinds.cellsIjk.deadFlag = kinds.hexaIjk.deadFlag = true;
  stubs::DataSetIjk<double> cellSet(KiDataSet::PER_CELL);
  app::ScalarSet cellValues("ijk", KiDataSet::PER_CELL);
  // Flattens the set in cellId order, so the reference extractor finds at each id the value the
  // block extractor finds at (i, j, k).
  for (std::size_t k = 0; k < NK; ++k)
    for (std::size_t j = 0; j < NJ; ++j)
      for (std::size_t i = 0; i < NI; ++i) cellValues.values.push_back(cellSet.get(i, j, k));
  const stubs::FilterIjk evenI;
  // The id modulo NI gives i back, so i = 0 and i = 2 pass: id 11 gives 2 and is accepted, id 4
  // gives 1 and is refused.
  const app::CellFilter evenId([](std::size_t id) { return id % NI % 2 == 0; });
  // Eight entries hold one repeat, three cells just past the end of an axis and the dead cell (1,
  // 1, 0), which leaves three to draw. Flattened without a range check, (NI, 0, 0) and (0, NJ, 0)
  // would become 3 and 6, ids of real cells.
  const std::vector<CellIjk> list = {{2, 1, 1}, {0, 0, 0},  {NI, 0, 0}, {1, 0, 1},
                                     {2, 1, 1}, {0, NJ, 0}, {1, 1, 0},  {0, 0, NK}};
  // The same request as ids 11, 0, 7 and 4, with the outside entries and the repeat left out; 4 is
  // the dead cell.
  const Ids ids = {cellId(2, 1, 1), 0, cellId(1, 0, 1), cellId(1, 1, 0)};

  for (Block& b : kinds.blocks()) {
    SCOPED_TRACE(b.name);
    std::unique_ptr<KiCellExtractUnstructured> ref(
        KiCellExtractUnstructured::getNewInstance(*b.reference));
    struct Request {
      const char* name;
      bool byList, filtered;
      double factor;
      std::size_t polygons;
    };
    // Six faces for each cell drawn: 12 cells less the dead one is 11. The filter leaves 8, as the
    // dead cell has i = 1 and was refused anyway. The list draws 3, or 2 with the filter, which
    // also drops (1, 0, 1).
    const Request requests[] = {{"all", false, false, 1.0, 6 * 11},
                                {"filter", false, true, 0.7, 6 * 8},
                                {"list", true, false, 0.4, 6 * 3},
                                {"list and filter", true, true, 1.0, 6 * 2}};
    for (const Request& q : requests) {
      SCOPED_TRACE(q.name);
      // One extractor serves all four requests in turn, so something left over from the request
      // before would show as a difference.
      const KiSurfaceMeshUnstructured& ours =
          q.byList ? b.extractor->extractCells(list, q.factor, q.filtered ? &evenI : nullptr)
                   : b.extractor->extractCells(q.factor, q.filtered ? &evenI : nullptr);
      const KiSurfaceMeshUnstructured& theirs =
          q.byList ? ref->extractCells(ids, q.factor, q.filtered ? &evenId : nullptr)
                   : ref->extractCells(q.factor, q.filtered ? &evenId : nullptr);
      ASSERT_EQ(ours.getTopology().getNumCells(), q.polygons);
      EXPECT_TRUE(same(snapshot(ours), snapshot(theirs)));
      ASSERT_EQ(numNodes(ours), numNodes(theirs));
      const std::size_t n = numNodes(ours);
      // Both sides carry the same values, but the reference for the offset kind must read the
      // shifted set to match its node ids.
      EXPECT_EQ(
          values(b.carryNodes(*b.extractor), n),
          values(ref->extractScalarSet(b.name == "hexahedron-ijk"
                                           ? static_cast<const KiScalardSetI&>(kinds.shiftedNodes)
                                           : kinds.nodes),
                 n));
      // A per-cell set yields one value for each polygon, so the polygon count bounds the read.
      const std::size_t cells = ours.getTopology().getNumCells();
      EXPECT_EQ(values(b.extractor->extractScalarSet(cellSet), cells),
                values(ref->extractScalarSet(cellValues), cells));
    }
  }
}

// Lists are translated into cell ids before the engine sees them: entries outside the block are
// dropped, the filter is asked once per entry inside the block and the engine gets no filter;
// the callback set on the extractor reaches the engine.
TEST(KxCellExtractIjk, ListsFiltersAndCallbacksReachTheEngine) {
  stubs::TopologyIjk grid(NI, NJ, NK);
  stubs::GeometryRegular box(KbVec3d(0, 0, 0), KbVec3d(NI, NJ, NK));
  const app::RegularMesh mesh(box, grid);
  std::unique_ptr<KiCellExtractIjk> e(KiCellExtractIjk::getNewInstance(mesh));
  // The cast reaches the engine, whose recorded stamps and stored list show what the translation
  // handed over.
  const KxCellExtractUnstructured& inner = dynamic_cast<const KxCellExtractIjk&>(*e).getInner();
  Recorder recorder;
  e->setExtractorCallback(&recorder);

  // A list that loses all its entries is still a valid request: the engine runs, the callbacks
  // fire and the result is an empty mesh.
  EXPECT_EQ(e->extractCells({{NI, 0, 0}}, 0.5).getTopology().getNumCells(), 0u);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));

  stubs::FilterIjk filter;
  const std::vector<CellIjk> list = {{2, 1, 1}, {0, 0, 0},  {NI, 0, 0}, {1, 0, 1},
                                     {2, 1, 1}, {0, NJ, 0}, {1, 1, 0},  {0, 0, NK}};
  const KiSurfaceMeshUnstructured& r = e->extractCells(list, 0.5, &filter);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  // Five of the eight entries lie inside. They are asked in list order, and the repeated (2, 1, 1)
  // is asked twice, so duplicates are removed only after filtering.
  EXPECT_EQ(filter.asked,
            (std::vector<stubs::Ijk>{{2, 1, 1}, {0, 0, 0}, {1, 0, 1}, {2, 1, 1}, {1, 1, 0}}));
  // SIZE_MAX stands for no filter: the list was already filtered while it was translated.
  EXPECT_EQ(inner.getChanges().recordedStamp(KxInput::CellFilter), SIZE_MAX);
  // The filter keeps (2, 1, 1) twice and (0, 0, 0) once; sorted and without repeats that is {0,
  // 11}, giving the 12 polygons below.
  EXPECT_EQ(inner.getStoredList(), (Ids{0, cellId(2, 1, 1)}));
  EXPECT_EQ(r.getTopology().getNumCells(), 12u);

  // The same cells in another order and with repeats: nothing to do.
  e->extractCells({{0, 0, 0}, {2, 1, 1}, {0, 0, 0}}, 0.5);
  // This call has no filter, yet its list also becomes {0, 11}. The engine compares what it is
  // handed, so it sees no change and no callback fires.
  EXPECT_TRUE(recorder.take().empty());

  // By filter the engine sees a view carrying the filter's stamp.
  filter.asked.clear();
  e->extractCells(0.5, &filter);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  // Each cell of the block is asked about once: 3 * 2 * 2 = 12 questions.
  EXPECT_EQ(filter.asked.size(), NI * NJ * NK);
  EXPECT_EQ(inner.getChanges().recordedStamp(KxInput::CellFilter), filter.stamp);
  // This reads the reference returned by the earlier list call: the extractor refills one result
  // mesh, so a new extraction replaces what older references show.
  EXPECT_EQ(r.getTopology().getNumCells(), 6u * 8u);

  // A bad factor is refused before the filter is asked or anything runs.
  filter.asked.clear();
  // NaN goes through the list form and infinity through the filter form, so both entry points must
  // check the factor before doing any work.
  EXPECT_THROW(e->extractCells(list, std::numeric_limits<double>::quiet_NaN(), &filter),
               std::invalid_argument);
  EXPECT_THROW(e->extractCells(std::numeric_limits<double>::infinity(), &filter),
               std::invalid_argument);
  EXPECT_TRUE(filter.asked.empty());
  EXPECT_TRUE(recorder.take().empty());

  // The grid grows and moves: the view follows.
  grid.ni = NI + 1;
  // Topology and geometry get fresh stamps along with their new values, since changes are
  // recognised by stamp.
  grid.stamp = KxTimeStamp::getTimeStamp();
  box.max = KbVec3d(2 * (NI + 1), NJ, NK);
  box.stamp = KxTimeStamp::getTimeStamp();
  // Cell (NI, 0, 0) was dropped at the start of the test and now lies inside. Four cells over a
  // length of 8 are 2 wide, so it spans x from 6 to 8.
  const KiSurfaceMeshUnstructured& grown = e->extractCells({{NI, 0, 0}}, 1.0);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  ASSERT_EQ(grown.getTopology().getNumCells(), 6u);
  double maxX = 0;
  for (std::size_t n = 0; n < numNodes(grown); ++n)
    maxX = std::max(maxX, grown.getGeometry().getCoord(n).x);
  EXPECT_EQ(maxX, 2.0 * (NI + 1));
  // The recorder is declared after the extractor and so destroyed first; detaching it keeps the
  // extractor from holding a dangling pointer.
  e->setExtractorCallback(nullptr);
}

TEST(KxCellExtractIjk, StructuredFactoriesIgnoreTheTessellator) {
  Kinds kinds;
  celltest::StampedTessellator tessellator;
  stubs::TopologyIj surfaceGrid(2, 2);
  const stubs::GeometryRegular flat(KbVec3d(0, 0, 0), KbVec3d(2, 2, 0));
  const stubs::SurfaceMeshRegular surface(flat, surfaceGrid);
  std::unique_ptr<KiBaseExtractor> ignoring[] = {
      std::unique_ptr<KiBaseExtractor>(
          KiCellExtractIjk::getNewInstance(kinds.regular, true, &tessellator)),
      std::unique_ptr<KiBaseExtractor>(
          KiCellExtractIjk::getNewInstance(kinds.rectilinear, true, &tessellator)),
      std::unique_ptr<KiBaseExtractor>(
          KiCellExtractIjk::getNewInstance(kinds.curvilinear, true, &tessellator))};
  for (auto& e : ignoring) dynamic_cast<KiCellExtractIjk&>(*e).extractCells(0.5);
  std::unique_ptr<KiCellExtractIj> s(KiCellExtractIj::getNewInstance(surface, true, &tessellator));
  // The 2 x 2 surface grid gives one quadrangle for each cell, although a tessellator was passed.
  EXPECT_EQ(s->extractCells(0.5).getTopology().getNumCells(), 4u);
  // The count covers all four structured extractors and has to be read before the two below add to
  // it.
  EXPECT_EQ(tessellator.surfaceRuns, 0);
  // The unstructured-ijk form passes it on: its cells may be quadratic.
  std::unique_ptr<KiCellExtractUnstructuredIjk> u(
      KiCellExtractUnstructuredIjk::getNewInstance(kinds.unstructuredIjk, true, &tessellator));
  u->extractCells(0.5);
  std::unique_ptr<KiCellExtractUnstructuredIjk> h(
      KiCellExtractUnstructuredIjk::getNewInstance(kinds.hexahedronIjk, true, &tessellator));
  h->extractCells(0.5);
  // One run from each of the two extractors above, on top of the zero checked before.
  EXPECT_EQ(tessellator.surfaceRuns, 2);
}

// The unstructured-ijk form takes per-cell sets by (i, j, k) and per-node sets by node id; any
// other binding is refused with its line on standard output and changes nothing.
TEST(KxCellExtractIjk, UnstructuredIjkBindingChecks) {
  Kinds kinds;
  std::unique_ptr<KiCellExtractUnstructuredIjk> e(
      KiCellExtractUnstructuredIjk::getNewInstance(kinds.unstructuredIjk));
  // Extracted before the recorder is attached, so its callbacks do not mix with those checked
  // below.
  const KiSurfaceMeshUnstructured& r = e->extractCells(0.5);
  Recorder recorder;
  e->setExtractorCallback(&recorder);
  const auto& mesh = dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(r);

  stubs::DataSetIjk<double> scalarNodes(KiDataSet::PER_NODE);
  stubs::DataSetIjk<KbVec3d> vectorNodes(KiDataSet::PER_NODE);
  app::ScalarSet scalarCells("c", KiDataSet::PER_CELL);
  app::Vec3Set vectorCells("v", KiDataSet::PER_CELL);
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[&] { e->extractScalarSet(scalarNodes); },
       "Extraction of dataset of type KiScalardSetIjk must have a binding PER_CELL\n"},
      {[&] { e->extractVec3Set(vectorNodes); },
       "Extraction of dataset of type KiVec3dSetIjk must have a binding PER_CELL\n"},
      {[&] { e->extractScalarSet(static_cast<const KiScalardSetI&>(scalarCells)); },
       "Extraction of dataset of type KiScalardSetI must have a binding PER_NODE\n"},
      {[&] { e->extractVec3Set(static_cast<const KiVec3dSetI&>(vectorCells)); },
       "Extraction of dataset of type KiVec3dSetI must have a binding PER_NODE\n"},
  };
  for (const Case& c : cases) {
    // Capturing starts before the call and is read after the throw, so the line must be printed
    // before the exception leaves the extractor.
    testing::internal::CaptureStdout();
    EXPECT_THROW(c.call(), KxExtractError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    // Neither a callback nor a half-added set may remain, because the next case runs on the same
    // extractor.
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(mesh.getNumScalarSets() + mesh.getNumVec3Sets(), 0u);
  }
  // The right bindings are carried.
  stubs::DataSetIjk<KbVec3d> vectorPerCell(KiDataSet::PER_CELL);
  const KiVec3dSetI& v = e->extractVec3Set(vectorPerCell);
  EXPECT_EQ(recorder.take(), callPair(false, false, true));
  // Polygon 30 is the first face of cell 5, with six faces to each cell before it. Cell 5 is (2,
  // 1, 0), as 2 + 3 * 1 = 5, and its value is its own indices.
  EXPECT_EQ(v.get(6 * 5), KbVec3d(2, 1, 0));
  app::Vec3Set positions("p", KiDataSet::PER_NODE);
  // With the node positions as values, each carried value tells which source node it came from.
  positions.values = kinds.lattice.coords;
  const KiVec3dSetI& p = e->extractVec3Set(static_cast<const KiVec3dSetI&>(positions));
  const KeXTessellationGeometryI& g = mesh.getTessellationGeometry();
  for (std::size_t n = 0; n < g.getSize(); ++n) {
    // Compared with the source coordinates and not the extracted ones, which the factor 0.5 has
    // moved.
    EXPECT_EQ(p.get(n), kinds.lattice.coords[g.getSourceNodeIndex(n)]);
  }
  e->setExtractorCallback(nullptr);
}

// Quadratic cells of an unstructured-ijk mesh whose topology refills one cell object give the
// result of the same cells held by an unstructured topology.
TEST(KxCellExtractIjk, RefilledQuadraticCellsOfAnIjkTopology) {
  app::ListTopology cells;
  app::addTwoQuadraticTetrahedra(cells);
  app::Geometry geometry;
  geometry.coords = app::twoQuadraticTetrahedraCoords();

  // The two cells as a 2 x 1 x 1 block, handed out through one refilled object.
  struct Refilled : stubs::IjkTopologyOf<KiVolumeTopologyExplicitIjk> {
    const app::ListTopology& source;
    // Mutable because getCell is const but overwrites it. A returned pointer shows the requested
    // cell only until the next getCell, so an extractor that kept it would read another cell.
    mutable app::ListCell shared;
    explicit Refilled(const app::ListTopology& t)
        : IjkTopologyOf<KiVolumeTopologyExplicitIjk>(2, 1, 1), source(t), shared(t.cells[0]) {}
    // Only i selects a cell, since the block is one cell thick in j and k.
    const KiVolumeCell* getCell(std::size_t i, std::size_t, std::size_t) const override {
      shared = source.cells[i];
      return &shared;
    }
    std::size_t getEndNodeId() const override { return source.endNodeId; }
  } refilled(cells);
  const app::UnstructuredIjkMesh ijkMesh(geometry, refilled);
  const stubs::VolumeMesh reference(geometry, cells);
  for (double f : {1.0, 0.5}) {
    SCOPED_TRACE(f);
    std::unique_ptr<KiCellExtractUnstructured> ref(
        KiCellExtractUnstructured::getNewInstance(reference));
    std::unique_ptr<KiCellExtractUnstructuredIjk> e(
        KiCellExtractUnstructuredIjk::getNewInstance(ijkMesh));
    const celltest::Snapshot want = snapshot(ref->extractCells(f));
    // The fixed count rules out a comparison that passes only because both sides are empty.
    ASSERT_EQ(want.polygons.size(), 32u);
    EXPECT_TRUE(same(snapshot(e->extractCells(f)), want));
    // The list names both cells in reverse order and must still give the result of the whole mesh.
    EXPECT_TRUE(same(snapshot(e->extractCells({{1, 0, 0}, {0, 0, 0}}, f)), want));
  }
}

// The three structured surface kinds, by filter and by list: the same quadrangles, coordinates
// and carried sets as the unstructured extractor on the same quadrangles given explicitly.
TEST(KxCellExtractIjk, EverySurfaceKindEqualsTheUnstructuredExtraction) {
  constexpr std::size_t ni = 3, nj = 4;
  stubs::TopologyIj grid(ni, nj);
  grid.deadFlag = true;
  // In the explicit topology this cell has the id 2 + 3 * 2 = 8, which is marked dead there as
  // well.
  grid.dead.insert({2, 2});
  const stubs::GeometryRegular box(KbVec3d(0, 0, 0), KbVec3d(ni, nj, 0));
  const stubs::SurfaceRectilinear axes;
  auto wavy = [](std::size_t i, std::size_t j) {
    return KbVec3d(static_cast<double>(i), static_cast<double>(j),
                   0.1 * static_cast<double>(i * j));
  };
  const stubs::GeometryIjFn curvedGeometry(wavy);
  const stubs::SurfaceMeshRegular regular(box, grid);
  const stubs::SurfaceMeshRectilinear rectilinear(axes, grid);
  const stubs::SurfaceMeshCurvilinear curvilinear(curvedGeometry, grid);
  struct Kind {
    const char* name;
    std::unique_ptr<KiCellExtractIj> extractor;
    std::function<KbVec3d(std::size_t, std::size_t)> point;
  };
  Kind kinds[] = {
      {"regular", std::unique_ptr<KiCellExtractIj>(KiCellExtractIj::getNewInstance(regular)),
       [](std::size_t i, std::size_t j) {
         return KbVec3d(static_cast<double>(i), static_cast<double>(j), 0);
       }},
      {"rectilinear",
       std::unique_ptr<KiCellExtractIj>(KiCellExtractIj::getNewInstance(rectilinear)),
       [&axes](std::size_t i, std::size_t j) { return KbVec3d(axes.getX(i), axes.getY(j), 0); }},
      {"curvilinear",
       std::unique_ptr<KiCellExtractIj>(KiCellExtractIj::getNewInstance(curvilinear)), wavy}};
  const stubs::FilterIj evenJ;
  // Dividing the id by ni gives j back, so rows 0 and 2 pass: id 8 gives 2 and is accepted, id 4
  // gives 1 and is refused.
  const app::CellFilter evenId([](std::size_t id) { return id / ni % 2 == 0; });
  // Holds a repeat, the dead cell and two entries just past an axis. Left to draw are (2, 3), (0,
  // 0) and (1, 1).
  const std::vector<CellIj> list = {{2, 3}, {0, 0}, {ni, 0}, {0, nj}, {2, 2}, {1, 1}, {0, 0}};
  // Ids 11, 0, 8 and 4; the dead cell 8 stays in, so both sides have to skip it.
  const Ids ids = {2 + ni * 3, 0, 2 + ni * 2, 1 + ni};
  stubs::DataSetIj<double> cellSet(KiDataSet::PER_CELL), nodeSet(KiDataSet::PER_NODE);
  app::ScalarSet cellValues("ij", KiDataSet::PER_CELL), nodeValues("ij", KiDataSet::PER_NODE);
  for (std::size_t j = 0; j < nj; ++j)
    for (std::size_t i = 0; i < ni; ++i) cellValues.values.push_back(cellSet.get(i, j));
  // Node rows hold ni + 1 = 4 values, one more than cell rows, to match the node ids of the
  // quadrangles below.
  for (std::size_t j = 0; j <= nj; ++j)
    for (std::size_t i = 0; i <= ni; ++i) nodeValues.values.push_back(nodeSet.get(i, j));

  for (Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    app::Geometry coords;
    for (std::size_t j = 0; j <= nj; ++j)
      for (std::size_t i = 0; i <= ni; ++i) coords.coords.push_back(k.point(i, j));
    // The node ids end at 4 * 5 = 20, exclusive.
    stubs::SurfaceTopology quads({}, 0, (ni + 1) * (nj + 1));
    for (std::size_t j = 0; j < nj; ++j)
      for (std::size_t i = 0; i < ni; ++i) {
        // Node at the cell's lowest corner; the other three follow round the cell. Cell (2, 3) has
        // a = 2 + 4 * 3 = 14 and the nodes 14, 15, 19 and 18.
        const std::size_t a = i + (ni + 1) * j;
        quads.cells.emplace_back(Ids{a, a + 1, a + ni + 2, a + ni + 1});
      }
    quads.dead.insert(2 + ni * 2);
    const stubs::SurfaceMesh explicitMesh(coords, quads);
    std::unique_ptr<KiCellExtractUnstructured> ref(
        KiCellExtractUnstructured::getNewInstance(explicitMesh));
    for (int request = 0; request < 4; ++request) {
      SCOPED_TRACE(request);
      // The request number codes two choices: 2 and 3 go by list, 1 and 3 use the filter.
      const bool byList = request >= 2, filtered = request % 2 == 1;
      const double f = filtered ? 0.6 : 1.0;
      const KiSurfaceMeshUnstructured& ours =
          byList ? k.extractor->extractCells(list, f, filtered ? &evenJ : nullptr)
                 : k.extractor->extractCells(f, filtered ? &evenJ : nullptr);
      const KiSurfaceMeshUnstructured& theirs =
          byList ? ref->extractCells(ids, f, filtered ? &evenId : nullptr)
                 : ref->extractCells(f, filtered ? &evenId : nullptr);
      // 12 cells less the dead one is 11. Rows 0 and 2 hold 6, less the dead one is 5. The list
      // draws 3, and of those only (0, 0) is in an even row.
      const std::size_t golden[] = {11, 5, 3, 1};
      ASSERT_EQ(ours.getTopology().getNumCells(), golden[request]);
      EXPECT_TRUE(same(snapshot(ours), snapshot(theirs)));
      const std::size_t n = numNodes(ours), cells = ours.getTopology().getNumCells();
      ASSERT_EQ(n, numNodes(theirs));
      EXPECT_EQ(values(k.extractor->extractScalarSet(nodeSet), n),
                values(ref->extractScalarSet(nodeValues), n));
      EXPECT_EQ(values(k.extractor->extractScalarSet(cellSet), cells),
                values(ref->extractScalarSet(cellValues), cells));
    }
  }
}

}  // namespace

}  // namespace test_kx_cell_extract_ijk
