// Point probes of regular, rectilinear and curvilinear volume meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "ProbeFixtures.h"
#include "gridlux/Gridlux.h"
#include "probe/KxPerMeshCaches.h"
#include "probe/KxPointProbeVolumeCurvilinear.h"
#include "probe/KxPointProbeVolumeRectilinear.h"
#include "probe/KxPointProbeVolumeRegular.h"

namespace test_kx_point_probe_ijk {

namespace {

using probefix::cellOf;
using probefix::Ijk;
using probefix::kInf;
using probefix::kNaN;
using probefix::kNone;
using probefix::linearField;
using probefix::linearVec3;

using Box = probefix::StructuredBox<probefix::AxesRectilinear>;

// Local coordinates back from trilinear weights.
KbVec3d localOf(const std::vector<double>& w) {
  // The corners go around the face at k and then around the one at k + 1, so 1, 2, 5, 6 are the
  // corners at i + 1, 2, 3, 6, 7 those at j + 1, and 4 to 7 those at k + 1. As the weights sum to
  // 1, the sum over one side is the local coordinate along that axis.
  return KbVec3d(w[1] + w[2] + w[5] + w[6], w[2] + w[3] + w[6] + w[7], w[4] + w[5] + w[6] + w[7]);
}

TEST(KxPointProbeIjk, NewProbeHoldsNoAnswer) {
  Box box;
  KxPointProbeVolumeRegular regular(box.regular);
  KxPointProbeVolumeRectilinear rectilinear(box.rectilinear);
  KxPointProbeVolumeCurvilinear curvilinear(box.curvilinear);
  // The casts give the list a single element type, which it could not deduce from three different
  // pointers.
  for (KxPointProbeIjk* probe :
       {static_cast<KxPointProbeIjk*>(&regular), static_cast<KxPointProbeIjk*>(&rectilinear),
        static_cast<KxPointProbeIjk*>(&curvilinear)}) {
    EXPECT_FALSE(probe->isFound());
    EXPECT_EQ(cellOf(*probe), kNone);
    // Two stale values, so the check below shows both the resize to 8 and the clearing.
    std::vector<double> w{1, 2};
    probe->getWeights(w);
    EXPECT_EQ(w, std::vector<double>(8, 0.0));
    EXPECT_EQ(probe->getCellIndex(), UNDEFINED_ID);
  }
}

// The three kinds agree on cells and weights, and reproduce linear fields exactly.
TEST(KxPointProbeIjk, OneBoxThreeKindsSameCellsWeightsAndExactFields) {
  Box box;
  std::unique_ptr<KiPointProbeIjk> probes[] = {
      std::unique_ptr<KiPointProbeIjk>(KiPointProbeIjk::getNewInstance(box.regular)),
      std::unique_ptr<KiPointProbeIjk>(KiPointProbeIjk::getNewInstance(box.rectilinear)),
      std::unique_ptr<KiPointProbeIjk>(KiPointProbeIjk::getNewInstance(box.curvilinear))};
  // Node values come from a linear function of the node position, which trilinear weights
  // reproduce up to rounding. The expected value is therefore the function at the probed point
  // itself.
  const probefix::FieldIjk<double> scalar(
      [&box](std::size_t i, std::size_t j, std::size_t k) {
        return linearField(box.node(i, j, k));
      },
      KiDataSet::PER_NODE);
  const probefix::FieldIjk<KbVec3d> vec3(
      [&box](std::size_t i, std::size_t j, std::size_t k) { return linearVec3(box.node(i, j, k)); },
      KiDataSet::PER_NODE);
  // One value per cell, so the result does not depend on the weights and can be compared exactly.
  // The number spells out the cell: (3, 7, 1) gives 371.
  const probefix::FieldIjk<double> cells(
      [](std::size_t i, std::size_t j, std::size_t k) { return double(100 * i + 10 * j + k); },
      KiDataSet::PER_CELL);
  std::mt19937 random(5);
  // Keeps the points off the cell faces, where the kinds may choose different neighbours and the
  // comparison of cells would fail.
  std::uniform_real_distribution<double> inner(0.05, 0.95);
  for (int n = 0; n < 300; ++n) {
    const Ijk c{random() % 4, random() % 8, random() % 2};
    const KbVec3d lo = box.node(c.i, c.j, c.k), hi = box.node(c.i + 1, c.j + 1, c.k + 1);
    const KbVec3d p(lo.x + (hi.x - lo.x) * inner(random), lo.y + (hi.y - lo.y) * inner(random),
                    lo.z + (hi.z - lo.z) * inner(random));
    std::vector<double> first;
    for (std::size_t q = 0; q < 3; ++q) {
      SCOPED_TRACE(q);
      KiPointProbeIjk& probe = *probes[q];
      ASSERT_TRUE(probe.probe(p));
      EXPECT_EQ(cellOf(probe), c);
      std::vector<double> w;
      probe.getWeights(w);
      ASSERT_EQ(w.size(), 8u);
      // The regular probe comes first and sets the weights that the other two must match.
      if (q == 0) first = w;
      for (std::size_t a = 0; a < 8; ++a) EXPECT_NEAR(w[a], first[a], 1e-12);
      EXPECT_NEAR(interpolateScalar(probe, scalar), linearField(p), 1e-12);
      const KbVec3d v = interpolateVec3(probe, vec3);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(v[a], linearVec3(p)[a], 1e-12);
      EXPECT_EQ(interpolateScalar(probe, cells), double(100 * c.i + 10 * c.j + c.k));
    }
  }
}

TEST(KxPointProbeVolumeRegular, CentreWeightsAndBoundaryRows) {
  Box box;
  KxPointProbeVolumeRegular probe(box.regular);
  // The box starts at (0, -1, 0) with cells of 0.5 x 0.25 x 2: 1.25 / 0.5 = 2.5, 0.625 / 0.25 =
  // 2.5 and 1 / 2 = 0.5, so each local coordinate is 0.5 and each weight 0.5 cubed.
  ASSERT_TRUE(probe.probe(KbVec3d(1.25, -0.375, 1.0)));  // centre of cell (2, 2, 0)
  EXPECT_EQ(cellOf(probe), (Ijk{2, 2, 0}));
  std::vector<double> w;
  probe.getWeights(w);
  EXPECT_EQ(w, std::vector<double>(8, 0.125));
  const probefix::FieldIjk<double> corners(
      [](std::size_t i, std::size_t j, std::size_t k) { return double(i + 10 * j + 100 * k); },
      KiDataSet::PER_NODE);
  // The mean of the eight corners: 2.5 + 25 + 50 = 77.5.
  EXPECT_DOUBLE_EQ(interpolateScalar(probe, corners), (2 + 3) / 2.0 + 10 * 2.5 + 100 * 0.5);
  // On node (i + 1, j, k) of the found cell: that node's value.
  ASSERT_TRUE(probe.probe(KbVec3d(1.5, -0.5, 0.0)));
  // 1.5 / 0.5 is exactly 3. The regular probe gives an interior boundary to the upper cell with
  // local coordinate 0, so corner 0 carries the whole weight.
  EXPECT_EQ(cellOf(probe), (Ijk{3, 2, 0}));
  probe.getWeights(w);
  EXPECT_EQ(w, std::vector<double>({1, 0, 0, 0, 0, 0, 0, 0}));

  struct Row {
    const char* name;
    KbVec3d point;
    Ijk cell;
    KbVec3d local;
  };
  // Interior boundaries go to the upper cell. The maximum faces have none above them, so the last
  // cell takes them with local coordinate 1. In the last row y gives 1.1 / 0.25 = 4.4, cell 4 and
  // local 0.4, and z gives 0.5 / 2 = 0.25.
  const Row rows[] = {
      {"maximum faces", KbVec3d(2, 1, 4), {3, 7, 1}, KbVec3d(1, 1, 1)},
      {"minimum faces", KbVec3d(0, -1, 0), {0, 0, 0}, KbVec3d(0, 0, 0)},
      {"interior boundaries", KbVec3d(1.0, 0.0, 2.0), {2, 4, 1}, KbVec3d(0, 0, 0)},
      {"maximum x only", KbVec3d(2, 0.1, 0.5), {3, 4, 0}, KbVec3d(1, 0.4, 0.25)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(probe.probe(r.point));
    EXPECT_EQ(cellOf(probe), r.cell);
    probe.getWeights(w);
    const KbVec3d local = localOf(w);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(local[a], r.local[a], 1e-12);
  }
  const double tiny = 1e-12;
  // Each point leaves the box through one face only, so the six faces are tested separately. The
  // faces have no tolerance, and a miss drops the earlier answer.
  for (const KbVec3d& p :
       {KbVec3d(-tiny, 0, 1), KbVec3d(2 + 4 * tiny, 0, 1), KbVec3d(1, -1 - tiny, 1),
        KbVec3d(1, 1 + tiny, 1), KbVec3d(1, 0, -tiny), KbVec3d(1, 0, 4 + tiny)}) {
    EXPECT_FALSE(probe.probe(p)) << p;
    EXPECT_EQ(cellOf(probe), kNone);
  }
}

TEST(KxPointProbeVolumeRegular, LocateOnAxis) {
  struct Row {
    double x;
    std::size_t n;
    double min, max;
    std::size_t index;
    double local;  // -1: untouched
  };
  // NaN compares false with everything, so range checks must be written to refuse it. Infinite
  // bounds are refused although 1.0 lies between them, as they give no finite cell width. In the
  // last row (x + 0.42) * 2 / 2.27 rounds to 2, and the answer has to be pulled back to cell 1
  // with local coordinate 1.
  const Row rows[] = {
      {0.0, 4, 0, 2, 0, 0.0},
      {2.0, 4, 0, 2, 3, 1.0},
      {1.0, 4, 0, 2, 2, 0.0},
      {1.25, 4, 0, 2, 2, 0.5},
      {-0.1, 4, 0, 2, UNDEFINED_ID, -1},
      {2.1, 4, 0, 2, UNDEFINED_ID, -1},
      {1.0, 0, 0, 2, UNDEFINED_ID, -1},  // no cells
      {2.0, 0, 0, 2, UNDEFINED_ID, -1},  // no cells, on the maximum
      {3.0, 4, 3, 3, 3, 1.0},            // flat axis: only its coordinate, last cell
      {3.5, 4, 3, 3, UNDEFINED_ID, -1},
      {kNaN, 4, 0, 2, UNDEFINED_ID, -1},
      {1.0, 4, kNaN, 2, UNDEFINED_ID, -1},
      {1.0, 4, 0, kNaN, UNDEFINED_ID, -1},
      {kNaN, 4, kNaN, kNaN, UNDEFINED_ID, -1},
      {kInf, 4, 0, 2, UNDEFINED_ID, -1},
      {-kInf, 4, 0, 2, UNDEFINED_ID, -1},
      {1.0, 4, -kInf, kInf, UNDEFINED_ID, -1},
      {std::nextafter(1.85, 0.0), 2, -0.42, 1.85, 1, 1.0},  // rounds onto the cell count
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x << " " << r.n << " [" << r.min << ", " << r.max << "]");
    // A value no hit can produce, as local coordinates run from 0 to 1, so a write on a miss would
    // show.
    double local = -1;
    EXPECT_EQ(KxPointProbeVolumeRegular::locateOnAxis(r.x, r.n, r.min, r.max, local), r.index);
    EXPECT_EQ(local, r.local);
  }
}

// One ulp inside each face of a box whose extents make (x - min) n / (max - min) round onto n
// just below every maximum: the boundary cell is found and linear fields are reproduced.
TEST(KxPointProbeIjk, PointsOneUlpInsideEveryFace) {
  const KbVec3d lo(-0.42, -0.72, -1.05), hi(1.85, 3.79, 0.07);
  const std::size_t counts[3] = {2, 3, 4};
  stubs::TopologyIjk topology(counts[0], counts[1], counts[2]);
  stubs::GeometryRegular regularGeometry(lo, hi);
  probefix::AxesRectilinear axes;
  std::vector<double>* lines[3] = {&axes.x, &axes.y, &axes.z};
  for (int a = 0; a < 3; ++a) {
    *lines[a] = probefix::uniformAxis(lo[a], hi[a], counts[a]);
    // Both meshes must end at the same maximum. If rounding left the last line one ulp short, the
    // point just inside the box would be outside the rectilinear mesh.
    lines[a]->back() = hi[a];
  }
  app::RegularMesh regular(regularGeometry, topology);
  app::RectilinearMesh rectilinear(axes, topology);
  const auto node = [&](std::size_t i, std::size_t j, std::size_t k) {
    return KbVec3d(axes.x[i], axes.y[j], axes.z[k]);
  };
  const probefix::FieldIjk<double> scalar(
      [&](std::size_t i, std::size_t j, std::size_t k) { return linearField(node(i, j, k)); },
      KiDataSet::PER_NODE);
  std::unique_ptr<KiPointProbeIjk> probes[] = {
      std::unique_ptr<KiPointProbeIjk>(KiPointProbeIjk::getNewInstance(regular)),
      std::unique_ptr<KiPointProbeIjk>(KiPointProbeIjk::getNewInstance(rectilinear))};
  for (int a = 0; a < 3; ++a) {
    for (int side = 0; side < 2; ++side) {
      // Away from the face, at 0.3 of each other axis: cells floor(0.3 n).
      KbVec3d p = lo + (hi - lo) * 0.3;
      std::size_t cell[3];
      // Integer division does the floor: 2, 3 and 4 cells give 0, 0 and 1.
      for (int b = 0; b < 3; ++b) cell[b] = counts[b] * 3 / 10;
      p[a] = side == 0 ? std::nextafter(lo[a], hi[a]) : std::nextafter(hi[a], lo[a]);
      cell[a] = side == 0 ? 0 : counts[a] - 1;
      for (std::size_t q = 0; q < 2; ++q) {
        SCOPED_TRACE(testing::Message() << "axis " << a << " side " << side << " probe " << q);
        KiPointProbeIjk& probe = *probes[q];
        ASSERT_TRUE(probe.probe(p));
        EXPECT_EQ(cellOf(probe), (Ijk{cell[0], cell[1], cell[2]}));
        std::vector<double> w;
        probe.getWeights(w);
        ASSERT_EQ(w.size(), 8u);
        // Only the axis under test is near a face: its local coordinate is close to 0 on the
        // minimum side and to 1 on the maximum side.
        EXPECT_NEAR(localOf(w)[a], double(side), 1e-12);
        EXPECT_NEAR(interpolateScalar(probe, scalar), linearField(p), 1e-12);
      }
    }
  }
}

TEST(KxPointProbeVolumeRectilinear, GridLinesAndDecreasingAxes) {
  Box box;
  // The new axes keep 5, 9 and 3 lines, one more than the 4, 8 and 2 cells of the box, and are set
  // before the probe is made.
  box.axes.x = {0.0, 0.1, 0.5, 1.5, 2.0};        // increasing, uneven
  box.axes.y = probefix::uniformAxis(1, -1, 8);  // decreasing
  box.axes.z = {4.0, 1.0, 0.0};                  // decreasing, uneven
  KxPointProbeVolumeRectilinear probe(box.rectilinear);
  struct Row {
    const char* name;
    KbVec3d point;
    Ijk cell;
    KbVec3d local;
  };
  // Interior lines go to the cell of lower index with local coordinate 1, the opposite of the
  // regular probe. On a decreasing axis that is the side of larger coordinates: z = 1 closes cell
  // 0, which runs from 4 down to 1, and z = 2.5 is its middle.
  const Row rows[] = {
      {"first lines", KbVec3d(0.0, 1.0, 4.0), {0, 0, 0}, KbVec3d(0, 0, 0)},
      {"last lines", KbVec3d(2.0, -1.0, 0.0), {3, 7, 1}, KbVec3d(1, 1, 1)},
      {"interior lines", KbVec3d(0.5, 0.0, 1.0), {1, 3, 0}, KbVec3d(1, 1, 1)},
      {"inside", KbVec3d(1.0, 0.875, 2.5), {2, 0, 0}, KbVec3d(0.5, 0.5, 0.5)},
  };
  std::vector<double> w;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(probe.probe(r.point));
    EXPECT_EQ(cellOf(probe), r.cell);
    probe.getWeights(w);
    const KbVec3d local = localOf(w);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(local[a], r.local[a], 1e-12);
  }
  // Linear fields over the uneven, decreasing axes.
  const probefix::FieldIjk<double> scalar(
      [&box](std::size_t i, std::size_t j, std::size_t k) {
        return linearField(KbVec3d(box.axes.x[i], box.axes.y[j], box.axes.z[k]));
      },
      KiDataSet::PER_NODE);
  std::mt19937 random(8);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int n = 0; n < 100; ++n) {
    // Scales the random numbers to the ranges of the axes, [0, 2], [-1, 1] and [0, 4], so the
    // probe has to succeed for every point.
    const KbVec3d p(2 * u(random), 2 * u(random) - 1, 4 * u(random));
    ASSERT_TRUE(probe.probe(p));
    EXPECT_NEAR(interpolateScalar(probe, scalar), linearField(p), 1e-12);
  }
}

