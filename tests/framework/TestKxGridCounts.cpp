// Grids whose cell counts, node counts or byte sizes overflow size_t: refused with
// std::length_error by the count check and by every structured and ijk extractor and probe, before
// any result, stamp or callback changes. The counts are derived from the width of size_t, so the
// same cases overflow in 32-bit and in 64-bit builds.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../surface/IjkSkinTestMeshes.h"
#include "BlockMesh.h"
#include "FrameworkTestMeshes.h"
#include "framework/KxGridCounts.h"

namespace test_kx_grid_counts {

namespace {

// Checks the grid count arithmetic directly, then drives the structured and ijk extractors and
// probes through a refusal. A World holds small meshes whose topologies can be given other counts,
// and the case lists turn an extractor or probe into a Subject with two printouts: one from a new
// call, one from the result it already holds. The final test runs a Subject on the small grid,
// enlarges the counts, expects std::length_error with result and callbacks untouched, and then
// restores counts and stamps. Comparing text lets one loop serve results of different types.
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
// Two to the power of half the bits of size_t: 2^32 with 64 bits, 2^16 with 32. It fits easily,
// but its square is one more than the largest size_t.
constexpr std::size_t kHalfBits = std::size_t{1} << (std::numeric_limits<std::size_t>::digits / 2);

// Cell counts per axis with a label. Overflow can come at different steps: kMax cells on one axis
// need kMax + 1 nodes, which wraps to 0. With 64 bits, kMax / 32 cells have 2^59 nodes along i and
// 2^61 in total, which fits, but at 24 bytes for three doubles the coordinates do not.
struct Counts {
  const char* name;
  std::size_t ni, nj, nk;
};

// Each overflows on every width of size_t.
const Counts kOverflowing[] = {
    {"cell product", kMax / 2, 3, 1},
    {"node count along one axis", kMax, 1, 1},
    {"node product, cells fit", kHalfBits - 1, kHalfBits, 1},
    {"coordinate bytes of the nodes, cells fit", kMax / 32, 1, 1},
    {"grid of 2^(bits/2) x 2^(bits/2) x 2 cells", kHalfBits, kHalfBits, 2},
};

// Covers ordinary counts, empty grids, the overflowing list and the text of the error. Nodes are
// one more than cells along each axis, so 2 x 3 x 4 cells give 3 * 4 * 5 = 60 nodes.
TEST(KxGridCounts, CountsOrLengthError) {
  const KxGridCounts c = KxGridCounts::of("t", 2, 3, 4);
  EXPECT_EQ(c.cells, 24u);
  EXPECT_EQ(c.nodes, 60u);
  // The form with two counts describes a surface, so nodes are 3 * 4 = 12 and not doubled by a
  // third axis.
  const KxGridCounts s = KxGridCounts::of("t", 2, 3);
  EXPECT_EQ(s.cells, 6u);
  EXPECT_EQ(s.nodes, 12u);
  // An axis without cells still has one layer of nodes: 1 * 6 * 1 = 6. An empty grid is a valid
  // answer, not an error.
  const KxGridCounts empty = KxGridCounts::of("t", 0, 5, 0);
  EXPECT_EQ(empty.cells, 0u);
  EXPECT_EQ(empty.nodes, 6u);
  for (const Counts& o : kOverflowing) {
    SCOPED_TRACE(o.name);
    EXPECT_THROW(KxGridCounts::of("t", o.ni, o.nj, o.nk), std::length_error);
    // Only entries with a single cell layer are repeated with two counts; their remaining two
    // counts overflow without the third axis too.
    if (o.nk == 1) {
      EXPECT_THROW(KxGridCounts::of("t", o.ni, o.nj), std::length_error);
    }
  }
  // 2^16 x 2^16 x 2 cells: counted where size_t has 64 bits, refused where it has 32.
  if (std::numeric_limits<std::size_t>::digits >= 64) {
    // Both sides use 64-bit numbers because 2^33 cannot be written as a shifted size_t where that
    // has 32 bits, and this branch is compiled there as well.
    EXPECT_EQ(static_cast<std::uint64_t>(KxGridCounts::of("t", 65536, 65536, 2).cells),
              std::uint64_t{1} << 33);
  } else {
    EXPECT_THROW(KxGridCounts::of("t", 65536, 65536, 2), std::length_error);
  }
  // Caught by hand instead of with EXPECT_THROW, because the message itself is checked.
  try {
    KxGridCounts::of("skin", kMax / 2, 3, 1);
    // Reached only when the call above returns normally.
    FAIL();
  } catch (const std::length_error& e) {
    // The name passed as the first argument has to appear, so the caller can tell which operation
    // refused the grid.
    EXPECT_NE(std::string(e.what()).find("skin"), std::string::npos);
    // The first count is left out of the comparison because its digits depend on the width of
    // size_t.
    EXPECT_NE(std::string(e.what()).find(" x 3 x 1 cells"), std::string::npos);
  }
}

// Per-node scalars of an ijk mesh by node id.
struct ScalarsI : KiDataSetI<double> {
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  // The remainder keeps the values between 0 and 6, in line with getMin and getMax, so the
  // isovalue 2.5 used further down lies inside the range.
  double get(std::size_t n) const override { return static_cast<double>(n % 7); }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "n"; }
  KiDataSet::DataBinding getBinding() const override { return KiDataSet::PER_NODE; }
  double getMin() const override { return 0; }
  double getMax() const override { return 6; }
};

// Places each node at its own indices, so cells are unit cubes and 2 cells span 0 to 2 on an axis.
KbVec3d latticePoint(std::size_t i, std::size_t j, std::size_t k) {
  return KbVec3d(static_cast<double>(i), static_cast<double>(j), static_cast<double>(k));
}

// Every kind of structured and ijk mesh over 2 x 2 (x 2) cells; grow() gives all of them the
// same new counts and new topology stamps.
struct World {
  // The topologies are not const because resize() rewrites their counts and stamps. The meshes
  // below are built from them and have to follow those changes.
  stubs::TopologyIjk block{2, 2, 2};
  stubs::TopologyIj plane{2, 2};
  // Corners 0 and 2 over 2 cells give the same unit spacing as latticePoint.
  const stubs::GeometryRegular box{KbVec3d(0, 0, 0), KbVec3d(2, 2, 2)};
  const stubs::GeometryRegular flatBox{KbVec3d(0, 0, 0), KbVec3d(2, 2, 0)};
  const stubs::GeometryRectilinear rectilinear;
  const stubs::SurfaceRectilinear flatRectilinear;
  const app::GeometryIjk curvilinear{latticePoint};
  const stubs::GeometryIjFn flatCurvilinear{
      [](std::size_t i, std::size_t j) { return latticePoint(i, j, 0); }};
  // Not const, since the constructor fills it after the members have been set up.
  app::LatticeGeometry lattice;
  app::HexaTopologyIjk hexa{2, 2, 2, app::kLatticeOffset};
  app::HexCellsIjk list{2, 2, 2};
  const ijkskin::VertexGeometry vertices{latticePoint};

