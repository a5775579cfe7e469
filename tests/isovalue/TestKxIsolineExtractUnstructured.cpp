// Isolines of unstructured surface meshes: level lists, crossings, pairing, caching, data sets,
// bad input and a randomized check on closed surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

#include "IsolineTestSupport.h"
#include "isovalue/KxIsolineExtractUnstructured.h"

namespace test_kx_isoline_extract_unstructured {

using namespace isoline_test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Serial extractor, owned by the caller. Tests change m afterwards and expect the extractor to
// notice, so m has to outlive it.
std::unique_ptr<KiIsolineExtractUnstructured> extractorOn(const Mesh& m) {
  return std::unique_ptr<KiIsolineExtractUnstructured>(
      KiIsolineExtractUnstructured::getNewInstance(m.mesh, false));
}

// Values of f at every node of m.
template <typename F>
Values nodeValues(const Mesh& m, F f) {
  // Pushed in the order of the coordinates, because a per-node set is read by node id.
  std::vector<double> v;
  for (const Vec& p : m.geometry.coords) v.push_back(f(p));
  return Values(v, KiDataSet::PER_NODE, "f");
}

}  // namespace

TEST(KxIsolineExtractUnstructured, LevelListIsSortedWithoutRepeatsAndRepeatCallsNothing) {
  Mesh m({Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)}, {{0, 1, 2}});
  Values f({0.0, 1.5, 3.0}, KiDataSet::PER_NODE);
  auto x = extractorOn(m);
  Recorder rec;
  x->setExtractorCallback(&rec);

  std::vector<double> levels{2.0, 1.0, 2.0};
  const auto& result = x->extractIsoline(levels, f);
  // The caller's own list is sorted and stripped of repeats, and result[w] belongs to levels[w] of
  // that changed list, not to the order first passed.
  EXPECT_EQ(levels, (std::vector<double>{1.0, 2.0}));
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(isoline(result[0]).getIsovalue(), 1.0);
  EXPECT_EQ(isoline(result[1]).getIsovalue(), 2.0);
  EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{{true, true, false}}));
  // A copy of the pointers, since result refers to the extractor's own list; comparing that list
  // with itself would show nothing.
  const std::vector<const KiLineMeshUnstructured*> first = result;

  std::vector<double> again{1.0, 2.0};
  // Equal pointers show that the same mesh objects are returned, not new ones with equal content.
  EXPECT_EQ(x->extractIsoline(again, f), first);
  EXPECT_TRUE(rec.takeBegins().empty());
  EXPECT_EQ(x->getExtract(), first);
}

TEST(KxIsolineExtractUnstructured, SortKeepsNaNsLastAndDropsRepeatedNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v{kNaN, 3.0, -inf, kNaN, 3.0, -0.0, 0.0, inf, 1.0};
  KxIsolineExtractUnstructured::sortIsovalues(v);
  // Nine entries lose one 3 and one of the two zeros. NaN equals nothing, not even itself, so both
  // NaNs stay, and they need a place of their own because a plain less-than gives them no order.
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[0], -inf);
  EXPECT_EQ(v[1], 0.0);  // -0 and 0 compare equal: one kept
  EXPECT_EQ(v[2], 1.0);
  EXPECT_EQ(v[3], 3.0);
  EXPECT_EQ(v[4], inf);
  EXPECT_TRUE(std::isnan(v[5]) && std::isnan(v[6]));
}

TEST(KxIsolineExtractUnstructured, TriangleGoldenCrossings) {
  Mesh m({Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)}, {{0, 1, 2}});
  Values f({0.0, 1.0, 2.0}, KiDataSet::PER_NODE);
  auto x = extractorOn(m);
  std::vector<double> levels{0.5, 1.5};
  const auto& result = x->extractIsoline(levels, f);
  ASSERT_EQ(result.size(), 2u);
  using E = std::set<std::pair<std::size_t, std::size_t>>;
  // At 0.5 edge 0-1 is cut halfway, at (0.5, 0), and edge 2-0 a quarter of the way up from node 0,
  // at (0, 0.25). Both give x + 2y = 0.5.
  EXPECT_EQ(segmentEdges(*result[0]), (std::vector<E>{{edge(0, 1), edge(2, 0)}}));
  EXPECT_EQ(segmentEdges(*result[1]), (std::vector<E>{{edge(1, 2), edge(2, 0)}}));
  // Linear field: the nodes sit where the field equals the level.
  for (std::size_t w = 0; w < 2; ++w) {
    for (const Segment& s : segments(*result[w])) {
      EXPECT_EQ(s.cell, 0u);
      for (const Vec& p : {s.p0, s.p1}) EXPECT_NEAR(p.x + 2 * p.y, levels[w], 1e-15);
    }
  }
}