// Dead and refused cells are never returned; regular and rectilinear do not look further.
TEST(KxPointProbeIjk, DeadAndRefusedCells) {
  Box box;
  box.topology.deadFlag = true;
  // This cell spans x from 0.5 to 1, y from 0 to 0.25 and z from 0 to 2.
  box.topology.dead = {{1, 4, 0}};
  const KbVec3d inDead(0.75, 0.1, 1.0);
  const KbVec3d onSharedFace(1.0, 0.1, 1.0);  // cells (1, 4, 0) and (2, 4, 0)
  stubs::FilterIjk evenI;                     // accepts even i
  std::unique_ptr<KxPointProbeIjk> probes[] = {
      std::make_unique<KxPointProbeVolumeRegular>(box.regular),
      std::make_unique<KxPointProbeVolumeRectilinear>(box.rectilinear),
      std::make_unique<KxPointProbeVolumeCurvilinear>(box.curvilinear)};
  for (std::size_t q = 0; q < 3; ++q) {
    SCOPED_TRACE(q);
    KxPointProbeIjk& probe = *probes[q];
    EXPECT_FALSE(probe.probe(inDead));
    // Naming the dead cell as the hint must not bring it back.
    EXPECT_FALSE(probe.probeFromCell(inDead, 1, 4, 0));
    EXPECT_EQ(cellOf(probe), kNone);
    // 0.75 / 0.5 = 1.5, 1.6 / 0.25 = 6.4 and 3 / 2 = 1.5. The cell is alive, so only the filter
    // can refuse it, for its odd i.
    const KbVec3d inOdd(0.75, 0.6, 3.0);  // cell (1, 6, 1)
    EXPECT_FALSE(probe.probe(inOdd, &evenI));
    // On a face shared with the dead cell: a regular mesh takes the upper cell (local 0), a
    // rectilinear one the lower (local 1), which is dead; the octree looks on to the live one.
    const bool found = probe.probe(onSharedFace);
    EXPECT_EQ(found, q != 1);
    EXPECT_EQ(cellOf(probe), (q != 1 ? Ijk{2, 4, 0} : kNone));
  }
}

