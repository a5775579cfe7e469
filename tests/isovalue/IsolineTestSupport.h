// Shared by the isoline and clip line tests: a surface mesh of explicit polygons, grid and closed
// surface builders, and read-outs of line results.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../results/TessellationFixtures.h"
#include "FunctionSets.h"
#include "InterfaceStubs.h"
#include "IsosurfBitIdentical.h"
#include "IsosurfTestSupport.h"
#include "framework/KxTaskArena.h"
#include "gridlux/Gridlux.h"
#include "isovalue/KeIsolineMesh.h"

namespace isoline_test {

using Vec = KbVec3<double>;
using Values = tess_test::DataSet<double>;
using Recorder = isotest::CallbackRecorder;
using Flags = Recorder::Flags;

/// Polygons over node ids; ids listed in `nulls` give a null cell.
struct Topology : stubs::SurfaceTopology {
  std::set<std::size_t> nulls;
  Topology(std::vector<stubs::SurfaceCell> c, std::size_t begin, std::size_t end)
      : stubs::SurfaceTopology(std::move(c), begin, end) {}
  const stubs::SurfaceCell* getCell(std::size_t id) const override {
    if (nulls.count(id) != 0) return nullptr;
    return stubs::SurfaceTopology::getCell(id);
  }
};

/// An application surface mesh owning its geometry and topology.
struct Mesh {
  stubs::GeometryI geometry;
  Topology topology;
  stubs::SurfaceMesh mesh{geometry, topology};

  Mesh(std::vector<Vec> coords, std::vector<std::vector<std::size_t>> polygons)
      : geometry(coords), topology(cellsOf(polygons), 0, coords.size()) {}
  Mesh(const Mesh&) = delete;

  static std::vector<stubs::SurfaceCell> cellsOf(const std::vector<std::vector<std::size_t>>& p) {
    std::vector<stubs::SurfaceCell> cells;
    for (const auto& ids : p) cells.emplace_back(ids);
    return cells;
  }
  /// Moves node id to p, with a new geometry stamp.
  void move(std::size_t id, const Vec& p) { geometry.move(id, p); }
};

/// The (nx + 1)(ny + 1) nodes of [0, 1]^2 at z = 0, node (i, j) = i + (nx + 1) j.
inline std::vector<Vec> gridNodes(std::size_t nx, std::size_t ny) {
  std::vector<Vec> nodes;
  for (std::size_t j = 0; j <= ny; ++j) {
    for (std::size_t i = 0; i <= nx; ++i) {
      nodes.emplace_back(static_cast<double>(i) / static_cast<double>(nx),
                         static_cast<double>(j) / static_cast<double>(ny), 0.0);
    }
  }
  return nodes;
}

/// Quadrangles of the grid (cell i + nx j), or each split into two triangles along (i, j) to
/// (i + 1, j + 1).
inline std::vector<std::vector<std::size_t>> gridCells(std::size_t nx, std::size_t ny,
                                                       bool triangles) {
  std::vector<std::vector<std::size_t>> cells;
  for (std::size_t j = 0; j < ny; ++j) {
    for (std::size_t i = 0; i < nx; ++i) {
      const std::size_t a = i + (nx + 1) * j, b = a + 1, c = a + nx + 2, d = a + nx + 1;
      if (triangles) {
        cells.push_back({a, b, c});
        cells.push_back({a, c, d});
      } else {
        cells.push_back({a, b, c, d});
      }
    }
  }
  return cells;
}

/// The skin of the cube [-1, 1]^3 with n x n quadrangles per face (or two triangles each), nodes
/// shared between faces: a closed surface.
inline std::unique_ptr<Mesh> closedCube(std::size_t n, bool triangles) {
  std::vector<Vec> nodes;
  std::vector<std::vector<std::size_t>> cells;
  auto nodeAt = [&](const Vec& p) {
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const Vec d = nodes[k] - p;
      if (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) < 1e-9) return k;
    }
    nodes.push_back(p);
    return nodes.size() - 1;
  };
  for (int axis = 0; axis < 3; ++axis) {
    for (double side : {-1.0, 1.0}) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      auto point = [&](std::size_t i, std::size_t j) {
        double c[3];
        c[axis] = side;
        c[u] = -1.0 + 2.0 * static_cast<double>(i) / static_cast<double>(n);
        c[v] = -1.0 + 2.0 * static_cast<double>(j) / static_cast<double>(n);
        return nodeAt(Vec(c[0], c[1], c[2]));
      };
      for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < n; ++i) {
          const std::size_t a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1),
                            d = point(i, j + 1);
          if (triangles) {
            cells.push_back({a, b, c});
            cells.push_back({a, c, d});
          } else {
            cells.push_back({a, b, c, d});
          }
        }
      }
    }
  }
  return std::make_unique<Mesh>(nodes, cells);
}

/// One result segment: its node ids, its coordinates and the input cell it was cut from.
struct Segment {
  std::size_t n0, n1;
  Vec p0, p1;
  std::size_t cell;
};

inline const KeIsolineMesh& isoline(const KiLineMeshUnstructured* mesh) {
  return dynamic_cast<const KeIsolineMesh&>(*mesh);
}

inline std::vector<Segment> segments(const KiLineMeshUnstructured& mesh) {
  const auto& line = dynamic_cast<const KeIsolineMesh&>(mesh);
  const KeSortedLineCellsSet& cells = line.getSortedTopology();
  std::vector<Segment> out;
  for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
    const KeIndexedLineCell& cell = cells.getIndexedCell(c);
    const std::size_t a = cell.getNodeIndex(0), b = cell.getNodeIndex(1);
    out.push_back(
        {a, b, line.getGeometry().getCoord(a), line.getGeometry().getCoord(b), cell.getIndex()});
  }
  return out;
}

