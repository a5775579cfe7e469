// The line skin through the skin extractor: cube oracles, serial against parallel, change
// detection shared with the face skin, quadratic parents and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RecordingCallback.h"
#include "SkinTestMeshes.h"
#include "UnitCubeMesh.h"
#include "gridlux/KeXtractedTessellatedLineMeshI.h"
#include "gridlux/KiOutlineExtractUnstructured.h"
#include "gridlux/KiSkinExtractUnstructured.h"
#include "gridlux/KxEdgeErrorMetricGeometry.h"
#include "results/KxTessellatorBasic.h"
#include "surface/KxSkinExtractUnstructured.h"

namespace test_kx_line_skin_extract_unstructured {

namespace {

using Extractor = std::unique_ptr<KiSkinExtractUnstructured>;
using Segment = std::array<double, 6>;

// The unique_ptr takes over the raw pointer that getNewInstance returns. The mesh and a passed
// tessellator stay with the caller, and each test declares them before the extractor, so they
// outlive it.
Extractor make(const KiVolumeMeshUnstructured& mesh, bool parallel,
               KiTessellator* tessellator = nullptr) {
  return Extractor(KiSkinExtractUnstructured::getNewInstance(mesh, parallel, tessellator));
}

// Each segment as its two end points, smaller first: independent of node numbering.
std::multiset<Segment> segments(const KiLineMeshUnstructured& lines) {
  // A multiset keeps an edge that comes out twice, so a duplicate shows up in counts and lengths
  // instead of vanishing.
  std::multiset<Segment> out;
  const KiLineTopologyExplicitI& t = lines.getTopology();
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    const KbVec3d a = lines.getGeometry().getCoord(t.getCell(c)->getNodeIndex(0));
    const KbVec3d b = lines.getGeometry().getCoord(t.getCell(c)->getNodeIndex(1));
    std::array<double, 3> p{a.x, a.y, a.z}, q{b.x, b.y, b.z};
    // Arrays compare lexicographically, so (1,0,0)-(0,0,0) and (0,0,0)-(1,0,0) both become
    // 0,0,0,1,0,0. A NaN would break this order and that of the multiset, which is why the NaN
    // case further down counts cells and does not call segments().
    if (q < p) std::swap(p, q);
    out.insert({p[0], p[1], p[2], q[0], q[1], q[2]});
  }
  return out;
}

// Goes through segments(), so a repeated edge adds its length twice and makes the sum too large.
double totalLength(const KiLineMeshUnstructured& lines) {
  double sum = 0;
  for (const Segment& s : segments(lines)) {
    sum += std::sqrt((s[3] - s[0]) * (s[3] - s[0]) + (s[4] - s[1]) * (s[4] - s[1]) +
                     (s[5] - s[2]) * (s[5] - s[2]));
  }
  return sum;
}

TEST(KxLineSkinExtractUnstructured, CubeOracles) {
  for (std::size_t n : {1, 2, 3}) {
    const auto hex = app::makeHexMesh(n);
    const auto tet = app::makeTetMesh(n);
    const double nn = static_cast<double>(n);
    // The counts follow from the closed surface. 6n² quads have 24n² sides, each shared by two, so
    // 12n² edges; 12n² triangles have 36n² sides, so 18n² edges. At n = 2 that is 48 and 72.
    // Axis-parallel edges are 1/n long, which gives 12n; the tetrahedra add 6n² diagonals of
    // sqrt(2)/n.
    struct Case {
      const KiVolumeMeshUnstructured* mesh;
      std::size_t edges;
      double length;
    } cases[] = {{hex.get(), 12 * n * n, 12 * nn},
                 {tet.get(), 18 * n * n, (12 + 6 * std::sqrt(2.0)) * nn}};
    for (const Case& c : cases) {
      SCOPED_TRACE(n);
      Extractor serial = make(*c.mesh, false);
      Extractor parallel = make(*c.mesh, true);
      const KiLineMeshUnstructured& lines = serial->extractLineSkin();
      EXPECT_EQ(lines.getTopology().getNumCells(), c.edges);
      // Euler's formula V = E - F + 2 gives 12n² - 6n² + 2 for quads and 18n² - 12n² + 2 for
      // triangles, the same 6n² + 2 nodes. At n = 2 that is 26, so inner nodes of the cube must
      // not get a number.
      EXPECT_EQ(lines.getTopology().getEndNodeId(), 6 * n * n + 2);
      // The tolerance is relative because the sum grows with n and collects the rounding of up to
      // 162 square roots.
      EXPECT_NEAR(totalLength(lines), c.length, 1e-9 * c.length);
      const std::multiset<Segment> s = segments(lines);
      EXPECT_EQ(std::set<Segment>(s.begin(), s.end()).size(), s.size()) << "an edge repeated";
      const KiLineMeshUnstructured& other = parallel->extractLineSkin();
      EXPECT_EQ(segments(other), s);
      EXPECT_EQ(other.getTopology().getNumCells(), lines.getTopology().getNumCells());
      // The multisets above ignore order and numbering. This loop also pins the first node index
      // of each line, so the parallel build has to number and order its lines like the serial one.
      for (std::size_t i = 0; i < lines.getTopology().getNumCells(); ++i) {
        EXPECT_EQ(lines.getTopology().getCell(i)->getNodeIndex(0),
                  other.getTopology().getCell(i)->getNodeIndex(0));
      }
    }
  }
}

// Two cubes have 24 edges, of which the 4 around the common face coincide. That face is inside,
// but its edges lie on the outer surface and stay, so 24 - 4 = 20, all of length 1.
TEST(KxLineSkinExtractUnstructured, TwoHexahedraGiveTwentyEdges) {
  app::HexMesh mesh;
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= 1; ++j)
      for (int i = 0; i <= 2; ++i) mesh.geometry.coords.emplace_back(i, j, k);
  // Has to match the order in which the coordinates were pushed, i fastest, then j, then k. The
  // last node is id(2, 1, 1) = 2 + 3 * (1 + 2) = 11, hence 12 as the end of the node ids below.
  auto id = [](std::size_t i, std::size_t j, std::size_t k) { return i + 3 * (j + 2 * k); };
  std::vector<std::size_t> ids;
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t v : {id(i, 0, 0), id(i + 1, 0, 0), id(i + 1, 1, 0), id(i, 1, 0), id(i, 0, 1),
                          id(i + 1, 0, 1), id(i + 1, 1, 1), id(i, 1, 1)})
      ids.push_back(v);
  mesh.topology.setCells(ids, 8, 12);
  Extractor e = make(mesh, false);
  const KiLineMeshUnstructured& lines = e->extractLineSkin();
  EXPECT_EQ(lines.getTopology().getNumCells(), 20u);
  EXPECT_NEAR(totalLength(lines), 20.0, 1e-12);
}

