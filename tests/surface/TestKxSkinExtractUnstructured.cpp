// The skin extractor of unstructured volume meshes through its public interface: skins of blocks
// and small cases, filters and dead cells, change detection and callbacks, carried data sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "RecordingCallback.h"
#include "SkinTestMeshes.h"
#include "UnitCubeMesh.h"
#include "gridlux/KiSkinExtractUnstructured.h"
#include "results/KxTessellatorBasic.h"
#include "surface/KxSkinExtractUnstructured.h"

namespace test_kx_skin_extract_unstructured {

namespace {

using Extractor = std::unique_ptr<KiSkinExtractUnstructured>;
using Point = std::array<double, 3>;
using Face = std::vector<Point>;

// Hands the raw pointer from the factory to a unique_ptr, so the extractor is deleted with the
// test scope. The tessellator is passed on as a plain pointer and stays with the caller, who
// declares it before the extractor so that it outlives it.
Extractor make(const KiVolumeMeshUnstructured& mesh, bool parallel, KiTessellator* t = nullptr) {
  return Extractor(KiSkinExtractUnstructured::getNewInstance(mesh, parallel, t));
}

// A result face as the sorted coordinates of its nodes: independent of node numbering.
std::multiset<Face> faces(const KiSurfaceMeshUnstructured& skin) {
  // A multiset and not a set, so two result faces lying on the same points count twice and a
  // doubled face cannot hide in a comparison.
  std::multiset<Face> out;
  const KiSurfaceTopologyExplicitI& topo = skin.getTopology();
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    const KiSurfaceCell* cell = topo.getCell(c);
    Face f;
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) {
      const KbVec3d p = skin.getGeometry().getCoord(cell->getNodeIndex(i));
      f.push_back({p.x, p.y, p.z});
    }
    // Sorting by x, then y, then z makes the start node irrelevant, but it also drops the winding:
    // a face and its reversed copy compare equal here. Tests that care about the stored node order
    // use stored().
    std::sort(f.begin(), f.end());
    out.insert(f);
  }
  return out;
}

// The result as it is stored: the node lists of the cells in order, then every coordinate.
std::pair<std::vector<std::vector<std::size_t>>, std::vector<KbVec3d>> stored(
    const KiSurfaceMeshUnstructured& skin) {
  // Nothing is sorted here, so comparing two results with == demands the same cell order, the same
  // node numbering and bit-equal coordinates, which is far stricter than comparing faces().
  std::pair<std::vector<std::vector<std::size_t>>, std::vector<KbVec3d>> out;
  const KiSurfaceTopologyExplicitI& topo = skin.getTopology();
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    const KiSurfaceCell* cell = topo.getCell(c);
    out.first.emplace_back();
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) {
      out.first.back().push_back(cell->getNodeIndex(i));
    }
  }
  // Node ids of the skin are taken to run from 0 without gaps up to getEndNodeId(), so a
  // coordinate's position in the list is its node id.
  for (std::size_t i = 0; i < topo.getEndNodeId(); ++i) {
    out.second.push_back(skin.getGeometry().getCoord(i));
  }
  return out;
}

// A sum over all cells in floating point; callers therefore compare it with a tolerance of 1e-12
// and not exactly.
double area(const KiSurfaceMeshUnstructured& skin) {
  double a = 0;
  const KiSurfaceTopologyExplicitI& topo = skin.getTopology();
  for (std::size_t c = 0; c < topo.getNumCells(); ++c)
    a += KxPolygonCellExtract::getArea(skin.getGeometry(), topo.getCell(c));
  return a;
}

// Every edge of a closed skin is used by exactly two faces.
bool isClosed(const KiSurfaceMeshUnstructured& skin) {
  // Counts the uses of each edge under its smaller and larger node id, so the two neighbours of an
  // edge meet at one key although they may run along it in opposite directions.
  std::map<std::pair<std::size_t, std::size_t>, int> uses;
  const KiSurfaceTopologyExplicitI& topo = skin.getTopology();
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    const KiSurfaceCell* cell = topo.getCell(c);
    const std::size_t n = cell->getNumNodes();
    for (std::size_t i = 0; i < n; ++i) {
      // The modulo closes the ring: a quadrangle 4, 5, 7, 6 gives the edges 4-5, 5-7, 7-6 and, for
      // i = 3, 6-4, stored as (4, 6).
      std::size_t a = cell->getNodeIndex(i), b = cell->getNodeIndex((i + 1) % n);
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  }
  for (const auto& e : uses)
    if (e.second != 2) return false;
  // A skin without faces counts as not closed, so an extraction that wrongly gives nothing fails
  // the check as well.
  return !uses.empty();
}

// Records the callbacks as (begin?, geometry, topology, data set).
using Recorder = app::RecordingCallback;
using app::callPair;

// A basic tessellator whose stamp the test can change.
class StampedTessellator : public KiTessellator {
 public:
  // Does the actual tessellation. The calls are forwarded unchanged, so the output is that of the
  // basic tessellator while the stamp and the run counter belong to the test.
  std::unique_ptr<KiTessellator> basic{KiTessellator::getNewTessellatorBasic()};
  // Overrides the stamp of the wrapped tessellator. Assigning a new value announces a changed
  // tessellator without altering what it produces.
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  // Counts calls of beginSurfaceTessellation, that is whole passes over the faces and not single
  // cells; line passes are not counted.
  int surfaceRuns = 0;