// All four edges are crossed, so the crossings can be joined in two ways, and the geometry decides
// between them. For diagonal02 the crossings are (-0.25, -0.5), (0.25, -0.5), (0.25, 0.5) and
// (-0.25, 0.5): link x0-x1 has length 0.5 and x1-x2 length 1, so x0-x1 and x2-x3 are kept.
TEST(KxIsolineExtractUnstructured, SaddleQuadrangleKeepsThePairingWithTheShortestLink) {
  // Values 1, 0, 1, 0 at 0.5: crossings x0..x3 on edges 01, 12, 23, 30. Moving a corner inwards
  // shortens the link around it; the pairing holding that link is kept.
  struct Case {
    const char* name;
    std::vector<Vec> corners;
    std::set<std::pair<std::size_t, std::size_t>> firstSegment, secondSegment;
  };
  // The link around a corner is half the diagonal between its neighbours, so the pairing that
  // keeps the shorter diagonal's links wins.
  const std::vector<Case> cases = {
      // Diagonal 0-2 short: links x0-x1 and x2-x3 shortest, pairs in the order found.
      {"diagonal02",
       {Vec(-0.5, 0, 0), Vec(0, -1, 0), Vec(0.5, 0, 0), Vec(0, 1, 0)},
       {edge(0, 1), edge(1, 2)},
       {edge(2, 3), edge(3, 0)}},
      // Diagonal 1-3 short: links x1-x2 and x3-x0 shortest, pairing shifted by one.
      {"diagonal13",
       {Vec(0, 0, 0), Vec(1, -0.5, 0), Vec(2, 0, 0), Vec(1, 0.5, 0)},
       {edge(1, 2), edge(2, 3)},
       {edge(3, 0), edge(0, 1)}},
      // Square: every link ties, the first is kept.
      {"square",
       {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)},
       {edge(0, 1), edge(1, 2)},
       {edge(2, 3), edge(3, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh m(c.corners, {{0, 1, 2, 3}});
    Values f({1.0, 0.0, 1.0, 0.0}, KiDataSet::PER_NODE);
    auto x = extractorOn(m);
    std::vector<double> levels{0.5};
    const auto& result = x->extractIsoline(levels, f);
    const auto edges = segmentEdges(*result[0]);
    ASSERT_EQ(edges.size(), 2u);
    // The inner sets ignore the direction of a segment and the multiset ignores the order of the
    // two, so only the pairing is checked.
    std::multiset<std::set<std::pair<std::size_t, std::size_t>>> got(edges.begin(), edges.end());
    EXPECT_EQ(got, (std::multiset<std::set<std::pair<std::size_t, std::size_t>>>{c.firstSegment,
                                                                                 c.secondSegment}));
  }
}

// The level 1.0 is exactly the value of node 1, where a crossing would coincide with the node. The
// line is cut at 1.01 instead, which crosses edges 1-2 and 2-0 and so gives one segment.
TEST(KxIsolineExtractUnstructured, LevelOnNodeValuesIsShiftedAndReported) {
  Mesh m({Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)}, {{0, 1, 2}});
  Values f({0.0, 1.0, 2.0}, KiDataSet::PER_NODE);
  auto x = extractorOn(m);
  std::vector<double> levels{1.0};
  const auto& result = x->extractIsoline(levels, f);
  // The mesh reports the level really used, which can differ from the entry in the caller's list;
  // code that needs the value on the line has to ask the mesh.
  const double shifted = isoline(result[0]).getIsovalue();
  EXPECT_EQ(shifted, 1.01);
  EXPECT_EQ(levels[0], 1.0);  // the caller's list holds the requested level
  ASSERT_EQ(segments(*result[0]).size(), 1u);
  std::ostringstream os;
  os << *result[0];
  // With start position 0, rfind can match only at the beginning, so this checks that the dump
  // starts with the two header lines.
  EXPECT_EQ(os.str().rfind("# KeIsolineMesh\n# Isovalue = 1.01\n", 0), 0u) << os.str();
}

TEST(KxIsolineExtractUnstructured, LinearFieldOnTriangulatedGridGivesConnectedLevelLines) {
  const std::size_t n = 10;
  Mesh m(gridNodes(n, n), gridCells(n, n, true));
  auto f = nodeValues(m, [](const Vec& p) { return p.x + 0.37 * p.y; });
  auto x = extractorOn(m);
  std::vector<double> levels{0.05, 0.3, 0.55, 0.8, 1.2};
  const auto& result = x->extractIsoline(levels, f);
  ASSERT_EQ(result.size(), levels.size());
  for (std::size_t w = 0; w < levels.size(); ++w) {
    SCOPED_TRACE(levels[w]);
    const auto s = segments(*result[w]);
    ASSERT_FALSE(s.empty());
    // One straight line across the square: a single polyline, no node used by three segments.
    EXPECT_EQ(numPolylines(s), 1u);
    // Counts the segment ends at each node. An open polyline has two nodes used once, its ends,
    // and the others used twice; a branch would show as a count of three.
    std::map<std::size_t, int> uses;
    for (const Segment& seg : s) {
      ++uses[seg.n0];
      ++uses[seg.n1];
      for (const Vec& p : {seg.p0, seg.p1}) {
        // Compared with the level the mesh reports rather than levels[w], because a level that
        // meets a node value is shifted before cutting.
        EXPECT_NEAR(p.x + 0.37 * p.y, isoline(result[w]).getIsovalue(), 1e-14);
      }
    }
    int ends = 0;
    for (const auto& u : uses) {
      EXPECT_LE(u.second, 2);
      if (u.second == 1) ++ends;
    }
    EXPECT_EQ(ends, 2);
    // Every node of the level is used by a segment.
    EXPECT_EQ(isoline(result[w]).getInterpolatedGeometry().getSize(), uses.size());
  }
}

// The extractor keeps its cells and crossing edges when only the geometry is newer, and recomputes
// the positions along those edges. The result must equal a full extraction on the moved mesh.
TEST(KxIsolineExtractUnstructured, GeometryChangeOnlyMovesTheNodes) {
  const std::size_t n = 4;
  Mesh m(gridNodes(n, n), gridCells(n, n, false));
  auto f = nodeValues(m, [](const Vec& p) { return p.x * p.x + p.y; });
  auto x = extractorOn(m);
  Recorder rec;
  x->setExtractorCallback(&rec);
  std::vector<double> levels{0.33, 0.71};
  const auto before0 = segments(*x->extractIsoline(levels, f)[0]);
  rec.takeBegins();
  // Kept to show that the line's topology is left alone, so whatever depends on its stamp stays
  // current.
  const std::size_t stamp = x->getExtract()[0]->getTopology().getTimeStamp();

  // The node moves but f keeps the values taken at the old coordinates, so the same edges are
  // crossed and only the positions on them change.
  m.move(6, Vec(0.3, 0.2, 0.5));
  const auto& result = x->extractIsoline(levels, f);
  // The first flag alone is set when nodes move; a rebuild of the cells would set the second as
  // well.
  EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{{true, false, false}}));
  EXPECT_EQ(result[0]->getTopology().getTimeStamp(), stamp);
  // Same cells; coordinates as a fresh extraction gives them.
  auto fresh = extractorOn(m);
  std::vector<double> same = levels;
  const auto& expected = fresh->extractIsoline(same, f);
  for (std::size_t w = 0; w < 2; ++w) {
    const auto a = segments(*result[w]), b = segments(*expected[w]);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(a[k].n0, b[k].n0);
      EXPECT_EQ(a[k].p0, b[k].p0);
      EXPECT_EQ(a[k].p1, b[k].p1);
    }
  }
  EXPECT_EQ(before0.size(), segments(*result[0]).size());
}