using Recorder = app::RecordingCallback;
using app::callPair;

TEST(KxLineSkinExtractUnstructured, SharesTheFacePassAndFollowsChanges) {
  auto mesh = app::makeHexMesh(2);
  Extractor e = make(*mesh, false);
  // The face topology and the mode are only reachable through the implementation class. A cast to
  // a reference throws std::bad_cast if the factory returns another type, so the test fails here
  // and not on a null pointer.
  auto& x = dynamic_cast<KxSkinExtractUnstructured&>(*e);
  Recorder recorder;
  e->setExtractorCallback(&recorder);
  const KiSurfaceMeshUnstructured& skin = e->extractSkin();
  // take() also empties the recorder. The calls of the face extraction are dropped here, so that
  // the next check sees those of the line extraction alone.
  recorder.take();
  const std::size_t facePass = x.getSkinTopology().getTimeStamp();

  const KiLineMeshUnstructured& lines = e->extractLineSkin();
  // The flags stand for nodes, topology and data, in this order. The first line skin builds nodes
  // and topology although the face pass underneath is reused.
  EXPECT_EQ(recorder.take(), callPair(true, true, false));
  EXPECT_EQ(x.getSkinTopology().getTimeStamp(), facePass) << "no new face pass";
  EXPECT_EQ(lines.getTopology().getNumCells(), 48u);
  EXPECT_EQ(x.getMode(), KxSkinExtractUnstructured::Mode::LINE);
  const std::size_t lineStamp = lines.getTopology().getTimeStamp();
  // With nothing changed the same object comes back, without callbacks and with its old topology
  // stamp.
  EXPECT_EQ(&e->extractLineSkin(), &lines);
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_EQ(lines.getTopology().getTimeStamp(), lineStamp);

  // A moved node moves the line nodes only.
  mesh->geometry.coords[0] = KbVec3d(-1, -1, -1);
  // Writing into coords does not announce the change by itself. Every such write after an
  // extraction in these tests is followed by touch().
  mesh->geometry.touch();
  e->extractLineSkin();
  EXPECT_EQ(recorder.take(), callPair(true, false, false));
  EXPECT_EQ(lines.getTopology().getTimeStamp(), lineStamp);
  bool found = false;
  // The line skin numbers its nodes on its own, so the moved mesh node 0 may have any index here
  // and has to be searched for.
  for (std::size_t i = 0; i < lines.getTopology().getEndNodeId(); ++i) {
    found = found || lines.getGeometry().getCoord(i) == KbVec3d(-1, -1, -1);
  }
  EXPECT_TRUE(found);

  // The face result kept its record: it only needs its nodes moved, and stays the face skin.
  EXPECT_EQ(&e->extractSkin(), &skin);
  EXPECT_EQ(recorder.take(), callPair(true, false, false));
  EXPECT_EQ(&e->getExtract(), &skin);
  EXPECT_EQ(skin.getTopology().getNumCells(), 24u);
  // The recorder is declared after the extractor and is destroyed first, so the extractor must let
  // go of the pointer before the test ends.
  e->setExtractorCallback(nullptr);
}

