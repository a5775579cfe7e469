// The polyhedral-to-linear converter through its public interface: copied and split cells with
// their node numbering, shared polygon centres, filters, data sets, change detection, bad input,
// and the oracles of volume, linear fields and skins.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "HoneycombMesh.h"
#include "RecordingCallback.h"
#include "SkinTestMeshes.h"
#include "UnitCubeMesh.h"
#include "gridlux/KiPolyhedralToMixVolumeExtract.h"
#include "gridlux/KiSkinExtractUnstructured.h"
#include "gridlux/KxPolygonCellExtract.h"
#include "surface/KxTessellatedVolumeExtract.h"

namespace test_kx_tessellated_volume_extract {

namespace {

using app::Ids;
using app::ListCell;
using Extractor = std::unique_ptr<KiPolyhedralToMixVolumeExtract>;
// The cast wraps -1 to the largest std::size_t, which no facet index reaches. As the second half
// of a new node's source pair it marks a cell's centroid, where another value is the index of the
// polygon facet whose centre the node is.
constexpr std::size_t kCentre = static_cast<std::size_t>(-1);

// The returned pointer owns the extractor. The mesh stays with the caller and must outlive it,
// since later calls read the mesh again to see whether it changed.
Extractor make(const KiVolumeMeshUnstructured& mesh) {
  return Extractor(KiPolyhedralToMixVolumeExtract::getNewInstance(mesh, true));
}

// The public interface has no access to parents and node sources, so this casts to the
// implementing class. The cast is to a reference: another class behind the factory gives
// std::bad_cast, not a null pointer.
const KxTessellatedVolumeExtractTool& tool(const Extractor& e) {
  return dynamic_cast<const KxTessellatedVolumeExtract&>(*e).getTool();
}

// A topology of ListCells with a begin node id, cells that may be null and cells of other
// classes standing in for some ids.
class Topology : public app::ListTopology {
 public:
  std::size_t beginNodeId = 0;
  std::set<std::size_t> nullCells;
  std::map<std::size_t, std::shared_ptr<const KiVolumeCell>> standIns;
  const KiVolumeCell* getCell(std::size_t id) const override {
    if (nullCells.count(id)) return nullptr;
    const auto it = standIns.find(id);
    // The pointer stays owned by the topology. An id past the list makes at() throw
    // std::out_of_range, which tests rely on after removing a cell.
    return it != standIns.end() ? it->second.get() : &cells.at(id);
  }
  std::size_t getBeginNodeId() const override { return beginNodeId; }
};

// A mesh of ListCells over explicit coordinates.
class PolyMesh : public KiVolumeMeshUnstructured {
 public:
  app::Geometry geometry;
  Topology topology;

  explicit PolyMesh(std::vector<KbVec3d> coords = {}) {
    geometry.coords = std::move(coords);
    geometry.touch();
  }
  // The nodes are global ids, while the facets hold positions in that node list: facet {0, 1, 2}
  // of a cell on nodes 8 to 15 means nodes 8, 9 and 10. One facet table thus serves cells anywhere
  // in the mesh.
  void add(Ids nodes, std::vector<Ids> facets) {
    topology.cells.emplace_back(std::move(nodes), std::move(facets));
    topology.finish();
  }
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return topology; }
};

// Nodes 0 to 3 run counter-clockwise, seen from above, around the bottom, and node i + 4 lies
// above node i. With x0 = 2 the unit cube spans x from 2 to 3, clear of the default one.
std::vector<KbVec3d> cubeCoords(double x0 = 0) {
  return {{x0, 0, 0}, {x0 + 1, 0, 0}, {x0 + 1, 1, 0}, {x0, 1, 0},
          {x0, 0, 1}, {x0 + 1, 0, 1}, {x0 + 1, 1, 1}, {x0, 1, 1}};
}

// A pentagon at z = 0 (counter-clockwise from above) and an apex above it: five triangles and a
// pentagon, inward.
void addPentagonalPyramid(PolyMesh& m) {
  const double pi = 3.14159265358979323846;
  // Ids start after the coordinates already present, so several shapes can be added to one mesh
  // without sharing nodes.
  const std::size_t first = m.geometry.coords.size();
  for (int i = 0; i < 5; ++i)
    m.geometry.coords.emplace_back(std::cos(2 * pi * i / 5), std::sin(2 * pi * i / 5), 0);
  m.geometry.coords.emplace_back(0, 0, 1);
  Ids nodes;
  for (std::size_t i = 0; i < 6; ++i) nodes.push_back(first + i);
  // Counter-clockwise from above, the base's right-hand normal points up at the apex, which is
  // into the cell.
  std::vector<Ids> facets = {{0, 1, 2, 3, 4}};
  // The apex is local node 5. The remainder closes the ring: the last side is {4, 5, 0}.
  for (std::size_t i = 0; i < 5; ++i) facets.push_back({i, 5, (i + 1) % 5});
  m.add(nodes, facets);
  // The coordinates were appended directly and add() only updates the topology, so the geometry
  // has to be marked as changed here.
  m.geometry.touch();
}

// Nodes +x, +y, -x, -y, +z, -z; eight triangles, inward.
void addOctahedron(PolyMesh& m) {
  const std::size_t first = m.geometry.coords.size();
  for (const KbVec3d& p :
       std::vector<KbVec3d>{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}})
    m.geometry.coords.push_back(p);
  Ids nodes;
  for (std::size_t i = 0; i < 6; ++i) nodes.push_back(first + i);
  std::vector<Ids> facets;
  // Each equator edge carries one triangle up to +z and one down to -z. They run along the edge in
  // opposite senses, which is what keeps both normals inward.
  for (std::size_t i = 0; i < 4; ++i) {
    facets.push_back({i, 4, (i + 1) % 4});
    facets.push_back({i, (i + 1) % 4, 5});
  }
  m.add(nodes, facets);
  m.geometry.touch();
}

