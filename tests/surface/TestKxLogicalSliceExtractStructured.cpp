// Logical slices of regular, rectilinear and curvilinear meshes: the layer and its nodes against
// the lattice in all three forms, dead cells, change detection, data sets and bad input.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "FunctionSets.h"
#include "RecordingCallback.h"
#include "gridlux/Gridlux.h"
#include "surface/KxLogicalSliceExtractStructured.h"

namespace test_kx_logical_slice_extract_structured {

namespace {

using V = KbVec3<double>;
using C = app::RecordingCallback::Call;
using Ijk = std::array<std::size_t, 3>;

// Used as an index it shows whether the far face is clamped properly: index + 1 would wrap round
// to 0.
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Lattice node (i, j, k) of the box (0,0,0)-(10,20,30) with 5 x 4 x 3 cells.
V lattice(std::size_t i, std::size_t j, std::size_t k) {
  // The spacings are 10/5, 20/4 and 30/3, so node (2, 3, 1) lies at (4, 15, 10). All values are
  // whole numbers, which lets the tests compare positions exactly.
  return V(2.0 * static_cast<double>(i), 5.0 * static_cast<double>(j),
           10.0 * static_cast<double>(k));
}

// Rectilinear grid lines of the lattice; counts its reads and can throw.
struct CountingRectilinear : KiGeometryRectilinear {
  // A new stamp per object. Tests renew it to announce a change without altering any coordinate.
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  // Mutable because the getters that count are const.
  mutable std::size_t calls = 0;
  double getX(std::size_t i) const override { return read(lattice(i, 0, 0).x); }
  double getY(std::size_t j) const override { return read(lattice(0, j, 0).y); }
  double getZ(std::size_t k) const override { return read(lattice(0, 0, k).z); }
  double read(double v) const {
    ++calls;
    return v;
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

// The three forms of one block.
struct Block {
  // All three meshes are built on this one topology, so dead cells or a renewed stamp reach every
  // form at once, while each form has a geometry and a read counter of its own.
  stubs::TopologyIjk topology;
  stubs::CountingRegular regular{V(0, 0, 0), V(10, 20, 30)};
  CountingRectilinear rectilinear;
  app::GeometryIjk curvilinear{lattice};
  app::RegularMesh regularMesh{regular, topology};
  app::RectilinearMesh rectilinearMesh{rectilinear, topology};
  app::CurvilinearMesh curvilinearMesh{curvilinear, topology};
  explicit Block(std::size_t ni = 5, std::size_t nj = 4, std::size_t nk = 3)
      : topology(ni, nj, nk) {}
  // The flag follows the set, so an empty set also clears it. No stamp is renewed here; the test
  // that uses this calls it before it makes the extractor.
  void setDead(const std::set<Ijk>& dead) {
    topology.dead = dead;
    topology.deadFlag = !dead.empty();
  }
};

// One slice extractor of any form, seen through what the three have in common.
struct Slice {
  std::unique_ptr<KiLogicalSliceExtractRegular> regular;
  std::unique_ptr<KiLogicalSliceExtractRectilinear> rectilinear;
  std::unique_ptr<KiLogicalSliceExtractCurvilinear> curvilinear;
  // 0 is regular, 1 rectilinear, 2 curvilinear, the order of kForms. Just the matching pointer is
  // set; the other two stay null, so each method must branch on form before it dereferences.
  int form;
  Slice(const Block& b, int f) : form(f) {
    if (f == 0) regular.reset(KiLogicalSliceExtractRegular::getNewInstance(b.regularMesh));
    if (f == 1)
      rectilinear.reset(KiLogicalSliceExtractRectilinear::getNewInstance(b.rectilinearMesh, true));
    if (f == 2)
      curvilinear.reset(KiLogicalSliceExtractCurvilinear::getNewInstance(b.curvilinearMesh));
  }
  // Callbacks are registered through the common base, which needs no knowledge of the form.
  KiBaseExtractor& base() {
    return form == 0   ? static_cast<KiBaseExtractor&>(*regular)
           : form == 1 ? static_cast<KiBaseExtractor&>(*rectilinear)
                       : static_cast<KiBaseExtractor&>(*curvilinear);
  }
  // The returned mesh belongs to the extractor and is rewritten by the next extraction, so a
  // reference kept by a test shows the newest slice.
  const KiMeshIj& extract(KiSliceAxis axis, std::size_t index, bool upper,
                          const KiCellFilterIjk* filter = nullptr) {
    if (form == 0) return regular->extractLogicalSlice(axis, index, upper, filter);
    if (form == 1) return rectilinear->extractLogicalSlice(axis, index, upper, filter);
    return curvilinear->extractLogicalSlice(axis, index, upper, filter);
  }
  const KeXDataSetIj<double>& scalars(const KiScalardSetIjk& set) {
    if (form == 0) return regular->extractScalarSet(set);
    if (form == 1) return rectilinear->extractScalarSet(set);
    return curvilinear->extractScalarSet(set);
  }
  const KeXDataSetIj<KbVec3<double>>& vectors(const KiVec3dSetIjk& set) {
    if (form == 0) return regular->extractVec3Set(set);
    if (form == 1) return rectilinear->extractVec3Set(set);
    return curvilinear->extractVec3Set(set);
  }
  const KiMeshIj& last() const {
    if (form == 0) return regular->getExtract();
    if (form == 1) return rectilinear->getExtract();
    return curvilinear->getExtract();
  }
  // Position of surface node (p, q), whatever the form.
  V node(std::size_t p, std::size_t q) const {
    const KiTopologyIj& t = last().getTopology();
    if (form == 0) {
      // A regular surface stores no nodes, only its box, so the position is interpolated between
      // the two corners.
      const KeXtractedSurfaceMeshRegular& s =
          dynamic_cast<const KeXtractedSurfaceMeshRegular&>(regular->getExtract());
      const V lo = s.getMin(), hi = s.getMax();
      V out = lo;
      // The in-plane axes of the slice axis, in increasing order.
      const std::size_t axes[2] = {planeAxis == 0 ? 1u : 0u, planeAxis == 2 ? 1u : 2u};
      // Multiplying before dividing keeps the result exact for this lattice: 10 * 3 / 5 is 6,
      // whereas 3 / 5 would already be rounded. The cell count must not be 0 here.
      out[axes[0]] = lo[axes[0]] + (hi[axes[0]] - lo[axes[0]]) * static_cast<double>(p) /
                                       static_cast<double>(t.getNumCellsI());
      out[axes[1]] = lo[axes[1]] + (hi[axes[1]] - lo[axes[1]]) * static_cast<double>(q) /
                                       static_cast<double>(t.getNumCellsJ());
      return out;
    }
    if (form == 1) {
      const KiSurfaceGeometryRectilinear& g = rectilinear->getExtract().getGeometry();
      const V normal = g.getNormal();
      // The normal is a unit vector along the slice axis, so the component equal to 1 tells the
      // axis without planeAxis.
      std::size_t a = normal.x == 1 ? 0 : normal.y == 1 ? 1 : 2;
      V out;
      // The plane's distance is the coordinate along the slice axis; getX and getY hold the grid
      // lines of the two remaining axes, in increasing axis order. For a J slice x comes from p
      // and z from q.
      out[a] = g.getDistance();
      out[a == 0 ? 1 : 0] = g.getX(p);
      out[a == 2 ? 1 : 2] = g.getY(q);
      return out;
    }
    return curvilinear->getExtract().getGeometry().getCoord(p, q);
  }
  std::size_t planeAxis = 0;  // the slice axis of the last regular extraction
};

const char* const kForms[] = {"regular", "rectilinear", "curvilinear"};

TEST(KxLogicalSliceExtractStructured, RegularGoldenOfTheISlice) {
  Block block;
  std::unique_ptr<KiLogicalSliceExtractRegular> slice(
      KiLogicalSliceExtractRegular::getNewInstance(block.regularMesh));
  // The near face of cell layer 2 is node layer 2, so x = 2 * 2 = 4; with upper set it is node
  // layer 3 and x = 6. The surface is flat, so minimum and maximum agree in x.
  const KeXSurfaceMeshRegular& s = slice->extractLogicalSlice(KiSliceAxis::I, 2, false);
  const KiGeometryRegular& g = s.getGeometry();
  EXPECT_EQ(g.getMin(), V(4, 0, 0));
  EXPECT_EQ(g.getMax(), V(4, 20, 30));
  EXPECT_EQ(s.getTopology().getNumCellsI(), 4u);
  EXPECT_EQ(s.getTopology().getNumCellsJ(), 3u);
  slice->extractLogicalSlice(KiSliceAxis::I, 2, true);
  // g was taken from the first slice and is read again on purpose: the second extraction updates
  // the same surface, so the old reference shows the new box.
  EXPECT_EQ(g.getMin(), V(6, 0, 0));
  EXPECT_EQ(g.getMax(), V(6, 20, 30));
  EXPECT_EQ(&slice->getExtract(), &s);
}

struct LayerCase {
  KiSliceAxis axis;
  std::size_t index;
  bool upper;
  std::size_t node;  // expected node layer
};

// Every form gives the nodes of the expected lattice layer, nP x nQ cells.
TEST(KxLogicalSliceExtractStructured, NodesLieOnTheLatticeLayerInEveryForm) {
  const LayerCase cases[] = {
      {KiSliceAxis::I, 0, false, 0},    {KiSliceAxis::I, 0, true, 1},
      {KiSliceAxis::I, 4, false, 4},    {KiSliceAxis::I, 4, true, 5},
      {KiSliceAxis::I, 5, false, 5},    {KiSliceAxis::I, 9, true, 5},
      {KiSliceAxis::J, 1, true, 2},     {KiSliceAxis::J, 3, true, 4},
      {KiSliceAxis::J, 7, false, 4},    {KiSliceAxis::K, 0, false, 0},
      {KiSliceAxis::K, 2, true, 3},     {KiSliceAxis::K, kMax, true, 3},
      {KiSliceAxis::K, kMax, false, 3},
  };
  const std::size_t counts[3] = {5, 4, 3};
  for (int form = 0; form < 3; ++form) {
    Block block;
    Slice slice(block, form);
    for (const LayerCase& c : cases) {
      // The enumerators I, J and K are used as axis numbers 0, 1 and 2 here.
      const std::size_t a = static_cast<std::size_t>(c.axis);
      SCOPED_TRACE(std::string(kForms[form]) + " axis " + std::to_string(a) + " index " +
                   std::to_string(c.index) + (c.upper ? " upper" : ""));
      // node() needs the axis for the regular form; the other two ignore it.
      slice.planeAxis = a;
      const KiMeshIj& s = slice.extract(c.axis, c.index, c.upper);
      // P and Q are the two remaining axes in increasing order, so a J slice has P = 0 and Q = 2.
      const std::size_t P = a == 0 ? 1 : 0, Q = a == 2 ? 1 : 2;
      ASSERT_EQ(s.getTopology().getNumCellsI(), counts[P]);
      ASSERT_EQ(s.getTopology().getNumCellsJ(), counts[Q]);
      EXPECT_FALSE(s.getTopology().hasDeadCells());
      for (std::size_t p = 0; p <= counts[P]; ++p) {
        for (std::size_t q = 0; q <= counts[Q]; ++q) {
          Ijk v{};
          // Turns (p, q) back into a lattice index: for the J slice at node layer 2 it is (p, 2,
          // q).
          v[a] = c.node;
          v[P] = p;
          v[Q] = q;
          EXPECT_EQ(slice.node(p, q), lattice(v[0], v[1], v[2])) << p << "," << q;
        }
      }
    }
  }
}

TEST(KxLogicalSliceExtractStructured, RectilinearPlaneAndCurvilinearPointOrder) {
  Block block;
  std::unique_ptr<KiLogicalSliceExtractRectilinear> rect(
      KiLogicalSliceExtractRectilinear::getNewInstance(block.rectilinearMesh));
  const auto& r = dynamic_cast<const KeXtractedSurfaceMeshRectilinear&>(
      rect->extractLogicalSlice(KiSliceAxis::I, 2, true));
  // The plane is given by a unit normal and a distance: the upper face of cell layer 2 is node
  // layer 3, at 3 * 2 = 6.
  EXPECT_EQ(r.getNormal(), V(1, 0, 0));
  EXPECT_EQ(r.getDistance(), 6.0);
  // Nodes, not cells: 4 + 1 along J and 3 + 1 along K. The surface's X runs along the block's J
  // axis here, so getX(4) is the block's y = 20, and getY(3) its z = 30.
  ASSERT_EQ(r.getNumXCoords(), 5u);
  ASSERT_EQ(r.getNumYCoords(), 4u);
  EXPECT_EQ(r.getX(4), 20.0);
  EXPECT_EQ(r.getY(3), 30.0);
  EXPECT_EQ(rect->extractLogicalSlice(KiSliceAxis::J, 0, false).getGeometry().getNormal(),
            V(0, 1, 0));

  std::unique_ptr<KiLogicalSliceExtractCurvilinear> curv(
      KiLogicalSliceExtractCurvilinear::getNewInstance(block.curvilinearMesh));
  const KeXSurfaceMeshCurvilinear& c = curv->extractLogicalSlice(KiSliceAxis::K, 1, false);
  const auto& points = dynamic_cast<const KeXtractedGeometryIj&>(c.getGeometry());
  EXPECT_EQ(points.getNumPointsI(), 6u);
  EXPECT_EQ(points.getNumPointsJ(), 5u);
  // The dump runs p outer, so its second point is (0, 1).
  const std::string text = stubs::dump(c.getGeometry());
  // Cutting before the third point leaves the header and two points. Were p the inner index, the
  // second point would be (2,0,10).
  EXPECT_EQ(text.substr(0, text.find("(0,10,10)")),
            "#Geometry IJ\n# dataset size I\n6\n# dataset size J\n5\n(0,0,10)\n(0,5,10)\n");
}

TEST(KxLogicalSliceExtractStructured, RefusedAndDeadCellsAreDeadSurfaceCells) {
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(kForms[form]);
    Block block;
    block.setDead({{2, 1, 0}, {2, 3, 2}, {1, 0, 0}});
    Slice slice(block, form);
    // Dead cells only: (2,1,0) and (2,3,2) lie in layer i = 2.
    const KiTopologyIj& t = slice.extract(KiSliceAxis::I, 2, false).getTopology();
    ASSERT_EQ(t.getNumCellsI() * t.getNumCellsJ(), 12u);
    EXPECT_TRUE(t.hasDeadCells());
    for (std::size_t p = 0; p < 4; ++p)
      for (std::size_t q = 0; q < 3; ++q)
        EXPECT_EQ(t.isDead(p, q), (p == 1 && q == 0) || (p == 3 && q == 2)) << p << "," << q;

    // A filter that refuses odd i, on a K slice: asked once per cell of the layer.
    stubs::FilterIjk filter;
    // The upper face moves the nodes to layer 1, but the cells are still those of layer k = 0, and
    // these are what the filter is asked about.
    slice.extract(KiSliceAxis::K, 0, true, &filter);
    const KiTopologyIj& k = slice.last().getTopology();
    ASSERT_EQ(k.getNumCellsI() * k.getNumCellsJ(), 20u);
    // All 20 cells of the layer are asked about, among them the two dead ones.
    EXPECT_EQ(filter.asked.size(), 20u);
    // Dead are the cells with odd i, refused by the filter, and the mesh's own dead cells (2, 1,
    // 0) and (1, 0, 0). The last one is both, so the two sources have to be combined.
    for (std::size_t p = 0; p < 5; ++p)
      for (std::size_t q = 0; q < 4; ++q)
        EXPECT_EQ(k.isDead(p, q), p % 2 == 1 || (p == 2 && q == 1) || (p == 1 && q == 0));
    EXPECT_EQ(filter.asked.front(), (Ijk{0, 0, 0}));
    EXPECT_EQ(filter.asked[1], (Ijk{0, 1, 0}));  // q inner

    // Refuse-all: every cell dead, none missing.
    struct RefuseAll : KiCellFilterIjk {
      bool acceptCell(std::size_t, std::size_t, std::size_t) const override { return false; }
      std::size_t getTimeStamp() const override { return 3; }
    } refuseAll;
    // Refused cells stay in the surface as dead cells, so the size is still 5 x 3 even if nothing
    // is accepted.
    const KiTopologyIj& r = slice.extract(KiSliceAxis::J, 1, false, &refuseAll).getTopology();
    ASSERT_EQ(r.getNumCellsI() * r.getNumCellsJ(), 15u);
    for (std::size_t p = 0; p < 5; ++p)
      for (std::size_t q = 0; q < 3; ++q) EXPECT_TRUE(r.isDead(p, q));
  }
}

// Any change rebuilds with (true, true, false); unchanged inputs are answered silently.
TEST(KxLogicalSliceExtractStructured, ChangesRebuildAndUnchangedCallsAreSilent) {
  // One call at the start and one at the end. The flags after the first are nodes, topology and
  // data, so a slice always reports nodes and topology together.
  const std::vector<C> rebuild = {{true, true, true, false}, {false, true, true, false}};
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(kForms[form]);
    Block block;
    Slice slice(block, form);
    app::RecordingCallback calls;
    slice.base().setExtractorCallback(&calls);
    stubs::FilterIjk filter;
    struct Step {
      const char* name;
      std::function<void()> change;  // may be empty
      KiSliceAxis axis;
      std::size_t index;
      bool upper;
      const KiCellFilterIjk* filter;
    };
    // Only the stamp changes, not the content, so a rebuild that follows can come from nothing but
    // the stamp.
    const auto renew = [](std::size_t& stamp) { stamp = KxTimeStamp::getTimeStamp(); };
    // Each step differs from the one before it in a single respect, so their order matters.
    // Indices 7 and 8 both end at the far face, yet going from one to the other still counts as a
    // change: the arguments are compared as given, not after clamping.
    const std::vector<Step> steps = {
        {"first", nullptr, KiSliceAxis::I, 1, false, nullptr},
        {"upper face", nullptr, KiSliceAxis::I, 1, true, nullptr},
        {"index", nullptr, KiSliceAxis::I, 7, true, nullptr},
        {"other index out of range", nullptr, KiSliceAxis::I, 8, true, nullptr},
        {"axis", nullptr, KiSliceAxis::J, 8, true, nullptr},
        {"filter", nullptr, KiSliceAxis::J, 8, true, &filter},
        {"filter stamp", [&] { renew(filter.stamp); }, KiSliceAxis::J, 8, true, &filter},
        {"nodes moved",
         [&] {
           // All three geometries are renewed because the same steps serve every form.
           renew(block.regular.stamp);
           renew(block.rectilinear.stamp);
           renew(block.curvilinear.stamp);
         },
         KiSliceAxis::J, 8, true, &filter},
        {"topology", [&] { renew(block.topology.stamp); }, KiSliceAxis::J, 8, true, &filter},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      calls.calls.clear();
      if (step.change) step.change();
      slice.extract(step.axis, step.index, step.upper, step.filter);
      EXPECT_EQ(calls.calls, rebuild);
      const std::size_t stamp = slice.last().getTopology().getTimeStamp();
      // The sum over all counters, so that one comparison works for any form. It must not grow in
      // the repeated call: neither coordinates nor filter may be consulted again.
      const std::size_t reads = block.regular.boxCalls + block.rectilinear.calls +
                                block.curvilinear.calls + filter.asked.size();
      calls.calls.clear();
      // The same arguments with the same stamps have to be answered from the kept result, without
      // callbacks, reads or a new topology stamp.
      slice.extract(step.axis, step.index, step.upper, step.filter);
      EXPECT_TRUE(calls.calls.empty());
      EXPECT_EQ(slice.last().getTopology().getTimeStamp(), stamp);
      EXPECT_EQ(block.regular.boxCalls + block.rectilinear.calls + block.curvilinear.calls +
                    filter.asked.size(),
                reads);
    }
  }
}

// Reads per rebuild: two corners, nP + nQ + 3 grid lines, (nP + 1)(nQ + 1) points.
TEST(KxLogicalSliceExtractStructured, ARebuildReadsOnlyTheLayer) {
  Block block;
  // The three extractors share a block but read different geometries, so each counter belongs to
  // one extractor.
  Slice regular(block, 0), rectilinear(block, 1), curvilinear(block, 2);
  regular.extract(KiSliceAxis::J, 2, false);
  rectilinear.extract(KiSliceAxis::J, 2, false);
  curvilinear.extract(KiSliceAxis::J, 2, false);
  EXPECT_EQ(block.regular.boxCalls, 2u);
  // For the J slice nP = 5 and nQ = 3: 6 grid lines along I, 4 along K and 1 for the plane make
  // 11. The curvilinear form reads the 6 x 4 points of the layer, and the regular one just the two
  // corners of its box.
  EXPECT_EQ(block.rectilinear.calls, 5u + 3u + 3u);
  EXPECT_EQ(block.curvilinear.calls, 6u * 4u);
}

// An axis other than I, J, K and a block without cells along the axis give an empty surface of
// 0 x 0 cells, also after a full one.
// A kept curvilinear extractor, which keeps its points when the layer's size holds, gives what a
// new one gives for every layer: the whole dump, the box and a newer geometry stamp.
TEST(KxLogicalSliceExtractStructured, KeptCurvilinearSliceEqualsANewOne) {
  struct Step {
    KiSliceAxis axis;
    std::size_t index;
    bool upper;
  };
  // The point counts are 5 x 4 for I, 6 x 4 for J and 6 x 5 for K. The order therefore mixes steps
  // that keep the size, steps that change it, and a full slice after an empty one.
  const Step steps[] = {{KiSliceAxis::I, 0, false},
                        {KiSliceAxis::I, 3, false},
                        {KiSliceAxis::I, 3, true},
                        {KiSliceAxis::J, 2, false},
                        {KiSliceAxis::K, 1, false},
                        {KiSliceAxis::K, 0, false},
                        {static_cast<KiSliceAxis>(7), 0, false},
                        {KiSliceAxis::K, 2, true}};
  Block block;
  Slice kept(block, 2);
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(static_cast<int>(step.axis)) + " " + std::to_string(step.index));
    // Also read before the first slice, when the extract exists but is still empty.
    const std::size_t before = kept.curvilinear->getExtract().getGeometry().getTimeStamp();
    const KeXSurfaceMeshCurvilinear& got =
        kept.curvilinear->extractLogicalSlice(step.axis, step.index, step.upper);
    // A new extractor per step has no earlier points to keep, which makes it the reference.
    Slice fresh(block, 2);
    const KeXSurfaceMeshCurvilinear& expected =
        fresh.curvilinear->extractLogicalSlice(step.axis, step.index, step.upper);
    EXPECT_EQ(stubs::dump(static_cast<const KiMesh&>(got)),
              stubs::dump(static_cast<const KiMesh&>(expected)));
    EXPECT_EQ(got.getGeometry().getMin(), expected.getGeometry().getMin());
    EXPECT_EQ(got.getGeometry().getMax(), expected.getGeometry().getMax());
    // Where the size holds and the storage is kept, the stamp must still advance, or users of the
    // geometry would miss the new positions.
    EXPECT_GT(got.getGeometry().getTimeStamp(), before);
  }
}

