// An unstructured-ijk topology may answer null for a cell: every extractor that reads cells
// treats it as a cell it was told to leave out, the same result as a filter refusing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "BlockMesh.h"
#include "gridlux/Gridlux.h"

namespace test_ijk_null_cells {

namespace {

constexpr std::size_t kN = 3;  // cells per axis
std::size_t cellId(std::size_t i, std::size_t j, std::size_t k) { return i + kN * (j + kN * k); }

// A block of unit hexahedra as an unstructured-ijk mesh; the cells of `cells.nulls` are answered
// as null.
struct Mesh : app::BlockMesh {
  Mesh() : app::BlockMesh(app::BlockMeshOptions(kN, kN, kN)) {}
};

// Refuses a set of cells.
struct Refuse : KiCellFilterIjk {
  std::set<std::size_t> cells;
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return cells.count(cellId(i, j, k)) == 0;
  }
  std::size_t getTimeStamp() const override { return 1; }
};

// Per-node x + 2y + 3z.
struct Field : KiScalardSetI {
  double get(std::size_t id) const override {
    const app::Ijk p = app::Lattice{kN, kN, kN}.ijk(id);
    return double(p[0] + 2 * p[1] + 3 * p[2]);
  }
  std::size_t getTimeStamp() const override { return 1; }
  std::string getName() const override { return "field"; }
  DataBinding getBinding() const override { return PER_NODE; }
  double getMin() const override { return 0; }
  double getMax() const override { return 18; }
};

// A uniform per-node flow along x.
struct Flow : KiVec3dSetI {
  KbVec3d get(std::size_t) const override { return KbVec3d(1, 0.125, 0.0625); }
  std::size_t getTimeStamp() const override { return 1; }
  std::string getName() const override { return "flow"; }
  DataBinding getBinding() const override { return PER_NODE; }
  KbVec3d getMin() const override { return get(0); }
  KbVec3d getMax() const override { return get(0); }
};

// Cell count and sorted node positions of a surface.
using Summary = std::pair<std::size_t, std::vector<std::tuple<double, double, double>>>;
Summary summary(const KiSurfaceMeshUnstructured& m) {
  Summary s;
  s.first = m.getTopology().getNumCells();
  std::set<std::size_t> used;
  for (std::size_t c = 0; c < s.first; ++c) {
    const KiCell* cell = m.getTopology().getCell(c);
    for (std::size_t n = 0; n < cell->getNumNodes(); ++n) used.insert(cell->getNodeIndex(n));
  }
  for (std::size_t id : used) {
    const KbVec3d p = m.getGeometry().getCoord(id);
    s.second.emplace_back(p.x, p.y, p.z);
  }
  std::sort(s.second.begin(), s.second.end());
  return s;
}

template <typename T>
std::unique_ptr<T> owned(T* p) {
  return std::unique_ptr<T>(p);
}

}  // namespace

