// Isolines of structured surface meshes against the unstructured isolines of the same quadrangles.
#include <gtest/gtest.h>

#include <cmath>

#include "IsolineTestSupport.h"

namespace test_kx_isoline_extract_ij {

using namespace isoline_test;

namespace {

// Three structured meshes over one shared topology of 5 by 4 cells. The geometries and the
// topology are declared before the meshes because members initialize in declaration order and the
// mesh initializers use them.
struct Grid {
  std::size_t ni = 5, nj = 4;
  stubs::TopologyIj topology{ni, nj};
  stubs::GeometryIj curvilinearGeometry;  // node (i, j) at (i, 2j, 0)
  // The box 5 by 8 cut into 5 by 4 cells has spacing 1 by 2, so its nodes fall on the curvilinear
  // ones at (i, 2j, 0) and both compare with yScale 2.
  stubs::GeometryRegular regularGeometry{Vec(0, 0, 0), Vec(5, 8, 0)};
  stubs::SurfaceGeometryRectilinear rectilinearGeometry;  // node (i, j) at (i, j, 0)
  stubs::SurfaceMeshCurvilinear curvilinear{curvilinearGeometry, topology};
  stubs::SurfaceMeshRegular regular{regularGeometry, topology};
  stubs::SurfaceMeshRectilinear rectilinear{rectilinearGeometry, topology};

  // The same quadrangles given explicitly, nodes where coord(i, j) puts them.
  std::unique_ptr<Mesh> explicitMesh(double yScale) const {
    std::vector<Vec> nodes;
    for (std::size_t j = 0; j <= nj; ++j) {
      for (std::size_t i = 0; i <= ni; ++i) {
        // Nodes go in row by row with i fastest, so node (i, j) gets the id i + (ni + 1) * j that
        // the cells below rely on.
        nodes.emplace_back(static_cast<double>(i), yScale * static_cast<double>(j), 0.0);
      }
    }
    std::vector<std::vector<std::size_t>> cells;
    for (std::size_t j = 0; j < nj; ++j) {
      for (std::size_t i = 0; i < ni; ++i) {
        // First corner of cell (i, j); the others follow around the quadrangle. With ni = 5, cell
        // (1, 2) has a = 1 + 6 * 2 = 13 and the corners 13, 14, 20, 19.
        const std::size_t a = i + (ni + 1) * j;
        cells.push_back({a, a + 1, a + ni + 2, a + ni + 1});
      }
    }
    return std::make_unique<Mesh>(nodes, cells);
  }
};

// Depends on the node indices and not on coordinates, so one field serves the three geometries
// although their y spacing differs.
double field(std::size_t i, std::size_t j) {
  return std::sin(1.3 * static_cast<double>(i)) + std::cos(0.9 * static_cast<double>(j));
}

// Compares exactly, including node numbers and segment order, so the two extractors must walk
// cells and number crossings alike. A failed ASSERT leaves only this function; the calling test
// goes on.
void expectSameLines(const std::vector<const KiLineMeshUnstructured*>& a,
                     const std::vector<const KiLineMeshUnstructured*>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t w = 0; w < a.size(); ++w) {
    EXPECT_EQ(isoline(a[w]).getIsovalue(), isoline(b[w]).getIsovalue());
    const auto p = segments(*a[w]), q = segments(*b[w]);
    ASSERT_EQ(p.size(), q.size());
    for (std::size_t k = 0; k < p.size(); ++k) {
      EXPECT_EQ(p[k].n0, q[k].n0);
      EXPECT_EQ(p[k].n1, q[k].n1);
      EXPECT_EQ(p[k].cell, q[k].cell);
      EXPECT_EQ(p[k].p0, q[k].p0);
      EXPECT_EQ(p[k].p1, q[k].p1);
    }
  }
}

}  // namespace