// Counts of result tetrahedra, pyramids, wedges and hexahedra.
std::array<std::size_t, 4> kinds(const KiVolumeTopologyExplicitI& t) {
  // A null cell or one of any other class adds to none of the four counts, so a test that must
  // exclude those also compares getNumCells().
  std::array<std::size_t, 4> n{};
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    const KiVolumeCell* cell = t.getCell(c);
    if (dynamic_cast<const KeTetrahedronCell*>(cell)) ++n[0];
    if (dynamic_cast<const KePyramidCell*>(cell)) ++n[1];
    if (dynamic_cast<const KeWedgeCell*>(cell)) ++n[2];
    if (dynamic_cast<const KeHexahedronCell*>(cell)) ++n[3];
  }
  return n;
}

Ids nodesOf(const KiCell& cell) {
  Ids ids;
  for (std::size_t i = 0; i < cell.getNumNodes(); ++i) ids.push_back(cell.getNodeIndex(i));
  return ids;
}

// Positive when d lies on the side to which the right-hand normal of a, b, c points. The origin
// with the unit points on x, y and z, in that order, gives +1/6.
double signedTet(const KbVec3d& a, const KbVec3d& b, const KbVec3d& c, const KbVec3d& d) {
  return (b - a).cross(c - a).dot(d - a) / 6.0;
}

// Signed volume of a result tetrahedron or pyramid (positive when its base turns towards the
// apex); the kernel's volume for the other shapes.
double signedVolume(const KiVolumeCell& cell, const KiGeometryI& g) {
  const Ids n = nodesOf(cell);
  auto p = [&](std::size_t i) { return g.getCoord(n[i]); };
  if (n.size() == 4) return signedTet(p(0), p(1), p(2), p(3));
  // The base is cut along its diagonal 0-2 and both halves use the apex, node 4. For a planar base
  // this is exact, and a base turned away from the apex makes both terms negative.
  if (n.size() == 5) return signedTet(p(0), p(1), p(2), p(4)) + signedTet(p(0), p(2), p(3), p(4));
  return dynamic_cast<const KeXVolumeCell&>(cell).getVolume(&g);
}

// Volume of an input polyhedron from its inward facets, fanned from their first node.
double inputVolume(const KiVolumeMeshUnstructured& mesh) {
  const KiVolumeTopologyExplicitI& t = mesh.getTopology();
  // For a closed surface the sum does not depend on this point, which may lie outside the cell:
  // facets seen from behind then give negative tetrahedra that cancel the excess. Inward facets
  // make the total positive.
  const KbVec3d origin(0.25, -0.5, 0.125);
  double v = 0;
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    const KiVolumeCell* cell = t.getCell(c);
    for (std::size_t f = 0; f < cell->getNumFacets(); ++f) {
      Ids ids;
      cell->appendNodesIndexOfFacet(f, ids);
      // A facet of n nodes gives n - 2 triangles. Writing the bound as i + 1 < size avoids an
      // unsigned wrap for an empty facet, and facets of fewer than three nodes add nothing.
      for (std::size_t i = 1; i + 1 < ids.size(); ++i) {
        v += signedTet(mesh.getGeometry().getCoord(ids[0]), mesh.getGeometry().getCoord(ids[i]),
                       mesh.getGeometry().getCoord(ids[i + 1]), origin);
      }
    }
  }
  return v;
}

using Recorder = app::RecordingCallback;
// What the callback records when one data set is really filled. The tests tell a refill from a
// reuse by finding either these two calls or none.
const std::vector<std::array<bool, 4>> kDataSetPair = {{true, false, false, true},
                                                       {false, false, false, true}};

// ---------------------------------------------------------------------------------------------

TEST(KxTessellatedVolumeExtract, CopiesLinearCellsWithTheirIdsAndKeepsInputNodes) {
  PolyMesh m(cubeCoords());
  // The second cube takes ids 8 to 15, and only the hexahedron uses it.
  for (const KbVec3d& p : cubeCoords(2)) m.geometry.coords.push_back(p);
  m.add({0, 1, 3, 4}, app::tetFacets());
  m.add({0, 1, 2, 3, 4}, app::pyramidFacets());
  m.add({0, 1, 3, 4, 5, 7}, app::wedgeFacets());
  m.add({8, 9, 10, 11, 12, 13, 14, 15}, app::hexFacets());
  const Extractor e = make(m);
  const KeVolumeMeshUnstructured& r = e->extractMixVolume();
  const KiVolumeTopologyExplicitI& t = r.getTopology();
  EXPECT_EQ(kinds(t), (std::array<std::size_t, 4>{1, 1, 1, 1}));
  // Comparing whole lists checks the order of the nodes as well as their ids, and with it the
  // orientation of each copied cell.
  for (std::size_t c = 0; c < 4; ++c)
    EXPECT_EQ(nodesOf(*t.getCell(c)), m.topology.cells[c].nodes());
  EXPECT_EQ(tool(e).getParents(), (Ids{0, 1, 2, 3}));
  // Copying needs no centroid, so the node range ends at the 16 input nodes.
  EXPECT_TRUE(tool(e).getNewNodeSources().empty());
  EXPECT_EQ(t.getBeginNodeId(), 0u);
  EXPECT_EQ(t.getEndNodeId(), 16u);
  for (std::size_t id = 0; id < 16; ++id)
    EXPECT_EQ(r.getGeometry().getCoord(id), m.geometry.coords[id]) << id;
}