TEST(IjkNullCells, ExtractorsSkipThemLikeRefusedCells) {
  // (1, 1, 1) in the middle, (2, 0, 0) on the boundary, (0, 2, 1) on the j = 2 layer.
  const std::set<std::size_t> missing = {cellId(1, 1, 1), cellId(2, 0, 0), cellId(0, 2, 1)};
  Mesh holes, full;
  holes.cells.nulls = missing;
  Refuse refuse;
  refuse.cells = missing;
  const Field field;

  // Surfaces: with null cells and no filter, equal to the full block with the filter.
  struct SurfaceCase {
    const char* name;
    std::function<Summary(const Mesh&, const KiCellFilterIjk*)> run;
  };
  const SurfaceCase surfaces[] = {
      {"isosurface",
       [&](const Mesh& m, const KiCellFilterIjk* f) {
         auto x = owned(KiIsosurfExtractUnstructuredIjk::getNewInstance(m.unstructuredIjk, false));
         return summary(x->extractIsosurf(7.5, field, f));
       }},
      {"plane slice",
       [&](const Mesh& m, const KiCellFilterIjk* f) {
         auto x =
             owned(KiPlaneSliceExtractUnstructuredIjk::getNewInstance(m.unstructuredIjk, false));
         return summary(x->extractPlaneSlice(KbVec3d(1, 1, 1), 4.25, f));
       }},
      {"cell extraction",
       [&](const Mesh& m, const KiCellFilterIjk* f) {
         auto x = owned(KiCellExtractUnstructuredIjk::getNewInstance(m.unstructuredIjk, false));
         return summary(x->extractCells(0.5, f));
       }},
      {"logical slice",
       [&](const Mesh& m, const KiCellFilterIjk* f) {
         auto x =
             owned(KiLogicalSliceExtractUnstructuredIjk::getNewInstance(m.unstructuredIjk, false));
         return summary(x->extractLogicalSlice(KiSliceAxis::J, 2, false, f));
       }},
      {"interpolated logical slice",
       [&](const Mesh& m, const KiCellFilterIjk* f) {
         auto x = owned(KiInterpolatedLogicalSliceExtractUnstructuredIjk::getNewInstance(
             m.unstructuredIjk, false));
         return summary(x->extractInterpolatedLogicalSlice(KiSliceAxis::J, 2.5, f));
       }},
      {"interpolated logical slice, middle layer",
       [&](const Mesh& m, const KiCellFilterIjk* f) {
         auto x = owned(KiInterpolatedLogicalSliceExtractUnstructuredIjk::getNewInstance(
             m.unstructuredIjk, false));
         return summary(x->extractInterpolatedLogicalSlice(KiSliceAxis::K, 1.5, f));
       }},
  };
  for (const SurfaceCase& c : surfaces) {
    SCOPED_TRACE(c.name);
    const Summary got = c.run(holes, nullptr);
    const Summary want = c.run(full, &refuse);
    EXPECT_GT(want.first, 0u);
    EXPECT_LT(want.first, c.run(full, nullptr).first);
    EXPECT_EQ(got, want);
  }

  // Probes: a point of a null cell is not found; the others are.
  auto probe = owned(KiPointProbeUnstructuredIjk::getNewInstance(holes.unstructuredIjk));
  EXPECT_FALSE(probe->probe(KbVec3d(1.5, 1.5, 1.5)));
  EXPECT_FALSE(probe->probe(KbVec3d(2.5, 0.5, 0.5)));
  EXPECT_FALSE(probe->probeFromCell(KbVec3d(2.5, 0.5, 0.5), 2, 0, 0));
  ASSERT_TRUE(probe->probe(KbVec3d(0.5, 1.5, 1.5)));
  std::size_t i = 0, j = 0, k = 0;
  probe->getCellId(i, j, k);
  EXPECT_EQ(cellId(i, j, k), cellId(0, 1, 1));

  // Grid-plane slice: the grid cells over null cells are dead, as over refused ones.
  const auto deadCells = [](const Mesh& m, const KiCellFilterIjk* f) {
    auto x =
        owned(KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(m.unstructuredIjk, false));
    const KeXSurfaceMeshCurvilinear& s = x->extractGridPlaneSlice(KbVec3d(0, 0, 1), 1.5, 0.25, f);
    std::vector<bool> dead;
    const KiTopologyIj& t = s.getTopology();
    for (std::size_t b = 0; b < t.getNumCellsJ(); ++b)
      for (std::size_t a = 0; a < t.getNumCellsI(); ++a) dead.push_back(t.isDead(a, b));
    return dead;
  };
  const std::vector<bool> dead = deadCells(holes, nullptr);
  EXPECT_EQ(dead, deadCells(full, &refuse));
  EXPECT_NE(dead, deadCells(full, nullptr));

  // Streamlines stop at a null cell as at a refused one.
  const Flow flow;
  const std::vector<KbVec3d> seeds = {KbVec3d(0.25, 1.25, 1.5), KbVec3d(0.25, 2.5, 1.5)};
  const auto lineSizes = [&](const Mesh& m, const KiCellFilterIjk* f) {
    auto x = owned(KiStreamlineExtractUnstructuredIjk::getNewInstance(m.unstructuredIjk, false));
    std::vector<std::size_t> sizes;
    for (const KiLineMeshCurvilinear* line : x->extractStreamline(flow, seeds, f)) {
      sizes.push_back(line->getTopology().getNumCells());
    }
    return sizes;
  };
  EXPECT_EQ(lineSizes(holes, nullptr), lineSizes(full, &refuse));
}

}  // namespace test_ijk_null_cells