using app::ListMesh;

TEST(KxLineSkinExtractUnstructured, QuadraticParentsGiveHalfEdges) {
  // Two 10-node tetrahedra sharing the face of corners 0, 1, 2 (as in the face-skin tests).
  ListMesh mesh;
  app::addTwoQuadraticTetrahedra(mesh.topology);
  mesh.geometry.coords = app::twoQuadraticTetrahedraCoords();
  mesh.geometry.touch();
  for (bool parallel : {false, true}) {
    Extractor e = make(mesh, parallel);
    const KiLineMeshUnstructured& lines = e->extractLineSkin();
    // 9 tetrahedron edges of the outer surface, each as two halves; inner edges of the split
    // facets dropped.
    EXPECT_EQ(lines.getTopology().getNumCells(), 18u);
    // The nine edges are four of length 1 and five of length sqrt(2). Cutting each into straight
    // halves leaves the sum as it is.
    EXPECT_NEAR(totalLength(lines), 4 + 5 * std::sqrt(2.0), 1e-12);
  }
}

TEST(KxLineSkinExtractUnstructured, BadInputGivesADefinedResult) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const app::CellFilter none([](std::size_t) { return false; });
  struct Case {
    const char* name;
    std::vector<std::size_t> ids;
    std::vector<bool> dead;
    bool refuseAll;
    bool nanNode;
    std::size_t edges;
  };
  const std::vector<std::size_t> cube = {0, 1, 2, 3, 4, 5, 6, 7};
  // Columns: name, node ids, dead flags, whether the filter refuses everything, whether node 3 is
  // NaN, and the expected number of edges. NaN still gives all 12 edges, because edges are found
  // from node ids and not from positions.
  const Case cases[] = {
      {"empty mesh", {}, {}, false, false, 0},
      {"all cells dead", cube, {true}, false, false, 0},
      {"refusing filter", cube, {}, true, false, 0},
      // Sides cancel in pairs; the point faces' edges cancel on their own facet.
      {"repeated ids", {0, 0, 0, 0, 4, 4, 4, 4}, {}, false, false, 0},
      {"NaN coordinates", cube, {}, false, true, 12},
  };
  for (bool parallel : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto mesh = app::makeHexMesh(1);
      // Set before the extractor exists, so there is no earlier result that would have to notice
      // the change.
      if (c.nanNode) mesh->geometry.coords[3] = KbVec3d(nan, nan, nan);
      Extractor e = make(*mesh, parallel);
      // The sound cube comes first, so that the bad input meets an extractor that already holds 12
      // lines. Lines left over from this result would show in the counts below.
      EXPECT_EQ(e->extractLineSkin().getTopology().getNumCells(), 12u);
      mesh->topology.setCells(c.ids, 8, c.ids.empty() ? 0 : 8);
      mesh->topology.setDead(c.dead);
      const KiLineMeshUnstructured& lines = e->extractLineSkin(c.refuseAll ? &none : nullptr);
      EXPECT_EQ(lines.getTopology().getNumCells(), c.edges);
      // Both sides are conditions: the end node id is 0 exactly when no edge is expected. An empty
      // result must not keep node numbers.
      EXPECT_EQ(lines.getTopology().getEndNodeId() == 0, c.edges == 0);
    }
  }
}

