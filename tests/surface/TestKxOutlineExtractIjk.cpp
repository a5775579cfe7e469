// Outlines of regular, rectilinear and curvilinear volume and surface meshes: block and rim
// goldens, filtered walks against a brute-force lattice oracle, carried sets, change detection,
// moved and resized meshes, empty and refusing inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "BlockMesh.h"
#include "IjkSkinTestMeshes.h"
#include "OutlineTestSupport.h"
#include "RecordingCallback.h"
#include "gridlux/KiOutlineExtractIj.h"
#include "gridlux/KiOutlineExtractIjk.h"

namespace test_kx_outline_extract_ijk {

namespace {

using namespace outlinetest;
using C = app::RecordingCallback::Call;
using VolumeExtractor = std::unique_ptr<KiOutlineExtractIjk>;
using SurfaceExtractor = std::unique_ptr<KiOutlineExtractIj>;

// Places nodes on integer points, so expected coordinates can be read directly from the indices
// and compared exactly.
KbVec3d identity(std::size_t i, std::size_t j, std::size_t k) {
  return KbVec3d(double(i), double(j), double(k));
}

// The three volume forms of one block whose node (i, j, k) lies at (i, j, k).
struct Volume {
  // The meshes below are initialised from the topology and geometries, so these have to be
  // declared first. Tests change these members after creating an extractor and expect the next
  // extraction to follow.
  stubs::TopologyIjk topology;
  stubs::GeometryRegular regular;
  app::UnitAxes rectilinear;
  app::GeometryIjk curvilinear{identity};
  app::RegularMesh regularMesh{regular, topology};
  app::RectilinearMesh rectilinearMesh{rectilinear, topology};
  app::CurvilinearMesh curvilinearMesh{curvilinear, topology};
  // The box is as long as the cell count in each direction, which gives a spacing of 1 and puts
  // the regular nodes on the same points as the other two forms.
  Volume(std::size_t ni, std::size_t nj, std::size_t nk)
      : topology(ni, nj, nk),
        regular(KbVec3d(0, 0, 0), KbVec3d(double(ni), double(nj), double(nk))) {}
  // Form 0 is regular, 1 rectilinear, and any other value curvilinear. The extractor works on this
  // object's meshes, so the Volume has to outlive it.
  VolumeExtractor make(int form) const {
    if (form == 0) return VolumeExtractor(KiOutlineExtractIjk::getNewInstance(regularMesh, true));
    if (form == 1) return VolumeExtractor(KiOutlineExtractIjk::getNewInstance(rectilinearMesh));
    return VolumeExtractor(KiOutlineExtractIjk::getNewInstance(curvilinearMesh));
  }
};

// The three surface forms of one grid whose node (i, j) lies at (i, j, 0).
struct Surface {
  // As in Volume, topology and geometries come before the meshes built from them.
  stubs::TopologyIj topology;
  stubs::GeometryRegular regular;
  stubs::SurfaceGeometryRectilinear rectilinear;
  stubs::GeometryIjFn curvilinear{
      [](std::size_t i, std::size_t j) { return KbVec3d(double(i), double(j), 0); }};
  stubs::SurfaceMeshRegular regularMesh{regular, topology};
  stubs::SurfaceMeshRectilinear rectilinearMesh{rectilinear, topology};
  stubs::SurfaceMeshCurvilinear curvilinearMesh{curvilinear, topology};
  // The box has no extent in z, so the regular form is a flat grid at z = 0 like the curvilinear
  // one.
  Surface(std::size_t ni, std::size_t nj)
      : topology(ni, nj), regular(KbVec3d(0, 0, 0), KbVec3d(double(ni), double(nj), 0)) {}
  SurfaceExtractor make(int form) const {
    if (form == 0) return SurfaceExtractor(KiOutlineExtractIj::getNewInstance(regularMesh, true));
    if (form == 1) return SurfaceExtractor(KiOutlineExtractIj::getNewInstance(rectilinearMesh));
    return SurfaceExtractor(KiOutlineExtractIj::getNewInstance(curvilinearMesh));
  }
};

using FilterIjk = ijkskin::FunctionFilterIjk;

struct FilterIj : KiCellFilterIj {
  // Public, so that a test can hand the same predicate to the oracle and the two cannot disagree
  // about accepted cells.
  std::function<bool(std::size_t, std::size_t)> accept;
  // Every filter object takes its own stamp when constructed; copies of a filter keep that stamp.
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit FilterIj(std::function<bool(std::size_t, std::size_t)> a) : accept(std::move(a)) {}
  bool acceptCell(std::size_t i, std::size_t j) const override { return accept(i, j); }
  std::size_t getTimeStamp() const override { return stamp; }
};

// Needed for getNodeIds and getCellIds. A result of another type makes the reference cast throw
// std::bad_cast.
const KeLineMeshUnstructured& lines(const KiLineMeshUnstructured& m) {
  return dynamic_cast<const KeLineMeshUnstructured&>(m);
}

// Every result node carries the coordinates of the lattice node its id names.
void expectNodesMatchIds(const KeLineMeshUnstructured& m, std::size_t ni, std::size_t nj) {
  // The sizes are checked first because the loop uses node ids and result coordinates side by
  // side. A failed ASSERT leaves only this helper, not the calling test.
  ASSERT_EQ(m.getNodeIds().size(), m.getGeometrySize());
  ASSERT_EQ(m.getCellIds().size(), m.getTopology().getNumCells());
  for (std::size_t n = 0; n < m.getNodeIds().size(); ++n) {
    const std::size_t id = m.getNodeIds()[n];
    // Undoes id = i + (ni + 1) (j + (nj + 1) k), counting nodes, not cells. For ni = 2 and nj = 1,
    // id 9 gives i = 0, j = 3 % 2 = 1 and k = 9 / 6 = 1.
    const KbVec3d p(double(id % (ni + 1)), double((id / (ni + 1)) % (nj + 1)),
                    double(id / ((ni + 1) * (nj + 1))));
    EXPECT_EQ(m.getGeometry().getCoord(n), p) << "node " << n;
  }
}

TEST(KxOutlineExtractIjk, BlockAndFilteredGoldensAgainstTheLatticeOracle) {
  struct Case {
    std::size_t ni, nj, nk;
    bool acceptAll;
    std::size_t cells, nodes;
  };
  // Without a filter each of the 12 box edges is a polyline with its own nodes: 4 (ni + nj + nk +
  // 3), so 36 for 2x2x2. With a filter each segment has two nodes of its own, so 2x1x1 with 16
  // segments gives 32, although the filter accepts every cell.
  const Case cases[] = {
      {1, 1, 1, false, 12, 24}, {2, 2, 2, false, 24, 36}, {2, 1, 1, true, 16, 32},
      {3, 2, 4, false, 36, 48}, {1, 1, 1, true, 12, 24},
  };
  const FilterIjk all([](std::size_t, std::size_t, std::size_t) { return true; });
  for (const Case& c : cases) {
    Volume block(c.ni, c.nj, c.nk);
    // The oracle works from counts and predicate alone, so one result serves all three forms.
    const auto oracle = latticeOutline(c.ni, c.nj, c.nk, all.accept);
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE(std::to_string(c.ni) + "x" + std::to_string(c.nj) + "x" + std::to_string(c.nk) +
                   " form " + std::to_string(form));
      VolumeExtractor ex = block.make(form);
      // acceptAll decides between the block path and the filtered walk; both must give the same
      // segments.
      const KeLineMeshUnstructured& m = lines(ex->extractOutline(c.acceptAll ? &all : nullptr));
      EXPECT_EQ(m.getTopology().getNumCells(), c.cells);
      EXPECT_EQ(m.getGeometrySize(), c.nodes);
      EXPECT_EQ(segments(m), oracle);
      EXPECT_DOUBLE_EQ(totalLength(m), 4.0 * double(c.ni + c.nj + c.nk));
      expectNodesMatchIds(m, c.ni, c.nj);
    }
  }
}

TEST(KxOutlineExtractIjk, BlockPolylineOrderAndCells) {
  // There are 3 nodes in a row and 6 in a layer, so the K edge at (0, 0) joins ids 0 and 6, and
  // the one at (0, nj) joins ids 3 and 9.
  Volume block(2, 1, 1);
  VolumeExtractor ex = block.make(2);
  const KeLineMeshUnstructured& m = lines(ex->extractOutline());
  // First polyline: along K at (0, 0), then (0, nj), (ni, 0), (ni, nj); then along I, along J.
  EXPECT_EQ(std::vector<std::size_t>(m.getNodeIds().begin(), m.getNodeIds().begin() + 4),
            (std::vector<std::size_t>{0, 6, 3, 9}));
  EXPECT_EQ(m.getCellIds(),
            (std::vector<std::size_t>{0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}));
  const KiLineCell* first = m.getTopology().getCell(0);
  EXPECT_EQ(first->getNodeIndex(0), 0u);
  EXPECT_EQ(first->getNodeIndex(1), 1u);
  // The first polyline has one segment and uses nodes 0 and 1, so the next one starts at node 2.
  EXPECT_EQ(m.getTopology().getCell(1)->getNodeIndex(0), 2u) << "polylines share no node";
}

TEST(KxOutlineExtractIjk, FilteredWalkMatchesOracle) {
  // The L notch, the diagonal pair, and random subsets with dead cells.
  struct Case {
    std::size_t ni, nj, nk;
    std::function<bool(std::size_t, std::size_t, std::size_t)> accept;
  };
  // In the notch, three of the four cells around the inner vertical edge are accepted; in the
  // diagonal pair, two that touch only along that edge; in the last case none, so the outline must
  // be empty.
  std::vector<Case> cases = {
      {2, 2, 1, [](std::size_t i, std::size_t j, std::size_t) { return !(i == 1 && j == 1); }},
      {2, 2, 1, [](std::size_t i, std::size_t j, std::size_t) { return i == j; }},
      {3, 3, 3, [](std::size_t, std::size_t, std::size_t) { return false; }},
  };
  std::mt19937 rng(7);
  for (int r = 0; r < 6; ++r) {
    auto bits = std::make_shared<std::vector<bool>>();
    // 60 bits cover the 4 * 3 * 5 cells of the random blocks, about two thirds of them accepted.
    for (int c = 0; c < 60; ++c) bits->push_back(rng() % 3 != 0);
    cases.push_back({4, 3, 5, [bits](std::size_t i, std::size_t j, std::size_t k) {
                       // The largest index is 3 + 4 * 2 + 12 * 4 = 59, so each cell of the block
                       // has a bit of its own.
                       return (*bits)[(i + 4 * j + 12 * k) % 60];
                     }});
  }
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    Volume block(c.ni, c.nj, c.nk);
    const FilterIjk filter(c.accept);
    // The oracle receives the plain predicate and the extractor the filter wrapped around it, so
    // both decide on the same cells.
    const auto oracle = latticeOutline(c.ni, c.nj, c.nk, c.accept);
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE("case " + std::to_string(n) + " form " + std::to_string(form));
      VolumeExtractor ex = block.make(form);
      const KeLineMeshUnstructured& m = lines(ex->extractOutline(&filter));
      const auto got = segments(m);
      EXPECT_FALSE(hasRepeats(got));
      EXPECT_EQ(got, oracle);
      // The filtered walk shares no nodes between segments, not even between neighbours on one
      // straight edge.
      EXPECT_EQ(m.getGeometrySize(), 2 * m.getTopology().getNumCells());
      expectNodesMatchIds(m, c.ni, c.nj);
      // Every line cell lies on the box of an accepted cell, the one it names.
      for (std::size_t l = 0; l < m.getCellIds().size(); ++l) {
        const std::size_t id = m.getCellIds()[l];
        // Cell ids count cells, so the divisors are ni and nj without the + 1 used for nodes. In a
        // 2x2x1 block, id 3 is cell (1, 1, 0).
        const std::size_t ci = id % c.ni, cj = (id / c.ni) % c.nj, ck = id / (c.ni * c.nj);
        EXPECT_TRUE(c.accept(ci, cj, ck));
        for (std::size_t e = 0; e < 2; ++e) {
          const KbVec3d p = m.getGeometry().getCoord(m.getTopology().getCell(l)->getNodeIndex(e));
          // The bounds are inclusive because outline segments run along the cell's edges, where
          // coordinates equal ci or ci + 1.
          EXPECT_TRUE(p.x >= ci && p.x <= ci + 1 && p.y >= cj && p.y <= cj + 1 && p.z >= ck &&
                      p.z <= ck + 1);
        }
      }
    }
    if (n == 0) {
      // The L notch: no vertical edge at the inner corner (1, 1); the notch edges top and bottom.
      EXPECT_EQ(oracle.count({{1, 1, 0}, {1, 1, 1}}), 0u);
      // This edge belongs to cell (1, 0, 0): its face at y = 1 is bare since the notch cell is
      // refused, and it meets the cell's bottom face here.
      EXPECT_EQ(oracle.count({{1, 1, 0}, {2, 1, 0}}), 1u);
      // The counterpart on top: the bare face of cell (0, 1, 0) at x = 1 meets that cell's top
      // face.
      EXPECT_EQ(oracle.count({{1, 1, 1}, {1, 2, 1}}), 1u);
    }
    if (n == 1) {
      // Four bare faces meet at this edge, two from each cell, and the edge is still not part of
      // the outline.
      EXPECT_EQ(oracle.count({{1, 1, 0}, {1, 1, 1}}), 0u) << "diagonal pair";
    }
  }
}