  // The meshes come after the geometries and topologies they are built from, because members are
  // initialised in the order of declaration.
  const app::RegularMesh regular{box, block};
  const app::RectilinearMesh rectilinearMesh{rectilinear, block};
  const app::CurvilinearMesh curvilinearMesh{curvilinear, block};
  const app::HexahedronIjkMesh hexaMesh{lattice, hexa};
  const app::UnstructuredIjkMesh listMesh{lattice, list};
  const ijkskin::VertexMesh vertexMesh{vertices, block};
  const stubs::SurfaceMeshRegular surfaceRegular{flatBox, plane};
  const stubs::SurfaceMeshRectilinear surfaceRectilinear{flatRectilinear, plane};
  const stubs::SurfaceMeshCurvilinear surfaceCurvilinear{flatCurvilinear, plane};

  // The data sets keep their stamps while the grid changes, so topology stamps are the only ones
  // that differ between the calls of a Subject.
  const stubs::DataSetIjk<double> scalarsIjk{KiDataSet::PER_NODE};
  const stubs::DataSetIjk<KbVec3d> cellVectorsIjk{KiDataSet::PER_CELL};
  const stubs::DataSetIjk<double> cellScalarsIjk{KiDataSet::PER_CELL};
  const stubs::DataSetIj<double> scalarsIj{KiDataSet::PER_NODE};
  const stubs::DataSetIj<double> cellScalarsIj{KiDataSet::PER_CELL};
  const ScalarsI scalarsI;