TEST(KxLogicalSliceExtractStructured, BadAxisAndEmptyAxisGiveAnEmptySurface) {
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(kForms[form]);
    Block block;
    Slice slice(block, form);
    app::RecordingCallback calls;
    slice.base().setExtractorCallback(&calls);
    slice.extract(KiSliceAxis::K, 1, false);
    calls.calls.clear();
    // 7 is none of I, J and K. The full K slice before it makes sure that its cells are really
    // cleared.
    const KiMeshIj& s = slice.extract(static_cast<KiSliceAxis>(7), 1, false);
    // Becoming empty is a change like any other and is reported at start and end. The same bad
    // call again is silent, so its arguments were recorded too.
    EXPECT_EQ(calls.calls.size(), 2u);
    EXPECT_EQ(s.getTopology().getNumCellsI(), 0u);
    EXPECT_EQ(s.getTopology().getNumCellsJ(), 0u);
    calls.calls.clear();
    slice.extract(static_cast<KiSliceAxis>(7), 1, false);
    EXPECT_TRUE(calls.calls.empty());
    const stubs::DataSetIjk<double> perNode(KiDataSet::PER_NODE);
    const KeXDataSetIj<double>& set = slice.scalars(perNode);
    EXPECT_EQ(set.getSizeI() * set.getSizeJ(), 0u);

    Block flat(5, 0, 3);  // no cell along J
    Slice flatSlice(flat, form);
    for (bool upper : {false, true}) {
      const KiTopologyIj& t = flatSlice.extract(KiSliceAxis::J, 0, upper).getTopology();
      EXPECT_EQ(t.getNumCellsI() + t.getNumCellsJ(), 0u);
      const KeXDataSetIj<double>& empty = flatSlice.scalars(perNode);
      EXPECT_EQ(empty.getSizeI() * empty.getSizeJ(), 0u);
    }
    // Along I the layer exists but is 0 cells wide: nP = 0, one row of nodes.
    const KiTopologyIj& t = flatSlice.extract(KiSliceAxis::I, 0, false).getTopology();
    EXPECT_EQ(t.getNumCellsI(), 0u);
    EXPECT_EQ(t.getNumCellsJ(), 3u);
  }
}

