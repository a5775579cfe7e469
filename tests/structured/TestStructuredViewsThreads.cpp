// Block-mesh views read from many threads at once: every cell and node coordinate equals the
// serial answer, and a cell stays valid while the same thread reads another view.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BlockMesh.h"
#include "structured/KxSurfaceMeshUnstructuredFromMeshIj.h"
#include "structured/KxVolumeMeshUnstructuredFromMeshIjk.h"

namespace test_structured_views_threads {

namespace {

constexpr std::size_t kThreads = 8;

// Node ids then node coordinates of a cell, as read through a view.
template <typename Mesh>
std::vector<double> readCell(const Mesh& view, std::size_t cellId) {
  // The ids go first and the coordinates after them, so entry n of the result is node id n; the
  // thread test relies on this when it checks a held cell. A hexahedron gives 8 + 8 * 3 = 32
  // values.
  const auto* cell = view.getTopology().getCell(cellId);
  std::vector<double> out;
  for (std::size_t n = 0; n < cell->getNumNodes(); ++n)
    out.push_back(static_cast<double>(cell->getNodeIndex(n)));
  for (std::size_t n = 0; n < cell->getNumNodes(); ++n) {
    const KbVec3d c = view.getGeometry().getCoord(cell->getNodeIndex(n));
    out.insert(out.end(), {c.x, c.y, c.z});
  }
  return out;
}

// Two views of one mesh; each thread walks all cells from its own start, and between taking a
// cell of view a and reading it, takes another cell of view b on the same thread.
template <typename Mesh>
void expectThreadsAgreeWithSerial(const Mesh& a, const Mesh& b, const std::string& kind) {
  const std::size_t numCells = a.getTopology().getNumCells();
  // Guards against a mesh too small to keep the threads overlapping. ASSERT leaves only this
  // function, so the caller goes on with its next kind.
  ASSERT_GT(numCells, 100u) << kind;
  std::vector<std::vector<double>> serial;
  // Filled completely before the first thread starts and only read afterwards, so the threads can
  // share it without a lock.
  for (std::size_t c = 0; c < numCells; ++c) serial.push_back(readCell(a, c));

  // Threads only count mismatches here, and the single expectation after the joins reports them
  // with the kind of view.
  std::atomic<std::size_t> wrong{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    // The index t is captured by value because the loop changes it while threads run; everything
    // else is shared by reference.
    threads.emplace_back([&, t] {
      for (std::size_t pass = 0; pass < 3; ++pass) {
        for (std::size_t s = 0; s < numCells; ++s) {
          // Spreads the starting points evenly: with 693 cells, thread 3 starts at 3 * 693 / 8 =
          // 259 and wraps round, so each pass still visits every cell once.
          const std::size_t c = (s + t * numCells / kThreads) % numCells;
          const auto* held = a.getTopology().getCell(c);
          // Jumps away from the neighbourhood of c, for example from 100 to 703 % 693 = 10.
          const std::size_t other = (c * 7 + 3) % numCells;
          if (readCell(b, other) != serial[other]) ++wrong;
          // The held cell must be checked after reading view b and before reading view a again. If
          // both views filled the same cell object, b would have overwritten it, and fetching c
          // from a once more would restore the ids and hide the error.
          for (std::size_t n = 0; n < held->getNumNodes(); ++n)
            if (static_cast<double>(held->getNodeIndex(n)) != serial[c][n]) ++wrong;
          // Exact comparison of doubles is intended: the same view computes the same expression as
          // in the serial run.
          if (readCell(a, c) != serial[c]) ++wrong;
        }
      }
    });
  }
  // The threads refer to locals of this function, so all must be joined before it returns and
  // before the count is read.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0u) << kind;
}

// Each component mixes in another index or a sine, so the nodes do not form a plain box: (2, 3, 4)
// has x = 2 + 0.1 * 3 * 4 = 3.2 and z = 4 * 1.02 = 4.08.
KbVec3d curve(std::size_t i, std::size_t j, std::size_t k) {
  const double x = static_cast<double>(i), y = static_cast<double>(j), z = static_cast<double>(k);
  return KbVec3d(x + 0.1 * y * z, y + std::sin(x), z * (1.0 + 0.01 * x));
}

TEST(StructuredViewsThreads, VolumeViewsServeManyThreads) {
  stubs::TopologyIjk topology(11, 9, 7);
  // The second corner has the smaller z, so the steps along K are negative.
  const stubs::GeometryRegular regular(KbVec3d(-1, 0.5, 2), KbVec3d(3, 1.25, -4));
  const stubs::GeometryRectilinear rectilinear;
  const app::GeometryIjk curvilinear(curve);
  const app::RegularMesh regularMesh(regular, topology);
  const app::RectilinearMesh rectilinearMesh(rectilinear, topology);
  const app::CurvilinearMesh curvilinearMesh(curvilinear, topology);
  const app::HexaTopologyIjk hexa(11, 9, 7, 5);
  std::vector<KbVec3d> points;
  // The points are indexed by node id, so they must reach the end id, which includes the offset of
  // 5 given to the topology.
  for (std::size_t n = 0; n < hexa.getEndNodeId(); ++n)
    points.emplace_back(static_cast<double>(n), 0.5 * static_cast<double>(n % 13), 1.0);
  const stubs::GeometryI lattice(points);
  const app::HexahedronIjkMesh hexaMesh(lattice, hexa);

  using Make = std::function<std::unique_ptr<KxVolumeMeshUnstructuredFromMeshIjk>()>;
  // Factories rather than finished views, because each kind needs two separate views of the same
  // mesh. They capture the meshes by reference, so the meshes must outlive the loop below.
  const std::vector<std::pair<std::string, Make>> kinds = {
      {"regular",
       [&] { return std::make_unique<KxVolumeMeshUnstructuredFromRegular>(regularMesh); }},
      {"rectilinear",
       [&] { return std::make_unique<KxVolumeMeshUnstructuredFromRectilinear>(rectilinearMesh); }},
      {"curvilinear",
       [&] { return std::make_unique<KxVolumeMeshUnstructuredFromCurvilinear>(curvilinearMesh); }},
      {"hexahedron-ijk",
       [&] { return std::make_unique<KxVolumeMeshUnstructuredFromUnstIjk>(hexaMesh); }},
  };
  for (const auto& kind : kinds) {
    const auto a = kind.second();
    const auto b = kind.second();
    // The explicit template argument makes the test read through the public interface instead of
    // the deduced concrete view type.
    expectThreadsAgreeWithSerial<KiVolumeMeshUnstructured>(*a, *b, kind.first);
  }
}

TEST(StructuredViewsThreads, SurfaceViewsServeManyThreads) {
  // Gives 23 * 17 = 391 cells, above the minimum of 100 that the shared check demands.
  stubs::TopologyIj topology(23, 17);
  const stubs::GeometryRegular regular(KbVec3d(0, -2, 5), KbVec3d(4, 2, 5));
  stubs::SurfaceRectilinear rectilinear;
  rectilinear.normal = KbVec3d(0, 1, 0);
  rectilinear.distance = 3;
  const stubs::GeometryIjFn curvilinear([](std::size_t i, std::size_t j) {
    return KbVec3d(static_cast<double>(i), std::cos(static_cast<double>(j)), 0.5);
  });
  const stubs::SurfaceMeshRegular regularMesh(regular, topology);
  const stubs::SurfaceMeshRectilinear rectilinearMesh(rectilinear, topology);
  const stubs::SurfaceMeshCurvilinear curvilinearMesh(curvilinear, topology);

  using Make = std::function<std::unique_ptr<KxSurfaceMeshUnstructuredFromMeshIj>()>;
  const std::vector<std::pair<std::string, Make>> kinds = {
      {"regular",
       [&] { return std::make_unique<KxSurfaceMeshUnstructuredFromRegular>(regularMesh); }},
      {"rectilinear",
       [&] { return std::make_unique<KxSurfaceMeshUnstructuredFromRectilinear>(rectilinearMesh); }},
      {"curvilinear",
       [&] { return std::make_unique<KxSurfaceMeshUnstructuredFromCurvilinear>(curvilinearMesh); }},
  };
  for (const auto& kind : kinds) {
    const auto a = kind.second();
    const auto b = kind.second();
    expectThreadsAgreeWithSerial<KiSurfaceMeshUnstructured>(*a, *b, kind.first);
  }
}

// The ijk face of the implicit hexahedra: each thread's last node ids are its own cell's.
TEST(StructuredViewsThreads, LastNodeIdsArePerThread) {
  const stubs::TopologyIjk topology(10, 10, 10);
  const KxVolumeTopologyExplicitIjk view(topology);
  std::atomic<std::size_t> wrong{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < 10; ++k)
        for (std::size_t j = 0; j < 10; ++j) {
          // Each thread stays in its own column i = t, so any two threads expect different ids at
          // every step. This needs kThreads to be at most the 10 cells along I.
          const KiVolumeCell* cell = view.getCell(t, j, k);
          const std::size_t* last = view.getLastNodeIds();
          for (std::size_t n = 0; n < 8; ++n)
            if (last[n] != cell->getNodeIndex(n)) ++wrong;
          // Comparing with the cell alone would miss another thread overwriting both together, so
          // the first id is also computed independently: t = 3, j = 2, k = 1 gives 3 + 11 * (2 +
          // 11) = 146.
          if (last[0] != t + 11 * (j + 11 * k)) ++wrong;
        }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0u);
}

}  // namespace

}  // namespace test_structured_views_threads