  std::size_t getTimeStamp() const override { return stamp; }
  void setInput(const KiTopologyExplicitI& t, const KiGeometryI& g) override {
    basic->setInput(t, g);
  }
  void beginSurfaceTessellation(KeWSurfaceTopologyExplicitI& t, KeWGeometryI& g) override {
    ++surfaceRuns;
    basic->beginSurfaceTessellation(t, g);
  }
  void endSurfaceTessellation() override { basic->endSurfaceTessellation(); }
  std::size_t tessellateSurfaceCell(const KiSurfaceCell* c, const KiCell* p) override {
    return basic->tessellateSurfaceCell(c, p);
  }
  void beginLineTessellation(KeWLineTopologyExplicitI& t, KeWGeometryI& g) override {
    basic->beginLineTessellation(t, g);
  }
  void endLineTessellation() override { basic->endLineTessellation(); }
  std::size_t tessellateLineCell(const KiLineCell* c, const KiCell* p) override {
    return basic->tessellateLineCell(c, p);
  }
};

// Stamp of the skin cells built from the faces. It tells a new face pass from a mere
// re-tessellation or coordinate update, which the callbacks alone cannot separate. The cast to a
// reference throws std::bad_cast if the extractor is of another class.
std::size_t facePassStamp(const KiSkinExtractUnstructured& e) {
  return dynamic_cast<const KxSkinExtractUnstructured&>(e).getSkinTopology().getTimeStamp();
}

TEST(KxSkinExtractUnstructured, SkinOfUnitCubeBlocks) {
  // Each side of the cube shows n * n squares, one face each for hexahedra and two triangles each
  // for tetrahedra. For n = 4 that makes 6 * 16 = 96 and 12 * 16 = 192 faces.
  for (std::size_t n : {1, 2, 4}) {
    const auto hex = app::makeHexMesh(n);
    const auto tet = app::makeTetMesh(n);
    const struct {
      const KiVolumeMeshUnstructured* mesh;
      std::size_t faces;
    } cases[] = {{hex.get(), 6 * n * n}, {tet.get(), 12 * n * n}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(n) + (c.faces == 6 * n * n ? " hex" : " tet"));
      Extractor serial = make(*c.mesh, false);
      Extractor parallel = make(*c.mesh, true);
      const KiSurfaceMeshUnstructured& s = serial->extractSkin();
      const KiSurfaceMeshUnstructured& p = parallel->extractSkin();
      EXPECT_EQ(s.getTopology().getNumCells(), c.faces);
      EXPECT_NEAR(area(s), 6.0, 1e-12);
      EXPECT_TRUE(isClosed(s));
      // First the same shapes, whatever the numbering, then the same stored order and numbering.
      // When only the second check fails, the skin is right but the parallel pass ordered it
      // differently.
      EXPECT_EQ(faces(s), faces(p));
      EXPECT_TRUE(stored(s) == stored(p));
    }
  }
}

// A topology that hands out one cell object per thread, refilled by every getCell (as views of
// structured meshes do): the skin of linear cells, its nodes and the data sets carried onto it
// are those of the same mesh with one object per cell, serially and in parallel.
TEST(KxSkinExtractUnstructured, RefilledCellObjectsGiveTheSameSkin) {
  class RefilledTopology : public KiVolumeTopologyExplicitI {
   public:
    explicit RefilledTopology(const app::Topology<app::HexCell>& cells) : m_cells(cells) {}
    std::size_t getNumCells() const override { return m_cells.getNumCells(); }
    const KiVolumeCell* getCell(std::size_t id) const override {
      // One object per thread, so the next getCell on that thread overwrites the cell handed out
      // before. An extractor that keeps a cell pointer across calls would read the nodes of
      // another cell, and the carried values would no longer match.
      thread_local app::HexCell shared;
      // The cast needs no check because m_cells is declared to hold HexCell objects.
      shared.nodes = static_cast<const app::HexCell*>(m_cells.getCell(id))->nodes;
      return &shared;
    }
    std::size_t getEndNodeId() const override { return m_cells.getEndNodeId(); }
    std::size_t getTimeStamp() const override { return m_cells.getTimeStamp(); }

   private:
    const app::Topology<app::HexCell>& m_cells;
  };
  class RefilledMesh : public KiVolumeMeshUnstructured {
   public:
    // Both the mesh and its topology are held by reference only, so the wrapped mesh must outlive
    // this view.
    explicit RefilledMesh(const app::HexMesh& mesh) : m_mesh(mesh), m_topology(mesh.topology) {}
    const KiGeometryI& getGeometry() const override { return m_mesh.geometry; }
    const KiVolumeTopologyExplicitI& getTopology() const override { return m_topology; }

   private:
    const app::HexMesh& m_mesh;
    RefilledTopology m_topology;
  };
  const auto mesh = app::makeHexMesh(6);
  const RefilledMesh refilled(*mesh);
  // The node field is the x coordinate and the cell field the cell id, so a value taken from a
  // wrong node or cell shows up as a difference.
  const auto onNodes = app::sampleNodes("x", mesh->geometry, [](const KbVec3d& p) { return p.x; });
  app::ScalarSet onCells("id", KiDataSet::PER_CELL);
  for (std::size_t c = 0; c < mesh->topology.getNumCells(); ++c) {
    onCells.values.push_back(static_cast<double>(c));
  }
  // Every skin node with its carried value, and every skin cell with its carried value.
  auto carried = [&](KiSkinExtractUnstructured& e) {
    // The skin comes first: the two sets extracted after it are read with the node and cell ids of
    // this skin.
    const KiSurfaceMeshUnstructured& skin = e.extractSkin();
    const KiScalardSetI& nodes = e.extractScalarSet(*onNodes);
    const KiScalardSetI& cells = e.extractScalarSet(onCells);
    std::multiset<std::pair<Face, std::vector<double>>> out;
    const KiSurfaceTopologyExplicitI& topo = skin.getTopology();
    for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
      const KiSurfaceCell* cell = topo.getCell(c);
      Face f;
      std::vector<double> values{cells.get(c)};
      for (std::size_t i = 0; i < cell->getNumNodes(); ++i) {
        const KbVec3d p = skin.getGeometry().getCoord(cell->getNodeIndex(i));
        f.push_back({p.x, p.y, p.z});
        values.push_back(nodes.get(cell->getNodeIndex(i)));
      }
      std::sort(f.begin(), f.end());
      // The first entry is the value of the cell and stays in front; only the node values behind
      // it are sorted, to match the sorted corners independently of the node order.
      std::sort(values.begin() + 1, values.end());
      out.emplace(f, values);
    }
    return out;
  };
  Extractor reference = make(*mesh, false);
  const auto expected = carried(*reference);
  // Six sides of 6 * 6 squares, 216 faces. The fixed number also keeps the comparisons below from
  // passing on empty results.
  ASSERT_EQ(expected.size(), 6u * 6 * 6);
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    Extractor e = make(refilled, parallel);
    EXPECT_EQ(carried(*e), expected);
  }
}