// An ijk set that counts its reads.
template <typename T>
struct CountingSet : stubs::DataSetIjk<T> {
  // Mutable because get() is const.
  mutable std::size_t calls = 0;
  using stubs::DataSetIjk<T>::DataSetIjk;
  T get(std::size_t i, std::size_t j, std::size_t k) const override {
    ++calls;
    return stubs::DataSetIjk<T>::get(i, j, k);
  }
};

TEST(KxLogicalSliceExtractStructured, DataSetsReadTheCellOrNodeLayer) {
  // Filling a data set reports only the data flag; nodes and topology stay as they are.
  const std::vector<C> fill = {{true, false, false, true}, {false, false, false, true}};
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(kForms[form]);
    Block block;
    Slice slice(block, form);
    CountingSet<double> perNode(KiDataSet::PER_NODE);
    CountingSet<double> perCell(KiDataSet::PER_CELL);
    const CountingSet<KbVec3<double>> vectors(KiDataSet::PER_NODE);

    // Before any slice: an empty set is attached.
    const KeXDataSetIj<double>& early = slice.scalars(perNode);
    EXPECT_EQ(early.getSizeI() * early.getSizeJ(), 0u);
    EXPECT_EQ(perNode.calls, 0u);

    app::RecordingCallback calls;
    slice.base().setExtractorCallback(&calls);
    slice.extract(KiSliceAxis::J, 2, true);  // node layer 3, cell layer 2
    calls.calls.clear();
    const KeXDataSetIj<double>& n = slice.scalars(perNode);
    EXPECT_EQ(&n, &early);
    EXPECT_EQ(calls.calls, fill);
    ASSERT_EQ(n.getSizeI(), 6u);
    ASSERT_EQ(n.getSizeJ(), 4u);
    for (std::size_t p = 0; p < 6; ++p)
      for (std::size_t q = 0; q < 4; ++q)
        EXPECT_EQ(n.get(p, q), static_cast<double>(100 * p + 30 + q));
    const KeXDataSetIj<double>& c = slice.scalars(perCell);
    ASSERT_EQ(c.getSizeI(), 5u);
    ASSERT_EQ(c.getSizeJ(), 3u);
    // Cell data comes from cell layer 2 and not from node layer 3: cell (4, 2, 2) gives 422.
    EXPECT_EQ(c.get(4, 2), 422.0);
    const KeXDataSetIj<KbVec3<double>>& v = slice.vectors(vectors);
    EXPECT_EQ(v.get(5, 3), V(5, 3, 3));

    // Repeated requests read nothing; a new slice refills in place.
    calls.calls.clear();
    const std::size_t reads = perNode.calls;
    EXPECT_EQ(&slice.scalars(perNode), &n);
    EXPECT_EQ(perNode.calls, reads);
    EXPECT_TRUE(calls.calls.empty());
    // The slice alone does not touch the data. The set is refilled when it is asked for again, at
    // the same address but with the size of the new layer.
    slice.extract(KiSliceAxis::K, 0, false);
    EXPECT_EQ(&slice.scalars(perNode), &n);
    EXPECT_EQ(n.getSizeI() * n.getSizeJ(), 30u);
    // Node (5, 4, 0) gives 500 + 40 + 0.
    EXPECT_EQ(n.get(5, 4), 540.0);
    perNode.stamp = KxTimeStamp::getTimeStamp();
    slice.scalars(perNode);
    // Two fills of 6 x 5 = 30 reads each: one because the slice changed, one because the stamp of
    // the set did.
    EXPECT_EQ(perNode.calls, reads + 60u);

    // The far face of the largest index reads the last node layer.
    slice.extract(KiSliceAxis::I, kMax, true);
    // For nodes the index is clamped to node layer 5, which gives 500; for cells it is clamped to
    // the last cell layer 4, so cell (4, 3, 2) gives 432.
    EXPECT_EQ(slice.scalars(perNode).get(0, 0), 500.0);
    EXPECT_EQ(slice.scalars(perCell).get(3, 2), 432.0);
  }
}

