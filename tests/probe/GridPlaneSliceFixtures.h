// The grid-plane slice tests' common pieces: sets, filters and a slicer of every mesh kind.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "../surface/CellExtractTestSupport.h"
#include "BlockMesh.h"
#include "ProbeFixtures.h"
#include "ProbeTestMeshes.h"
#include "UnitCubeMesh.h"
#include "framework/KxParallel.h"
#include "gridlux/Gridlux.h"
#include "probe/KxGridPlaneSliceExtractLeaves.h"

namespace test_kx_grid_plane_slice_extract {

using celltest::Recorder;
using probefix::kInf;
using probefix::kNaN;
using probefix::linearField;
using probefix::linearVec3;
using Result = KeXtractedSurfaceMeshCurvilinear;

// The result with its data-set and topology accessors.
inline const Result& full(const KeXSurfaceMeshCurvilinear& m) {
  // The cast is to a reference, so a mesh of another dynamic type throws std::bad_cast instead of
  // giving a null; the result refers to m itself and lives no longer than it.
  return dynamic_cast<const Result&>(m);
}

// A set by id of a function of the id, with a name and a stamp of its own.
template <typename T>
struct SetI : probefix::FieldI<T> {
  std::string name = "f";
  // Drawn once at construction. A copied or moved set keeps its stamp, and so looks unchanged to
  // code that compares stamps; changing the function or the name does not renew it.
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  SetI(std::function<T(std::size_t)> g, KiDataSet::DataBinding b)
      : probefix::FieldI<T>(std::move(g), b) {}
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return name; }
};
// The counterpart of SetI whose function takes the node's (i, j, k), as the extractors of the
// three structured kinds need.
template <typename T>
struct SetIjk : probefix::FieldIjk<T> {
  std::string name = "f";
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  SetIjk(std::function<T(std::size_t, std::size_t, std::size_t)> g, KiDataSet::DataBinding b)
      : probefix::FieldIjk<T>(std::move(g), b) {}
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return name; }
};

struct RefuseAllI : KiCellFilterI {
  bool acceptCell(std::size_t) const override { return false; }
  // The answer is the same for every cell and never changes, so a constant stamp will do.
  std::size_t getTimeStamp() const override { return 7; }
};

// Rectilinear axes that also report their box.
struct BoxAxes : app::AxesRectilinear {
  // StructuredBox default-constructs its axes, so the flag has to be set here.
  BoxAxes() { withBox = true; }
};

using Box = probefix::StructuredBox<BoxAxes>;

using Lattice = app::HalfStepBlock;

// One extractor behind a common face for the tables below.
struct Slicer {
  virtual ~Slicer() = default;
  // The default for refuseAll belongs to this declaration: the override in SlicerOf repeats none,
  // so a call on that type directly must pass all four arguments.
  virtual const Result& slice(const KbVec3d& n, double d, double s, bool refuseAll = false) = 0;
  // The linear field, resampled.
  virtual const KeXDataSetIj<double>& linear() = 0;
  virtual const Result& extract() const = 0;
  virtual const std::vector<std::size_t>& nodeCells() const = 0;
  virtual KiBaseExtractor& base() = 0;
};

// Adapts one extractor interface to Slicer. Filter is the interface's filter type and RefuseAll a
// class derived from it; Probe must be the probe the created extractor is really built on, since
// nodeCells() casts to that instantiation.
template <typename Interface, typename Probe, typename Filter, typename RefuseAll, typename Set>
struct SlicerOf : Slicer {
  std::unique_ptr<Interface> x;
  Set set;
  RefuseAll refuse;
  // Takes ownership of e, the raw pointer that getNewInstance returns.
  SlicerOf(Interface* e, Set s) : x(e), set(std::move(s)) {}
  const Result& slice(const KbVec3d& n, double d, double s, bool refuseAll) override {
    // The refusing filter is a member, not a temporary, so its address stays valid for the
    // slicer's lifetime.
    return full(
        x->extractGridPlaneSlice(n, d, s, refuseAll ? &refuse : static_cast<Filter*>(nullptr)));
  }
  const KeXDataSetIj<double>& linear() override { return x->extractScalarSet(set); }
  const Result& extract() const override { return full(x->getExtract()); }
  const std::vector<std::size_t>& nodeCells() const override {
    // The node cells are read from the implementation class; a wrong Probe argument compiles but
    // throws std::bad_cast here.
    return dynamic_cast<const KxGridPlaneSliceExtract<Probe>&>(*x).getNodeCells();
  }
  KiBaseExtractor& base() override { return *x; }
};

struct NoneIjk : KiCellFilterIjk {
  bool acceptCell(std::size_t, std::size_t, std::size_t) const override { return false; }
  std::size_t getTimeStamp() const override { return 7; }
};

// Every mesh kind: the meshes, their box and a maker of slicers.
struct Worlds {
  std::unique_ptr<app::HexMesh> hex = app::makeHexMesh(4);
  std::unique_ptr<app::TetMesh> tet = app::makeTetMesh(3);
  Box box;
  Lattice lattice;