TEST(KxSkinExtractUnstructured, TwoHexahedraGiveTenQuadrangles) {
  app::HexMesh mesh;
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= 1; ++j)
      for (int i = 0; i <= 2; ++i) mesh.geometry.coords.emplace_back(i, j, k);
  // Must follow the loops that filled the coordinates, with i running fastest over 3 nodes, then j
  // over 2, then k. Node (2, 1, 1) is 2 + 3 * (1 + 2) = 11, the last of the 12.
  auto id = [](std::size_t i, std::size_t j, std::size_t k) { return i + 3 * (j + 2 * k); };
  std::vector<std::size_t> ids;
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t v : {id(i, 0, 0), id(i + 1, 0, 0), id(i + 1, 1, 0), id(i, 1, 0), id(i, 0, 1),
                          id(i + 1, 0, 1), id(i + 1, 1, 1), id(i, 1, 1)})
      ids.push_back(v);
  mesh.topology.setCells(ids, 8, 12);
  for (bool parallel : {false, true}) {
    Extractor e = make(mesh, parallel);
    const KiSurfaceMeshUnstructured& skin = e->extractSkin();
    // Two hexahedra have 12 faces; the common one is left out on both sides, which leaves 10 unit
    // squares and the area of 10 checked below.
    ASSERT_EQ(skin.getTopology().getNumCells(), 10u);
    for (std::size_t c = 0; c < 10; ++c)
      EXPECT_EQ(skin.getTopology().getCell(c)->getNumNodes(), 4u);
    // The square x = 1 between the two cells. Its corners must be listed in sorted order, since
    // faces() stores its keys sorted and would otherwise never match.
    const Face shared = {{{1, 0, 0}}, {{1, 0, 1}}, {{1, 1, 0}}, {{1, 1, 1}}};
    EXPECT_EQ(faces(skin).count(shared), 0u);
    EXPECT_NEAR(area(skin), 10.0, 1e-12);
    EXPECT_TRUE(isClosed(skin));
  }
}

using app::ListMesh;

TEST(KxSkinExtractUnstructured, QuadraticFacesAreTessellatedIntoTheirSubTriangles) {
  // Two 10-node tetrahedra on both sides of the face of corners 0, 1, 2 in the plane z = 0; the
  // second lists the shared face in the opposite orientation. Local nodes: corners 0-3, then the
  // mid-edge nodes of 0-1, 1-2, 0-2, 0-3, 1-3, 2-3; each facet lists corner, mid-edge, corner...
  ListMesh mesh;
  app::addTwoQuadraticTetrahedra(mesh.topology);
  mesh.geometry.coords = app::twoQuadraticTetrahedraCoords();
  mesh.geometry.touch();
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    Extractor e = make(mesh, parallel);
    const KiSurfaceMeshUnstructured& skin = e->extractSkin();
    // The two cells have 8 facets, of which the shared one disappears on both sides; the remaining
    // 6 give 4 triangles each.
    EXPECT_EQ(skin.getTopology().getNumCells(), 6u * 4u);
    // Twice 10 nodes less the 6 of the shared face, its corners and mid-edge nodes, which both
    // cells use. These 6 stay in the skin because they lie on the rim where the outer facets meet.
    EXPECT_EQ(skin.getTopology().getEndNodeId(), 14u);
    EXPECT_NEAR(area(skin), 2.0 + std::sqrt(3.0), 1e-12);
    EXPECT_TRUE(isClosed(skin));
  }
}