// Values of any kind are copied; an application exception leaves the record stale, so even the
// previous arguments rebuild afterwards.
TEST(KxLogicalSliceExtractStructured, NonFiniteValuesAndThrowingInputs) {
  Block block;
  // Only the nodes with i = 1 are not finite, so the check of node (2, 2) shows that they do not
  // spill over to their neighbours.
  block.curvilinear.f = [](std::size_t i, std::size_t j, std::size_t k) {
    return i == 1 ? V(kNaN, INFINITY, -INFINITY) : lattice(i, j, k);
  };
  block.regular.max = V(kNaN, 20, INFINITY);
  Slice curvilinear(block, 2), regular(block, 0);
  curvilinear.extract(KiSliceAxis::J, 0, false);
  EXPECT_TRUE(std::isnan(curvilinear.node(1, 2).x));
  EXPECT_EQ(curvilinear.node(2, 2), lattice(2, 0, 2));
  const KiGeometryRegular& g =
      regular.regular->extractLogicalSlice(KiSliceAxis::K, 1, false).getGeometry();
  EXPECT_TRUE(std::isnan(g.getMax().x));
  EXPECT_TRUE(std::isinf(g.getMax().z));

  // The regular form is left out. For the rectilinear form the exception comes from the filter, as
  // b.curvilinear is not its geometry.
  for (int form = 1; form < 3; ++form) {
    SCOPED_TRACE(kForms[form]);
    Block b;
    Slice slice(b, form);
    app::RecordingCallback calls;
    slice.base().setExtractorCallback(&calls);
    slice.extract(KiSliceAxis::I, 0, false);
    // Replaced without a new stamp, so it is the changed index and filter that start the failing
    // rebuild.
    b.curvilinear.f = [](std::size_t, std::size_t, std::size_t) -> V {
      throw std::runtime_error("application geometry failed");
    };
    struct Throwing : KiCellFilterIjk {
      bool acceptCell(std::size_t, std::size_t, std::size_t) const override {
        throw std::runtime_error("application filter failed");
      }
      std::size_t getTimeStamp() const override { return 5; }
    } throwing;
    EXPECT_THROW(slice.extract(KiSliceAxis::I, 1, false, &throwing), std::runtime_error);
    b.curvilinear.f = lattice;
    // Clears what the failed extraction reported, so that the count below covers the next call
    // alone.
    calls.calls.clear();
    // The arguments are those of the last successful slice. An answer from that record would be
    // silent, but the failed run may have overwritten parts of the result, so a full rebuild with
    // its two calls is required.
    slice.extract(KiSliceAxis::I, 0, false);
    EXPECT_EQ(calls.calls.size(), 2u);
    EXPECT_EQ(slice.last().getTopology().getNumCellsI(), 4u);
  }
}

