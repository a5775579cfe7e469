// Clip lines of unstructured and structured surface meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "IsolineTestSupport.h"

namespace test_kx_clip_line_extract {

using namespace isoline_test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The members are built in declaration order, so the topology and geometry exist before the mesh
// that takes them. The size is the extent of the whole grid, not of a cell: 3 columns over size 1
// are each 1/3 wide, and 2 columns over size 2 put nodes at x = 0, 1 and 2.
struct UnitGrid {
  stubs::TopologyIj topology;
  stubs::GeometryRegular geometry;
  stubs::SurfaceMeshRegular mesh{geometry, topology};
  UnitGrid(std::size_t ni, std::size_t nj, double size = 1.0)
      : topology(ni, nj), geometry(Vec(0, 0, 0), Vec(size, size, 0)) {}
};

}  // namespace

TEST(KxClipLineExtractIj, PlaneThroughACellColumnGivesOnePolylineOnThePlane) {
  UnitGrid g(3, 5);
  std::unique_ptr<KiClipLineExtractIj> x(KiClipLineExtractIj::getNewInstance(g.mesh));
  Recorder rec;
  x->setExtractorCallback(&rec);
  // The columns of this grid meet at 1/3 and 2/3, so x = 0.5 runs through the middle column i = 1
  // without touching a node, and the level needs no shift.
  const KiLineMeshUnstructured& line = x->extractClipLine(Vec(1, 0, 0), 0.5);
  EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{{true, true, false}}));
  const auto s = segments(line);
  // One segment for each of the 5 rows the plane crosses.
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(numPolylines(s), 1u);
  for (const Segment& seg : s) {
    EXPECT_NEAR(seg.p0.x, 0.5, 1e-15);
    EXPECT_NEAR(seg.p1.x, 0.5, 1e-15);
  }
  // The same plane on an unchanged mesh must give back the same object without any callback, since
  // the recorder was emptied above.
  EXPECT_EQ(&x->extractClipLine(Vec(1, 0, 0), 0.5), &line);
  EXPECT_TRUE(rec.takeBegins().empty());
  EXPECT_EQ(&x->getExtract(), &line);

  // Carried sets: per cell from the quadrangle cut, per node interpolated.
  FieldIj<double> perCell([](std::size_t i, std::size_t j) { return 10.0 * i + j; },
                          KiDataSet::PER_CELL, "c");
  FieldIj<double> perNode([](std::size_t i, std::size_t) { return i / 3.0; }, KiDataSet::PER_NODE,
                          "x");
  const KiScalardSetI& cells = x->extractScalarSet(perCell);
  // Cells are numbered i + 3 j, so the integer division by 3 gives the row. The cut runs through
  // column i = 1: cell 7 is (1, 2) and carries 10 * 1 + 2 = 12.
  for (std::size_t k = 0; k < s.size(); ++k) {
    EXPECT_EQ(cells.get(k), 10.0 + static_cast<double>(s[k].cell / 3));
  }
  // The cast to the concrete set gives access to its size. A reference cast throws if the set is
  // of another type, which fails the test as well.
  const auto& nodes =
      dynamic_cast<const KeXtractedScalarSetI<double>&>(x->extractScalarSet(perNode));
  // Five segments in one chain share their inner ends, which leaves 5 + 1 nodes.
  ASSERT_EQ(nodes.getSize(), 6u);
  // The field i / 3 equals the x coordinate of the nodes, so its value interpolated on the line
  // must be the plane's own 0.5.
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(nodes.get(k), 0.5, 1e-15);

  // An (i, j) filter keeps the accepted cells only.
  FilterIj lowerHalf([](std::size_t, std::size_t j) { return j < 2; });
  // Rows 0 and 1 remain, so the cut cells are 1 and 4. Both lie below 6, the first cell of row 2.
  const auto filtered = segments(x->extractClipLine(Vec(1, 0, 0), 0.5, &lowerHalf));
  ASSERT_EQ(filtered.size(), 2u);
  for (const Segment& seg : filtered) EXPECT_LT(seg.cell, 6u);
}

