// The polygons of the isosurface topology, whose cell objects are kept over clears and rebuilds:
// every build, whether placed by resizeCells (serially or in parallel) or appended, reads back as
// the same polygons appended to a new topology.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "UnitCubeMesh.h"
#include "isovalue/KeIsosurfTopologyBeforeTessellationI.h"
#include "results/KeInterpolatedGeometryI.h"

namespace test_ke_isosurf_topology_before_tessellation_i {

namespace {

using Topology = KeIsosurfTopologyBeforeTessellationI;

// Polygon p of a build: parent cell p % 3, parent index 10 p + seed, 3 + (p + seed) % 4 vertices
// whose node ids and local ends follow from p, the seed and the vertex.
struct Build {
  std::size_t numPolygons;
  std::size_t seed;
  enum { kAssigned, kAssignedInParallel, kAppended } how;
};

std::size_t sizeOf(const Build& b, std::size_t p) { return 3 + (p + b.seed) % 4; }
std::size_t nodeOf(const Build& b, std::size_t p, std::size_t v) {
  return (p * 7 + v + b.seed) % 50;
}

void append(Topology& t, const Build& b, const app::HexCell* parents) {
  for (std::size_t p = 0; p < b.numPolygons; ++p) {
    for (std::size_t v = 0; v < sizeOf(b, p); ++v) t.appendPendingVertex(nodeOf(b, p, v), v, v + 1);
    t.addPendingCell(&parents[p % 3], 10 * p + b.seed);
  }
}

void assign(Topology& t, const Build& b, const app::HexCell* parents) {
  std::size_t numVertices = 0, endNodeId = 0;
  for (std::size_t p = 0; p < b.numPolygons; ++p) {
    numVertices += sizeOf(b, p);
    for (std::size_t v = 0; v < sizeOf(b, p); ++v) {
      endNodeId = std::max(endNodeId, nodeOf(b, p, v) + 1);
    }
  }
  t.resizeCells(b.numPolygons, numVertices, endNodeId, b.how == Build::kAssignedInParallel);
  Topology::VertexLists& lists = t.getVertexLists();
  std::size_t first = 0;
  for (std::size_t p = 0; p < b.numPolygons; ++p) {
    for (std::size_t v = 0; v < sizeOf(b, p); ++v) {
      lists.nodeIds[first + v] = nodeOf(b, p, v);
      lists.firstLocal[first + v] = v;
      lists.secondLocal[first + v] = v + 1;
    }
    t.assignCell(p, &parents[p % 3], 10 * p + b.seed, first, sizeOf(b, p));
    first += sizeOf(b, p);
  }
}

TEST(KeIsosurfTopologyBeforeTessellationI, KeptCellsReadAsNewOnes) {
  app::HexCell parents[3];
  const KeInterpolatedGeometryI geometry(10);
  Topology reused(geometry);
  // Growing, shrinking and growing again past every size made so far, in each way, with clears
  // between some builds.
  const Build builds[] = {
      {5, 0, Build::kAppended},           {9000, 1, Build::kAssignedInParallel},
      {40, 2, Build::kAssigned},          {70, 3, Build::kAppended},
      {0, 4, Build::kAssigned},           {12000, 5, Build::kAssigned},
      {11000, 6, Build::kAppended},       {20000, 7, Build::kAssignedInParallel},
      {3, 8, Build::kAssignedInParallel},
  };
  for (std::size_t n = 0; n < sizeof builds / sizeof builds[0]; ++n) {
    const Build& b = builds[n];
    SCOPED_TRACE("build " + std::to_string(n));
    if (n % 2 == 1 || b.how == Build::kAppended) reused.clear();
    if (b.how == Build::kAppended) {
      append(reused, b, parents);
    } else {
      assign(reused, b, parents);
    }
    Topology fresh(geometry);
    append(fresh, b, parents);
    ASSERT_EQ(reused.getNumCells(), fresh.getNumCells());
    EXPECT_EQ(reused.getEndNodeId(), fresh.getEndNodeId());
    for (std::size_t c = 0; c < fresh.getNumCells(); ++c) {
      const KeXIsosurfaceCellBeforeTessellation* x = reused.getCell(c);
      const KeXIsosurfaceCellBeforeTessellation* y = fresh.getCell(c);
      ASSERT_EQ(x->getNodeIds(), y->getNodeIds()) << c;
      ASSERT_EQ(x->getFirstLocalNodes(), y->getFirstLocalNodes()) << c;
      ASSERT_EQ(x->getSecondLocalNodes(), y->getSecondLocalNodes()) << c;
      ASSERT_EQ(x->getParentCell(), y->getParentCell()) << c;
      ASSERT_EQ(x->getParentCellIndex(), y->getParentCellIndex()) << c;
    }
  }
}

}  // namespace

}  // namespace test_ke_isosurf_topology_before_tessellation_i