// Cells the linear test refuses, with the result cells and new nodes the split gives.
struct SplitCase {
  const char* name;
  // A plain function pointer: it takes the named builders and lambdas without captures alike.
  void (*build)(PolyMesh&);
  std::array<std::size_t, 4> kinds;
  // One centroid for the cell plus one centre for each facet of five or more nodes.
  std::size_t newNodes;
};

TEST(KxTessellatedVolumeExtract, SplitsEveryOtherCellAroundItsCentroid) {
  // Each facet is joined to the centroid: a triangle gives one tetrahedron, a quadrangle one
  // pyramid, and a polygon of n nodes a fan of n tetrahedra around its own centre. The pentagonal
  // pyramid therefore gives 5 + 5 = 10 tetrahedra and two new nodes.
  const SplitCase cases[] = {
      {"pentagonal pyramid (6 nodes, 6 facets)", addPentagonalPyramid, {10, 0, 0, 0}, 2},
      {"octahedron", addOctahedron, {8, 0, 0, 0}, 1},
      {"cube given with 7 facets (a split side)",
       [](PolyMesh& m) {
         m.geometry.coords = cubeCoords();
         // Eight nodes as in a hexahedron, but seven facets. The five quadrangles give pyramids
         // and the two halves of the last side give tetrahedra; no facet needs a centre.
         m.add({0, 1, 2, 3, 4, 5, 6, 7}, {{0, 1, 2, 3},
                                          {4, 7, 6, 5},
                                          {0, 3, 7, 4},
                                          {1, 5, 6, 2},
                                          {0, 4, 5, 1},
                                          {3, 2, 6},
                                          {3, 6, 7}});
       },
       {2, 5, 0, 0},
       1},
      {"wedge-sized cell of 2 quadrangles, 1 pentagon, 2 triangles",
       [](PolyMesh& m) {
         m.geometry.coords = cubeCoords();
         // Six nodes and five facets match a wedge, so node and facet counts alone would accept
         // it. The pentagon gives five of the seven tetrahedra and the second new node.
         m.add({0, 1, 2, 3, 4, 5},
               {{0, 1, 2}, {3, 5, 4}, {0, 3, 4, 1}, {1, 4, 5, 2, 0}, {2, 5, 3, 0}});
       },
       {7, 2, 0, 0},
       2},
      {"hexahedron-sized cell of facets of 3, 3, 4, 4, 5 and 5 nodes",
       [](PolyMesh& m) {
         m.geometry.coords = cubeCoords();
         // Eight nodes, six facets and 3 + 3 + 4 + 4 + 5 + 5 = 24 facet corners all match a
         // hexahedron. Only the size of each single facet tells them apart. The result is 2 + 5 +
         // 5 tetrahedra, two pyramids, and a centroid with two centres.
         m.add(
             {0, 1, 2, 3, 4, 5, 6, 7},
             {{0, 1, 2}, {0, 2, 3}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1, 2}, {3, 2, 6, 7, 4}});
       },
       {12, 2, 0, 0},
       3},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    PolyMesh m;
    c.build(m);
    const Extractor e = make(m);
    const KeVolumeMeshUnstructured& r = e->extractMixVolume();
    EXPECT_EQ(kinds(r.getTopology()), c.kinds);
    const std::size_t end = m.topology.getEndNodeId();
    // New nodes are numbered from the end of the input range, so the end id moves by exactly their
    // count.
    EXPECT_EQ(r.getTopology().getEndNodeId(), end + c.newNodes);
    EXPECT_EQ(tool(e).getNewNodeSources().size(), c.newNodes);
    EXPECT_EQ(tool(e).getParents(), Ids(r.getTopology().getNumCells(), 0));
  }
}