TEST(KxOutlineExtractIjk, DeadCellsAreRefusedLikeFilteredOnes) {
  Volume block(2, 2, 1);
  block.topology.deadFlag = true;
  // Same cell as in the L notch, refused here by the topology itself.
  block.topology.dead = {{1, 1, 0}};
  const auto oracle = latticeOutline(
      2, 2, 1, [](std::size_t i, std::size_t j, std::size_t) { return !(i == 1 && j == 1); });
  for (int form = 0; form < 3; ++form) {
    VolumeExtractor ex = block.make(form);
    // No filter is passed, so the extractor has to find the dead cell on its own and must not take
    // the plain block path.
    EXPECT_EQ(segments(ex->extractOutline()), oracle);
  }
}

TEST(KxOutlineExtractIjk, CarriedSetsAndCallbacks) {
  Volume block(2, 2, 1);
  const stubs::DataSetIjk<double> perNode(KiDataSet::PER_NODE);
  const stubs::DataSetIjk<KbVec3d> perCell(KiDataSet::PER_CELL);
  // In the 2x2 layer this refuses only cell (1, 1), so the second round has a different outline
  // from the first.
  FilterIjk filter([](std::size_t i, std::size_t j, std::size_t) { return i + j < 2; });
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    VolumeExtractor ex = block.make(form);
    app::RecordingCallback rec;
    ex->setExtractorCallback(&rec);
    // No filter first, then the filter, on the same extractor: the second round checks that the
    // sets follow the new numbering. The casts give both list entries one type.
    for (const KiCellFilterIjk* f : {static_cast<const KiCellFilterIjk*>(nullptr),
                                     static_cast<const KiCellFilterIjk*>(&filter)}) {
      const KeLineMeshUnstructured& m = lines(ex->extractOutline(f));
      const KiScalardSetI& s = ex->extractScalarSet(perNode);
      ASSERT_EQ(s.getBinding(), KiDataSet::PER_NODE);
      for (std::size_t n = 0; n < m.getGeometrySize(); ++n) {
        const KbVec3d p = m.getGeometry().getCoord(n);
        // The expected value is 100 i + 10 j + k, and coordinates equal indices here: the node at
        // (2, 1, 0) carries 210.
        EXPECT_EQ(s.get(n), 100 * p.x + 10 * p.y + p.z);
      }
      const KiVec3dSetI& v = ex->extractVec3Set(perCell);
      for (std::size_t c = 0; c < m.getTopology().getNumCells(); ++c) {
        const std::size_t id = m.getCellIds()[c];
        // The block has one layer of cells, so k is 0 for every id; id 3 gives (1, 1, 0).
        EXPECT_EQ(v.get(c), KbVec3d(double(id % 2), double((id / 2) % 2), 0));
      }
      const std::size_t stamp = s.getTimeStamp();
      EXPECT_EQ(&ex->extractScalarSet(perNode), &s);
      // The address alone would not reveal a refill in place; the unchanged stamp does.
      EXPECT_EQ(s.getTimeStamp(), stamp) << "filled once";
    }
    // One pair of calls for each of the two outlines. The set extractions in between add no
    // entries.
    EXPECT_EQ(rec.calls, (std::vector<C>{{true, true, true, false},
                                         {false, true, true, false},
                                         {true, true, true, false},
                                         {false, true, true, false}}));
    rec.calls.clear();
    // Same filter object and same stamps as in the last round, so the stored outline is returned
    // as it is.
    const KiLineMeshUnstructured* same = &ex->extractOutline(&filter);
    EXPECT_TRUE(rec.calls.empty()) << "unchanged: no callback";
    EXPECT_EQ(same, &ex->getExtract());
  }
}