TEST(KxPointProbeVolumeCurvilinear, HintsWinOnSharedFacesAndIndicesSplit) {
  Box box;
  KxPointProbeVolumeCurvilinear probe(box.curvilinear);
  const KbVec3d onFace(1.0, 0.1, 1.0);  // shared by (1, 4, 0) and (2, 4, 0)
  ASSERT_TRUE(probe.probe(onFace));
  // The test does not fix which of the two cells the octree returns. It takes the other one as the
  // hint, so a probe that ignored hints would give the wrong cell.
  const Ijk byOctree = cellOf(probe);
  const Ijk other = byOctree.i == 1 ? Ijk{2, 4, 0} : Ijk{1, 4, 0};
  ASSERT_TRUE(probe.probeFromCell(onFace, other.i, other.j, other.k));
  EXPECT_EQ(cellOf(probe), other);
  // One layer in k has 4 * 8 = 32 cells. Cell (2, 4, 0) has index 18 and (1, 4, 0) has 17; the
  // call below leaves out 32 k because k is 0.
  EXPECT_EQ(probe.getCellIndex(), other.i + 4 * other.j + 32 * other.k);

  ASSERT_TRUE(probe.probeFromCellIndex(onFace, other.i + 4 * other.j, nullptr));
  EXPECT_EQ(cellOf(probe), other);
  struct Hint {
    const char* name;
    std::size_t index;
  };
  // Useless hints must lead to the same cell as no hint. 64 = 4 * 8 * 2 is the first index past
  // the end, while 0 is a valid cell away from the point.
  const Hint hints[] = {{"undefined", UNDEFINED_ID},
                        {"at the cell count", 64},
                        {"far beyond", UNDEFINED_ID - 3},
                        {"a cell not holding the point", 0}};
  for (const Hint& h : hints) {
    SCOPED_TRACE(h.name);
    // A new probe for each hint, so no earlier answer can influence the result.
    KxPointProbeVolumeCurvilinear fresh(box.curvilinear);
    ASSERT_TRUE(fresh.probeFromCellIndex(onFace, h.index, nullptr));
    EXPECT_EQ(cellOf(fresh), byOctree);
  }
  struct CellHint {
    const char* name;
    Ijk hint;
  };
  // Each part needs its own range check. Flattened unchecked, (4, 4, 0) would become 4 + 4 * 4 =
  // 20, the index of the valid cell (0, 5, 0).
  const CellHint cellHints[] = {{"i outside", {4, 4, 0}},
                                {"k outside", {1, 4, 2}},
                                {"all undefined", kNone},
                                {"j undefined", {1, UNDEFINED_ID, 0}}};
  for (const CellHint& h : cellHints) {
    SCOPED_TRACE(h.name);
    KxPointProbeVolumeCurvilinear fresh(box.curvilinear);
    ASSERT_TRUE(fresh.probeFromCell(onFace, h.hint.i, h.hint.j, h.hint.k));
    EXPECT_EQ(cellOf(fresh), byOctree);
  }
}