TEST(KxClipLineExtractIj, PlaneThroughNodesReportsTheShiftedLevel) {
  UnitGrid g(2, 2, 2.0);
  std::unique_ptr<KiClipLineExtractIj> x(KiClipLineExtractIj::getNewInstance(g.mesh));
  // The nodes lie at x = 0, 1 and 2, so the plane x = 1 meets a whole column of them. Measured
  // from the plane their value is 0, exactly the requested level.
  const auto& line = x->extractClipLine(Vec(1, 0, 0), 1.0);
  // The reported isovalue is relative to the plane. The cells right of it span the values 0 to 1,
  // and the level moves one percent into them, from 0 to 0.01, which puts the line at x = 1.01.
  EXPECT_EQ(isoline(&line).getIsovalue(), 0.01);
  const auto s = segments(line);
  ASSERT_EQ(s.size(), 2u);
  for (const Segment& seg : s) EXPECT_DOUBLE_EQ(seg.p0.x, 1.01);
}

TEST(KxClipLineExtractUnstructured, PlaneChangesAndMissesGiveTheExpectedLines) {
  Mesh m(gridNodes(4, 4), gridCells(4, 4, true));
  std::unique_ptr<KiClipLineExtractUnstructured> x(
      KiClipLineExtractUnstructured::getNewInstance(m.mesh));
  Recorder rec;
  x->setExtractorCallback(&rec);

  // Before any extraction: empty results owned by the clip line.
  EXPECT_EQ(x->getExtract().getTopology().getNumCells(), 0u);
  // The 16 squares are split into triangles, hence 32 cell values. The vector set below has one
  // entry for each of the 5 * 5 nodes.
  Values perCell(std::vector<double>(32, 7.0), KiDataSet::PER_CELL, "c");
  EXPECT_EQ(
      dynamic_cast<const KeXtractedScalarSetI<double>&>(x->extractScalarSet(perCell)).getSize(),
      0u);
  tess_test::DataSet<Vec> vectors(std::vector<Vec>(25, Vec(1, 2, 3)), KiDataSet::PER_NODE, "v");
  EXPECT_EQ(dynamic_cast<const KeXtractedVec3SetI<Vec>&>(x->extractVec3Set(vectors)).getSize(), 0u);
  EXPECT_TRUE(rec.takeBegins().empty());

  // x + y = 1.1 (no node on it).
  const auto first = segments(x->extractClipLine(Vec(1, 1, 0), 1.1));
  EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{{true, true, false}}));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(numPolylines(first), 1u);
  for (const Segment& s : first) EXPECT_NEAR(s.p0.x + s.p0.y, 1.1, 1e-15);

  // (2n, 2d): the same line, rebuilt.
  const auto doubled = segments(x->extractClipLine(Vec(2, 2, 0), 2.2));
  EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{{true, true, false}}));
  ASSERT_EQ(doubled.size(), first.size());
  // Doubling the normal and the distance doubles every node value alike, so the cut points keep
  // their place on the edges. Node numbers must match exactly, coordinates up to rounding.
  for (std::size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(doubled[k].n0, first[k].n0);
    EXPECT_NEAR(doubled[k].p0.x, first[k].p0.x, 1e-15);
  }

  // A moved node recomputes the values: a full rebuild.
  m.move(12, Vec(0.5, 0.5, 0.25));
  // The plane is that of the previous request, so the moved node is the sole reason for this
  // rebuild.
  x->extractClipLine(Vec(2, 2, 0), 2.2);
  EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{{true, true, false}}));
  // The centre node goes back to z = 0 because the last case of the table below needs a completely
  // flat mesh.
  m.move(12, Vec(0.5, 0.5, 0.0));

  struct Miss {
    const char* name;
    Vec normal;
    double distance;
  };
  // The order matters at the end: the check after the loop reads the isovalue left by the last
  // case, so the mesh in the plane has to stay last.
  const Miss misses[] = {{"outside", Vec(1, 0, 0), 5.0},
                         {"NaN distance", Vec(1, 0, 0), kNaN},
                         {"NaN normal", Vec(kNaN, 0, 0), 0.5},
                         {"mesh in the plane", Vec(0, 0, 1), 0.0}};
  for (const Miss& miss : misses) {
    SCOPED_TRACE(miss.name);
    const auto& line = x->extractClipLine(miss.normal, miss.distance);
    // A miss must empty both parts of the reused result. Cells or nodes kept from the line of the
    // previous plane would show up here.
    EXPECT_EQ(line.getTopology().getNumCells(), 0u);
    EXPECT_EQ(isoline(&line).getInterpolatedGeometry().getSize(), 0u);
  }
  // The flat mesh lies in z = 0: no shift of the level.
  EXPECT_EQ(isoline(&x->getExtract()).getIsovalue(), 0.0);
}