TEST(KxOutlineExtractIjk, GeometryChangeMovesNodesAndRefillsNothingElse) {
  Volume block(2, 1, 1);
  // Curvilinear: the geometry function moves; regular: the box moves and grows.
  for (int form : {0, 2}) {
    VolumeExtractor ex = block.make(form);
    app::RecordingCallback rec;
    ex->setExtractorCallback(&rec);
    const KeLineMeshUnstructured& m = lines(ex->extractOutline());
    // Copied because m is updated in place; a reference would always equal the new list.
    const std::vector<std::size_t> nodeIds = m.getNodeIds();
    const std::size_t topologyStamp = m.getTopology().getTimeStamp();
    const stubs::DataSetIjk<double> perNode(KiDataSet::PER_NODE);
    const std::size_t setStamp = ex->extractScalarSet(perNode).getTimeStamp();
    rec.calls.clear();
    if (form == 0) {
      // The box from 10 to 14 holds two cells along I, so the spacing is 2 and node i lies at x =
      // 10 + 2 i, exactly what the curvilinear branch computes.
      block.regular.min = KbVec3d(10, 0, 0);
      block.regular.max = KbVec3d(14, 1, 1);
      block.regular.stamp = KxTimeStamp::getTimeStamp();
    } else {
      block.curvilinear.f = [](std::size_t i, std::size_t j, std::size_t k) {
        // Only positions change. The topology keeps its counts and stamp, which is why the
        // numbering must survive.
        return KbVec3d(10 + 2.0 * i, double(j), double(k));
      };
      block.curvilinear.stamp = KxTimeStamp::getTimeStamp();
    }
    ex->extractOutline();
    // The third flag stays false, unlike in a rebuild: only the geometry was renewed.
    EXPECT_EQ(rec.calls, (std::vector<C>{{true, true, false, false}, {false, true, false, false}}));
    EXPECT_EQ(m.getNodeIds(), nodeIds) << "same numbering";
    EXPECT_EQ(m.getTopology().getTimeStamp(), topologyStamp);
    // Values hang on node ids, which did not change, so the set keeps its stamp and is not filled
    // again.
    EXPECT_EQ(ex->extractScalarSet(perNode).getTimeStamp(), setStamp);
    for (std::size_t n = 0; n < m.getGeometrySize(); ++n) {
      // One expectation serves both forms. Id 8 gives i = 8 % 3 = 2, j = 2 % 2 = 0 and k = 8 / 6 =
      // 1, so the node lies at (14, 0, 1).
      const std::size_t id = nodeIds[n];
      EXPECT_EQ(m.getGeometry().getCoord(n),
                KbVec3d(10 + 2.0 * double(id % 3), double((id / 3) % 2), double(id / 6)));
    }
    // The block is shared by both rounds, so it is put back before the next form extracts its
    // first outline.
    block.regular = stubs::GeometryRegular(KbVec3d(0, 0, 0), KbVec3d(2, 1, 1));
    block.curvilinear.f = identity;
  }
}