/// The input edge (smaller id first) on which node k of an isoline lies.
inline std::pair<std::size_t, std::size_t> edgeOf(const KiLineMeshUnstructured& mesh,
                                                  std::size_t k) {
  const KxInterpolatedEdge& e = isoline(&mesh).getInterpolatedGeometry().getEdge(k);
  return {e.id0, e.id1};
}

inline std::pair<std::size_t, std::size_t> edge(std::size_t a, std::size_t b) {
  return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

/// The cut edges of each segment, each segment's pair sorted, in order.
inline std::vector<std::set<std::pair<std::size_t, std::size_t>>> segmentEdges(
    const KiLineMeshUnstructured& mesh) {
  std::vector<std::set<std::pair<std::size_t, std::size_t>>> out;
  for (const Segment& s : segments(mesh)) out.push_back({edgeOf(mesh, s.n0), edgeOf(mesh, s.n1)});
  return out;
}

/// The number of polylines: runs of cells each starting where the previous one ended.
inline std::size_t numPolylines(const std::vector<Segment>& s) {
  std::size_t runs = 0;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (k == 0 || s[k - 1].n1 != s[k].n0) ++runs;
  }
  return runs;
}

/// Level, crossings, segments (nodes and source cells), node edges, factors and coordinates all
/// equal, bit for bit.
inline void expectBitIdentical(const KiLineMeshUnstructured& x, const KiLineMeshUnstructured& y) {
  const KeIsolineMesh& a = isoline(&x);
  const KeIsolineMesh& b = isoline(&y);
  EXPECT_TRUE(isotest::sameBits(a.getIsovalue(), b.getIsovalue()));
  EXPECT_EQ(a.getVertices(), b.getVertices());
  EXPECT_EQ(a.getCells(), b.getCells());
  const KeSortedLineCellsSet& ta = a.getSortedTopology();
  const KeSortedLineCellsSet& tb = b.getSortedTopology();
  ASSERT_EQ(ta.getNumCells(), tb.getNumCells());
  EXPECT_EQ(ta.getEndNodeId(), tb.getEndNodeId());
  for (std::size_t c = 0; c < ta.getNumCells(); ++c) {
    const KeIndexedLineCell& ca = ta.getIndexedCell(c);
    const KeIndexedLineCell& cb = tb.getIndexedCell(c);
    ASSERT_TRUE(ca.getNodeIndex(0) == cb.getNodeIndex(0) &&
                ca.getNodeIndex(1) == cb.getNodeIndex(1) && ca.getIndex() == cb.getIndex())
        << "segment " << c;
  }
  const KeInterpolatedGeometryI& ga = a.getInterpolatedGeometry();
  const KeInterpolatedGeometryI& gb = b.getInterpolatedGeometry();
  ASSERT_EQ(ga.getNumEdges(), gb.getNumEdges());
  for (std::size_t k = 0; k < ga.getNumEdges(); ++k) {
    const KxInterpolatedEdge& ea = ga.getEdge(k);
    const KxInterpolatedEdge& eb = gb.getEdge(k);
    ASSERT_TRUE(ea.id0 == eb.id0 && ea.id1 == eb.id1 && isotest::sameBits(ea.factor, eb.factor))
        << "node " << k;
  }
  ASSERT_EQ(ga.getSize(), gb.getSize());
  for (std::size_t k = 0; k < ga.getSize(); ++k) {
    ASSERT_TRUE(isotest::sameBits(ga.getCoord(k), gb.getCoord(k))) << "node " << k;
  }
}

/// expectBitIdentical over two lists of levels.
inline void expectBitIdentical(const std::vector<const KiLineMeshUnstructured*>& a,
                               const std::vector<const KiLineMeshUnstructured*>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t w = 0; w < a.size(); ++w) {
    SCOPED_TRACE(testing::Message() << "level " << w);
    expectBitIdentical(*a[w], *b[w]);
  }
}

/// Counts the threads that pass, for a cell filter's predicate. On a loaded machine workers may
/// join a parallel search late, so the first thread is held until `wanted` threads have passed or
/// ten seconds are over: a serial search fails after that wait, it does not hang.
class ThreadGate {
 public:
  /// Two threads, or one when the module's arena has only one.
  ThreadGate() {
    std::size_t arenaThreads = 0;
    KxTaskArena::execute(
        [&] { arenaThreads = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()); });
    m_wanted = std::min<std::size_t>(2, arenaThreads);
  }
  bool pass() const {
    std::chrono::steady_clock::time_point deadline;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_threads.insert(std::this_thread::get_id());
      if (!m_started) {
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        m_started = true;
      }
      deadline = m_deadline;
    }
    while (std::chrono::steady_clock::now() < deadline) {
      {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_threads.size() >= m_wanted) break;
      }
      std::this_thread::yield();
    }
    return true;
  }
  std::size_t wanted() const { return m_wanted; }
  std::size_t threads() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads.size();
  }

 private:
  std::size_t m_wanted = 1;
  mutable std::mutex m_mutex;
  mutable std::set<std::thread::id> m_threads;
  mutable bool m_started = false;
  mutable std::chrono::steady_clock::time_point m_deadline;
};

}  // namespace isoline_test

namespace isoline_test {

template <typename T>
using FieldIj = app::FieldIj<T>;
using FilterIj = app::CellFilterIj;

}  // namespace isoline_test