// Cells and node coordinates of a mesh, in cell order.
std::vector<std::vector<std::array<double, 3>>> cellPoints(const KiMeshUnstructuredI& mesh) {
  // Replaces node indices by coordinates but keeps the order of cells and of nodes within a cell.
  // Two results are equal here only if they list the same cells in the same order with exactly
  // equal doubles, whatever their numbering.
  std::vector<std::vector<std::array<double, 3>>> out;
  const KiTopologyExplicitI& t = mesh.getTopology();
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    const KiCell* cell = t.getCell(c);
    out.emplace_back();
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) {
      const KbVec3d p = mesh.getGeometry().getCoord(cell->getNodeIndex(i));
      out.back().push_back({p.x, p.y, p.z});
    }
  }
  return out;
}

TEST(KxLineSkinExtractUnstructured, GeometricTessellatorGivesTheBasicResultOnLinearCells) {
  const auto hex = app::makeHexMesh(2);
  const auto tet = app::makeTetMesh(2);
  KxEdgeErrorMetricGeometry metric(1e-3);
  // The tessellator is built on the address of the metric, so the metric is declared first and
  // outlives it.
  std::unique_ptr<KiTessellator> geometric(KiTessellator::getNewTessellatorGeometry(&metric));
  // The casts give both entries one type; the list could not be deduced from two different mesh
  // pointers.
  for (const KiVolumeMeshUnstructured* mesh :
       {static_cast<const KiVolumeMeshUnstructured*>(hex.get()),
        static_cast<const KiVolumeMeshUnstructured*>(tet.get())}) {
    Extractor basic = make(*mesh, false);
    Extractor shaped = make(*mesh, false, geometric.get());
    // Straight edges and flat facets have no deviation to refine, so the metric must not add a
    // single split, and the order of the cells must stay the same too.
    EXPECT_EQ(cellPoints(shaped->extractLineSkin()), cellPoints(basic->extractLineSkin()));
    EXPECT_EQ(cellPoints(shaped->extractSkin()), cellPoints(basic->extractSkin()));
  }
}

// The quadratic map (u, v, w) -> (u, v, w + u^2 + v^2): a 10-node tetrahedron whose nodes sit on
// it is exactly that curved tetrahedron.
KbVec3d bent(const KbVec3d& iso) {
  // Example: corners 1 and 2 go to (1,0,1) and (0,1,1), the node between them to (0.5,0.5,0.5).
  // The chord passes at z = 1 there, 0.5 away and far above the tolerance of 0.01 used below. The
  // edge from corner 0 to corner 3 has x = y = 0 and stays straight.
  return KbVec3d(iso.x, iso.y, iso.z + iso.x * iso.x + iso.y * iso.y);
}

// Shape functions of the 10-node tetrahedron. They are written by index, so n must already hold
// ten entries.
void tet10Weights(const KbVec3d& p, std::vector<double>& n) {
  const double l[4] = {1 - p.x - p.y - p.z, p.x, p.y, p.z};
  for (int i = 0; i < 4; ++i) n[i] = l[i] * (2 * l[i] - 1);
  // The order must be that of nodes 4 to 9 in the iso coordinates of the test below. At (0.5, 0,
  // 0) l is (0.5, 0.5, 0, 0), so n[4] = 4 * 0.5 * 0.5 = 1 and the other weights vanish, which
  // makes node 4 the middle of edge 0-1.
  const int edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
  for (int e = 0; e < 6; ++e) n[4 + e] = 4 * l[edges[e][0]] * l[edges[e][1]];
}