// Bad input: false, three UNDEFINED_ID, values 0.
TEST(KxPointProbeIjk, BadInputFindsNothing) {
  struct Mesh {
    const char* name;
    std::size_t ni, nj, nk;
  };
  const Mesh meshes[] = {{"no cells along i", 0, 2, 2},
                         {"no cells along j", 2, 0, 2},
                         {"no cells at all", 0, 0, 0},
                         {"normal", 2, 2, 2}};
  const app::CellFilterIjk none(probefix::noCell);
  // Nonzero at every node, so the 0.0 expected after a miss can only mean that no cell was used.
  const probefix::FieldIjk<double> f([](std::size_t, std::size_t, std::size_t) { return 9.0; },
                                     KiDataSet::PER_NODE);
  for (const Mesh& m : meshes) {
    SCOPED_TRACE(m.name);
    stubs::TopologyIjk topology(m.ni, m.nj, m.nk);
    stubs::GeometryRegular regularGeometry(KbVec3d(0, 0, 0), KbVec3d(1, 1, 1));
    probefix::AxesRectilinear axes;
    axes.x = probefix::uniformAxis(0, 1, m.ni);
    axes.y = probefix::uniformAxis(0, 1, m.nj);
    axes.z = probefix::uniformAxis(0, 1, m.nk);
    if (m.ni == 0) axes.x = {0.5};  // an axis of one coordinate
    if (m.nj == 0) axes.y = {0.5};
    if (m.nk == 0) axes.z = {0.5};
    // Nodes 0.5 apart match the other two meshes, which have 2 cells over [0, 1].
    app::GeometryIjk curvilinearGeometry([](std::size_t i, std::size_t j, std::size_t k) {
      return KbVec3d(0.5 * double(i), 0.5 * double(j), 0.5 * double(k));
    });
    app::RegularMesh regular(regularGeometry, topology);
    app::RectilinearMesh rectilinear(axes, topology);
    app::CurvilinearMesh curvilinear(curvilinearGeometry, topology);
    std::unique_ptr<KxPointProbeIjk> probes[] = {
        std::make_unique<KxPointProbeVolumeRegular>(regular),
        std::make_unique<KxPointProbeVolumeRectilinear>(rectilinear),
        std::make_unique<KxPointProbeVolumeCurvilinear>(curvilinear)};
    const bool hasCells = m.ni * m.nj * m.nk != 0;
    for (std::size_t q = 0; q < 3; ++q) {
      SCOPED_TRACE(q);
      KxPointProbeIjk& probe = *probes[q];
      std::vector<KbVec3d> points = probefix::badPoints();
      for (const KbVec3d& p : points) {
        EXPECT_FALSE(probe.probe(p)) << p;
        EXPECT_FALSE(probe.probeFromCell(p, 0, 0, 0)) << p;
        EXPECT_FALSE(probe.probeFromCellIndex(p, 0, nullptr)) << p;
        EXPECT_EQ(cellOf(probe), kNone);
        EXPECT_EQ(interpolateScalar(probe, f), 0.0);
      }
      // The middle node of the 2 x 2 x 2 mesh, shared by its eight cells, so the filter has to
      // refuse all of them. Index 5 is cell (1, 0, 1), as 1 + 2 * 0 + 4 * 1 = 5, and holds the
      // point at a corner.
      const KbVec3d inside(0.5, 0.5, 0.5);
      EXPECT_EQ(probe.probe(inside), hasCells);
      EXPECT_FALSE(probe.probe(inside, &none));
      EXPECT_FALSE(probe.probeFromCell(inside, 0, 0, 0, &none));
      EXPECT_EQ(probe.probeFromCellIndex(inside, 5, nullptr), hasCells);
      // Judges the call just above: the refused probes before it left no cell, so an index here
      // comes from that call.
      EXPECT_EQ(probe.getCellIndex() == UNDEFINED_ID, !hasCells);
    }
  }
}