TEST(KxIsolineExtractUnstructured, EmptyListsFiltersAndDeadCellsGiveEmptyResults) {
  Mesh m(gridNodes(3, 3), gridCells(3, 3, false));
  auto f = nodeValues(m, [](const Vec& p) { return p.x; });
  auto x = extractorOn(m);
  std::vector<double> none;
  EXPECT_TRUE(x->extractIsoline(none, f).empty());

  tess_test::Filter refuseAll(std::vector<bool>(9, false));
  std::vector<double> levels{0.5, 0.2, 7.0};
  const auto& refused = x->extractIsoline(levels, f, &refuseAll);
  // Each distinct level gets a mesh even when nothing is cut, so the result can be indexed by
  // level without a check. The list is now 0.2, 0.5, 7.0, and 7.0 lies above the values of f.
  ASSERT_EQ(refused.size(), 3u);
  for (const auto* mesh : refused) {
    EXPECT_EQ(mesh->getTopology().getNumCells(), 0u);
    EXPECT_EQ(isoline(mesh).getInterpolatedGeometry().getSize(), 0u);
  }

  // Dead and null cells take no part; the others still cut.
  for (std::size_t c = 0; c < 9; ++c) {
    if (c != 4) m.topology.dead.insert(c);
  }
  // Dead and null are separate marks in the topology, and either leaves a cell out. The new stamp
  // below is what announces both changes.
  m.topology.nulls.insert(4);
  m.topology.stamp = KxTimeStamp::getTimeStamp();
  EXPECT_EQ(x->extractIsoline(levels, f)[0]->getTopology().getNumCells(), 0u);
  m.topology.nulls.clear();
  m.topology.stamp = KxTimeStamp::getTimeStamp();
  // Cell 4 is the middle of the 3 by 3 grid and spans x from 1/3 to 2/3. It contains 0.5, which is
  // entry 1 after the sort, and gives a single segment.
  const auto s = segments(*x->extractIsoline(levels, f)[1]);  // level 0.5 crosses cell 4
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].cell, 4u);
}