TEST(KxOutlineExtractIjk, ResizedRegularBlockUsesItsNewCounts) {
  Volume block(1, 1, 1);
  VolumeExtractor ex = block.make(0);
  ex->extractOutline();
  block.topology.ni = 3;
  block.topology.stamp = KxTimeStamp::getTimeStamp();
  // The box grows along with the count, so the spacing stays 1 and node coordinates still equal
  // their indices.
  block.regular.max = KbVec3d(3, 1, 1);
  block.regular.stamp = KxTimeStamp::getTimeStamp();
  const KiLineMeshUnstructured& m = ex->extractOutline();
  EXPECT_EQ(segments(m),
            latticeOutline(3, 1, 1, [](std::size_t, std::size_t, std::size_t) { return true; }));
  // The ids must be those of the new size: rows now have 4 nodes instead of 2, so decoding old ids
  // would give wrong positions.
  expectNodesMatchIds(lines(m), 3, 1);
}

TEST(KxOutlineExtractIjk, EmptyBlocksRefusingFiltersAndThrowingFilters) {
  const FilterIjk none([](std::size_t, std::size_t, std::size_t) { return false; });
  for (int form = 0; form < 3; ++form) {
    // Built anew for each form, since the loop body changes the topology.
    Volume block(2, 2, 2);
    VolumeExtractor ex = block.make(form);
    app::RecordingCallback rec;
    ex->setExtractorCallback(&rec);
    EXPECT_EQ(ex->extractOutline().getTopology().getNumCells(), 24u);
    EXPECT_EQ(ex->extractOutline(&none).getTopology().getNumCells(), 0u);
    EXPECT_EQ(lines(ex->getExtract()).getGeometrySize(), 0u);

    // With no cells along J the block has no cells at all, and the outline must become empty
    // without an error.
    block.topology.nj = 0;
    block.topology.stamp = KxTimeStamp::getTimeStamp();
    rec.calls.clear();
    EXPECT_EQ(ex->extractOutline().getTopology().getNumCells(), 0u);
    // Going to an empty block still counts as a rebuild and is reported with all the flags of one.
    EXPECT_EQ(rec.calls, (std::vector<C>{{true, true, true, false}, {false, true, true, false}}));
    rec.calls.clear();
    ex->extractOutline();
    // An empty result is remembered like any other; otherwise every later call would rebuild and
    // report again.
    EXPECT_TRUE(rec.calls.empty()) << "stamps recorded";

    block.topology.nj = 2;
    block.topology.stamp = KxTimeStamp::getTimeStamp();
    // Accepts the cells with i = 0 and throws at i = 1, so the failure can strike after part of
    // the block has been accepted.
    const FilterIjk throwing([](std::size_t i, std::size_t, std::size_t) -> bool {
      if (i == 1) throw std::runtime_error("filter failed");
      return true;
    });
    EXPECT_THROW(ex->extractOutline(&throwing), std::runtime_error);
    // The full outline returns after the failed walk, so nothing of the interrupted attempt is
    // left in the result.
    EXPECT_EQ(ex->extractOutline().getTopology().getNumCells(), 24u) << "the next call rebuilds";
  }
}