TEST(KxSkinExtractUnstructured, FiltersAndDeadCells) {
  auto mesh = app::makeHexMesh(3);
  const app::CellFilter none([](std::size_t) { return false; });
  const app::CellFilter notFirst([](std::size_t id) { return id != 0; });
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    // The mesh serves both passes, so the dead cell set by the serial one has to be cleared before
    // the parallel one counts its faces.
    mesh->topology.setDead({});
    Extractor e = make(*mesh, parallel);
    // A filter that rejects all cells gives a valid skin with no cells.
    EXPECT_EQ(e->extractSkin(&none).getTopology().getNumCells(), 0u);
    // A corner cell removed: three faces gone, three inner faces shown.
    EXPECT_EQ(e->extractSkin(&notFirst).getTopology().getNumCells(), 54u);
    std::vector<bool> dead(27, false);
    // With i + 3 * j + 9 * k as cell id, 13 is (1, 1, 1), the only cell that touches no outer
    // side.
    dead[13] = true;  // the centre
    mesh->topology.setDead(dead);
    const KiSurfaceMeshUnstructured& hole = e->extractSkin();
    // The 54 outer faces stay and the 6 walls of the hole join them, each 1/3 by 1/3, which adds
    // 6/9 to the area. This is checked before the next extraction, as the reference follows the
    // extractor's current result.
    EXPECT_EQ(hole.getTopology().getNumCells(), 54u + 6u);
    EXPECT_NEAR(area(hole), 6.0 + 6.0 / 9.0, 1e-12);
    // Filter and dead cells act together. Cell 0 shares no face with cell 13, so removing it swaps
    // three outer faces for three inner ones and leaves the count at 60.
    EXPECT_EQ(e->extractSkin(&notFirst).getTopology().getNumCells(), 54u + 6u);
    EXPECT_EQ(e->extractSkin(&none).getTopology().getNumCells(), 0u);
  }
}

TEST(KxSkinExtractUnstructured, EmptyMeshGivesEmptySkinAlsoAfterAFullOne) {
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    auto mesh = app::makeTetMesh(2);
    Extractor e = make(*mesh, parallel);
    EXPECT_EQ(e->extractSkin().getTopology().getNumCells(), 48u);
    // Empties the mesh the extractor has already worked on; the 48 faces of the first skin must
    // not survive in its result.
    mesh->topology.setCells({}, 4, 0);
    const KiSurfaceMeshUnstructured& skin = e->extractSkin();
    EXPECT_EQ(skin.getTopology().getNumCells(), 0u);
    // A mesh that was empty from the start, given to a new extractor, takes the path without any
    // earlier result.
    app::TetMesh empty;
    EXPECT_EQ(make(empty, parallel)->extractSkin().getTopology().getNumCells(), 0u);
  }
}

TEST(KxSkinExtractUnstructured, SerialOrderIsTheSameOnEveryRun) {
  auto mesh = app::makeTetMesh(3);
  auto cells = [](const KiSurfaceMeshUnstructured& skin) {
    std::vector<std::vector<std::size_t>> out;
    for (std::size_t c = 0; c < skin.getTopology().getNumCells(); ++c) {
      const KiSurfaceCell* cell = skin.getTopology().getCell(c);
      std::vector<std::size_t> ids;
      for (std::size_t i = 0; i < cell->getNumNodes(); ++i) ids.push_back(cell->getNodeIndex(i));
      out.push_back(ids);
    }
    return out;
  };
  // Two extractors are needed because a second call on the same one would return its kept result
  // without building anything. The node lists are compared in order and unsorted.
  Extractor a = make(*mesh, false);
  Extractor b = make(*mesh, false);
  EXPECT_EQ(cells(a->extractSkin()), cells(b->extractSkin()));
}