TEST(KxTessellatedVolumeExtract, HexagonalPrismGivesItsNodesAndCellsInOrder) {
  const app::HoneycombMesh m(1, 1, 1);
  const Extractor e = make(m);
  const KeVolumeMeshUnstructured& r = e->extractMixVolume();
  const KiVolumeTopologyExplicitI& t = r.getTopology();
  // Six tetrahedra for each hexagon and six side pyramids. The assertion stops the test here,
  // before cells are fetched by index below.
  ASSERT_EQ(t.getNumCells(), 18u);
  EXPECT_EQ(kinds(t), (std::array<std::size_t, 4>{12, 6, 0, 0}));
  EXPECT_EQ(t.getEndNodeId(), 15u);
  // Each pair is the input cell and its facet, in the order of the new ids: the centroid comes
  // first, then the polygon centres in facet order.
  EXPECT_EQ(tool(e).getNewNodeSources(),
            (std::vector<std::pair<std::size_t, std::size_t>>{{0, kCentre}, {0, 0}, {0, 1}}));
  // Centroid 12, bottom centre 13, top centre 14: the hexagon of unit radius around the origin.
  const KbVec3d expected[] = {{0, 0, 0.5}, {0, 0, 0}, {0, 0, 1}};
  for (std::size_t i = 0; i < 3; ++i) {
    const KbVec3d p = r.getGeometry().getCoord(12 + i);
    EXPECT_NEAR((p - expected[i]).length(), 0, 1e-12) << i;
  }
  // Bottom fan (counter-clockwise), top fan (clockwise), then the six side pyramids.
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(nodesOf(*t.getCell(i)), (Ids{i, (i + 1) % 6, 13, 12}));
    // The top hexagon is listed 6, 11, 10, 9, 8, 7, so i = 0 gives edge 6-11 and i = 5 gives 7-6.
    // The sums are taken before the remainder so that the unsigned values do not drop below zero.
    EXPECT_EQ(nodesOf(*t.getCell(6 + i)), (Ids{6 + (6 - i) % 6, 6 + (11 - i) % 6, 14, 12}));
    // The side quadrangle is the base and the centroid the apex, listed last. For i = 5 both edges
    // wrap: {5, 11, 6, 0, 12}.
    EXPECT_EQ(nodesOf(*t.getCell(12 + i)), (Ids{i, 6 + i, 6 + (i + 1) % 6, (i + 1) % 6, 12}));
  }
}

TEST(KxTessellatedVolumeExtract, NeighboursShareAPolygonCentreByItsSetOfIds) {
  // Two stacked prisms listing their common hexagon from different starts in opposite senses.
  const app::HoneycombMesh stacked(1, 1, 2, 1.0, true);
  const Extractor e = make(stacked);
  const KiVolumeTopologyExplicitI& t = e->extractMixVolume().getTopology();
  // Three layers of six nodes, then five new ones: 18 to 20 for the first prism, 21 and 22 for the
  // second. Without sharing there would be six, and the sources would also hold {1, 0}.
  EXPECT_EQ(t.getEndNodeId(), 18u + 5u);
  EXPECT_EQ(tool(e).getNewNodeSources(), (std::vector<std::pair<std::size_t, std::size_t>>{
                                             {0, kCentre}, {0, 0}, {0, 1}, {1, kCentre}, {1, 1}}));
  // The second prism's bottom fan (its cells 0 to 5) uses the first prism's top centre, 20.
  for (std::size_t i = 18; i < 24; ++i) EXPECT_EQ(t.getCell(i)->getNodeIndex(2), 20u) << i;
  EXPECT_EQ(t.getCell(18)->getNodeIndex(3), 21u);

  // Two pentagons with the same first four ids but another fifth are two facets.
  PolyMesh m(cubeCoords());
  m.geometry.coords.emplace_back(0.5, 0.5, 2);
  m.geometry.coords.emplace_back(0.5, 0.5, -1);
  // These are local positions. The first cell's pentagon becomes 0, 1, 2, 3, 4 and the second's 3,
  // 2, 1, 0, 5, so they differ only in the fifth id.
  const std::vector<Ids> pentagonal = {{0, 1, 2, 3, 4}, {0, 5, 1}, {1, 5, 2},
                                       {2, 5, 3},       {3, 5, 4}, {4, 5, 0}};
  m.add({0, 1, 2, 3, 4, 8}, pentagonal);
  m.add({3, 2, 1, 0, 5, 9}, pentagonal);
  const Extractor f = make(m);
  // Two centroids and two pentagon centres. A lookup by four ids alone would merge the centres and
  // end at 13.
  EXPECT_EQ(f->extractMixVolume().getTopology().getEndNodeId(), 10u + 4u);
}

TEST(KxTessellatedVolumeExtract, FilterAndDeadCellsChooseTheConvertedCells) {
  const app::HoneycombMesh m(2, 1, 1);
  const app::CellFilter notFirst([](std::size_t id) { return id != 0; });
  const Extractor e = make(m);
  const KeVolumeMeshUnstructured& r = e->extractMixVolume(&notFirst);
  EXPECT_EQ(r.getTopology().getNumCells(), 18u);
  // Parentheses give eighteen entries of value 1, where braces would give the two entries 18 and
  // 1. Parents are input ids, not positions among the accepted cells.
  EXPECT_EQ(tool(e).getParents(), Ids(18, 1));
  app::ScalarSet perCell("id", KiDataSet::PER_CELL);
  perCell.values = {5.0, 7.0};
  // The filter went to the conversion alone. The set is filled through the recorded parents, so
  // every result cell takes the value of input cell 1 and the 5.0 of the refused cell appears
  // nowhere.
  EXPECT_EQ(e->extractScalarSet(perCell).getValues(), std::vector<double>(18, 7.0));

  // Dead cells are not refused by the conversion itself.
  PolyMesh d(cubeCoords());
  d.add({0, 1, 2, 3, 4, 5, 6, 7}, app::hexFacets());
  d.add({0, 1, 3, 4}, app::tetFacets());
  d.topology.dead = {true, false};
  const Extractor g = make(d);
  EXPECT_EQ(g->extractMixVolume().getTopology().getNumCells(), 2u);
}