TEST(KxPointProbeVolumeCurvilinear, ProbesShareOneOctree) {
  Box box;
  KxPerMeshCaches::Curvilinear& cache = KxPerMeshCaches::curvilinear();
  // The cache finds its entry by the mesh address, taken here as a pointer to the interface type.
  const KiVolumeMeshCurvilinear* key = &box.curvilinear;
  {
    // One probe comes from the factory and one is made directly; both must hold the same octree.
    // The block ends their lives, so the count can be checked at zero after it.
    std::unique_ptr<KiPointProbeIjk> a(KiPointProbeIjk::getNewInstance(box.curvilinear));
    KxPointProbeVolumeCurvilinear b(box.curvilinear);
    EXPECT_EQ(dynamic_cast<KxPointProbeVolumeCurvilinear&>(*a).getOctree(), b.getOctree());
    EXPECT_EQ(cache.getCount(key), 2u);
  }
  EXPECT_EQ(cache.getCount(key), 0u);

  // A first build that throws leaves no entry; the next probe builds again.
  struct FailingBox : app::GeometryIjk {
    using app::GeometryIjk::GeometryIjk;
    mutable bool fail = true;
    // Makes the octree build throw until `fail` is cleared, then returns the minimum stored in the
    // base.
    KbVec3d getMin() const override {
      if (fail) throw std::runtime_error("no box");
      return min;
    }
  };
  FailingBox failing(box.curvilinearGeometry.f);
  app::CurvilinearMesh mesh(failing, box.topology);
  // The shared cache may hold octrees of other meshes, so the check compares with this number and
  // not with zero.
  const std::size_t entries = cache.getNumEntries();
  EXPECT_THROW(KxPointProbeVolumeCurvilinear probe(mesh), std::runtime_error);
  EXPECT_EQ(cache.getNumEntries(), entries);
  failing.fail = false;
  KxPointProbeVolumeCurvilinear probe(mesh);
  EXPECT_TRUE(probe.probe(KbVec3d(0.3, 0.3, 0.3)));
  // One holder, the second probe: the constructor that threw must not have left its own count
  // behind.
  EXPECT_EQ(cache.getCount(&mesh), 1u);
}

}  // namespace

}  // namespace test_kx_point_probe_ijk
