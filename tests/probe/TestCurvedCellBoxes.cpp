// Curved quadratic cells bulge past the box of their nodes: the octree's cell boxes and its reach
// hold every point of every cell, so the probes, the grid-plane slice (its first grid without the
// octree as well) and the streamlines find the points of a bulge, past the mesh's node box too.
// The oracle is the kernels' inside test of every cell, with no box at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CurvedCells.h"
#include "ProbeFixtures.h"
#include "ProbeTestMeshes.h"
#include "gridlux/KeStreamlineMesh.h"
#include "gridlux/KiGridPlaneSliceExtractUnstructured.h"
#include "gridlux/KiStreamlineExtractUnstructured.h"
#include "probe/KxCellOctreeUnstructuredI.h"

namespace test_curved_cell_boxes {

namespace {

using probefix::linearField;
using probetest::Mesh;
using probetest::Settings;

// The lowest id whose cell's inside test holds p, no box asked; UNDEFINED_ID for none.
std::size_t insideTestFind(const Mesh& mesh, const KbVec3d& p) {
  std::vector<double> w(27);
  for (std::size_t id = 0; id < mesh.topology.getNumCells(); ++id) {
    if (mesh.topology.getCell(id)->isPointInsideCell(mesh.geometry, p, w)) return id;
  }
  return UNDEFINED_ID;
}

// insideTestFind for many points of a mesh whose cells reach at most margin past their node
// boxes: the cells whose node box, widened by margin, misses a point are not asked.
class NearCells {
 public:
  NearCells(const Mesh& mesh, double margin) : m_mesh(mesh) {
    for (std::size_t id = 0; id < mesh.topology.getNumCells(); ++id) {
      probetest::NodeBox box(mesh.geometry, *mesh.topology.getCell(id));
      box.lo -= KbVec3d(margin, margin, margin);
      box.hi += KbVec3d(margin, margin, margin);
      m_boxes.push_back(box);
    }
  }
  std::size_t find(const KbVec3d& p) const {
    for (std::size_t id = 0; id < m_boxes.size(); ++id) {
      if (m_boxes[id].holds(p) &&
          m_mesh.topology.getCell(id)->isPointInsideCell(m_mesh.geometry, p, m_weights)) {
        return id;
      }
    }
    return UNDEFINED_ID;
  }