  // One row of the table: lo and hi are the corners of the mesh's box, and make(parallel) builds a
  // new slicer on each call.
  struct World {
    std::string name;
    KbVec3d lo, hi;
    std::function<std::unique_ptr<Slicer>(bool)> make;
  };

  // The makers capture this and the slicers refer to the meshes held here, so the Worlds object
  // must stay in place and outlive both.
  std::vector<World> all() {
    using U = SlicerOf<KiGridPlaneSliceExtractUnstructured, KxPointProbeVolumeUnstructured,
                       KiCellFilterI, RefuseAllI, SetI<double>>;
    using S = SlicerOf<KiGridPlaneSliceExtractIjk, KxPointProbeIjk, KiCellFilterIjk, NoneIjk,
                       SetIjk<double>>;
    using UI = SlicerOf<KiGridPlaneSliceExtractUnstructuredIjk, KxPointProbeVolumeUnstructuredIjk,
                        KiCellFilterIjk, NoneIjk, SetI<double>>;
    using HI = SlicerOf<KiGridPlaneSliceExtractUnstructuredIjk, KxPointProbeVolumeHexahedronIjk,
                        KiCellFilterIjk, NoneIjk, SetI<double>>;
    // Captures the geometry by reference and reads a node's coordinates when asked for its value:
    // a node at (1, 1, 1) gives 1.5 + 2 - 3 + 0.75 = 1.25. Each make call builds a new set with a
    // fresh stamp.
    const auto byId = [](const KiGeometryI& g) {
      return SetI<double>([&g](std::size_t id) { return linearField(g.getCoord(id)); },
                          KiDataSet::PER_NODE);
    };
    // One set serves the three structured kinds because their nodes coincide, so the curvilinear
    // coordinates hold for all: node (4, 8, 2) is (2, 1, 4) and gives 1.5 + 4 - 3 + 3 = 5.5. Its
    // copies share one stamp.
    const auto byIjk = SetIjk<double>(
        [this](std::size_t i, std::size_t j, std::size_t k) {
          return linearField(box.curvilinearGeometry.getCoord(i, j, k));
        },
        KiDataSet::PER_NODE);
    // bo and bm repeat the corners set in StructuredBox and must change along with them.
    const KbVec3d bo(0, -1, 0), bm(2, 1, 4), lo(0, 0, 0);
    return {
        {"hex", lo, KbVec3d(1, 1, 1),
         [=](bool p) {
           return std::make_unique<U>(KiGridPlaneSliceExtractUnstructured::getNewInstance(*hex, p),
                                      byId(hex->geometry));
         }},
        {"tet", lo, KbVec3d(1, 1, 1),
         [=](bool p) {
           return std::make_unique<U>(KiGridPlaneSliceExtractUnstructured::getNewInstance(*tet, p),
                                      byId(tet->geometry));
         }},
        {"regular", bo, bm,
         [=](bool p) {
           return std::make_unique<S>(KiGridPlaneSliceExtractIjk::getNewInstance(box.regular, p),
                                      byIjk);
         }},
        {"rectilinear", bo, bm,
         [=](bool p) {
           return std::make_unique<S>(
               KiGridPlaneSliceExtractIjk::getNewInstance(box.rectilinear, p), byIjk);
         }},
        {"curvilinear", bo, bm,
         [=](bool p) {
           return std::make_unique<S>(
               KiGridPlaneSliceExtractIjk::getNewInstance(box.curvilinear, p), byIjk);
         }},
        {"unstructuredIjk", lo, KbVec3d(1.5, 1, 2.5),
         [=](bool p) {
           // Here cells are filtered by (i, j, k) while the field is still read by node id, hence
           // NoneIjk together with SetI.
           return std::make_unique<UI>(
               KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(lattice.unstructuredIjk, p),
               byId(lattice.lattice));
         }},
        {"hexahedronIjk", lo, KbVec3d(1.5, 1, 2.5),
         [=](bool p) {
           // Same interface and field as the entry above; only the mesh, and with it the probe
           // type, differs.
           return std::make_unique<HI>(
               KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(lattice.hexahedronIjk, p),
               byId(lattice.lattice));
         }},
    };
  }
};

// i and j count nodes, not cells, so they run up to and including getNumCellsI() and
// getNumCellsJ().
inline KbVec3d pointOf(const KeXSurfaceMeshCurvilinear& m, std::size_t i, std::size_t j) {
  return m.getGeometry().getCoord(i, j);
}

// The faces belong to the box and there is no tolerance: with hi.x = 1, x = 1 is inside and the
// next double above it is not. A NaN coordinate fails its comparisons, so such a point is outside.
inline bool inBox(const KbVec3d& p, const KbVec3d& lo, const KbVec3d& hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

}  // namespace test_kx_grid_plane_slice_extract