TEST(KxIsolineExtractUnstructured, CarriedSetsFollowTheirSourceAndAreNotRefilledWhenCurrent) {
  Mesh m(gridNodes(3, 2), gridCells(3, 2, false));
  auto f = nodeValues(m, [](const Vec& p) { return 3 * p.x + p.y; });
  auto x = extractorOn(m);
  Recorder rec;
  x->setExtractorCallback(&rec);
  std::vector<double> levels{1.3, 2.2};
  const auto& result = x->extractIsoline(levels, f);
  rec.takeBegins();

  // The value is 10 plus the cell id, so each carried entry names the source cell of its segment.
  Values perCell({10, 11, 12, 13, 14, 15}, KiDataSet::PER_CELL, "T");
  const Values perNode(nodeValues(m, [](const Vec& p) { return 3 * p.x + p.y + 100; }).values,
                       KiDataSet::PER_NODE, "T");

  const auto& cellSets = x->extractScalarSet(perCell);
  ASSERT_EQ(cellSets.size(), 2u);
  // Only the third flag is set: carrying a set leaves the lines as they are, and result stays
  // usable.
  EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{{false, false, true}}));
  for (std::size_t w = 0; w < 2; ++w) {
    const auto s = segments(*result[w]);
    ASSERT_EQ(cellSets[w]->getBinding(), KiDataSet::PER_CELL);
    for (std::size_t k = 0; k < s.size(); ++k) {
      EXPECT_EQ(cellSets[w]->get(k), 10.0 + static_cast<double>(s[k].cell));
    }
  }
  const double before = cellSets[0]->get(0);
  const std::size_t stamp = cellSets[0]->getTimeStamp();
  // The same list is returned for a set that has not changed, and the unchanged stamps below show
  // that its contents were not written again.
  EXPECT_EQ(&x->extractScalarSet(perCell), &cellSets);
  EXPECT_TRUE(rec.takeBegins().empty());
  EXPECT_EQ(cellSets[0]->getTimeStamp(), stamp);
  EXPECT_EQ(cellSets[0]->get(0), before);

  // Same name, other binding: the per-node sets, interpolated exactly for a linear field, and
  // per-node sets again when asked again while current.
  for (int round = 0; round < 2; ++round) {
    const auto& nodeSets = x->extractScalarSet(perNode);
    ASSERT_EQ(nodeSets.size(), 2u);
    for (std::size_t w = 0; w < 2; ++w) {
      EXPECT_EQ(nodeSets[w]->getBinding(), KiDataSet::PER_NODE);
      const auto& set = dynamic_cast<const KeXtractedScalarSetI<double>&>(*nodeSets[w]);
      ASSERT_EQ(set.getSize(), isoline(result[w]).getInterpolatedGeometry().getSize());
      for (std::size_t k = 0; k < set.getSize(); ++k) {
        // perNode is the line's field plus 100, so interpolation at a crossing gives the level
        // plus 100, for example 101.3 on the line at 1.3.
        EXPECT_NEAR(set.get(k), levels[w] + 100, 1e-12);
      }
    }
    x->extractScalarSet(perCell);
  }

  // Vectors by cell.
  tess_test::DataSet<Vec> vectors(
      {Vec(0, 0, 0), Vec(1, 0, 0), Vec(2, 0, 0), Vec(3, 0, 0), Vec(4, 0, 0), Vec(5, 0, 0)},
      KiDataSet::PER_CELL, "V");
  const auto& vecSets = x->extractVec3Set(vectors);
  const auto s = segments(*result[1]);
  for (std::size_t k = 0; k < s.size(); ++k) {
    // The x component of each vector is its cell id, so it must match the segment's source cell.
    EXPECT_EQ(vecSets[1]->get(k).x, static_cast<double>(s[k].cell));
  }
}