TEST(KxTessellatedVolumeExtract, PerNodeSetsKeepInputValuesAndAverageNewNodes) {
  // A prism whose ids start at 3: ids 0 to 2 are below the begin id.
  PolyMesh m;
  const app::HoneycombMesh prism(1, 1, 1, 2.0);
  m.geometry.coords.assign(3, KbVec3d(9, 9, 9));
  for (const KbVec3d& p : prism.geometry.coords) m.geometry.coords.push_back(p);
  Ids nodes;
  for (std::size_t i = 0; i < 12; ++i) nodes.push_back(3 + i);
  std::vector<Ids> facets;
  const KiVolumeCell* source = prism.getTopology().getCell(0);
  for (std::size_t f = 0; f < 8; ++f) {
    facets.emplace_back();
    // Local positions do not depend on where the cell's ids start, so the prism's facets fit the
    // node list shifted by three.
    source->appendLocalNodesIndexOfFacet(f, facets.back());
  }
  m.add(nodes, facets);
  m.topology.beginNodeId = 3;

  auto linear = [](const KbVec3d& p) { return 1.5 + 2 * p.x - 3 * p.y + 0.5 * p.z; };
  app::ScalarSet scalars("f", KiDataSet::PER_NODE);
  app::Vec3Set vectors("v", KiDataSet::PER_NODE);
  for (const KbVec3d& p : m.geometry.coords) {
    scalars.values.push_back(linear(p));
    // This field is linear in the position too, so the mean over a facet's or cell's nodes must
    // equal its value at their mean point.
    vectors.values.emplace_back(p.y, -p.x, 2 * p.z + 1);
  }
  // Values that must not reach the result: ids below the begin id are given zero, not a copy of
  // the input.
  scalars.values[0] = scalars.values[1] = scalars.values[2] = 123;
  const Extractor e = make(m);
  const KeVolumeMeshUnstructured& r = e->extractMixVolume();
  const std::vector<double>& s = e->extractScalarSet(scalars).getValues();
  const auto& v = e->extractVec3Set(vectors).getValues();
  ASSERT_EQ(r.getTopology().getEndNodeId(), 18u);
  ASSERT_EQ(s.size(), 18u);
  ASSERT_EQ(v.size(), 18u);
  // Ids 0 to 2 are unused, 3 to 14 are input nodes copied bit for bit, and 15 to 17 are the
  // centroid and the two hexagon centres, where averaging allows rounding.
  for (std::size_t id = 0; id < 18; ++id) {
    const KbVec3d p = r.getGeometry().getCoord(id);
    if (id < 3) {
      EXPECT_EQ(s[id], 0.0);
      EXPECT_EQ(v[id], KbVec3d());
    } else if (id < 15) {
      EXPECT_EQ(s[id], scalars.values[id]);
      EXPECT_EQ(v[id], vectors.values[id]);
    } else {
      // Means of a linear field over a cell's or a facet's nodes: its value at their centre.
      EXPECT_NEAR(s[id], linear(p), 1e-12) << id;
      EXPECT_NEAR((v[id] - KbVec3d(p.y, -p.x, 2 * p.z + 1)).length(), 0, 1e-12) << id;
    }
  }
}

TEST(KxTessellatedVolumeExtract, ConvertsAndRefillsOnlyWhatChanged) {
  app::HoneycombMesh m(2, 2, 1);
  const auto temperature = m.nodeTemperature();
  const Extractor e = make(m);
  Recorder calls;
  e->setExtractorCallback(&calls);

  const KeVolumeMeshUnstructured& r = e->extractMixVolume();
  const std::size_t stamp = r.getTopology().getTimeStamp();
  // The address of a cell shows whether the cells were built again, beside the time stamp. The
  // references r and set stay bound to the same objects through all later conversions, so they
  // show the current state each time they are read.
  const KiVolumeCell* firstCell = r.getTopology().getCell(0);
  EXPECT_EQ(&e->extractMixVolume(), &r);
  EXPECT_EQ(r.getTopology().getTimeStamp(), stamp);
  EXPECT_EQ(r.getTopology().getCell(0), firstCell);
  EXPECT_TRUE(calls.calls.empty());

  const KeXtractedScalarSetI<double>& set = e->extractScalarSet(*temperature);
  EXPECT_EQ(calls.calls, kDataSetPair);
  calls.calls.clear();
  // An unchanged input set is served from the stored result: the same object and no callback.
  EXPECT_EQ(&e->extractScalarSet(*temperature), &set);
  EXPECT_TRUE(calls.calls.empty());

  // A geometry change alone converts again; the attached set is emptied until asked again.
  m.geometry.touch();
  e->extractMixVolume();
  EXPECT_GT(r.getTopology().getTimeStamp(), stamp);
  EXPECT_TRUE(calls.calls.empty());
  EXPECT_EQ(r.getNumScalarSets(), 1u);
  EXPECT_TRUE(set.getValues().empty());
  EXPECT_EQ(&e->extractScalarSet(*temperature), &set);
  EXPECT_EQ(calls.calls, kDataSetPair);
  EXPECT_EQ(set.getSize(), r.getTopology().getEndNodeId());

  // A filter, then its removal, convert again.
  const app::CellFilter all([](std::size_t) { return true; });
  const std::size_t before = r.getTopology().getTimeStamp();
  e->extractMixVolume(&all);
  EXPECT_GT(r.getTopology().getTimeStamp(), before);
  const std::size_t withFilter = r.getTopology().getTimeStamp();
  e->extractMixVolume(&all);
  EXPECT_EQ(r.getTopology().getTimeStamp(), withFilter);
  e->extractMixVolume();
  EXPECT_GT(r.getTopology().getTimeStamp(), withFilter);
}