TEST(KxLineSkinExtractUnstructured, CurvedParentsBendTheLinesAndKeepTheSkinClosed) {
  const std::vector<KbVec3d> iso = {{0, 0, 0},     {1, 0, 0},     {0, 1, 0},   {0, 0, 1},
                                    {0.5, 0, 0},   {0.5, 0.5, 0}, {0, 0.5, 0}, {0, 0, 0.5},
                                    {0.5, 0, 0.5}, {0, 0.5, 0.5}};
  ListMesh mesh;
  mesh.topology.cells.emplace_back(app::Ids{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, app::tet10Facets());
  app::ListCell& cell = mesh.topology.cells.back();
  cell.setSubTriangles(app::tet10SubTriangles());
  // Each group of four is one corner with the mid-edge nodes of its three edges, for example
  // corner 0 with nodes 4, 6 and 7.
  cell.setSubTetrahedra({0, 4, 6, 7, 4, 1, 5, 8, 6, 5, 2, 9, 7, 8, 9, 3});
  cell.setIsoCoords(iso);
  cell.setWeight(tet10Weights);
  mesh.topology.finish();
  for (const KbVec3d& p : iso) mesh.geometry.coords.push_back(bent(p));
  mesh.geometry.touch();

  KxEdgeErrorMetricGeometry metric(0.01);
  std::unique_ptr<KiTessellator> geometric(KiTessellator::getNewTessellatorGeometry(&metric));
  Extractor e = make(mesh, false, geometric.get());
  // Parametric coordinates are only offered by the tessellated interface, hence the cast.
  const auto& lines = dynamic_cast<const KeXtractedTessellatedLineMeshI&>(e->extractLineSkin());
  // Splitting at the mid-edge nodes alone would give 6 * 2 = 12 lines; more than that shows that
  // the metric refined the curved edges.
  EXPECT_GT(lines.getTopology().getNumCells(), 12u);
  const KeXTessellationGeometryI& nodes = lines.getTessellationGeometry();
  // Each node carries its position and the parametric point it came from. Mapping the latter must
  // give the former, so new nodes lie on the curve and not on a chord.
  for (std::size_t i = 0; i < nodes.getSize(); ++i) {
    EXPECT_NEAR((nodes.getCoord(i) - bent(nodes.getParametricCoord(i))).length(), 0.0, 1e-12);
  }
  // Every segment lies on a tetrahedron edge: two of the barycentric coordinates vanish.
  for (std::size_t c = 0; c < lines.getTopology().getNumCells(); ++c) {
    const KbVec3d a = nodes.getParametricCoord(lines.getTopology().getCell(c)->getNodeIndex(0));
    const KbVec3d b = nodes.getParametricCoord(lines.getTopology().getCell(c)->getNodeIndex(1));
    // The middle is tested and not the ends, since an end at a corner has three vanishing
    // coordinates. A middle at (0.25, 0, 0) gives (0.75, 0.25, 0, 0), exactly two zeros; a line
    // across a facet would give one.
    const KbVec3d m = (a + b) * 0.5;
    const double l[4] = {1 - m.x - m.y - m.z, m.x, m.y, m.z};
    EXPECT_EQ(std::count_if(l, l + 4, [](double x) { return std::abs(x) < 1e-12; }), 2);
  }

  const KiSurfaceMeshUnstructured& skin = e->extractSkin();
  // Four facets of four sub-triangles each make 16, so more means refinement.
  EXPECT_GT(skin.getTopology().getNumCells(), 16u);
  // Counts how many triangles use each edge, with the smaller node first so that direction does
  // not matter. On a closed surface every count is 2; a facet split differently from its neighbour
  // along their common edge would leave edges with a count of 1.
  std::map<std::pair<std::size_t, std::size_t>, int> uses;
  for (std::size_t c = 0; c < skin.getTopology().getNumCells(); ++c) {
    const KiSurfaceCell* face = skin.getTopology().getCell(c);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t a = face->getNodeIndex(i), b = face->getNodeIndex((i + 1) % 3);
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  }
  for (const auto& u : uses) EXPECT_EQ(u.second, 2);

  // Moved nodes: the same as a fresh extraction.
  for (KbVec3d& p : mesh.geometry.coords) p = p * 3.0;
  mesh.geometry.touch();
  const KiLineMeshUnstructured& moved = e->extractLineSkin();
  Extractor fresh = make(mesh, false, geometric.get());
  EXPECT_EQ(cellPoints(moved), cellPoints(fresh->extractLineSkin()));
}

// Every record of a line result, coordinates bit for bit.
std::string exactDump(const KiLineMeshUnstructured& m) {
  const auto& lines = dynamic_cast<const KeXtractedTessellatedLineMeshI&>(m);
  const KeXTessellationLineTopologyI& t = lines.getTessellationTopology();
  const KeXTessellationGeometryI& g = lines.getTessellationGeometry();
  std::ostringstream os;
  // hexfloat writes a double without rounding, so equal text means equal values; the default six
  // digits would hide small differences between the builds.
  os << std::hexfloat << t.getNumCells() << " cells, end " << t.getEndNodeId() << "\n";
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    // at() throws if there are fewer source cells than lines, so a record of the wrong length
    // cannot pass unnoticed.
    os << t.getCell(c)->getNodeIndex(0) << ' ' << t.getCell(c)->getNodeIndex(1) << " from "
       << lines.getCellSourceCells().at(c) << "\n";
  }
  for (std::size_t i = 0; i < g.getSize(); ++i) {
    const KbVec3d p = g.getCoord(i);
    os << p.x << ' ' << p.y << ' ' << p.z << " copies " << g.getSourceNodeIndex(i) << "\n";
  }
  os << g.getNumSourceNodes() << " sources, " << lines.getNodeSourceCells().size()
     << " node source cells\n";
  return os.str();
}