TEST(KxSkinExtractUnstructured, CallbacksFollowWhatChanged) {
  auto mesh = app::makeHexMesh(2);
  app::CellFilter filter([](std::size_t) { return true; });
  // Tessellator and recorder are declared before the extractor that is given pointers to them, and
  // so are destroyed after it.
  StampedTessellator tessellator;
  Recorder recorder;
  Extractor e = make(*mesh, true, &tessellator);
  e->setExtractorCallback(&recorder);

  // The address is kept to check that later extractions update this same result object, so
  // references held by an application stay good.
  const KiSurfaceMeshUnstructured* first = &e->extractSkin(&filter);
  // The arguments stand for geometry, topology and data set. The first extraction announces the
  // first two, and take() also empties the record for the next step.
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  std::size_t pass = facePassStamp(*e);

  // Nothing changed: the same result, no callback.
  EXPECT_EQ(&e->extractSkin(&filter), first);
  EXPECT_TRUE(recorder.take().empty());

  // Geometry only: the coordinates follow, the cells stay.
  for (KbVec3d& p : mesh->geometry.coords) p *= 2.0;
  mesh->geometry.touch();
  const std::multiset<Face> before = faces(*first);
  EXPECT_EQ(&e->extractSkin(&filter), first);
  EXPECT_EQ(recorder.take(), callPair(true, false, false));
  // Doubled lengths give four times the area, 6 * 4 = 24. The cell count of 24 on the next line is
  // unrelated: 6 sides of 2 * 2 squares.
  EXPECT_NEAR(area(*first), 24.0, 1e-12);
  EXPECT_EQ(first->getTopology().getNumCells(), 24u);
  EXPECT_EQ(facePassStamp(*e), pass);

  // Filter, then topology: a rebuild with a new face pass.
  filter.touch();
  e->extractSkin(&filter);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  EXPECT_NE(facePassStamp(*e), pass);
  pass = facePassStamp(*e);
  // No cell is dead before or after this call, yet it counts as a change of the topology, so the
  // face pass runs again.
  mesh->topology.setDead({});
  e->extractSkin(&filter);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  EXPECT_NE(facePassStamp(*e), pass);
  pass = facePassStamp(*e);

  // Tessellator: a re-tessellation of the same faces.
  const int runs = tessellator.surfaceRuns;
  tessellator.stamp = KxTimeStamp::getTimeStamp();
  e->extractSkin(&filter);
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  // The callback looks the same as after a rebuild. Only the unchanged stamp here and the single
  // extra surface run below show that the faces were reused.
  EXPECT_EQ(facePassStamp(*e), pass);
  EXPECT_EQ(tessellator.surfaceRuns, runs + 1);

  // No filter is a change of filter too.
  e->extractSkin();
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  e->extractSkin();
  EXPECT_TRUE(recorder.take().empty());
}

TEST(KxSkinExtractUnstructured, LineSkinKeepsTheFaceResultApart) {
  auto mesh = app::makeHexMesh(1);
  Extractor e = make(*mesh, false);
  const KiSurfaceMeshUnstructured& skin = e->extractSkin();
  const KiLineMeshUnstructured& lines = e->extractLineSkin();
  // The cube has 12 edges, each present once although two faces share it.
  EXPECT_EQ(lines.getTopology().getNumCells(), 12u);
  auto& x = dynamic_cast<KxSkinExtractUnstructured&>(*e);
  EXPECT_EQ(x.getMode(), KxSkinExtractUnstructured::Mode::LINE);
  // Also in line mode getExtract() gives the face result, and the reference taken before the line
  // extraction still shows its 6 faces.
  EXPECT_EQ(&e->getExtract(), &skin);
  EXPECT_EQ(skin.getTopology().getNumCells(), 6u);
  // The face result keeps its own record: back in face mode nothing is redone.
  Recorder recorder;
  e->setExtractorCallback(&recorder);
  e->extractSkin();
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_EQ(x.getMode(), KxSkinExtractUnstructured::Mode::FACE);
  // The recorder is declared after the extractor and so destroyed first; detaching it leaves the
  // extractor no pointer to a dead object.
  e->setExtractorCallback(nullptr);
}

