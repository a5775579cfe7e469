#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "IsosurfBitIdentical.h"
#include "ThreadRecorder.h"
#include "UnitCubeMesh.h"
#include "framework/KxParallel.h"
#include "gridlux/Gridlux.h"

namespace test_isosurf_run_size {

namespace {

// The field that also records the threads reading it.
class RecordingSet : public app::ScalarSet, public app::ThreadRecorder {
 public:
  using app::ScalarSet::ScalarSet;
  double get(std::size_t i) const override {
    record();
    return app::ScalarSet::get(i);
  }
};

// A unit-cube mesh of hexahedra (tet false) or tetrahedra with the bumpy-sphere field.
struct Case {
  std::unique_ptr<app::HexMesh> hex;
  std::unique_ptr<app::TetMesh> tet;
  RecordingSet field{"f", KiDataSet::PER_NODE};

  Case(bool tetrahedra, std::size_t n) {
    if (tetrahedra) {
      tet = app::makeTetMesh(n);
    } else {
      hex = app::makeHexMesh(n);
    }
    for (const KbVec3d& p : geometry().coords) field.values.push_back(app::bumpySphere(p));
    field.touch();
  }
  const app::Geometry& geometry() const { return hex ? hex->geometry : tet->geometry; }
  const KiVolumeMeshUnstructured& mesh() const {
    return hex ? static_cast<const KiVolumeMeshUnstructured&>(*hex) : *tet;
  }
  std::size_t numCells() const { return mesh().getTopology().getNumCells(); }
};

using Extractor = std::unique_ptr<KiIsosurfExtractUnstructured>;

Extractor extract(const Case& c, bool parallel, double level) {
  Extractor e(KiIsosurfExtractUnstructured::getNewInstance(c.mesh(), parallel));
  e->extractIsosurf(level, c.field);
  e->extractScalarSet(c.field);
  return e;
}

// Surfaces, nodes and carried values of two extractors equal bit for bit.
void expectSame(KiIsosurfExtractUnstructured& a, KiIsosurfExtractUnstructured& b,
                const KiScalardSetI& field) {
  isotest::expectBitIdentical(a, b);
  const std::size_t numNodes = a.getExtract().getTopology().getEndNodeId();
  EXPECT_GT(numNodes, 0u);
  isotest::expectBitIdentical(a.extractScalarSet(field), b.extractScalarSet(field), numNodes);
}

// The bound of the library for one test (the program lowers it to 0).
struct DefaultBound {
  DefaultBound() { KxParallel::setMinParallelItems(KxParallel::kMinParallelItems); }
  ~DefaultBound() { KxParallel::setMinParallelItems(0); }
};

}  // namespace

// Meshes just below, at and just above the bound of parallel runs: a parallel extractor gives the
// serial surface and carried field bit for bit, and below the bound reads the field on the
// calling thread only.
TEST(IsosurfRunSize, SerialEqualsParallelAroundTheBound) {
  const DefaultBound bound;
  const struct {
    bool tetrahedra;
    std::size_t n;
  } sizes[] = {{false, 31}, {false, 32}, {false, 33}, {true, 17}, {true, 18}};
  for (const auto& size : sizes) {
    const Case c(size.tetrahedra, size.n);
    SCOPED_TRACE(c.numCells());
    Extractor serial = extract(c, false, 0.45);
    c.field.takeThreads();
    Extractor parallel = extract(c, true, 0.45);
    const std::set<std::thread::id> threads = c.field.takeThreads();
    if (c.numCells() < KxParallel::kMinParallelItems) {
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
    expectSame(*serial, *parallel, c.field);
  }
}

// Storage kept from run to run and from extractor to extractor (the polygon chunks a parallel
// tool hands on, the mappings of large arrays) never leaks into a result: new extractors after a
// larger or smaller mesh, and one extractor run again after another level, give the serial
// surface bit for bit.
TEST(IsosurfRunSize, KeptStorageLeavesResultsUnchanged) {
  const Case small(true, 5);
  const Case large(false, 28);
  Extractor smallSerial = extract(small, false, 0.45);
  Extractor largeSerial = extract(large, false, 0.45);
  for (bool parallel : {true, false}) {
    SCOPED_TRACE(parallel);
    for (const Case* c : {&large, &small, &large, &small}) {
      Extractor fresh = extract(*c, parallel, 0.45);
      expectSame(c == &small ? *smallSerial : *largeSerial, *fresh, c->field);
    }
    Extractor again = extract(large, parallel, 0.3);
    again->extractIsosurf(0.45, large.field);
    again->extractScalarSet(large.field);
    expectSame(*largeSerial, *again, large.field);
  }
}

}  // namespace test_isosurf_run_size