  // One stamp per topology. They are saved together so that the exact earlier state can be put
  // back, which taking new stamps could not do.
  struct Stamps {
    std::size_t block, hexa, list, plane;
  };

  Stamps stamps() const { return {block.stamp, hexa.stamp, list.stamp, plane.stamp}; }

  // Sets counts and stamps together, both for growing and for going back. An extractor that
  // compares stamps would see new stamps on old counts as a change and do its work again.
  void resize(const Counts& c, const Stamps& s) {
    // The surface topology takes part in the first two counts only; it has no third axis.
    block.ni = hexa.ni = list.ni = plane.ni = c.ni;
    block.nj = hexa.nj = list.nj = plane.nj = c.nj;
    block.nk = hexa.nk = list.nk = c.nk;
    block.stamp = s.block, hexa.stamp = s.hexa, list.stamp = s.list, plane.stamp = s.plane;
  }

  // The lattice needs its nodes for 2 x 2 x 2 cells before an extractor reads coordinates. grow()
  // does not fill it again.
  World() { lattice.fill(2, 2, 2); }

  // Gives the four topologies one fresh stamp, so an extractor that has already run cannot take
  // its result for current and has to look at the new counts. Geometries and data sets stay as
  // they are.
  void grow(const Counts& c) {
    const std::size_t t = KxTimeStamp::getTimeStamp();
    resize(c, {t, t, t, t});
  }
};

// Goes through the stream operator of the base class, so meshes of different types are printed by
// the same function.
std::string dumpOf(const KiMesh& m) {
  std::ostringstream os;
  os << m;
  return os.str();
}
std::string dumpOf(const KiDataSet& d) {
  std::ostringstream os;
  os << d;
  return os.str();
}
// For results that come as a list of parts. The count goes first, so an empty list gives "0"
// instead of an empty text, and each part then goes to the mesh or data set overload.
template <typename T>
std::string dumpOf(const std::vector<const T*>& parts) {
  std::string s = std::to_string(parts.size());
  for (const T* p : parts) s += dumpOf(*p);
  return s;
}

// Prints what the probe holds without probing again: found flag, cell and weights. The cell is
// packed into decimal digits, so i = 1, j = 0, k = 1 prints as 101, which is unambiguous for the 2
// cells per axis used here.
std::string heldAnswer(const KiPointProbeIjk& p) {
  // Set to zero so that the printout is defined even if a probe without a hit leaves them alone.
  std::size_t i = 0, j = 0, k = 0;
  p.getCellId(i, j, k);
  std::vector<double> weights;
  p.getWeights(weights);
  std::string s = std::to_string(p.isFound()) + " " + std::to_string(i + 10 * j + 100 * k);
  for (double w : weights) s += " " + std::to_string(w);
  return s;
}

// The surface form of the same printout, with two cell digits: i = 1, j = 1 gives 11.
std::string heldAnswer(const KiPointProbeIj& p) {
  std::size_t i = 0, j = 0;
  p.getCellId(i, j);
  std::vector<double> weights;
  p.getWeights(weights);
  std::string s = std::to_string(p.isFound()) + " " + std::to_string(i + 10 * j);
  for (double w : weights) s += " " + std::to_string(w);
  return s;
}

// An extractor or probe, one call of it that returns a printout of its result, and a printout of
// the result it holds without calling it.
struct Subject {
  // Holds the object without its type. The shared pointer was made for the concrete type, so the
  // right destructor still runs.
  std::shared_ptr<void> owner;
  // Stays null for probes, which take no extractor callback here.
  KiBaseExtractor* extractor = nullptr;
  std::function<std::string()> run;
  // Must not start any work: it is called after a refused call to show that the earlier result
  // survived.
  std::function<std::string()> held;
};

// Tells at compile time whether X has a getExtract that can be called on a const object. This
// general form is the answer when it has not.
template <typename X, typename = void>
struct HasExtract : std::false_type {};
// Chosen when the getExtract expression compiles; otherwise the substitution fails quietly and the
// general form remains.
template <typename X>
struct HasExtract<X, std::void_t<decltype(std::declval<const X&>().getExtract())>>
    : std::true_type {};

// Takes ownership of x and builds both printouts around it. Extractors with getExtract print that,
// probes print their held answer, and an extractor with neither is left without held for
// conversion() to supply.
template <typename X>
Subject subject(X* x, std::function<std::string(X&)> run) {
  std::shared_ptr<X> owner(x);
  Subject s;
  s.owner = owner;
  // The closure keeps its own share of the object, so it stays usable when the Subject is copied
  // or moved.
  s.run = [owner, run] { return run(*owner); };
  // Has to be decided at compile time, since the call to getExtract would not compile for types
  // that lack it.
  if constexpr (HasExtract<X>::value) {
    s.held = [owner] { return dumpOf(owner->getExtract()); };
  }
  // Anything that is not an extractor is treated as a probe, so heldAnswer must have an overload
  // for it.
  if constexpr (std::is_base_of<KiBaseExtractor, X>::value) {
    s.extractor = x;
  } else {
    s.held = [owner] { return heldAnswer(*owner); };
  }
  return s;
}

// A conversion has no getExtract: its held result is the set its last call returned.
template <typename X>
Subject conversion(X* x, std::function<const KiDataSet&(X&)> extract) {
  // A shared cell holding the address of the latest set. run writes it and held reads it, so both
  // closures need the same one rather than a copy each.
  auto last = std::make_shared<const KiDataSet*>(nullptr);
  // X is named explicitly because it cannot be deduced from a lambda passed where a std::function
  // is expected.
  Subject s = subject<X>(x, [last, extract](X& c) {
    *last = &extract(c);
    return dumpOf(**last);
  });
  // Valid only after a first successful run, since the address is null before. When extract
  // throws, the assignment is never reached, so the address still names the set from the call
  // before.
  s.held = [last] { return dumpOf(**last); };
  return s;
}

// A template so that structured and unstructured ijk probes share it; both must convert to the
// probe type that heldAnswer takes.
template <typename X>
std::string probeIjk(X& p) {
  // Off the cell centre and with different offsets along x and y, so in a unit cell the weights
  // differ between nodes and mixed-up axes would show in the text.
  p.probe(KbVec3d(0.25, 0.6, 0.25));
  return heldAnswer(p);
}

// The same point with z = 0, because the surface meshes lie in that plane.
std::string probeIj(KiPointProbeIj& p) {
  p.probe(KbVec3d(0.25, 0.6, 0));
  return heldAnswer(p);
}

// Lists the cases for one kind of structured volume mesh as pairs of a label and a function that
// makes the Subject. The mesh is named by an accessor function, not by reference, because the
// World it belongs to is created later, once per case and overflow. The lambdas that capture the
// World by reference rely on it outliving the Subject.
template <typename Mesh>
std::vector<std::pair<std::string, std::function<Subject(World&)>>> blockCases(
    const std::string& kind, const Mesh& (*mesh)(World&)) {
  using S = std::function<Subject(World&)>;
  // Captured by value below, since the functions are called long after this one has returned.
  const KbVec3d z(0, 0, 1);
  return {
      {kind + " skin", S([mesh](World& w) {
         return subject<KiSkinExtractIjk>(
             KiSkinExtractIjk::getNewInstance(mesh(w)),
             [](KiSkinExtractIjk& x) { return dumpOf(x.extractSkin()); });
       })},
      {kind + " isosurface", S([mesh](World& w) {
         // The scalars are read from the World on each run, so the repeated calls pass the same
         // data set with the same stamp.
         return subject<KiIsosurfExtractIjk>(
             KiIsosurfExtractIjk::getNewInstance(mesh(w), false),
             [&w](KiIsosurfExtractIjk& x) { return dumpOf(x.extractIsosurf(55.5, w.scalarsIjk)); });
       })},
      {kind + " plane slice", S([mesh, z](World& w) {
         // The plane z = 0.5 runs through the middle of the first cell layer of the unit lattice,
         // away from the nodes.
         return subject<KiPlaneSliceExtractIjk>(
             KiPlaneSliceExtractIjk::getNewInstance(mesh(w), false),
             [z](KiPlaneSliceExtractIjk& x) { return dumpOf(x.extractPlaneSlice(z, 0.5)); });
       })},
      {kind + " sphere slice", S([mesh](World& w) {
         return subject<KiSphereSliceExtractIjk>(
             KiSphereSliceExtractIjk::getNewInstance(mesh(w), false),
             [](KiSphereSliceExtractIjk& x) {
               // A radius of 1.5 around the corner at the origin crosses the 2 x 2 x 2 lattice
               // without containing it.
               return dumpOf(x.extractSphereSlice(KbVec3d(0, 0, 0), 1.5));
             });
       })},
      {kind + " cylinder slice", S([mesh, z](World& w) {
         return subject<KiCylinderSliceExtractIjk>(
             KiCylinderSliceExtractIjk::getNewInstance(mesh(w), false),
             [z](KiCylinderSliceExtractIjk& x) {
               // The axis runs along z through the corner at the origin, so a quarter of the
               // cylinder lies within the lattice.
               return dumpOf(x.extractCylinderSlice(KbVec3d(0, 0, 0), 1.5, z));
             });
       })},
      {kind + " cells", S([mesh](World& w) {
         return subject<KiCellExtractIjk>(
             KiCellExtractIjk::getNewInstance(mesh(w)),
             [](KiCellExtractIjk& x) { return dumpOf(x.extractCells(0.5)); });
       })},
      {kind + " outline", S([mesh](World& w) {
         return subject<KiOutlineExtractIjk>(
             KiOutlineExtractIjk::getNewInstance(mesh(w)),
             [](KiOutlineExtractIjk& x) { return dumpOf(x.extractOutline()); });
       })},
      {kind + " interpolated logical slice", S([mesh](World& w) {
         return subject<KiInterpolatedLogicalSliceExtract>(
             KiInterpolatedLogicalSliceExtract::getNewInstance(mesh(w), false),
             [](KiInterpolatedLogicalSliceExtract& x) {
               // Position 0.5 lies between two node layers, so the slice has to be interpolated
               // and cannot reuse existing nodes.
               return dumpOf(x.extractInterpolatedLogicalSlice(KiSliceAxis::K, 0.5));
             });
       })},
      {kind + " grid plane slice", S([mesh, z](World& w) {
         return subject<KiGridPlaneSliceExtractIjk>(
             KiGridPlaneSliceExtractIjk::getNewInstance(mesh(w)),
             [z](KiGridPlaneSliceExtractIjk& x) {
               return dumpOf(x.extractGridPlaneSlice(z, 0.5, 0.5));
             });
       })},
      {kind + " per-cell to per-node", S([mesh](World& w) {
         // Uses conversion() because this call returns a data set. The lambda states its reference
         // return type; without it a copy would be returned and the address kept for held would be
         // worthless.
         return conversion<KiPerCellToPerNodeExtractIjk>(
             KiPerCellToPerNodeExtractIjk::getNewInstance(mesh(w)),
             [&w](KiPerCellToPerNodeExtractIjk& x) -> const KiDataSet& {
               return x.extractScalarSet(w.cellScalarsIjk);
             });
       })},
      {kind + " streamlines", S([mesh](World& w) {
         return subject<KiStreamlineExtractIjk>(
             KiStreamlineExtractIjk::getNewInstance(mesh(w)), [&w](KiStreamlineExtractIjk& x) {
               // A single seed in the centre of the first unit cell, with one vector per cell as
               // the field.
               return dumpOf(x.extractStreamline(w.cellVectorsIjk, {KbVec3d(0.5, 0.5, 0.5)}));
             });
       })},
      {kind + " probe", S([mesh](World& w) {
         return subject<KiPointProbeIjk>(KiPointProbeIjk::getNewInstance(mesh(w)),
                                         [](KiPointProbeIjk& p) { return probeIjk(p); });
       })},
  };
}

// The same scheme for the surface meshes, with the two-index extractors and the per-node and
// per-cell scalars over i and j.
template <typename Mesh>
std::vector<std::pair<std::string, std::function<Subject(World&)>>> planeCases(
    const std::string& kind, const Mesh& (*mesh)(World&)) {
  using S = std::function<Subject(World&)>;
  return {
      {kind + " isolines", S([mesh](World& w) {
         return subject<KiIsolineExtractIj>(KiIsolineExtractIj::getNewInstance(mesh(w)),
                                            [&w](KiIsolineExtractIj& x) {
                                              // A named list, so it lives until the dump of the
                                              // result has been made.
                                              std::vector<double> values{5.5};
                                              return dumpOf(x.extractIsoline(values, w.scalarsIj));
                                            });
       })},
      {kind + " clip line", S([mesh](World& w) {
         return subject<KiClipLineExtractIj>(
             KiClipLineExtractIj::getNewInstance(mesh(w)), [](KiClipLineExtractIj& x) {
               // The line x = 0.5 cuts the first column of unit cells between its nodes.
               return dumpOf(x.extractClipLine(KbVec3d(1, 0, 0), 0.5));
             });
       })},
      {kind + " cells", S([mesh](World& w) {
         return subject<KiCellExtractIj>(
             KiCellExtractIj::getNewInstance(mesh(w)),
             [](KiCellExtractIj& x) { return dumpOf(x.extractCells(0.5)); });
       })},
      {kind + " outline", S([mesh](World& w) {
         return subject<KiOutlineExtractIj>(
             KiOutlineExtractIj::getNewInstance(mesh(w)),
             [](KiOutlineExtractIj& x) { return dumpOf(x.extractOutline()); });
       })},
      {kind + " per-cell to per-node", S([mesh](World& w) {
         // As in the volume list, the explicit reference type keeps the returned set itself rather
         // than a copy.
         return conversion<KiPerCellToPerNodeExtractIj>(
             KiPerCellToPerNodeExtractIj::getNewInstance(mesh(w)),
             [&w](KiPerCellToPerNodeExtractIj& x) -> const KiDataSet& {
               return x.extractScalarSet(w.cellScalarsIj);
             });
       })},
      {kind + " probe", S([mesh](World& w) {
         return subject<KiPointProbeIj>(KiPointProbeIj::getNewInstance(mesh(w)),
                                        [](KiPointProbeIj& p) { return probeIj(p); });
       })},
  };
}

// The same scheme for meshes whose cells are addressed by i, j, k but use the unstructured
// extractor family. Operations offered here for only one of the two mesh kinds are added in the
// test itself.
template <typename Mesh>
std::vector<std::pair<std::string, std::function<Subject(World&)>>> ijkCases(
    const std::string& kind, const Mesh& (*mesh)(World&)) {
  using S = std::function<Subject(World&)>;
  const KbVec3d z(0, 0, 1);
  return {
      {kind + " skin", S([mesh](World& w) {
         return subject<KiSkinExtractUnstructuredIjk>(
             KiSkinExtractUnstructuredIjk::getNewInstance(mesh(w)),
             [](KiSkinExtractUnstructuredIjk& x) { return dumpOf(x.extractSkin()); });
       })},
      {kind + " isosurface", S([mesh](World& w) {
         return subject<KiIsosurfExtractUnstructuredIjk>(
             KiIsosurfExtractUnstructuredIjk::getNewInstance(mesh(w), false),
             [&w](KiIsosurfExtractUnstructuredIjk& x) {
               // These scalars are looked up by node id and not by i, j, k. The isovalue 2.5 falls
               // between the whole numbers they take, so no node lies exactly on the surface.
               return dumpOf(x.extractIsosurf(2.5, w.scalarsI));
             });
       })},
      {kind + " plane slice", S([mesh, z](World& w) {
         return subject<KiPlaneSliceExtractUnstructuredIjk>(
             KiPlaneSliceExtractUnstructuredIjk::getNewInstance(mesh(w), false),
             [z](KiPlaneSliceExtractUnstructuredIjk& x) {
               return dumpOf(x.extractPlaneSlice(z, 0.5));
             });
       })},
      {kind + " cells", S([mesh](World& w) {
         return subject<KiCellExtractUnstructuredIjk>(
             KiCellExtractUnstructuredIjk::getNewInstance(mesh(w)),
             [](KiCellExtractUnstructuredIjk& x) { return dumpOf(x.extractCells(0.5)); });
       })},
      {kind + " logical slice", S([mesh](World& w) {
         return subject<KiLogicalSliceExtractUnstructuredIjk>(
             KiLogicalSliceExtractUnstructuredIjk::getNewInstance(mesh(w)),
             [](KiLogicalSliceExtractUnstructuredIjk& x) {
               // Index 1 is the middle of the three node layers that 2 cells have along K.
               return dumpOf(x.extractLogicalSlice(KiSliceAxis::K, 1, false));
             });
       })},
      {kind + " interpolated logical slice", S([mesh](World& w) {
         return subject<KiInterpolatedLogicalSliceExtractUnstructuredIjk>(
             KiInterpolatedLogicalSliceExtractUnstructuredIjk::getNewInstance(mesh(w), false),
             [](KiInterpolatedLogicalSliceExtractUnstructuredIjk& x) {
               return dumpOf(x.extractInterpolatedLogicalSlice(KiSliceAxis::K, 0.5));
             });
       })},
      {kind + " grid plane slice", S([mesh, z](World& w) {
         return subject<KiGridPlaneSliceExtractUnstructuredIjk>(
             KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(mesh(w)),
             [z](KiGridPlaneSliceExtractUnstructuredIjk& x) {
               return dumpOf(x.extractGridPlaneSlice(z, 0.5, 0.5));
             });
       })},
      {kind + " streamlines", S([mesh](World& w) {
         return subject<KiStreamlineExtractUnstructuredIjk>(
             KiStreamlineExtractUnstructuredIjk::getNewInstance(mesh(w)),
             [&w](KiStreamlineExtractUnstructuredIjk& x) {
               // The field is still given by i, j, k, unlike the scalars of the isosurface case.
               return dumpOf(x.extractStreamline(w.cellVectorsIjk, {KbVec3d(0.5, 0.5, 0.5)}));
             });
       })},
      {kind + " probe", S([mesh](World& w) {
         return subject<KiPointProbeUnstructuredIjk>(
             KiPointProbeUnstructuredIjk::getNewInstance(mesh(w)),
             [](KiPointProbeUnstructuredIjk& p) { return probeIjk(p); });
       })},
  };
}

// These accessors return the interface type, so the case templates are instantiated with it and
// getNewInstance is picked for that interface rather than for the test's own mesh class.
const KiVolumeMeshRegular& regularOf(World& w) { return w.regular; }
const KiVolumeMeshRectilinear& rectilinearOf(World& w) { return w.rectilinearMesh; }
const KiVolumeMeshCurvilinear& curvilinearOf(World& w) { return w.curvilinearMesh; }
const KiSurfaceMeshRegular& surfaceRegularOf(World& w) { return w.surfaceRegular; }
const KiSurfaceMeshRectilinear& surfaceRectilinearOf(World& w) { return w.surfaceRectilinear; }
const KiSurfaceMeshCurvilinear& surfaceCurvilinearOf(World& w) { return w.surfaceCurvilinear; }
const KiVolumeMeshHexahedronIjk& hexaOf(World& w) { return w.hexaMesh; }
const KiVolumeMeshUnstructuredIjk& listOf(World& w) { return w.listMesh; }

// Extract on 2 x 2 (x 2) cells, then again after the mesh claims overflowing counts: the second
// call throws std::length_error and tells the callback nothing; back on the first counts and
// stamps, a third call finds nothing to redo and returns the first result unchanged.
TEST(KxGridCounts, EveryStructuredExtractorAndProbeRefusesOverflowingCounts) {
  std::vector<std::pair<std::string, std::function<Subject(World&)>>> cases;
  // The eight lists have the same type whatever their mesh, so they can stand in one braced list
  // and be joined here.
  for (auto&& list :
       {blockCases("regular", &regularOf), blockCases("rectilinear", &rectilinearOf),
        blockCases("curvilinear", &curvilinearOf), planeCases("surface regular", &surfaceRegularOf),
        planeCases("surface rectilinear", &surfaceRectilinearOf),
        planeCases("surface curvilinear", &surfaceCurvilinearOf),
        ijkCases("hexahedron-ijk", &hexaOf), ijkCases("unstructured-ijk", &listOf)}) {
    cases.insert(cases.end(), list.begin(), list.end());
  }
  using S = std::function<Subject(World&)>;
  // A mesh with its own vertex geometry, run through the skin extractor only, so it is added
  // singly instead of through blockCases.
  cases.emplace_back("vertex-hexahedron skin", S([](World& w) {
                       return subject<KiSkinExtractIjk>(
                           KiSkinExtractIjk::getNewInstance(w.vertexMesh),
                           [](KiSkinExtractIjk& x) { return dumpOf(x.extractSkin()); });
                     }));
  // Logical slices have a separate extractor class for regular, rectilinear and curvilinear
  // meshes, so the three cases are written out instead of sharing the template.
  cases.emplace_back("regular logical slice", S([](World& w) {
                       return subject<KiLogicalSliceExtractRegular>(
                           KiLogicalSliceExtractRegular::getNewInstance(w.regular),
                           [](KiLogicalSliceExtractRegular& x) {
                             return dumpOf(x.extractLogicalSlice(KiSliceAxis::K, 1, false));
                           });
                     }));
  cases.emplace_back("rectilinear logical slice", S([](World& w) {
                       return subject<KiLogicalSliceExtractRectilinear>(
                           KiLogicalSliceExtractRectilinear::getNewInstance(w.rectilinearMesh),
                           [](KiLogicalSliceExtractRectilinear& x) {
                             return dumpOf(x.extractLogicalSlice(KiSliceAxis::K, 1, false));
                           });
                     }));
  cases.emplace_back("curvilinear logical slice", S([](World& w) {
                       return subject<KiLogicalSliceExtractCurvilinear>(
                           KiLogicalSliceExtractCurvilinear::getNewInstance(w.curvilinearMesh),
                           [](KiLogicalSliceExtractCurvilinear& x) {
                             return dumpOf(x.extractLogicalSlice(KiSliceAxis::K, 1, false));
                           });
                     }));
  // Outline and per-cell to per-node are run on the hexahedron mesh alone, so they are not part of
  // ijkCases.
  cases.emplace_back(
      "hexahedron-ijk outline", S([](World& w) {
        return subject<KiOutlineExtractUnstructuredIjk>(
            KiOutlineExtractUnstructuredIjk::getNewInstance(w.hexaMesh),
            [](KiOutlineExtractUnstructuredIjk& x) { return dumpOf(x.extractOutline()); });
      }));
  cases.emplace_back("hexahedron-ijk per-cell to per-node", S([](World& w) {
                       return conversion<KiPerCellToPerNodeExtractUnstructuredIjk>(
                           KiPerCellToPerNodeExtractUnstructuredIjk::getNewInstance(w.hexaMesh),
                           [&w](KiPerCellToPerNodeExtractUnstructuredIjk& x) -> const KiDataSet& {
                             return x.extractScalarSet(w.cellScalarsIjk);
                           });
                     }));

  for (const auto& c : cases) {
    // Pairs each case with the five overflows, because a check of the cell product alone would
    // pass some and miss those in the node count or the byte size.
    for (const Counts& counts : kOverflowing) {
      SCOPED_TRACE(c.first + ", " + counts.name);
      // A new World per pair, so counts and stamps start from the small grid. It is declared
      // before the Subject, whose closures refer to it, and so is destroyed after it.
      World w;
      Subject s = c.second(w);
      app::RecordingCallback callback;
      // Set before the first run, so the calls of a successful extraction are counted in the
      // baseline.
      if (s.extractor != nullptr) s.extractor->setExtractorCallback(&callback);
      const std::string before = s.run();
      // Shows that held really prints the result of the last run; without this the comparison
      // after the refusal would prove nothing. It also stops the test early if the two printouts
      // disagree.
      ASSERT_EQ(s.held(), before);
      const std::size_t calls = callback.calls.size();
      // Taken from the volume topology; the other topologies start with the same counts, so one
      // set restores them together.
      const Counts first{"", w.block.ni, w.block.nj, w.block.nk};
      // Has to be saved before grow() overwrites the stamps.
      const World::Stamps stamps = w.stamps();
      w.grow(counts);
      EXPECT_THROW(s.run(), std::length_error);
      // Not even an opening callback may have been made, so the counts must be checked before the
      // update begins.
      EXPECT_EQ(callback.calls.size(), calls);
      // The refused call must leave the earlier result in place and readable.
      EXPECT_EQ(s.held(), before);
      // Back to the recorded counts and stamps: nothing to redo, the first result stands.
      w.resize(first, stamps);
      // Also shows that the refusal kept the record: the old stamps must still be recognised.
      EXPECT_EQ(s.run(), before);
      // An unchanged count is the evidence that nothing was extracted again, since equal text
      // alone could come from a repeated extraction.
      EXPECT_EQ(callback.calls.size(), calls);
    }
  }
}

}  // namespace

}  // namespace test_kx_grid_counts