TEST(KxSkinExtractUnstructured, DataSetsCarriedOntoTheSkin) {
  auto mesh = app::makeHexMesh(3);
  auto linear = [](const KbVec3d& p) { return 1.0 + p.x + 2.0 * p.y - 3.0 * p.z; };
  auto nodes = app::sampleNodes("linear", mesh->geometry, linear);
  // Kept for restoring the field after the change below. Subtracting the 1.0 again could leave
  // rounding errors, and the second pass compares exactly.
  const std::vector<double> original = nodes->values;
  app::ScalarSet cellIds("cellId", KiDataSet::PER_CELL);
  for (std::size_t c = 0; c < 27; ++c) cellIds.values.push_back(static_cast<double>(c));
  cellIds.touch();
  app::Vec3Set positions("position", KiDataSet::PER_NODE);
  positions.values = mesh->geometry.coords;
  positions.touch();

  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    Extractor e = make(*mesh, parallel);
    Recorder recorder;
    e->setExtractorCallback(&recorder);
    const KiSurfaceMeshUnstructured& skin = e->extractSkin();
    // Drops the callbacks of the skin extraction, so the next check sees only what carrying a data
    // set causes, which is nothing.
    recorder.take();
    const KiGeometryI& g = skin.getGeometry();
    const KiSurfaceTopologyExplicitI& topo = skin.getTopology();

    const KiScalardSetI& onNodes = e->extractScalarSet(*nodes);
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(onNodes.getName(), "linear");
    EXPECT_EQ(onNodes.getBinding(), KiDataSet::PER_NODE);
    for (std::size_t c = 0; c < topo.getNumCells(); ++c)
      for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t n = topo.getCell(c)->getNodeIndex(i);
        // Exact equality holds because the skin nodes copy input coordinates and values unchanged:
        // the same function of the same coordinates gives the same double, with no interpolation
        // in between.
        EXPECT_EQ(onNodes.get(n), linear(g.getCoord(n)));
      }
    const KiVec3dSetI& onNodes3 = e->extractVec3Set(positions);
    for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
      const std::size_t n = topo.getCell(c)->getNodeIndex(0);
      EXPECT_EQ(onNodes3.get(n).x, g.getCoord(n).x);
      EXPECT_EQ(onNodes3.get(n).z, g.getCoord(n).z);
    }

    // Per cell: each face takes the id of the cell it bounds, whose box holds the face centre.
    const KiScalardSetI& onCells = e->extractScalarSet(cellIds);
    EXPECT_EQ(onCells.getBinding(), KiDataSet::PER_CELL);
    for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
      KbVec3d centre;
      for (std::size_t i = 0; i < 4; ++i) centre += g.getCoord(topo.getCell(c)->getNodeIndex(i));
      centre *= 0.25;
      const auto cell = static_cast<std::size_t>(onCells.get(c));
      // Lower corner of the cell's box. The integer divisions come first and the division by 3.0
      // last: cell 14 gives 14 % 3 = 2, 14 / 3 % 3 = 1 and 14 / 9 = 1, so (2/3, 1/3, 1/3).
      const double lo[3] = {(cell % 3) / 3.0, (cell / 3 % 3) / 3.0, (cell / 9) / 3.0};
      for (int a = 0; a < 3; ++a) {
        // A face centre lies on the border of its cell's box in one direction, so the bounds need
        // a small allowance for rounding.
        EXPECT_GE(centre[a], lo[a] - 1e-12);
        EXPECT_LE(centre[a], lo[a] + 1.0 / 3.0 + 1e-12);
      }
    }

    // Unchanged inputs: the same set, not refilled; a changed set is refilled in place.
    const std::size_t stamp = onNodes.getTimeStamp();
    // The same address and the same stamp together show that the set was neither created anew nor
    // filled again.
    EXPECT_EQ(&e->extractScalarSet(*nodes), &onNodes);
    EXPECT_EQ(onNodes.getTimeStamp(), stamp);
    for (double& v : nodes->values) v += 1.0;
    nodes->touch();
    // After the change the address must still be the same, so the reference taken earlier reads
    // the new values; only the stamp moves.
    EXPECT_EQ(&e->extractScalarSet(*nodes), &onNodes);
    EXPECT_NE(onNodes.getTimeStamp(), stamp);
    EXPECT_EQ(onNodes.get(topo.getCell(0)->getNodeIndex(0)),
              linear(g.getCoord(topo.getCell(0)->getNodeIndex(0))) + 1.0);
    // Both passes share the field, so the parallel one must find the original values again.
    nodes->values = original;
    nodes->touch();
  }
}

TEST(KxSkinExtractUnstructured, BadInputGivesADefinedSkin) {
  // Cells repeating node ids, a flat cell and NaN coordinates.
  app::HexMesh mesh;
  mesh.geometry.coords = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  mesh.geometry.coords.emplace_back(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0);
  mesh.geometry.touch();
  // Eight node ids for each of the four cells and nine nodes in all, where node 8 is the one with
  // the NaN coordinate.
  mesh.topology.setCells({0, 1, 2, 3, 4, 5, 6, 7,   // a good cube
                          0, 0, 0, 0, 4, 4, 4, 4,   // collapsed onto an edge
                          0, 1, 2, 3, 0, 1, 2, 3,   // flat: zero volume, shares the bottom twice
                          8, 8, 1, 1, 8, 8, 1, 1},  // NaN node, repeated ids
                         8, 9);
  // Only the number of faces is compared between the passes. faces() is no use here, because NaN
  // breaks the ordering std::sort relies on and is not equal even to itself.
  std::size_t counts[2];
  for (bool parallel : {false, true}) {
    Extractor e = make(mesh, parallel);
    const KiSurfaceMeshUnstructured& skin = e->extractSkin();
    counts[parallel] = skin.getTopology().getNumCells();
    (void)area(skin);
  }
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_GT(counts[0], 0u);
}

// Everything a face result holds: cells, coordinates, the input node each node copies, the
// source cell of each node and cell, and the data sets carried onto it.
struct FullSkin {
  std::vector<std::vector<std::size_t>> cells;
  std::vector<KbVec3d> coords;
  // Indexed by skin node: the id of the input node it copies. nodeSources has the same index but
  // names an input cell, and cellSources gives the input cell for each skin cell.
  std::vector<std::size_t> sourceNodes;
  std::vector<std::size_t> nodeSources;
  std::vector<std::size_t> cellSources;
  std::vector<double> onNodes;
  std::vector<double> onCells;

  bool operator==(const FullSkin& o) const {
    // The ties hold references, so nothing is copied for the comparison. A new field has to be
    // added to both ties, or differences in it go unnoticed.
    return std::tie(cells, coords, sourceNodes, nodeSources, cellSources, onNodes, onCells) ==
           std::tie(o.cells, o.coords, o.sourceNodes, o.nodeSources, o.cellSources, o.onNodes,
                    o.onCells);
  }
};

