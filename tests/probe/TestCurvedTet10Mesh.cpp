// Probes, grid-plane slices and streamlines in a unit cube of curved 10-node tetrahedra: the
// interior mid-edge nodes are moved, the boundary stays the cube's, so every point inside the cube
// lies in some cell. A point must be found wherever a brute force finds it in a cell, in the bulge
// of a curved cell past its node box too: Newton iterations of the test's own from a lattice of
// starts over the reference cell, so that the oracle does not share the kernel's choice of start.
// Serial and parallel alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "ProbeFixtures.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"
#include "gridlux/KeStreamlineMesh.h"
#include "gridlux/KiGridPlaneSliceExtractUnstructured.h"
#include "gridlux/KiStreamlineExtractUnstructured.h"

namespace test_curved_tet10_mesh {

namespace {

using probefix::linearField;

// Whether the Jacobian of the 10-node tetrahedron of nodes x is positive at its nodes, at the
// points of the four-point Gauss rule and on a lattice over the cell.
bool isValid(const std::vector<KbVec3d>& x) {
  const double a = 0.1381966011250105, b = 0.5854101966249685;
  std::vector<KbVec3d> at = {{a, a, a}, {b, a, a}, {a, b, a}, {a, a, b}};
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; i + j <= 6; ++j)
      for (int k = 0; i + j + k <= 6; ++k) at.emplace_back(i / 6.0, j / 6.0, k / 6.0);
  std::vector<double> d(30);
  for (const KbVec3d& c : at) {
    KxTetrahedron10CellExtract::getDerivs(c, d);
    KbVec3d col[3];
    for (std::size_t axis = 0; axis < 3; ++axis)
      for (std::size_t i = 0; i < 10; ++i) col[axis] += x[i] * d[axis * 10 + i];
    if (!(col[0].dot(col[1].cross(col[2])) > 0.0)) return false;
  }
  return true;
}

bool onBoundary(const KbVec3d& p) {
  for (int a = 0; a < 3; ++a)
    if (p[a] == 0.0 || p[a] == 1.0) return true;
  return false;
}

// n^3 cubes of 6 tetrahedra each; every interior mid-edge node moved by up to a fifth of the cube
// side, a move kept only when every cell that holds the node stays valid.
std::unique_ptr<app::Tet10Mesh> curvedMesh(std::size_t n, unsigned seed) {
  auto mesh = app::makeTet10Mesh(n, false);
  const KiVolumeTopologyExplicitI& topology = mesh->getTopology();
  std::vector<KbVec3d>& coords = mesh->geometry.coords;
  std::map<std::size_t, std::vector<std::size_t>> cellsOfMiddle;
  for (std::size_t c = 0; c < topology.getNumCells(); ++c)
    for (std::size_t local = 4; local < 10; ++local)
      cellsOfMiddle[topology.getCell(c)->getNodeIndex(local)].push_back(c);
  const auto nodesOf = [&](std::size_t c) {
    std::vector<KbVec3d> x;
    for (std::size_t i = 0; i < 10; ++i) x.push_back(coords[topology.getCell(c)->getNodeIndex(i)]);
    return x;
  };
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double reach = 0.2 / static_cast<double>(n);
  for (const auto& [node, cells] : cellsOfMiddle) {
    if (onBoundary(coords[node])) continue;
    KbVec3d move;
    do move = KbVec3d(unit(rng), unit(rng), unit(rng));
    while (move.sqrLength() > 1.0);
    const KbVec3d before = coords[node];
    coords[node] += move * reach;
    for (std::size_t c : cells)
      if (!isValid(nodesOf(c))) {
        coords[node] = before;
        break;
      }
  }
  mesh->geometry.touch();
  return mesh;
}

// Points inside some cell, by brute force: every cell inverted from a lattice of starts, a root
// accepted 1e-7 inside the reference cell.
class BruteForce {
 public:
  explicit BruteForce(const app::Tet10Mesh& mesh) {
    const KiVolumeTopologyExplicitI& topology = mesh.getTopology();
    for (std::size_t c = 0; c < topology.getNumCells(); ++c) {
      std::vector<KbVec3d> x;
      for (std::size_t i = 0; i < 10; ++i)
        x.push_back(mesh.geometry.coords[topology.getCell(c)->getNodeIndex(i)]);
      KbVec3d lo = x[0], hi = x[0];
      for (const KbVec3d& q : x)
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], q[a]), hi[a] = std::max(hi[a], q[a]);
      m_cells.push_back({x, lo, hi});
    }
    for (int i = 0; i < 4; ++i)
      for (int j = 0; i + j < 4; ++j)
        for (int k = 0; i + j + k < 4; ++k)
          m_starts.emplace_back((i + 0.25) / 5, (j + 0.25) / 5, (k + 0.25) / 5);
  }

  bool holds(const KbVec3d& p) const {
    for (const Cell& cell : m_cells) {
      // A cell reaches at most 0.1 past its node box: its middle nodes, moved by up to 0.2 / 3,
      // pull its points by at most 3/4 of twice that.
      bool near = true;
      for (int a = 0; a < 3; ++a)
        near = near && p[a] >= cell.lo[a] - 0.1 && p[a] <= cell.hi[a] + 0.1;
      if (!near) continue;
      for (const KbVec3d& start : m_starts)
        if (rootInside(cell.x, p, start)) return true;
    }
    return false;
  }

 private:
  static bool rootInside(const std::vector<KbVec3d>& x, const KbVec3d& p, KbVec3d c) {
    std::vector<double> w(10), d(30);
    for (int step = 0; step < 30; ++step) {
      KxTetrahedron10CellExtract::getWeight(c, w);
      KxTetrahedron10CellExtract::getDerivs(c, d);
      KbVec3d r, col[3];
      for (std::size_t i = 0; i < 10; ++i) {
        r += x[i] * w[i];
        for (std::size_t a = 0; a < 3; ++a) col[a] += x[i] * d[a * 10 + i];
      }
      r -= p;
      const double det = col[0].dot(col[1].cross(col[2]));
      if (r.length() < 1e-13) {
        const double m = 1e-7;
        return c.x > m && c.y > m && c.z > m && c.x + c.y + c.z < 1 - m;
      }
      if (det == 0.0 || c.length() > 10.0) return false;
      c -= KbVec3d(r.dot(col[1].cross(col[2])), col[0].dot(r.cross(col[2])),
                   col[0].dot(col[1].cross(r))) /
           det;
    }
    return false;
  }

  struct Cell {
    std::vector<KbVec3d> x;
    KbVec3d lo, hi;
  };
  std::vector<Cell> m_cells;
  std::vector<KbVec3d> m_starts;
};