TEST(KxTessellatedVolumeExtract, DataSetsBeforeAnyConversion) {
  const app::HoneycombMesh m(1, 1, 1);
  const Extractor e = make(m);
  EXPECT_EQ(&e->getExtract(), &e->extractMixVolume());
  const Extractor fresh = make(m);
  // Asking for the extract does not convert anything; only extractMixVolume() does.
  EXPECT_EQ(fresh->getExtract().getTopology().getNumCells(), 0u);
  const auto nodes = m.nodeTemperature();
  const auto cells = m.cellTemperature();
  // With no conversion there are no new nodes to average, so node values pass through as they are.
  // Cell values need parents, of which there are none yet, so that set is empty.
  EXPECT_EQ(fresh->extractScalarSet(*nodes).getValues(), nodes->values);
  EXPECT_TRUE(fresh->extractScalarSet(*cells).getValues().empty());
  EXPECT_EQ(fresh->getExtract().getNumScalarSets(), 2u);
}

TEST(KxTessellatedVolumeExtract, DataSetsFollowTheLastResultAfterTheMeshChanged) {
  PolyMesh m;
  addOctahedron(m);
  addPentagonalPyramid(m);
  const Extractor e = make(m);
  const KeVolumeMeshUnstructured& r = e->extractMixVolume();
  // Octahedron centroid 12, pyramid centroid 13 and pentagon centre 14 follow the twelve input
  // nodes.
  ASSERT_EQ(r.getTopology().getEndNodeId(), 12u + 3u);
  Recorder calls;
  e->setExtractorCallback(&calls);

  // More nodes in the topology than at the conversion: values still line up with the result.
  m.geometry.coords.resize(20);
  m.topology.endNodeId = 20;
  m.topology.touch();
  app::ScalarSet perNode("n", KiDataSet::PER_NODE);
  perNode.values.assign(20, 1.0);
  // The size comes from the last conversion, 12 input nodes and 3 new ones, not from the 20 nodes
  // the topology now reports.
  EXPECT_EQ(e->extractScalarSet(perNode).getValues(), std::vector<double>(15, 1.0));

  // The cells the result comes from are gone: an error, the sets and the callback untouched.
  m.topology.cells.pop_back();
  m.topology.touch();
  perNode.touch();
  app::ScalarSet perCell("c", KiDataSet::PER_CELL);
  perCell.values = {1.0};
  app::Vec3Set vectors("v", KiDataSet::PER_NODE);
  vectors.values.assign(20, KbVec3d(1, 1, 1));
  calls.calls.clear();
  EXPECT_THROW(e->extractScalarSet(perNode), std::out_of_range);
  EXPECT_THROW(e->extractScalarSet(perCell), std::out_of_range);
  EXPECT_THROW(e->extractVec3Set(vectors), std::out_of_range);
  EXPECT_TRUE(calls.calls.empty());
  // The refused set is attached all the same, and is listed before "n" although "n" was attached
  // first.
  EXPECT_EQ(r.getScalarSet(0)->getName(), "c");
  EXPECT_EQ(dynamic_cast<const KeXtractedScalarSetI<double>&>(*r.getScalarSet(1)).getValues(),
            std::vector<double>(15, 1.0));

  // A recorded cell now naming an id outside the node range of the conversion.
  m.topology.cells.emplace_back(Ids{6, 7, 8, 9, 10, 19}, std::vector<Ids>{{0, 1, 2, 3, 4}});
  m.topology.touch();
  EXPECT_THROW(e->extractScalarSet(perNode), std::out_of_range);
  // Converted again, the sets follow.
  e->extractMixVolume();
  EXPECT_EQ(e->extractScalarSet(perNode).getSize(), r.getTopology().getEndNodeId());
}