FullSkin fullSkin(KiSkinExtractUnstructured& e, const KiCellFilterI* filter,
                  const KiScalardSetI& nodeField, const KiScalardSetI& cellField) {
  // Needs the richer result type that knows the sources; the cast throws std::bad_cast for any
  // other. The reference stays in use while the two sets are extracted below.
  const auto& skin = dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(e.extractSkin(filter));
  FullSkin out;
  out.cells = stored(skin).first;
  const KeXTessellationGeometryI& g = skin.getTessellationGeometry();
  for (std::size_t i = 0; i < g.getSize(); ++i) out.coords.push_back(g.getCoord(i));
  for (std::size_t i = 0; i < g.getNumSourceNodes(); ++i) {
    out.sourceNodes.push_back(g.getSourceNodeIndex(i));
  }
  out.nodeSources = skin.getNodeSourceCells();
  out.cellSources = skin.getCellSourceCells();
  const KiScalardSetI& onNodes = e.extractScalarSet(nodeField);
  // Read by skin node number, so the values depend on the numbering too and agree only if both
  // results number their nodes alike.
  for (std::size_t i = 0; i < g.getSize(); ++i) out.onNodes.push_back(onNodes.get(i));
  const KiScalardSetI& onCells = e.extractScalarSet(cellField);
  for (std::size_t k = 0; k < out.cells.size(); ++k) out.onCells.push_back(onCells.get(k));
  return out;
}

// Coordinates of any node id, stored from a first id on (which may lie far up).
class OffsetGeometry : public KiGeometryI {
 public:
  std::size_t first = 0;
  std::vector<KbVec3d> coords;
  // With first = 1000, id 1003 reads coords[3]. An id below first wraps around to a huge index,
  // and at() then throws instead of reading outside the array.
  KbVec3d getCoord(std::size_t id) const override { return coords.at(id - first); }
  std::size_t getTimeStamp() const override { return m_stamp; }
  // Fixed bounds that fit the coordinates drawn from -1 to 1 in makeMixedMesh; they are not
  // computed from the stored points.
  KbVec3d getMin() const override { return KbVec3d(-1, -1, -1); }
  KbVec3d getMax() const override { return KbVec3d(1, 1, 1); }

 private:
  // Taken once at construction and not renewed when first or coords are filled, so the mesh has to
  // be complete before an extractor first reads it.
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

// Half of the node id at every node, whatever the id.
class IdValues : public KiScalardSetI {
 public:
  std::size_t getTimeStamp() const override { return m_stamp; }
  std::string getName() const override { return "half id"; }
  KiDataSet::DataBinding getBinding() const override { return KiDataSet::PER_NODE; }
  double getMin() const override { return 0.0; }
  double getMax() const override { return 1e300; }
  // Computed from the id, node 7 giving 3.5, so no array is needed even when the ids start far up.
  double get(std::size_t i) const override { return static_cast<double>(i) * 0.5; }