// The kit's array-backed lattice and field, with their node and row reads counted.
struct CountingArrayGeometry : app::CurvilinearGeometry {
  using app::CurvilinearGeometry::CurvilinearGeometry;
  // Atomic because row reads may come from several threads at once, mutable because the readers
  // are const.
  mutable std::atomic<std::size_t> nodes{0}, rows{0};
  V getCoord(std::size_t i, std::size_t j, std::size_t k) const override {
    ++nodes;
    return app::CurvilinearGeometry::getCoord(i, j, k);
  }
  void getCoordRow(std::size_t i, std::size_t j, std::size_t k, int axis, std::size_t count,
                   V* out) const override {
    ++rows;
    // Calls the base directly. If the base read its row through the virtual getCoord, nodes would
    // grow, and the last check of the test below would fail.
    app::CurvilinearGeometry::getCoordRow(i, j, k, axis, count, out);
  }
};
struct CountingArraySet : app::ScalarSetIjk {
  using app::ScalarSetIjk::ScalarSetIjk;
  mutable std::atomic<std::size_t> nodes{0}, rows{0};
  double get(std::size_t i, std::size_t j, std::size_t k) const override {
    ++nodes;
    return app::ScalarSetIjk::get(i, j, k);
  }
  void getValueRow(std::size_t i, std::size_t j, std::size_t k, int axis, std::size_t count,
                   double* out) const override {
    ++rows;
    app::ScalarSetIjk::getValueRow(i, j, k, axis, count, out);
  }
};