TEST(KxIsolineExtractUnstructured, NewLevelCountRebuildsMeshesAndEmptiesTheSetLists) {
  Mesh m(gridNodes(2, 2), gridCells(2, 2, true));
  auto f = nodeValues(m, [](const Vec& p) { return p.x + p.y; });
  auto x = extractorOn(m);
  std::vector<double> two{0.3, 1.3};
  x->extractIsoline(two, f);
  const auto& sets = x->extractScalarSet(f);
  EXPECT_EQ(sets.size(), 2u);
  std::vector<double> three{0.3, 0.9, 1.3};
  EXPECT_EQ(x->extractIsoline(three, f).size(), 3u);
  // sets refers to the extractor's own list, which the extraction with another number of levels
  // has emptied. Carried sets have to be requested again after such a change, as the next line
  // does.
  EXPECT_TRUE(sets.empty());
  EXPECT_EQ(x->extractScalarSet(f).size(), 3u);
}

TEST(KxIsolineExtractUnstructured, ScalarSetNotPerNodeIsNeverRead) {
  struct Throwing : Values {
    using Values::Values;
    // Makes any read fail the test, so empty lines must come from the binding alone and not from
    // the values.
    double get(std::size_t) const override { throw std::logic_error("read"); }
  };
  Mesh m(gridNodes(2, 2), gridCells(2, 2, false));
  Throwing perCell({0, 1, 2, 3}, KiDataSet::PER_CELL);
  auto x = extractorOn(m);
  std::vector<double> levels{0.5, 1.5, 0.5};
  const auto& result = x->extractIsoline(levels, perCell);
  // The repeated 0.5 is still dropped, so the level list is tidied even though there is nothing to
  // cut.
  ASSERT_EQ(result.size(), 2u);
  for (const auto* mesh : result) EXPECT_EQ(mesh->getTopology().getNumCells(), 0u);
}

// NaN never compares equal, so a level list holding one never matches the stored list and the
// second round rebuilds although nothing changed.
TEST(KxIsolineExtractUnstructured, NaNLevelsGetEmptyMeshesAndAlwaysRebuild) {
  Mesh m(gridNodes(2, 2), gridCells(2, 2, false));
  auto f = nodeValues(m, [](const Vec& p) { return p.x; });
  auto x = extractorOn(m);
  Recorder rec;
  x->setExtractorCallback(&rec);
  for (int round = 0; round < 2; ++round) {
    std::vector<double> levels{kNaN, 0.25, kNaN, 0.75};
    const auto& result = x->extractIsoline(levels, f);
    EXPECT_EQ(rec.takeBegins(), (std::vector<Flags>{{true, true, false}}));
    ASSERT_EQ(result.size(), 4u);
    // After the sort the entries are 0.25, 0.75, NaN, NaN. Each number lies inside one column of
    // the 2 by 2 grid and cuts its two cells.
    EXPECT_EQ(segments(*result[0]).size(), 2u);
    EXPECT_EQ(segments(*result[1]).size(), 2u);
    EXPECT_EQ(result[2]->getTopology().getNumCells(), 0u);
    EXPECT_EQ(result[3]->getTopology().getNumCells(), 0u);
  }
}

// Segments join crossings in pairs, so a single crossing has no partner and is left out.
TEST(KxIsolineExtractUnstructured, CellWithAnOddCrossingCountAddsNoSegment) {
  // Node 3 is NaN: in quadrangle 0 (values 0, 1, 1, NaN) the level crosses edge 01 only.
  Mesh m({Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0), Vec(2, 0, 0), Vec(2, 1, 0)},
         {{0, 1, 2, 3}, {1, 4, 5, 2}});
  Values f({0.0, 1.0, 1.0, kNaN, 2.0, 2.0}, KiDataSet::PER_NODE);
  auto x = extractorOn(m);
  std::vector<double> levels{0.5, 1.5};
  const auto& result = x->extractIsoline(levels, f);
  EXPECT_EQ(result[0]->getTopology().getNumCells(), 0u);
  // At 1.5 quadrangle 1 has the values 1, 2, 2, 1 and is cut on edges 1-4 and 5-2, so a bad
  // neighbour does not disturb it.
  const auto s = segments(*result[1]);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].cell, 1u);
}