std::vector<KbVec3d> randomPoints(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> t(0.0, 1.0);
  std::vector<KbVec3d> points;
  for (std::size_t i = 0; i < count; ++i) points.emplace_back(t(rng), t(rng), t(rng));
  return points;
}

// The mesh's cells fill the unit cube: its faces are the boundary faces, straight-sided.
bool inCube(const KbVec3d& p) {
  return p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1 && p.z >= 0 && p.z <= 1;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class CurvedTet10Mesh : public ::testing::Test {
 protected:
  std::unique_ptr<app::Tet10Mesh> mesh = curvedMesh(3, 42);
  const app::Geometry& g = mesh->geometry;
  probefix::FieldI<double> field{[this](std::size_t id) { return linearField(g.getCoord(id)); },
                                 KiDataSet::PER_NODE};
};

// Every point that the brute force finds inside a cell is found, the linear field read there
// exactly; serial and parallel probes answer the same cells and values.
TEST_F(CurvedTet10Mesh, ProbesFindEveryPointInside) {
  std::unique_ptr<KiPointProbeUnstructured> serial(
      KiPointProbeUnstructured::getNewInstance(*mesh, false));
  std::unique_ptr<KiPointProbeUnstructured> parallel(
      KiPointProbeUnstructured::getNewInstance(*mesh, true));
  const BruteForce brute(*mesh);
  std::size_t found = 0;
  for (const KbVec3d& p : randomPoints(4000, 3)) {
    const bool hit = serial->probe(p);
    ASSERT_EQ(parallel->probe(p), hit) << p;
    ASSERT_EQ(parallel->getCellId(), serial->getCellId()) << p;
    if (!hit) {
      ASSERT_FALSE(brute.holds(p)) << p;
      continue;
    }
    ++found;
    const double value = interpolateScalar(*serial, field);
    ASSERT_NEAR(value, linearField(p), 1e-9) << p << " in cell " << serial->getCellId();
    ASSERT_TRUE(sameBits(value, interpolateScalar(*parallel, field))) << p;
  }
  EXPECT_GT(found, 3800u);
}

// Every grid node that the brute force finds inside a cell has the linear field's value; serial
// and parallel grids are equal bit for bit.
TEST_F(CurvedTet10Mesh, GridPlaneSlicesFindEveryNodeInside) {
  const BruteForce brute(*mesh);
  const KbVec3d normals[] = {KbVec3d(0, 0, 1), KbVec3d(1, 2, 3), KbVec3d(-2, 1, 1)};
  for (const KbVec3d& normal : normals) {
    std::vector<double> values[2];
    for (bool parallel : {false, true}) {
      SCOPED_TRACE(parallel ? "parallel" : "serial");
      std::unique_ptr<KiGridPlaneSliceExtractUnstructured> x(
          KiGridPlaneSliceExtractUnstructured::getNewInstance(*mesh, parallel));
      const KbVec3d unitNormal = normal / normal.length();
      const auto& grid = dynamic_cast<const KeXtractedSurfaceMeshCurvilinear&>(
          x->extractGridPlaneSlice(normal, unitNormal.dot(KbVec3d(0.5, 0.5, 0.5)), 0.03));
      const KeXDataSetIj<double>& set = x->extractScalarSet(field);
      std::size_t found = 0;
      for (std::size_t j = 0; j <= grid.getNumCellsJ(); ++j)
        for (std::size_t i = 0; i <= grid.getNumCellsI(); ++i) {
          const KbVec3d p = grid.getGeometry().getCoord(i, j);
          values[parallel].push_back(set.get(i, j));
          if (parallel || !inCube(p) || !brute.holds(p)) continue;
          ++found;
          ASSERT_NEAR(set.get(i, j), linearField(p), 1e-9) << normal << " " << p;
        }
      if (!parallel) {
        EXPECT_GT(found, 500u);
      }
    }
    ASSERT_EQ(values[0].size(), values[1].size());
    for (std::size_t k = 0; k < values[0].size(); ++k)
      ASSERT_TRUE(sameBits(values[0][k], values[1][k])) << normal << " node " << k;
  }
}

// In a uniform field every line runs straight from its seed, each point in a cell, at least until
// one step before the first point of its ray that the brute force does not find; serial as
// parallel.
TEST_F(CurvedTet10Mesh, StreamlinesRunWhileTheBruteForceFindsTheirRay) {
  const BruteForce brute(*mesh);
  const KbVec3d velocity(1.0, 0.3, -0.2);
  const KbVec3d direction = velocity / velocity.length();
  const probefix::FieldI<KbVec3d> uniform([velocity](std::size_t) { return velocity; },
                                          KiDataSet::PER_NODE);
  const std::vector<KbVec3d> seeds = randomPoints(60, 11);
  std::vector<std::vector<KbVec3d>> lines[2];
  std::size_t longLines = 0;
  for (bool parallel : {false, true}) {
    std::unique_ptr<KiStreamlineExtractUnstructured> x(
        KiStreamlineExtractUnstructured::getNewInstance(*mesh, parallel));
    x->setIntegrationStepLengthFactor(0.05);
    x->setIntegrationMaxStepNumber(100000);
    x->setMaxLength(10.0);
    const KiStreamlineExtractUnstructured::Lines& out = x->extractStreamline(uniform, seeds);
    ASSERT_EQ(out.size(), seeds.size());
    for (std::size_t s = 0; s < seeds.size(); ++s) {
      const auto& line = dynamic_cast<const KeStreamlineMesh&>(*out[s]);
      std::vector<KbVec3d> points;
      for (std::size_t k = 0; k < line.getNumPoints(); ++k) points.push_back(line.getPoint(k));
      lines[parallel].push_back(points);
      if (parallel) continue;
      // The ray's reach: its first point, by steps of 0.005, outside the cube or not found.
      double reach = 0.0;
      while (reach < 2.0) {
        const KbVec3d q = seeds[s] + direction * reach;
        if (!inCube(q) || !brute.holds(q)) break;
        reach += 0.005;
      }
      const double travelled = (points.back() - seeds[s]).length();
      // A step is at most 0.05 of a cell's relative size, itself below 0.6.
      EXPECT_GT(travelled, reach - 0.04) << "line from " << seeds[s] << " stops at "
                                         << points.back() << ", its ray reaches " << reach;
      longLines += travelled > 0.3 ? 1 : 0;
      for (std::size_t k = 0; k < points.size(); ++k) {
        ASSERT_NE(line.getCellIds()[k], UNDEFINED_ID) << seeds[s];
        ASSERT_LT((points[k] - seeds[s]).cross(direction).length(), 1e-9) << seeds[s];
      }
    }
  }
  EXPECT_GT(longLines, 10u);
  ASSERT_EQ(lines[0], lines[1]);
}

}  // namespace

}  // namespace test_curved_tet10_mesh