TEST(KxOutlineExtractIjk, NonFiniteCoordinatesAreCarried) {
  Volume block(1, 1, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Only the nodes at i = 1 get non-finite values; the other half of the cube stays at normal
  // positions.
  block.curvilinear.f = [nan](std::size_t i, std::size_t j, std::size_t k) {
    return i == 1 ? KbVec3d(nan, double(j), std::numeric_limits<double>::infinity())
                  : KbVec3d(0, double(j), double(k));
  };
  VolumeExtractor ex = block.make(2);
  const KeLineMeshUnstructured& m = lines(ex->extractOutline());
  // The outline follows from the indices alone, so coordinates that cannot be compared do not add
  // or remove segments.
  EXPECT_EQ(m.getTopology().getNumCells(), 12u);
  std::size_t nanNodes = 0;
  for (std::size_t n = 0; n < m.getGeometrySize(); ++n) {
    nanNodes += std::isnan(m.getGeometry().getCoord(n).x) ? 1 : 0;
  }
  EXPECT_EQ(nanNodes, 12u);
}

// ---- surfaces ----

TEST(KxOutlineExtractIj, RimAndFilteredGoldensAgainstTheGridOracle) {
  struct Case {
    std::size_t ni, nj;
    bool acceptAll;
    std::size_t cells, nodes;
  };
  // The rim has 2 (ni + nj) segments. Unfiltered, its four sides are polylines with their own
  // nodes, 2 (ni + nj + 2), so 12 for 3x1. Filtered, each segment has two nodes: 10 segments give
  // 20 for 3x2.
  const Case cases[] = {
      {2, 2, false, 8, 12}, {1, 1, true, 4, 8}, {3, 1, false, 8, 12}, {3, 2, true, 10, 20}};
  const FilterIj all([](std::size_t, std::size_t) { return true; });
  for (const Case& c : cases) {
    Surface grid(c.ni, c.nj);
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE(std::to_string(c.ni) + "x" + std::to_string(c.nj) + " form " +
                   std::to_string(form));
      SurfaceExtractor ex = grid.make(form);
      const KeLineMeshUnstructured& m = lines(ex->extractOutline(c.acceptAll ? &all : nullptr));
      EXPECT_EQ(m.getTopology().getNumCells(), c.cells);
      EXPECT_EQ(m.getGeometrySize(), c.nodes);
      EXPECT_EQ(segments(m), gridOutline(c.ni, c.nj, all.accept));
      // Surface ids stay within one layer, so any row count at least as large as the real one
      // works: j passes the remainder unchanged and z comes out as 0.
      expectNodesMatchIds(m, c.ni, 1000);
    }
  }
}