 private:
  const Mesh& m_mesh;
  std::vector<probetest::NodeBox> m_boxes;
  mutable std::vector<double> m_weights = std::vector<double>(27);
};

// Appends a cell of Kind over the nodes x.
template <class Kind>
void addCell(Mesh& mesh, const std::vector<KbVec3d>& x) {
  std::vector<std::size_t> ids;
  for (const KbVec3d& p : x) {
    ids.push_back(mesh.geometry.coords.size());
    mesh.geometry.coords.push_back(p);
  }
  mesh.topology.add<app::CurvedCell<Kind>>(ids);
  mesh.topology.endNode = mesh.geometry.coords.size();
}

// Whether the weights w of the cell id rebuild p.
bool rebuilds(const Mesh& mesh, std::size_t id, const std::vector<double>& w, const KbVec3d& p) {
  const KiCell* cell = mesh.topology.getCell(id);
  KbVec3d sum(0, 0, 0);
  for (std::size_t i = 0; i < cell->getNumNodes(); ++i) {
    sum += mesh.geometry.coords[cell->getNodeIndex(i)] * w[i];
  }
  return (sum - p).length() < 1e-9;
}

// One curved cell and a point of its bulge past its node box (past the mesh's too when the cell is
// alone; a linear tetrahedron apart from it widens the mesh's box past the point otherwise).
struct Bulge {
  std::string name;
  std::unique_ptr<Mesh> mesh;
  KbVec3d point;
};

// A 10-node tetrahedron: the middle of edge 2-0 moved towards corner 2 and off the face, so that
// the edge overshoots y = 1 near it.
Bulge tetrahedronBulge() {
  std::vector<KbVec3d> x;
  for (std::size_t i = 0; i < 10; ++i) x.push_back(app::Tet10Kind::node(i));
  x[6] = KbVec3d(-0.1, 0.9, -0.1);
  Bulge b{"tetrahedron10", std::make_unique<Mesh>(), KbVec3d()};
  addCell<app::Tet10Kind>(*b.mesh, x);
  b.point = app::mapPoint<app::Tet10Kind>(x, KbVec3d(0.01, 0.79, 0.01));
  return b;
}

// A 20-node hexahedron over the square turned by 45 degrees about z (corners (0, -1), (1, 0),
// (0, 1), (-1, 0)), the middles of its edges 1-2 and 5-6 raised so that the face over them
// overshoots y = 1 near corners 2 and 6.
Bulge hexahedronBulge() {
  std::vector<KbVec3d> x;
  for (std::size_t i = 0; i < 20; ++i) {
    const KbVec3d r = app::Hex20Kind::node(i);
    x.emplace_back(r.x - r.y, r.x + r.y - 1, r.z);
  }
  x[9] = KbVec3d(0.5, 0.85, 0);
  x[13] = KbVec3d(0.5, 0.85, 1);
  Bulge b{"hexahedron20", std::make_unique<Mesh>(), KbVec3d()};
  addCell<app::Hex20Kind>(*b.mesh, x);
  b.point = app::mapPoint<app::Hex20Kind>(x, KbVec3d(0.99, 0.86, 0.5));
  return b;
}

std::vector<Bulge> bulges() {
  std::vector<Bulge> out;
  for (bool widened : {false, true}) {
    Bulge made[2] = {tetrahedronBulge(), hexahedronBulge()};
    for (Bulge& b : made) {
      if (widened) {
        probetest::addTetrahedron(*b.mesh, KbVec3d(1.5, 1.2, 0.6), 0.3);
        b.name += " in a wider mesh";
      }
      out.push_back(std::move(b));
    }
  }
  return out;
}

// The fixture's own claims: a valid cell, the point in it but outside its node box.
void expectBulge(const Bulge& b) {
  const KiCell& cell = *b.mesh->topology.getCell(0);
  std::vector<KbVec3d> x;
  for (std::size_t i = 0; i < cell.getNumNodes(); ++i) {
    x.push_back(b.mesh->geometry.coords[cell.getNodeIndex(i)]);
  }
  const bool valid =
      x.size() == 10 ? app::isValidCell<app::Tet10Kind>(x) : app::isValidCell<app::Hex20Kind>(x);
  ASSERT_TRUE(valid);
  ASSERT_FALSE(probetest::NodeBox(b.mesh->geometry, cell).holds(b.point)) << b.point;
  ASSERT_EQ(insideTestFind(*b.mesh, b.point), 0u) << b.point;
}

TEST(CurvedCellBoxes, ProbesFindThePointOfTheBulge) {
  for (const Bulge& b : bulges()) {
    SCOPED_TRACE(b.name);
    expectBulge(b);
    std::vector<double> weights[2];
    for (bool parallel : {false, true}) {
      std::unique_ptr<KiPointProbeUnstructured> probe(
          KiPointProbeUnstructured::getNewInstance(*b.mesh, parallel));
      ASSERT_TRUE(probe->probe(b.point)) << parallel;
      EXPECT_EQ(probe->getCellId(), 0u);
      probe->getWeights(weights[parallel]);
      EXPECT_TRUE(rebuilds(*b.mesh, 0, weights[parallel], b.point));
    }
    ASSERT_EQ(weights[0].size(), weights[1].size());
    EXPECT_EQ(
        0, std::memcmp(weights[0].data(), weights[1].data(), weights[0].size() * sizeof(double)));
  }
}

TEST(CurvedCellBoxes, StreamlinesStartInTheBulge) {
  const probefix::FieldI<KbVec3d> uniform([](std::size_t) { return KbVec3d(0.0, -1.0, 0.0); },
                                          KiDataSet::PER_NODE);
  for (const Bulge& b : bulges()) {
    SCOPED_TRACE(b.name);
    for (bool parallel : {false, true}) {
      std::unique_ptr<KiStreamlineExtractUnstructured> x(
          KiStreamlineExtractUnstructured::getNewInstance(*b.mesh, parallel));
      const auto& lines = x->extractStreamline(uniform, {b.point});
      ASSERT_EQ(lines.size(), 1u);
      const auto& line = dynamic_cast<const KeStreamlineMesh&>(*lines[0]);
      ASSERT_GT(line.getNumPoints(), 1u);
      EXPECT_EQ(line.getCellIds()[0], 0u);
    }
  }
}

// Grids on the plane z = the point's z: every node the inside tests hold has the linear field's
// value, every other node 0; the first grid of an extractor is sampled without the octree, the
// second with it; serial and parallel alike.
TEST(CurvedCellBoxes, GridPlaneSlicesFindTheNodesOfTheBulge) {
  for (const Bulge& b : bulges()) {
    SCOPED_TRACE(b.name);
    const Mesh& mesh = *b.mesh;
    const probefix::FieldI<double> linear(
        [&mesh](std::size_t id) { return linearField(mesh.geometry.coords[id]); },
        KiDataSet::PER_NODE);
    // The fixtures' cells bulge by less than 0.1.
    const NearCells near(mesh, 0.1);
    const probetest::NodeBox nodeBox(mesh.geometry, *mesh.topology.getCell(0));
    std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x[2] = {
        std::unique_ptr<KiGridPlaneSliceExtractUnstructured>(
            KiGridPlaneSliceExtractUnstructured::getNewInstance(mesh, false)),
        std::unique_ptr<KiGridPlaneSliceExtractUnstructured>(
            KiGridPlaneSliceExtractUnstructured::getNewInstance(mesh, true))};
    for (double shift : {0.0, 0.002}) {
      SCOPED_TRACE(shift);
      std::vector<KbVec3d> points;
      std::vector<double> values[2];
      for (bool parallel : {false, true}) {
        const auto& grid = dynamic_cast<const KeXtractedSurfaceMeshCurvilinear&>(
            x[parallel]->extractGridPlaneSlice(KbVec3d(0, 0, 1), b.point.z + shift, 0.016));
        const KeXDataSetIj<double>& set = x[parallel]->extractScalarSet(linear);
        for (std::size_t j = 0; j <= grid.getNumCellsJ(); ++j) {
          for (std::size_t i = 0; i <= grid.getNumCellsI(); ++i) {
            if (!parallel) points.push_back(grid.getGeometry().getCoord(i, j));
            values[parallel].push_back(set.get(i, j));
          }
        }
      }
      ASSERT_EQ(values[0].size(), points.size());
      ASSERT_EQ(values[1].size(), points.size());
      std::size_t inBulge = 0;
      for (std::size_t k = 0; k < points.size(); ++k) {
        const KbVec3d& p = points[k];
        ASSERT_EQ(std::memcmp(&values[0][k], &values[1][k], sizeof(double)), 0) << p;
        const std::size_t cell = near.find(p);
        if (cell == UNDEFINED_ID) {
          ASSERT_EQ(values[0][k], 0.0) << p;
          continue;
        }
        ASSERT_NEAR(values[0][k], linearField(p), 1e-9) << p;
        if (cell == 0 && !nodeBox.holds(p)) ++inBulge;
      }
      EXPECT_GT(inBulge, 0u);
    }
  }
}

// Random valid curved cells of Kind, apart from one another, each with every image of reference
// points inside its stored box, its compact box and the tree's reach; findCell answers as the
// inside tests do, with weights that rebuild the point. Boxes computed and stored.
template <class Kind>
class CurvedCellBoxesOf : public ::testing::Test {};

using Kinds = ::testing::Types<app::Tet10Kind, app::Wedge15Kind, app::Wedge18Kind, app::Hex20Kind,
                               app::Hex21Kind, app::Hex27Kind>;
TYPED_TEST_SUITE(CurvedCellBoxesOf, Kinds);

TYPED_TEST(CurvedCellBoxesOf, EveryPointOfACellIsInItsBox) {
  using Kind = TypeParam;
  std::mt19937 rng(99);
  Mesh mesh;
  std::vector<std::vector<KbVec3d>> cells;
  for (int c = 0; c < 8; ++c) {
    cells.push_back(app::randomCurvedCell<Kind>(rng, KbVec3d(3.0 * c, 0.5 * c, -c), 1.0));
    addCell<Kind>(mesh, cells.back());
  }
  for (bool cacheBoxes : {false, true}) {
    SCOPED_TRACE(cacheBoxes ? "stored boxes" : "computed boxes");
    const Settings settings(6, 4, cacheBoxes);
    KxCellOctreeUnstructuredI octree(mesh);
    std::vector<double> weights(27);
    std::size_t pastNodes = 0;
    for (std::size_t id = 0; id < cells.size(); ++id) {
      const probetest::NodeBox nodeBox(mesh.geometry, *mesh.topology.getCell(id));
      for (const KbVec3d& c : app::referencePoints(Kind::shape, 150, rng, 4)) {
        const KbVec3d p = app::mapPoint<Kind>(cells[id], c);
        KxBox3d box = KxBox3d::empty();
        octree.getCellBbox()->getManager()->copyBbox(box, id);
        ASSERT_TRUE(box.contains(p)) << "cell " << id << " at " << c;
        ASSERT_NE(octree.compactAnswer(id, p), KxCompactBox::OUTSIDE) << id << " " << c;
        ASSERT_TRUE(octree.getReach().contains(p)) << id << " " << c;
        pastNodes += nodeBox.holds(p) ? 0 : 1;
        const std::size_t expected = insideTestFind(mesh, p);
        ASSERT_EQ(octree.findCell(p, weights, nullptr), expected) << id << " " << c;
        if (expected != UNDEFINED_ID) {
          ASSERT_TRUE(rebuilds(mesh, expected, weights, p)) << id << " " << c;
        }
      }
    }
    // The cells do bulge past their nodes.
    EXPECT_GT(pastNodes, 0u);
  }
}

}  // namespace

}  // namespace test_curved_cell_boxes