// The basic tessellator under another type: the extractors run it cell by cell, as before the
// bulk form.
struct CellByCellBasic : KxTessellatorBasic {};

TEST(KxLineSkinExtractUnstructured, BulkAndParallelBuildsEqualTheCellByCellSerialBuild) {
  // Sizes past one chunk of 1024 skin faces, so that the parallel build cuts faces and buckets.
  struct Mesh {
    const char* name;
    std::unique_ptr<KiVolumeMeshUnstructured> mesh;
  };
  std::vector<Mesh> meshes;
  // A cube of n³ hexahedra has 6n² skin faces, 6 * 196 = 1176 here; the tetrahedra have 12n², 12 *
  // 144 = 1728. Both exceed 1024, and smaller sizes would leave the parallel build with one chunk.
  meshes.push_back({"hex 14", app::makeHexMesh(14)});
  meshes.push_back({"tet 12", app::makeTetMesh(12)});
  meshes.push_back({"hex20 14 bent", app::makeQuadraticHexMesh<app::Hex20Cell>(14, true)});
  meshes.push_back({"tet10 10 bent", app::makeTet10Mesh(10, true)});
  for (const Mesh& m : meshes) {
    SCOPED_TRACE(m.name);
    for (bool outline : {false, true}) {
      SCOPED_TRACE(outline ? "outline" : "line skin");
      CellByCellBasic cellByCell;
      std::string expected;
      // Run 0 is the serial cell by cell build and sets the expected text, run 1 the serial bulk
      // build, run 2 the parallel one. Run 0 has to come first.
      for (int run = 0; run < 3; ++run) {
        const bool parallel = run == 2;
        KiTessellator* tessellator = run == 0 ? &cellByCell : nullptr;
        std::string got;
        if (outline) {
          std::unique_ptr<KiOutlineExtractUnstructured> e(
              KiOutlineExtractUnstructured::getNewInstance(*m.mesh, parallel, tessellator));
          got = exactDump(e->extractOutline());
        } else {
          // The temporary extractor lives until the end of the full expression, so the lines it
          // owns are still there while exactDump reads them.
          got = exactDump(make(*m.mesh, parallel, tessellator)->extractLineSkin());
        }
        if (run == 0) {
          expected = got;
        } else {
          EXPECT_EQ(got, expected) << (parallel ? "parallel" : "serial bulk");
        }
      }
      // Three empty results would be equal as well; the length makes sure that there was something
      // to compare.
      EXPECT_GT(expected.size(), 1000u);
    }
  }
}

}  // namespace

}  // namespace test_kx_line_skin_extract_unstructured