TEST(KxIsolineExtractUnstructured, NodeIdOutsideTheRangeThrowsBeforeAnythingChanges) {
  Mesh m(gridNodes(2, 2), gridCells(2, 2, false));
  auto f = nodeValues(m, [](const Vec& p) { return p.x; });
  auto x = extractorOn(m);
  Recorder rec;
  x->setExtractorCallback(&rec);
  std::vector<double> levels{0.3};
  const auto before = segments(*x->extractIsoline(levels, f)[0]);
  rec.takeBegins();

  // The 2 by 2 grid has nine nodes, ids 0 to 8, so 40 is out of range.
  m.topology.cells[2].nodes[1] = 40;
  m.topology.stamp = KxTimeStamp::getTimeStamp();
  try {
    x->extractIsoline(levels, f);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("cell 2"), std::string::npos) << what;
    EXPECT_NE(what.find("40"), std::string::npos) << what;
  }
  // The node ids are checked before the callback and before any stored line is touched, so a
  // failed call leaves the former extract whole.
  EXPECT_TRUE(rec.takeBegins().empty());
  const auto after = segments(*x->getExtract()[0]);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t k = 0; k < after.size(); ++k) EXPECT_EQ(after[k].p0, before[k].p0);

  // An id within the range again, with a new stamp: the extractor must recover after the exception
  // without being recreated.
  m.topology.cells[2].nodes[1] = 7;
  m.topology.stamp = KxTimeStamp::getTimeStamp();
  EXPECT_EQ(segments(*x->extractIsoline(levels, f)[0]).size(), before.size());
}

TEST(KxIsolineExtractUnstructured, DegeneratePolygonsAndNonFiniteValuesAreSafe) {
  const double inf = std::numeric_limits<double>::infinity();
  // The cells are, in order, a two-node cell, a quadrangle running twice over one edge, a
  // quadrangle with a repeated id, an empty cell, a single node, and a triangle with infinite
  // values and a node without finite coordinates.
  Mesh m({Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0), Vec(kNaN, 0, inf)},
         {{0, 1}, {0, 1, 0, 1}, {0, 1, 1, 2}, {}, {2}, {0, 4, 3}});
  Values f({0.0, 1.0, 2.0, -inf, inf}, KiDataSet::PER_NODE);
  auto x = extractorOn(m);
  std::vector<double> levels{0.5, 1.5, kNaN, -inf};
  const auto& result = x->extractIsoline(levels, f);
  ASSERT_EQ(result.size(), 4u);
  // Segments always join two different nodes of their source cell's edges.
  for (const auto* mesh : result) {
    for (const Segment& s : segments(*mesh)) {
      EXPECT_NE(s.n0, s.n1);
      EXPECT_LT(s.cell, 6u);
    }
  }
  // The repeated-id quadrangle (0, 1, 1, 2) cuts like the triangle (0, 1, 2).
  EXPECT_EQ(isoline(result[0]).getIsovalue(), -std::numeric_limits<double>::max());
  // Cell 2 has the values 0, 1, 1, 2. At 0.5 it is cut on edges 0-1 and 2-0, while the edge from
  // node 1 to itself cannot be crossed.
  const auto s = segments(*result[1]);  // level 0.5
  ASSERT_GE(s.size(), 1u);
  bool triangleCut = false;
  for (const Segment& seg : s) triangleCut = triangleCut || seg.cell == 2;
  EXPECT_TRUE(triangleCut);
}

TEST(KxIsolineExtractUnstructured, RandomFieldsOnClosedSurfacesGiveSegmentsOnCellEdges) {
  // The fixed seed gives the same fields on each run with a given library, so a failing trial can
  // be repeated.
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (bool triangles : {false, true}) {
    auto mesh = closedCube(3, triangles);
    const std::size_t numNodes = mesh->geometry.coords.size();
    auto x = extractorOn(*mesh);
    for (int trial = 0; trial < 150; ++trial) {
      SCOPED_TRACE(testing::Message() << "triangles " << triangles << " trial " << trial);
      const bool withNaN = trial % 3 == 0;
      std::vector<double> v(numNodes);
      for (double& e : v) e = value(random);
      if (withNaN) {
        // Up to four nodes, since the same one may be drawn twice.
        for (int k = 0; k < 4; ++k) v[random() % numNodes] = kNaN;
      }
      Values f(v, KiDataSet::PER_NODE);
      std::vector<double> levels{value(random), value(random), value(random), 0.0};
      const auto& result = x->extractIsoline(levels, f);
      for (const auto* line : result) {
        std::map<std::size_t, int> uses;
        for (const Segment& s : segments(*line)) {
          const auto& ids = mesh->topology.cells.at(s.cell).nodes;
          std::set<std::pair<std::size_t, std::size_t>> cellEdges;
          for (std::size_t i = 0; i < ids.size(); ++i) {
            // The modulo closes the polygon, so the edge from the last node back to the first is
            // included.
            cellEdges.insert(edge(ids[i], ids[(i + 1) % ids.size()]));
          }
          EXPECT_EQ(cellEdges.count(edgeOf(*line, s.n0)), 1u);
          EXPECT_EQ(cellEdges.count(edgeOf(*line, s.n1)), 1u);
          EXPECT_NE(s.n0, s.n1);
          ++uses[s.n0];
          ++uses[s.n1];
        }
        // A NaN node can leave a cell with an odd number of crossings and thus without a segment,
        // which opens the loops around it.
        if (withNaN) continue;
        // A finite field on a closed surface gives closed loops.
        for (const auto& u : uses) EXPECT_EQ(u.second, 2) << "node " << u.first;
        EXPECT_EQ(uses.size(), isoline(line).getInterpolatedGeometry().getNumEdges());
      }
    }
  }
}

