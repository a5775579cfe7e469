// The `parallel` flag of the block-mesh probes, streamline extractors and grid-plane slices:
// without it, the shared octree their probe builds is built on the calling thread; with it or
// without, the answers are the same bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BlockMesh.h"
#include "gridlux/Gridlux.h"
#include "gridlux/KeStreamlineMesh.h"

namespace test_kx_point_probe_of {

namespace {

constexpr std::size_t kN = 20;  // cells per axis: enough for the build's parallel passes

// The threads that asked for a coordinate.
struct ThreadLog {
  mutable std::mutex mutex;
  mutable std::set<std::thread::id> threads;
  void record() const {
    std::lock_guard<std::mutex> lock(mutex);
    threads.insert(std::this_thread::get_id());
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex);
    threads.clear();
  }
  bool onlyThisThread() const {
    std::lock_guard<std::mutex> lock(mutex);
    return threads.size() == 1 && *threads.begin() == std::this_thread::get_id();
  }
};

// The lattice moved inside by a deterministic wobble, so that boxes overlap.
KbVec3d wobbled(const KbVec3d& p) {
  return KbVec3d(p.x + 0.02 * std::sin(7.0 * p.y + 3.0 * p.z), p.y + 0.02 * std::sin(5.0 * p.z),
                 p.z + 0.02 * std::sin(4.0 * p.x));
}

struct LoggedLattice : app::LatticeGeometry {
  ThreadLog log;
  KbVec3d getCoord(std::size_t id) const override {
    log.record();
    return id < app::kLatticeOffset ? coords.at(id) : wobbled(coords.at(id));
  }
};

// The three kinds whose probes share an octree, over one logged geometry each.
struct Blocks {
  ThreadLog curvilinearLog;
  app::GeometryIjk curvilinearGeometry{[this](std::size_t i, std::size_t j, std::size_t k) {
    curvilinearLog.record();
    return wobbled(app::latticePoint(i, j, k));
  }};
  stubs::TopologyIjk grid{kN, kN, kN};
  app::CurvilinearMesh curvilinear{curvilinearGeometry, grid};

  LoggedLattice lattice;
  app::HexCellsIjk cells{kN, kN, kN};
  app::HexaTopologyIjk hexahedra{kN, kN, kN, app::kLatticeOffset};
  app::UnstructuredIjkMesh unstructuredIjk{lattice, cells};
  app::HexahedronIjkMesh hexahedronIjk{lattice, hexahedra};