TEST(KxOutlineExtractIj, FilteredAndDeadCellsMatchOracleAndNameTheOnCell) {
  std::mt19937 rng(11);
  for (int r = 0; r < 8; ++r) {
    // Sizes run from 2 to 5 by 1 to 4.
    const std::size_t ni = 2 + rng() % 4, nj = 1 + rng() % 4;
    Surface grid(ni, nj);
    auto bits = std::make_shared<std::vector<bool>>();
    for (std::size_t c = 0; c < ni * nj; ++c) bits->push_back(rng() % 3 != 0);
    const FilterIj filter([bits, ni](std::size_t i, std::size_t j) { return (*bits)[i + ni * j]; });
    // Even runs combine the filter with the dead cell; odd runs pass no filter, so the dead cell
    // alone has to shape the outline.
    const bool useFilter = r % 2 == 0;
    grid.topology.deadFlag = true;
    grid.topology.dead = {{0, nj - 1}};
    // The predicate for the oracle joins both reasons for refusal: a cell counts only if the
    // filter, when used, accepts it and it is not the dead one.
    auto on = [&](std::size_t i, std::size_t j) {
      return (!useFilter || filter.accept(i, j)) && !(i == 0 && j == nj - 1);
    };
    const auto oracle = gridOutline(ni, nj, on);
    const stubs::DataSetIj<double> perCell(KiDataSet::PER_CELL);
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE("run " + std::to_string(r) + " form " + std::to_string(form));
      SurfaceExtractor ex = grid.make(form);
      const KeLineMeshUnstructured& m = lines(ex->extractOutline(useFilter ? &filter : nullptr));
      EXPECT_EQ(segments(m), oracle);
      EXPECT_FALSE(hasRepeats(segments(m)));
      const KiScalardSetI& s = ex->extractScalarSet(perCell);
      for (std::size_t l = 0; l < m.getTopology().getNumCells(); ++l) {
        // The per-cell value is 10 i + j, so 31 means cell (3, 1). This is unambiguous because j
        // is at most 3 here.
        const std::size_t ci = std::size_t(s.get(l)) / 10, cj = std::size_t(s.get(l)) % 10;
        EXPECT_TRUE(on(ci, cj));
        const KbVec3d a = m.getGeometry().getCoord(m.getTopology().getCell(l)->getNodeIndex(0));
        const KbVec3d b = m.getGeometry().getCoord(m.getTopology().getCell(l)->getNodeIndex(1));
        // Node 0 is taken as the lower end of the segment and node 1 as the upper, so one bound
        // per end shows that it lies on the named cell.
        EXPECT_TRUE(a.x >= ci && b.x <= ci + 1 && a.y >= cj && b.y <= cj + 1);
      }
    }
  }
}