TEST(KeIsolineMesh, CloneCopiesLevelCellsNodesAndSets) {
  Mesh m(gridNodes(3, 3), gridCells(3, 3, true));
  auto f = nodeValues(m, [](const Vec& p) { return p.x * p.y + p.x; });
  auto x = extractorOn(m);
  std::vector<double> levels{0.4};
  const KiLineMeshUnstructured& line = *x->extractIsoline(levels, f)[0];
  // Has to come before the clone is made, so that the line holds a set for the clone to copy.
  x->extractScalarSet(f);
  // The clone belongs to the caller, while line still belongs to the extractor x.
  std::unique_ptr<KiLineMeshUnstructured> clone(line.getNewClone());
  // The reference cast throws if the clone has lost its concrete type.
  const auto& copy = dynamic_cast<const KeIsolineMesh&>(*clone);
  EXPECT_EQ(copy.getIsovalue(), isoline(&line).getIsovalue());
  EXPECT_EQ(copy.getVertices(), isoline(&line).getVertices());
  EXPECT_EQ(copy.getCells(), isoline(&line).getCells());
  const auto a = segments(line), b = segments(copy);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k].n0, b[k].n0);
    EXPECT_EQ(a[k].p1, b[k].p1);
    EXPECT_EQ(a[k].cell, b[k].cell);
  }
  ASSERT_EQ(copy.getNumScalarSets(), 1u);
  EXPECT_EQ(copy.getScalarSet(0)->get(0), isoline(&line).getScalarSet(0)->get(0));
  EXPECT_EQ(stubs::dump(static_cast<const KiMesh&>(copy)),
            stubs::dump(static_cast<const KiMesh&>(line)));
}

namespace {

// Quadrangles per side of the grids that the parallel passes cut into many chunks.
constexpr std::size_t kBig = 128;

// Zero on the nodes at x = 0, so that the level 0 is moved off node values.
double wavy(const Vec& p) { return std::sin(9.0 * p.x) * std::cos(7.0 * p.y) + 0.3 * p.x; }

std::unique_ptr<KiIsolineExtractUnstructured> extractorOn(const Mesh& m, bool parallel) {
  return std::unique_ptr<KiIsolineExtractUnstructured>(
      KiIsolineExtractUnstructured::getNewInstance(m.mesh, parallel));
}

}  // namespace