TEST(KxIsolineExtractIj, EqualsTheUnstructuredIsolinesOfTheSameQuadrangles) {
  Grid g;
  struct Case {
    const char* name;
    KiIsolineExtractIj* extractor;
    double yScale;
  };
  const Case cases[] = {
      {"curvilinear", KiIsolineExtractIj::getNewInstance(g.curvilinear), 2.0},
      {"regular", KiIsolineExtractIj::getNewInstance(g.regular, true), 2.0},
      {"rectilinear", KiIsolineExtractIj::getNewInstance(g.rectilinear), 1.0},
  };
  FieldIj<double> scalars(field, KiDataSet::PER_NODE);
  // With j below 10, the value 10i + j is different for each cell, so a carried value tells which
  // cell it came from.
  FieldIj<double> perCell([](std::size_t i, std::size_t j) { return 10.0 * i + j; },
                          KiDataSet::PER_CELL, "c");
  FilterIj filter([](std::size_t i, std::size_t j) { return (i + j) % 3 != 0; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // getNewInstance hands out a raw pointer that the caller owns; the table only holds it until
    // this iteration takes it over.
    std::unique_ptr<KiIsolineExtractIj> ij(c.extractor);
    auto m = g.explicitMesh(c.yScale);
    std::vector<double> nodeValues;
    for (std::size_t j = 0; j <= g.nj; ++j) {
      for (std::size_t i = 0; i <= g.ni; ++i) nodeValues.push_back(field(i, j));
    }
    Values values(nodeValues, KiDataSet::PER_NODE);
    std::vector<bool> accepted;
    for (std::size_t j = 0; j < g.nj; ++j) {
      for (std::size_t i = 0; i < g.ni; ++i) accepted.push_back((i + j) % 3 != 0);
    }
    tess_test::Filter unstructuredFilter(accepted);
    std::unique_ptr<KiIsolineExtractUnstructured> u(
        KiIsolineExtractUnstructured::getNewInstance(m->mesh));

    // Each extractor sorts the list it is given in place, so each gets its own copy; both must end
    // as -0.4, 0.3, 0.9, 1.2.
    std::vector<double> levels{0.9, -0.4, 0.3, 1.2}, same = levels;
    expectSameLines(ij->extractIsoline(levels, scalars), u->extractIsoline(same, values));
    EXPECT_EQ(levels, same);
    expectSameLines(ij->extractIsoline(levels, scalars, &filter),
                    u->extractIsoline(same, values, &unstructuredFilter));
    // The filtered extraction was the last one, so getExtract must now return the filtered lines.
    expectSameLines(ij->getExtract(), u->getExtract());

    const auto& carried = ij->extractScalarSet(perCell);
    ASSERT_EQ(carried.size(), levels.size());
    for (std::size_t w = 0; w < levels.size(); ++w) {
      const auto s = segments(*ij->getExtract()[w]);
      for (std::size_t k = 0; k < s.size(); ++k) {
        // Turns the cell id back into (i, j) with an integer remainder and quotient: for ni = 5,
        // cell 13 is i = 3, j = 2 and carries 32.
        EXPECT_EQ(carried[w]->get(k), 10.0 * (s[k].cell % g.ni) + s[k].cell / g.ni);
      }
    }
  }
}

TEST(KxIsolineExtractIj, CallbacksComeOnceAndFollowTheMeshChanges) {
  Grid g;
  std::unique_ptr<KiIsolineExtractIj> ij(KiIsolineExtractIj::getNewInstance(g.regular));
  Recorder rec;
  ij->setExtractorCallback(&rec);
  FieldIj<double> scalars(field, KiDataSet::PER_NODE);
  std::vector<double> levels{0.25};
  const auto before = segments(*ij->extractIsoline(levels, scalars)[0]);
  EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{{true, true, false}}));
  // Neither mesh, levels nor scalars changed since the last call, so the stored lines are returned
  // without a callback.
  ij->extractIsoline(levels, scalars);
  EXPECT_TRUE(rec.takeBegins().empty());

  // A stretched geometry moves the nodes only.
  g.regularGeometry.max = Vec(10, 8, 0);
  // Assigning max does not touch the stamp, so the test renews it by hand to announce the change.
  g.regularGeometry.stamp = KxTimeStamp::getTimeStamp();
  const auto after = segments(*ij->extractIsoline(levels, scalars)[0]);
  EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{{true, false, false}}));
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t k = 0; k < after.size(); ++k) {
    EXPECT_EQ(after[k].n0, before[k].n0);
    // The box grew from 5 to 10 in x only. Crossings keep their place along their edges, so x
    // doubles and y stays.
    EXPECT_DOUBLE_EQ(after[k].p0.x, 2 * before[k].p0.x);
    EXPECT_DOUBLE_EQ(after[k].p0.y, before[k].p0.y);
  }

  // A larger grid rebuilds over the new cells.
  g.topology.ni = 7;
  // Seven columns by four rows give cell ids 0 to 27, the bound checked below.
  g.topology.stamp = KxTimeStamp::getTimeStamp();
  const auto grown = segments(*ij->extractIsoline(levels, scalars)[0]);
  EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{{true, true, false}}));
  for (const Segment& s : grown) EXPECT_LT(s.cell, 7u * g.nj);

  // A per-cell scalar set gives an empty line and is never read.
  FieldIj<double> perCell(
      [](std::size_t, std::size_t) -> double { throw std::logic_error("read"); },
      KiDataSet::PER_CELL);
  // The level still gets its own mesh, only without cells. A single read would throw out of this
  // call and fail the test.
  EXPECT_EQ(ij->extractIsoline(levels, perCell)[0]->getTopology().getNumCells(), 0u);
}

}  // namespace test_kx_isoline_extract_ij