  Blocks() {
    lattice.fill(kN, kN, kN);
    curvilinearGeometry.max = app::latticePoint(kN, kN, kN);
  }
};

struct Kind {
  std::string name;
  std::function<KiPointProbeIjk*(const Blocks&, bool)> probe;
  std::function<KiStreamlineExtractBase*(const Blocks&, bool)> streamlines;
  std::function<KiGridPlaneSliceExtractIjk*(const Blocks&, bool)> slice;
  std::function<ThreadLog&(Blocks&)> log;
};

std::vector<Kind> kinds() {
  return {
      {"curvilinear",
       [](const Blocks& b, bool p) { return KiPointProbeIjk::getNewInstance(b.curvilinear, p); },
       [](const Blocks& b, bool p) {
         return KiStreamlineExtractIjk::getNewInstance(b.curvilinear, p);
       },
       [](const Blocks& b, bool p) {
         return KiGridPlaneSliceExtractIjk::getNewInstance(b.curvilinear, p);
       },
       [](Blocks& b) -> ThreadLog& { return b.curvilinearLog; }},
      {"unstructured-ijk",
       [](const Blocks& b, bool p) {
         return KiPointProbeUnstructuredIjk::getNewInstance(b.unstructuredIjk, p);
       },
       [](const Blocks& b, bool p) {
         return KiStreamlineExtractUnstructuredIjk::getNewInstance(b.unstructuredIjk, p);
       },
       [](const Blocks& b, bool p) {
         return KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(b.unstructuredIjk, p);
       },
       [](Blocks& b) -> ThreadLog& { return b.lattice.log; }},
      {"hexahedron-ijk",
       [](const Blocks& b, bool p) {
         return KiPointProbeUnstructuredIjk::getNewInstance(b.hexahedronIjk, p);
       },
       [](const Blocks& b, bool p) {
         return KiStreamlineExtractUnstructuredIjk::getNewInstance(b.hexahedronIjk, p);
       },
       [](const Blocks& b, bool p) {
         return KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(b.hexahedronIjk, p);
       },
       [](Blocks& b) -> ThreadLog& { return b.lattice.log; }},
  };
}

// Points over the box and a little beyond, on a grid that meets faces and edges too.
std::vector<KbVec3d> probePoints() {
  std::vector<KbVec3d> points;
  const KbVec3d top = app::latticePoint(kN, kN, kN);
  for (int a = -1; a <= 13; ++a)
    for (int b = -1; b <= 13; ++b)
      for (int c = -1; c <= 13; c += 2)
        points.emplace_back(top.x * a / 12.0, top.y * b / 12.0, top.z * c / 12.0);
  return points;
}

// Every answer of a probe as raw words: found, cell and weights.
std::vector<std::uint64_t> answers(KiPointProbeIjk& probe) {
  std::vector<std::uint64_t> words;
  std::vector<double> weights;
  for (const KbVec3d& p : probePoints()) {
    words.push_back(probe.probe(p) ? 1 : 0);
    std::size_t i, j, k;
    probe.getCellId(i, j, k);
    words.insert(words.end(), {i, j, k});
    probe.getWeights(weights);
    for (double w : weights) {
      std::uint64_t bits;
      std::memcpy(&bits, &w, sizeof bits);
      words.push_back(bits);
    }
  }
  return words;
}

// Per-cell vectors turning about the box's axis along z.
struct Swirl : KiVec3dSetIjk {
  KbVec3d get(std::size_t i, std::size_t j, std::size_t k) const override {
    const double x = double(i) - kN / 2.0 + 0.5, y = double(j) - kN / 2.0 + 0.5;
    return KbVec3d(-y + 0.1, x + 0.2, 0.5 + 0.01 * double(k));
  }
  std::size_t getTimeStamp() const override { return 1; }
  std::string getName() const override { return "swirl"; }
  KiDataSet::DataBinding getBinding() const override { return KiDataSet::PER_CELL; }
  KbVec3d getMin() const override { return KbVec3d(-10, -10, 0); }
  KbVec3d getMax() const override { return KbVec3d(10, 10, 1); }
};

// Every point (with its cell id) of every line as raw words.
std::vector<std::uint64_t> lines(KiStreamlineExtractBase& base) {
  std::vector<KbVec3d> seeds;
  for (int s = 1; s < 6; ++s) seeds.push_back(app::latticePoint(kN, kN, kN) * (s / 6.0));
  const Swirl swirl;
  const auto& result =
      dynamic_cast<KiStreamlineExtractIjk*>(&base) != nullptr
          ? dynamic_cast<KiStreamlineExtractIjk&>(base).extractStreamline(swirl, seeds, nullptr)
          : dynamic_cast<KiStreamlineExtractUnstructuredIjk&>(base).extractStreamline(swirl, seeds,
                                                                                      nullptr);
  std::vector<std::uint64_t> words;
  for (const KiLineMeshCurvilinear* line : result) {
    const KeStreamlineMesh& s = dynamic_cast<const KeStreamlineMesh&>(*line);
    words.push_back(s.getNumPoints());
    for (std::size_t node = 0; node < s.getNumPoints(); ++node) {
      const KbVec3d p = s.getPoint(node);
      words.push_back(s.getCellIds()[node]);
      for (double c : {p.x, p.y, p.z}) {
        std::uint64_t bits;
        std::memcpy(&bits, &c, sizeof bits);
        words.push_back(bits);
      }
    }
  }
  return words;
}

TEST(KxPointProbeOf, SerialBuildsOnTheCallingThreadAndAnswersAsParallel) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    Blocks blocks;
    ThreadLog& log = kind.log(blocks);
    // One probe at a time, so that each builds the mesh's shared octree anew.
    std::vector<std::uint64_t> parallel, serial;
    {
      std::unique_ptr<KiPointProbeIjk> probe(kind.probe(blocks, true));
      parallel = answers(*probe);
    }
    log.clear();
    {
      std::unique_ptr<KiPointProbeIjk> probe(kind.probe(blocks, false));
      EXPECT_TRUE(log.onlyThisThread());
      serial = answers(*probe);
    }
    EXPECT_TRUE(log.onlyThisThread());
    EXPECT_EQ(serial, parallel);
  }
}

TEST(KxPointProbeOf, StreamlinesSerialAsParallel) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    Blocks blocks;
    ThreadLog& log = kind.log(blocks);
    std::vector<std::uint64_t> parallel, serial;
    {
      std::unique_ptr<KiStreamlineExtractBase> extractor(kind.streamlines(blocks, true));
      parallel = lines(*extractor);
    }
    log.clear();
    {
      std::unique_ptr<KiStreamlineExtractBase> extractor(kind.streamlines(blocks, false));
      serial = lines(*extractor);
    }
    EXPECT_TRUE(log.onlyThisThread());
    EXPECT_GT(serial.size(), 5u * 4u);
    EXPECT_EQ(serial, parallel);
  }
}

// Its serial equality with the parallel one is tested with the slice's own tests. The first slice
// reads every cell without an octree, the second (same mesh stamps) builds it.
TEST(KxPointProbeOf, SerialGridPlaneSliceBuildsOnTheCallingThread) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    Blocks blocks;
    std::unique_ptr<KiGridPlaneSliceExtractIjk> slicer(kind.slice(blocks, false));
    const KeXSurfaceMeshCurvilinear& grid =
        slicer->extractGridPlaneSlice(KbVec3d(0, 0, 1), 4.0, 0.25);
    EXPECT_GT(grid.getTopology().getNumCellsI(), 4u);
    slicer->extractGridPlaneSlice(KbVec3d(0, 0, 1), 4.5, 0.25);
    EXPECT_GT(grid.getTopology().getNumCellsI(), 4u);
    EXPECT_TRUE(kind.log(blocks).onlyThisThread());
  }
}

}  // namespace

}  // namespace test_kx_point_probe_of