TEST(KxClipLineExtractUnstructured, ParallelFlagAndTessellatorChangeNothing) {
  Mesh m(gridNodes(3, 3), gridCells(3, 3, false));
  // The extractor below gets a plain pointer while this owner keeps the tessellator. Declared
  // first, it is destroyed after the extractor.
  std::unique_ptr<KiTessellator> tessellator(KiTessellator::getNewTessellatorBasic());
  std::unique_ptr<KiClipLineExtractUnstructured> plain(
      KiClipLineExtractUnstructured::getNewInstance(m.mesh));
  std::unique_ptr<KiClipLineExtractUnstructured> other(
      KiClipLineExtractUnstructured::getNewInstance(m.mesh, true, tessellator.get()));
  const auto a = segments(plain->extractClipLine(Vec(1, 2, 0), 1.3));
  const auto b = segments(other->extractClipLine(Vec(1, 2, 0), 1.3));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    // The comparison is exact, without a tolerance: both extractors have to produce the same
    // segments in the same order with the same coordinates.
    EXPECT_EQ(a[k].p0, b[k].p0);
    EXPECT_EQ(a[k].p1, b[k].p1);
    EXPECT_EQ(a[k].cell, b[k].cell);
  }
}

// Parallel clip lines equal the serial ones to the bit, through nodes (the level is moved) or
// across cells, with carried sets; the search runs on several threads (the filter holds the first
// thread that asks until a second one has asked too).
TEST(KxClipLineExtractUnstructured, ParallelEqualsSerialOnSeveralThreads) {
  const std::size_t n = 128;
  Mesh m(gridNodes(n, n), gridCells(n, n, true));
  std::vector<double> v;
  // The field is quadratic in x, so the carried values depend on the edge and the weight with
  // which each node was interpolated.
  for (const Vec& p : m.geometry.coords) v.push_back(p.x * p.x - p.y);
  const Values f(v, KiDataSet::PER_NODE, "f");
  std::unique_ptr<KiClipLineExtractUnstructured> serial(
      KiClipLineExtractUnstructured::getNewInstance(m.mesh, false));
  std::unique_ptr<KiClipLineExtractUnstructured> parallel(
      KiClipLineExtractUnstructured::getNewInstance(m.mesh, true));
  ThreadGate gate;
  // The serial extractor runs without a filter, so the results can agree only if the gate accepts
  // each cell it is asked about. The lambda refers to the gate, which must outlive both planes.
  app::CellFilter filter([&gate](std::size_t) { return gate.pass(); });
  const struct {
    Vec normal;
    double distance;
  } planes[] = {{Vec(1, 1, 0), 1.0}, {Vec(1, 2.3, 0.1), 1.3}};
  for (const auto& plane : planes) {
    const KiLineMeshUnstructured& a = serial->extractClipLine(plane.normal, plane.distance);
    expectBitIdentical(a, parallel->extractClipLine(plane.normal, plane.distance, &filter));
    // Guards against a comparison of two empty or tiny lines, which would agree trivially.
    EXPECT_GT(a.getTopology().getNumCells(), 100u);
    isotest::expectBitIdentical(serial->extractScalarSet(f), parallel->extractScalarSet(f),
                                isoline(&a).getGeometrySize());
  }
  // Without this check the test could pass with a single thread doing all the work.
  EXPECT_GE(gate.threads(), gate.wanted());
}

}  // namespace test_kx_clip_line_extract