TEST(KxOutlineExtractIj, PerNodeSetsAndCallbacks) {
  Surface grid(2, 3);
  const stubs::DataSetIj<KbVec3d> perNode(KiDataSet::PER_NODE);
  for (int form = 0; form < 3; ++form) {
    SurfaceExtractor ex = grid.make(form);
    app::RecordingCallback rec;
    ex->setExtractorCallback(&rec);
    const KeLineMeshUnstructured& m = lines(ex->extractOutline());
    const KiVec3dSetI& v = ex->extractVec3Set(perNode);
    for (std::size_t n = 0; n < m.getGeometrySize(); ++n) {
      // The per-node vector is (i, j, 0), which is also the node's position on this grid, so value
      // and coordinate must be equal.
      EXPECT_EQ(v.get(n), m.getGeometry().getCoord(n));
    }
    ex->extractOutline();
    // Two extractions but a single pair of calls, since nothing changed before the second.
    EXPECT_EQ(rec.calls, (std::vector<C>{{true, true, true, false}, {false, true, true, false}}));
  }
}

TEST(KxOutlineExtractIj, MovedAndReorientedSurfacesMoveTheirOutline) {
  Surface grid(2, 1);
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    SurfaceExtractor ex = grid.make(form);
    app::RecordingCallback rec;
    ex->setExtractorCallback(&rec);
    const KeLineMeshUnstructured& m = lines(ex->extractOutline());
    rec.calls.clear();
    // The same grid moved: to z = 5 (regular, rectilinear) or shifted in x (curvilinear).
    grid.regular.min = KbVec3d(0, 0, 5);
    grid.regular.max = KbVec3d(2, 1, 5);
    grid.regular.stamp = KxTimeStamp::getTimeStamp();
    grid.rectilinear.stamp = KxTimeStamp::getTimeStamp();
    grid.curvilinear.f = [](std::size_t i, std::size_t j) {
      return KbVec3d(double(i), double(j), 5);
    };
    grid.curvilinear.stamp = KxTimeStamp::getTimeStamp();
    if (form == 1) continue;  // this stub cannot move: see the next test
    ex->extractOutline();
    EXPECT_EQ(rec.calls, (std::vector<C>{{true, true, false, false}, {false, true, false, false}}));
    for (std::size_t n = 0; n < m.getGeometrySize(); ++n) {
      EXPECT_EQ(m.getGeometry().getCoord(n).z, 5.0);
    }
    // Returns the regular and curvilinear geometries to z = 0 for the next form.
    grid.regular = stubs::GeometryRegular(KbVec3d(0, 0, 0), KbVec3d(2, 1, 0));
    grid.curvilinear.f = [](std::size_t i, std::size_t j) {
      return KbVec3d(double(i), double(j), 0);
    };
  }
}