 private:
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

using OffsetListMesh = app::ListMeshOf<OffsetGeometry>;

// Cells of every kind (tetrahedra, pyramids, wedges, hexahedra, pentagonal prisms, some of them
// with facets split into sub-triangles), each glued at most once by a facet to a facet of an
// earlier cell that is glued to nothing yet, so no face has three cells. Node ids from first on.
void makeMixedMesh(OffsetListMesh& mesh, std::size_t numCells, std::size_t first, unsigned seed) {
  // The engine gives the same numbers for the same seed, and all choices come from it in a fixed
  // order. An extra draw anywhere changes all cells after it.
  std::mt19937 rng(seed);
  const std::vector<app::Ids> kinds[] = {app::tetFacets(), app::pyramidFacets(), app::wedgeFacets(),
                                         app::hexFacets(), app::pentaPrismFacets()};
  std::set<std::pair<std::size_t, std::size_t>> glued;
  std::size_t next = first;
  for (std::size_t c = 0; c < numCells; ++c) {
    std::vector<app::Ids> facets = kinds[rng() % 5];
    // The facets name local nodes, so the highest one plus 1 is the node count of the cell: local
    // ids 0 to 3 give 4 nodes.
    std::size_t numLocal = 0;
    for (const app::Ids& f : facets)
      for (std::size_t l : f) numLocal = std::max(numLocal, l + 1);
    app::Ids nodes(numLocal);
    // Starts with new ids only. Ids replaced by gluing below are not given back, so gaps without a
    // user remain, but they still get coordinates and the lookup by id minus first holds.
    for (std::size_t& id : nodes) id = next++;
    // The first test keeps the modulo below from dividing by zero for the first cell. Of the
    // others, about three in four try to be glued, and some of those fail on the facet size or a
    // facet already taken.
    if (c > 0 && rng() % 4 != 0) {
      const std::size_t other = rng() % c;
      const app::ListCell& theirCell = mesh.topology.cells[other];
      const std::size_t theirFacet = rng() % theirCell.getNumFacets();
      const std::size_t mine = rng() % facets.size();
      app::Ids theirs;
      theirCell.appendNodesIndexOfFacet(theirFacet, theirs);
      // Triangles fit only triangles and quadrangles only quadrangles. Both sides of a glued pair
      // go into the set, so neither facet can be picked as a partner later and a face has at most
      // two cells.
      if (theirs.size() == facets[mine].size() && !glued.count({other, theirFacet})) {
        glued.insert({other, theirFacet});
        glued.insert({c, mine});
        for (std::size_t i = 0; i < theirs.size(); ++i) {
          // Takes their nodes in reverse, since two neighbours see the common face from opposite
          // sides: their a, b, c, d becomes d, c, b, a here.
          nodes[facets[mine][i]] = theirs[theirs.size() - 1 - i];
        }
      }
    }
    app::ListCell cell(std::move(nodes), facets);
    if (rng() % 3 == 0) {
      // Fans of the facets, in the cell's local numbering.
      std::vector<app::Ids> fans;
      for (const app::Ids& f : facets) {
        fans.emplace_back();
        // A facet with n nodes gives n - 2 triangles around its first node: for a quadrangle i = 1
        // gives 0, 1, 2 and i = 2 gives 0, 2, 3.
        for (std::size_t i = 1; i + 1 < f.size(); ++i) {
          fans.back().insert(fans.back().end(), {f[0], f[i], f[i + 1]});
        }
      }
      cell.setSubTriangles(std::move(fans));
    }
    mesh.topology.cells.push_back(std::move(cell));
  }
  mesh.topology.finish();
  mesh.geometry.first = first;
  std::uniform_real_distribution<double> coord(-1.0, 1.0);
  // One point for each id handed out, in rising order, because OffsetGeometry finds a point by its
  // distance from the first id.
  for (std::size_t id = first; id < next; ++id) {
    mesh.geometry.coords.emplace_back(coord(rng), coord(rng), coord(rng));
  }
}

// The skin built in bulk by the serial and the parallel extractor, and the parallel extractor's
// faces run through an application tessellator, all equal the serial extractor's run through an
// application tessellator: cells, node numbering, coordinates, sources and carried data sets,
// for every cell kind, filters and dead cells, and node ids beyond the basic tessellator's array.
TEST(KxSkinExtractUnstructured, BulkAndParallelTessellationEqualTheTessellatorsRun) {
  auto hex = app::makeHexMesh(7);
  auto tet = app::makeTetMesh(6);
  std::vector<std::unique_ptr<OffsetListMesh>> mixed;
  // The second mesh begins 20 ids below the array limit. Its 60 cells draw at least 4 ids each, so
  // the ids cross the limit and both sides of it occur in one mesh.
  for (std::size_t first : {std::size_t{0}, KxTessellatorBasic::kMaxArrayIds - 20}) {
    mixed.push_back(std::make_unique<OffsetListMesh>());
    makeMixedMesh(*mixed.back(), first == 0 ? 3000 : 60, first, 7u + static_cast<unsigned>(first));
  }
  const app::CellFilter filter([](std::size_t id) { return id % 5 != 2; });
  struct Case {
    std::string name;
    const KiVolumeMeshUnstructured* mesh;
    const KiCellFilterI* filter;
    // Runs right before the skins of its case are built, so the dead cells are set only when that
    // case comes up.
    std::function<void()> prepare;
  };
  std::vector<bool> dead(tet->topology.getNumCells(), false);
  for (std::size_t c = 0; c < dead.size(); c += 3) dead[c] = true;
  const std::vector<Case> cases = {
      {"hex", hex.get(), nullptr, [] {}},
      {"hex filtered", hex.get(), &filter, [] {}},
      {"tet with dead cells", tet.get(), nullptr, [&] { tet->topology.setDead(dead); }},
      {"mixed", mixed[0].get(), nullptr, [] {}},
      {"mixed filtered", mixed[0].get(), &filter, [] {}},
      {"ids beyond the node array", mixed[1].get(), &filter, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    const KiVolumeMeshUnstructured& mesh = *c.mesh;
    const KiVolumeTopologyExplicitI& topo = mesh.getTopology();
    // The field answers for any node id, so one type serves the meshes with low and with high ids.
    // The cell field below holds each cell's own id.
    const IdValues nodeField;
    app::ScalarSet cellField("cell", KiDataSet::PER_CELL);
    for (std::size_t id = 0; id < topo.getNumCells(); ++id) {
      cellField.values.push_back(static_cast<double>(id));
    }
    StampedTessellator application;
    Extractor reference = make(mesh, false, &application);
    const FullSkin expected = fullSkin(*reference, c.filter, nodeField, cellField);
    // An empty skin would make all the comparisons below pass without testing anything.
    ASSERT_FALSE(expected.cells.empty());
    // One source node for each skin node: the tessellation only copies input nodes and adds none
    // of its own.
    EXPECT_EQ(expected.sourceNodes.size(), expected.coords.size());

    // Both tessellators are declared outside the loop over the runs, so they outlive the extractor
    // that each run creates and destroys.
    std::unique_ptr<KiTessellator> basic(KiTessellator::getNewTessellatorBasic());
    StampedTessellator parallelApplication;
    const struct {
      const char* name;
      bool parallel;
      KiTessellator* tessellator;
    } runs[] = {{"serial", false, nullptr},
                {"parallel", true, nullptr},
                {"parallel, handed a basic tessellator", true, basic.get()},
                {"parallel, application tessellator", true, &parallelApplication}};
    for (const auto& run : runs) {
      SCOPED_TRACE(run.name);
      Extractor e = make(mesh, run.parallel, run.tessellator);
      // Exact equality with one common reference, so the four runs also equal each other in cell
      // order, numbering, coordinates, sources and carried values.
      EXPECT_TRUE(fullSkin(*e, c.filter, nodeField, cellField) == expected);
    }
  }
}

}  // namespace

}  // namespace test_kx_skin_extract_unstructured