TEST(KxTessellatedVolumeExtract, BadInputGivesAnErrorOrADefinedResult) {
  {
    SCOPED_TRACE("empty mesh");
    const PolyMesh m;
    const Extractor e = make(m);
    const KiVolumeTopologyExplicitI& t = e->extractMixVolume().getTopology();
    EXPECT_EQ(t.getNumCells(), 0u);
    EXPECT_EQ(t.getBeginNodeId(), 0u);
    EXPECT_EQ(t.getEndNodeId(), 0u);
  }
  {
    SCOPED_TRACE("null cell, short facets, a cell without facets, one without nodes");
    PolyMesh m(cubeCoords());
    m.add({0, 1, 2, 3, 4, 5, 6, 7}, app::hexFacets());
    // Four nodes but six facets, so this is split and not copied. The facets of two, one and zero
    // nodes give nothing, and the three triangles give three tetrahedra.
    m.add({0, 1, 2, 3}, {{0, 1}, {2}, {}, {0, 1, 2}, {0, 2, 3}, {1, 3, 2}});
    m.add({4, 5, 6}, {});
    m.add({}, {});
    m.topology.nullCells = {0};
    const Extractor e = make(m);
    const KeVolumeMeshUnstructured& r = e->extractMixVolume();
    EXPECT_EQ(kinds(r.getTopology()), (std::array<std::size_t, 4>{3, 0, 0, 0}));
    EXPECT_EQ(tool(e).getParents(), (Ids{1, 1, 1}));
    // Cells 1, 2 and 3 each get a centroid, ids 8, 9 and 10, even where no result cell uses it.
    // The null cell 0 gets none.
    ASSERT_EQ(r.getTopology().getEndNodeId(), 11u);
    EXPECT_EQ(r.getGeometry().getCoord(9), KbVec3d(2.0 / 3, 1.0 / 3, 1));
    // A cell without nodes has nothing to average; its centroid is the zero point and its node
    // value 0, not the NaN of a division by zero.
    EXPECT_EQ(r.getGeometry().getCoord(10), KbVec3d(0, 0, 0));
    app::ScalarSet ones("one", KiDataSet::PER_NODE);
    ones.values.assign(8, 1.0);
    EXPECT_EQ(e->extractScalarSet(ones).getValues(),
              (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
  }
  {
    SCOPED_TRACE("NaN coordinates reach the centroid");
    PolyMesh m;
    addOctahedron(m);
    // Node 4 is the +z corner, and node 6 the centroid averaged from it. The conversion passes the
    // NaN on and does not throw.
    m.geometry.coords[4].z = std::numeric_limits<double>::quiet_NaN();
    const Extractor e = make(m);
    EXPECT_TRUE(std::isnan(e->extractMixVolume().getGeometry().getCoord(6).z));
  }
}

// A cell whose facets name other ids than its node list.
class FacetIdsCell : public ListCell {
 public:
  // The facets hold global ids here, and the base class gets an empty facet list. A facet can thus
  // name a node that is missing from the cell's own list.
  FacetIdsCell(Ids nodes, std::vector<Ids> globalFacets)
      : ListCell(std::move(nodes), {}), m_facets(std::move(globalFacets)) {}
  std::size_t getNumFacets() const override { return m_facets.size(); }
  std::size_t appendNodesIndexOfFacet(std::size_t f, Ids& out) const override {
    out.insert(out.end(), m_facets[f].begin(), m_facets[f].end());
    return m_facets[f].size();
  }

 private:
  std::vector<Ids> m_facets;
};

TEST(KxTessellatedVolumeExtract, NodeIdsOutsideTheRangeThrowAndKeepThePreviousResult) {
  struct Case {
    const char* name;
    std::shared_ptr<const KiVolumeCell> cell;
    const char* message;
  };
  // The conversion range is 1 to 7, as the begin id is 1 and the end id 8. The tetrahedron case
  // shows that facet ids are checked even for a cell whose node list is simply copied.
  const Case cases[] = {
      {"node list", std::make_shared<ListCell>(Ids{1, 2, 3, 4, 5, 6, 7, 70}, app::hexFacets()),
       "node id 70"},
      {"polygon facet of a split cell",
       std::make_shared<FacetIdsCell>(Ids{1, 2, 3, 4, 5},
                                      std::vector<Ids>{{1, 2, 3}, {1, 2, 3, 4, 40}}),
       "node id 40"},
      {"facet of a copied tetrahedron",
       std::make_shared<FacetIdsCell>(Ids{1, 2, 3, 4},
                                      std::vector<Ids>{{1, 2, 3}, {1, 9, 2}, {1, 3, 4}, {2, 4, 3}}),
       "node id 9"},
      {"below the begin id", std::make_shared<ListCell>(Ids{0, 1, 3, 4}, app::tetFacets()),
       "node id 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyMesh m(cubeCoords());
    m.add({1, 2, 3, 5, 6, 7}, app::wedgeFacets());
    // Holds the place of id 1. It is null in the first conversion, so only the wedge is converted,
    // and it is then replaced by the case's cell.
    m.add({1, 2, 3, 5, 6, 7}, {});
    m.topology.beginNodeId = 1;
    m.topology.nullCells = {1};
    const Extractor e = make(m);
    const KeVolumeMeshUnstructured& r = e->extractMixVolume();
    app::ScalarSet ones("one", KiDataSet::PER_NODE);
    ones.values.assign(8, 1.0);
    const std::vector<double> before = e->extractScalarSet(ones).getValues();
    const std::size_t stamp = r.getTopology().getTimeStamp();
    ASSERT_EQ(r.getTopology().getNumCells(), 1u);

    m.topology.nullCells.clear();
    m.topology.standIns[1] = c.cell;
    m.topology.touch();
    try {
      e->extractMixVolume();
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& error) {
      // The space after the number keeps "cell 10" and the like from matching.
      EXPECT_NE(std::string(error.what()).find("cell 1 "), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    // The failed call must leave everything as it was: time stamp, cells, node range and the
    // values of the attached set.
    EXPECT_EQ(r.getTopology().getTimeStamp(), stamp);
    EXPECT_EQ(r.getTopology().getNumCells(), 1u);
    EXPECT_EQ(r.getTopology().getEndNodeId(), 8u);
    EXPECT_EQ(e->extractScalarSet(ones).getValues(), before);
    // The stamps were not recorded: the repaired mesh converts again.
    m.topology.nullCells = {1};
    e->extractMixVolume();
    EXPECT_GT(r.getTopology().getTimeStamp(), stamp);
  }
}

TEST(KxTessellatedVolumeExtract, ConvexCellsListedInwardGivePositiveCellsOfTheSameVolume) {
  PolyMesh m;
  addPentagonalPyramid(m);
  addOctahedron(m);
  const std::size_t cube = m.geometry.coords.size();
  for (const KbVec3d& p : cubeCoords(3)) m.geometry.coords.push_back(p);
  Ids ids;
  for (std::size_t i = 0; i < 8; ++i) ids.push_back(cube + i);
  m.add(ids, app::hexFacets());
  // The same cube again with one side split in two. It is divided around its centroid, whereas the
  // one before is copied, and both must give volume 1.
  m.add(
      ids,
      {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6}, {3, 6, 7}});
  const std::size_t prism = m.geometry.coords.size();
  const app::HoneycombMesh honeycomb(1, 1, 1, 0.75, true);
  for (const KbVec3d& p : honeycomb.geometry.coords)
    m.geometry.coords.push_back(p + KbVec3d(0, 5, 0));
  ids.clear();
  for (std::size_t i = 0; i < 12; ++i) ids.push_back(prism + i);
  std::vector<Ids> facets(8);
  for (std::size_t f = 0; f < 8; ++f)
    honeycomb.getTopology().getCell(0)->appendLocalNodesIndexOfFacet(f, facets[f]);
  m.add(ids, facets);
  m.geometry.touch();

  const Extractor e = make(m);
  const KeVolumeMeshUnstructured& r = e->extractMixVolume();
  std::vector<double> perInput(m.topology.cells.size(), 0.0);
  for (std::size_t c = 0; c < r.getTopology().getNumCells(); ++c) {
    // Checked cell by cell, because in a sum over the parent a cell turned inside out could be
    // hidden by the others.
    const double v = signedVolume(*r.getTopology().getCell(c), r.getGeometry());
    EXPECT_GT(v, 0) << c;
    perInput[tool(e).getParents()[c]] += v;
  }
  for (std::size_t c = 0; c < perInput.size(); ++c) {
    // All coordinates are kept, so the ids of the single cell stay valid.
    PolyMesh one(m.geometry.coords);
    one.topology.cells = {m.topology.cells[c]};
    EXPECT_NEAR(perInput[c], inputVolume(one), 1e-12) << c;
    // Rules out agreement at or near zero. The octahedron, for example, has volume 4/3.
    EXPECT_GT(perInput[c], 0.1) << c;
  }
}

double skinArea(const KiSurfaceMeshUnstructured& skin) {
  double a = 0;
  for (std::size_t c = 0; c < skin.getTopology().getNumCells(); ++c)
    a += KxPolygonCellExtract::getArea(skin.getGeometry(), skin.getTopology().getCell(c));
  return a;
}

TEST(KxTessellatedVolumeExtract, ConvertedHoneycombHasTheSkinOfTheInput) {
  const app::HoneycombMesh m(4, 3, 3, 0.5, true, 7);
  const Extractor e = make(m);
  const KeVolumeMeshUnstructured& r = e->extractMixVolume();
  // 4 x 3 x 3 = 36 prisms, each split as the single one above.
  EXPECT_EQ(kinds(r.getTopology()), (std::array<std::size_t, 4>{36 * 12, 36 * 6, 0, 0}));

  const std::unique_ptr<KiSkinExtractUnstructured> inputSkin(
      KiSkinExtractUnstructured::getNewInstance(m, false, nullptr));
  const std::unique_ptr<KiSkinExtractUnstructured> convertedSkin(
      KiSkinExtractUnstructured::getNewInstance(r, false, nullptr));
  const KiSurfaceMeshUnstructured& in = inputSkin->extractSkin();
  const KiSurfaceMeshUnstructured& out = convertedSkin->extractSkin();
  // The six triangles of a hexagon's fan cover the same area as the hexagon, so the totals agree
  // although the numbers of faces differ.
  EXPECT_NEAR(skinArea(out), skinArea(in), 1e-9);
  // No face inside: every face of the converted skin lies in the slab's top or bottom plane or
  // is the base of a side pyramid, one per side quadrangle of the input skin.
  std::size_t sideFaces = 0, inputSideFaces = 0;
  for (std::size_t c = 0; c < out.getTopology().getNumCells(); ++c) {
    const KiSurfaceCell* face = out.getTopology().getCell(c);
    double zMin = 1e300, zMax = -1e300;
    for (std::size_t i = 0; i < face->getNumNodes(); ++i) {
      const double z = out.getGeometry().getCoord(face->getNodeIndex(i)).z;
      zMin = std::min(zMin, z);
      zMax = std::max(zMax, z);
    }
    // Only a horizontal face has equal bounds. One left at an inner layer, z = 0.5 or 1, fails the
    // plane test below, and an upright or slanted one left inside raises the side count. The exact
    // comparison works because multiples of 0.5 have no rounding error.
    if (zMax > zMin) {
      ++sideFaces;
    } else {
      EXPECT_TRUE(zMin == 0.0 || zMin == 1.5) << zMin;
    }
  }
  for (std::size_t c = 0; c < in.getTopology().getNumCells(); ++c)
    if (in.getTopology().getCell(c)->getNumNodes() == 4) ++inputSideFaces;
  EXPECT_EQ(sideFaces, inputSideFaces);
}

}  // namespace

}  // namespace test_kx_tessellated_volume_extract