// An application's row reads replace its node reads, one per row of the layer, serially and on
// several threads; points and values equal those of the per-node reads bit for bit.
TEST(KxLogicalSliceExtractStructured, ApplicationRowReadsGiveThePerNodeSlice) {
  constexpr std::size_t n = 70;  // 71 x 71 nodes a layer: enough for several threads
  app::Geometry lattice;
  app::fillLattice(n, lattice);
  // Bent before the values are computed and the geometry is built, so that all of them describe
  // the same curved block.
  for (V& p : lattice.coords) p = app::bend(p);
  const auto value = [](const V& p) { return std::sin(3.0 * p.x) + p.y / 7.0 - p.z * p.z; };
  CountingArraySet perNode("f", KiDataSet::PER_NODE, n + 1, n + 1);
  for (const V& p : lattice.coords) perNode.values.push_back(value(p));
  CountingArraySet perCell("c", KiDataSet::PER_CELL, n, n);
  // Pushed with i fastest, then j, then k. Each cell takes the value at its node with the lowest
  // indices.
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i)
        perCell.values.push_back(value(lattice.coords[app::latticeNode(n, i, j, k)]));
  const stubs::TopologyIjk topology(n, n, n);
  const CountingArrayGeometry rows(lattice, n);
  const app::CurvilinearMesh rowMesh(rows, topology);
  // The same arrays through node reads only (uncounted): the interfaces' default row reads.
  const app::GeometryIjk nodes([&](std::size_t i, std::size_t j, std::size_t k) {
    return rows.app::CurvilinearGeometry::getCoord(i, j, k);
  });
  const app::CurvilinearMesh nodeMesh(nodes, topology);
  const app::FieldIjk<double> perNodeByNode(
      [&](std::size_t i, std::size_t j, std::size_t k) {
        return perNode.app::ScalarSetIjk::get(i, j, k);
      },
      KiDataSet::PER_NODE);
  const app::FieldIjk<double> perCellByNode(
      [&](std::size_t i, std::size_t j, std::size_t k) {
        return perCell.app::ScalarSetIjk::get(i, j, k);
      },
      KiDataSet::PER_CELL);

  struct Step {
    KiSliceAxis axis;
    std::size_t index;
    bool upper;
  };
  const Step steps[] = {{KiSliceAxis::I, 0, false},  {KiSliceAxis::I, 33, true},
                        {KiSliceAxis::J, 35, false}, {KiSliceAxis::J, kMax, true},
                        {KiSliceAxis::K, 12, true},  {KiSliceAxis::K, n - 1, false}};
  // Both extractors are new in each pass, so the first step builds from nothing. The per-node one
  // is made without the parallel argument and serves as the reference in both passes.
  for (bool parallel : {false, true}) {
    std::unique_ptr<KiLogicalSliceExtractCurvilinear> byRow(
        KiLogicalSliceExtractCurvilinear::getNewInstance(rowMesh, parallel));
    std::unique_ptr<KiLogicalSliceExtractCurvilinear> byNode(
        KiLogicalSliceExtractCurvilinear::getNewInstance(nodeMesh));
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(parallel ? "parallel " : "serial ") +
                   std::to_string(static_cast<int>(step.axis)) + " " + std::to_string(step.index));
      // The counters run on through the whole test, so each step compares differences.
      const std::size_t rowReads = rows.rows, setRowReads = perNode.rows + perCell.rows;
      const KeXSurfaceMeshCurvilinear& got =
          byRow->extractLogicalSlice(step.axis, step.index, step.upper);
      const KeXSurfaceMeshCurvilinear& expected =
          byNode->extractLogicalSlice(step.axis, step.index, step.upper);
      ASSERT_EQ(got.getTopology().getNumCellsI(), n);
      ASSERT_EQ(got.getTopology().getNumCellsJ(), n);
      // A layer of 71 x 71 points takes 71 row reads. Reading rows twice or splitting them between
      // threads would raise the number.
      EXPECT_EQ(rows.rows - rowReads, n + 1);
      for (std::size_t q = 0; q <= n; ++q)
        for (std::size_t p = 0; p <= n; ++p)
          ASSERT_EQ(got.getGeometry().getCoord(p, q), expected.getGeometry().getCoord(p, q))
              << p << "," << q;
      const KeXDataSetIj<double>& gotNodes = byRow->extractScalarSet(perNode);
      const KeXDataSetIj<double>& gotCells = byRow->extractScalarSet(perCell);
      const KeXDataSetIj<double>& expectedNodes = byNode->extractScalarSet(perNodeByNode);
      const KeXDataSetIj<double>& expectedCells = byNode->extractScalarSet(perCellByNode);
      // 71 rows of node values and 70 of cell values, 141 in all.
      EXPECT_EQ(perNode.rows + perCell.rows - setRowReads, (n + 1) + n);
      ASSERT_EQ(gotNodes.getSizeI() * gotNodes.getSizeJ(), (n + 1) * (n + 1));
      ASSERT_EQ(gotCells.getSizeI() * gotCells.getSizeJ(), n * n);
      for (std::size_t q = 0; q <= n; ++q) {
        for (std::size_t p = 0; p <= n; ++p) {
          ASSERT_EQ(gotNodes.get(p, q), expectedNodes.get(p, q)) << p << "," << q;
          // There is one cell fewer than nodes in each direction, so the last row and column have
          // no cell value.
          if (p < n && q < n) {
            ASSERT_EQ(gotCells.get(p, q), expectedCells.get(p, q));
          }
        }
      }
    }
  }
  // Over all steps, serial and parallel, not one point or value was fetched singly through the
  // overrides.
  EXPECT_EQ(rows.nodes + perNode.nodes + perCell.nodes, 0u);
}

}  // namespace

}  // namespace test_kx_logical_slice_extract_structured