TEST(KxOutlineExtractIj, RectilinearNormalChangeAndResizeAreFollowed) {
  stubs::TopologyIj topology(2, 1);
  stubs::SurfaceRectilinear geometry;  // x = 0.5 i, y = 2 j, settable normal and distance
  const stubs::SurfaceMeshRectilinear mesh(geometry, topology);
  SurfaceExtractor ex(KiOutlineExtractIj::getNewInstance(mesh));
  ex->extractOutline();
  // A plane with its normal along x at distance 7 from the origin is x = 7, so every outline node
  // must have that x whatever its indices are.
  geometry.normal = KbVec3d(1, 0, 0);
  geometry.distance = 7;
  geometry.stamp = KxTimeStamp::getTimeStamp();
  const KeLineMeshUnstructured& m = lines(ex->extractOutline());
  for (std::size_t n = 0; n < m.getGeometrySize(); ++n) {
    EXPECT_EQ(m.getGeometry().getCoord(n).x, 7.0) << "the plane now lies at x = 7";
  }
  topology.ni = 4;
  topology.stamp = KxTimeStamp::getTimeStamp();
  // The 4x1 grid has a rim of 2 (4 + 1) = 10 segments.
  EXPECT_EQ(ex->extractOutline().getTopology().getNumCells(), 10u);
  EXPECT_EQ(totalLength(ex->getExtract()), 2 * (4 * 0.5 + 2.0));
}

TEST(KxOutlineExtractIj, EmptyGridsAndRefusingFilters) {
  const FilterIj none([](std::size_t, std::size_t) { return false; });
  for (int form = 0; form < 3; ++form) {
    // A new grid for each form, because the loop sets its ni to 0.
    Surface grid(2, 2);
    SurfaceExtractor ex = grid.make(form);
    app::RecordingCallback rec;
    ex->setExtractorCallback(&rec);
    // Starting from a filled rim of 2 (2 + 2) = 8 segments shows that the later empty results
    // really replace something.
    EXPECT_EQ(ex->extractOutline().getTopology().getNumCells(), 8u);
    EXPECT_EQ(ex->extractOutline(&none).getTopology().getNumCells(), 0u);
    grid.topology.ni = 0;
    grid.topology.stamp = KxTimeStamp::getTimeStamp();
    rec.calls.clear();
    EXPECT_EQ(ex->extractOutline().getTopology().getNumCells(), 0u);
    // The nodes have to go along with the segments.
    EXPECT_EQ(lines(ex->getExtract()).getGeometrySize(), 0u);
    EXPECT_EQ(rec.calls, (std::vector<C>{{true, true, true, false}, {false, true, true, false}}));
  }
}

}  // namespace

}  // namespace test_kx_outline_extract_ijk