// Serial and parallel extractors give the same lines to the bit: levels moved off node values, NaN
// node values and levels, null cells, a filter, moved nodes and carried sets. A bad node id met
// by several chunks throws for the lowest cell, as the serial search does, and changes nothing.
TEST(KxIsolineExtractUnstructured, ParallelEqualsSerial) {
  struct Case {
    const char* name;
    bool triangles;
    std::vector<double> levels;
    bool nanNodes;
    bool filtered;
  };
  const Case cases[] = {
      {"quadrangles, a level on node values", false, {-0.5, 0.0, 0.25, 0.7, 1.1}, false, false},
      {"triangles, one level, a filter and null cells", true, {0.1}, false, true},
      {"quadrangles, NaN nodes and a NaN level", false, {-0.2, 0.4, kNaN}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh m(gridNodes(kBig, kBig), gridCells(kBig, kBig, c.triangles));
    std::vector<double> v;
    for (const Vec& p : m.geometry.coords) v.push_back(wavy(p));
    if (c.nanNodes) {
      // Marks 17 of the 16641 nodes, from 17 to 15969, spread over the whole grid so that they
      // fall into different parts of the work.
      for (std::size_t k = 17; k < v.size(); k += 997) v[k] = kNaN;
    }
    const Values f(v, KiDataSet::PER_NODE, "f");
    app::CellFilter filter([](std::size_t id) { return id % 7 != 3; });
    // The filter accepts these three ids, whose remainders by 7 are 5, 1 and 2, so it is the null
    // mark that leaves them out.
    if (c.filtered) m.topology.nulls = {5, 6000, 20001};
    const KiCellFilterI* used = c.filtered ? &filter : nullptr;
    auto serial = extractorOn(m, false);
    auto parallel = extractorOn(m, true);
    // One list for each extractor, since both rewrite the list they are given.
    std::vector<double> a = c.levels, b = c.levels;
    const auto& lines = serial->extractIsoline(a, f, used);
    expectBitIdentical(lines, parallel->extractIsoline(b, f, used));
    std::size_t numSegments = 0;
    for (const auto* line : lines) numSegments += line->getTopology().getNumCells();
    // Two empty results would also be identical, so this makes sure there is enough to compare.
    EXPECT_GT(numSegments, 500u);

    // With 129 nodes in a row, node 131 is (2, 1). Only the geometry changes, so the next call
    // compares the pass that just moves nodes.
    m.move(kBig + 3, Vec(0.01, 0.013, 0.2));
    expectBitIdentical(serial->extractIsoline(a, f, used), parallel->extractIsoline(b, f, used));
    const auto& carriedA = serial->extractScalarSet(f);
    const auto& carriedB = parallel->extractScalarSet(f);
    ASSERT_EQ(carriedA.size(), carriedB.size());
    for (std::size_t w = 0; w < carriedA.size(); ++w) {
      isotest::expectBitIdentical(*carriedA[w], *carriedB[w], isoline(lines[w]).getGeometrySize());
    }
  }

  Mesh m(gridNodes(kBig, kBig), gridCells(kBig, kBig, false));
  std::vector<double> v;
  for (const Vec& p : m.geometry.coords) v.push_back(wavy(p));
  const Values f(v, KiDataSet::PER_NODE, "f");
  auto serial = extractorOn(m, false);
  auto parallel = extractorOn(m, true);
  std::vector<double> levels{0.2};
  serial->extractIsoline(levels, f);
  parallel->extractIsoline(levels, f);
  // Both ids are far above the 16641 nodes. The higher cell is damaged as well, so a thread that
  // reaches it first must not decide which cell is reported. Starting from size_t keeps the shift
  // out of int.
  m.topology.cells[15000].nodes[0] = std::size_t{1} << 31;
  m.topology.cells[9000].nodes[2] = std::size_t{1} << 30;
  m.topology.stamp = KxTimeStamp::getTimeStamp();
  std::string messages[2];
  for (int k = 0; k < 2; ++k) {
    KiIsolineExtractUnstructured& x = k == 0 ? *serial : *parallel;
    try {
      x.extractIsoline(levels, f);
      // ADD_FAILURE records the failure and goes on, where FAIL would leave the test before the
      // second extractor has run.
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      messages[k] = e.what();
    }
  }
  EXPECT_NE(messages[0].find("cell 9000"), std::string::npos) << messages[0];
  EXPECT_EQ(messages[0], messages[1]);
  // Both calls threw, so both extractors must still hold the lines made before the ids were
  // damaged.
  expectBitIdentical(serial->getExtract(), parallel->getExtract());
}

// The parallel search reads the cells on several threads: the filter holds the first thread that
// asks until a second one has asked too.
TEST(KxIsolineExtractUnstructured, ParallelSearchUsesSeveralThreads) {
  Mesh m(gridNodes(kBig, kBig), gridCells(kBig, kBig, true));
  std::vector<double> v;
  for (const Vec& p : m.geometry.coords) v.push_back(wavy(p));
  const Values f(v, KiDataSet::PER_NODE, "f");
  ThreadGate gate;
  // The serial run has no filter, so the lines can only match if the gate accepts every cell.
  app::CellFilter filter([&gate](std::size_t) { return gate.pass(); });
  std::vector<double> a{0.3, 0.6}, b = a;
  // The returned lists belong to temporary extractors, which live until the end of this full
  // expression and so through the comparison. Keeping a reference beyond it would leave it
  // dangling.
  expectBitIdentical(extractorOn(m, false)->extractIsoline(a, f),
                     extractorOn(m, true)->extractIsoline(b, f, &filter));
  EXPECT_GE(gate.threads(), gate.wanted());
}

}  // namespace test_kx_isoline_extract_unstructured
