// Polygons built in chunks and merged read back as the same build made in one piece: same nodes
// (edge ends, order of first use), polygons, parents and local ends, whether the chunks' node ids
// follow the polygons (each chunk meets few others) or are spread over the whole range (every
// chunk meets every other), with empty chunks and dropped polygons among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "UnitCubeMesh.h"
#include "isovalue/KeIsosurfMeshBeforeTessellationI.h"
#include "isovalue/KxIsosurfPolygonChunk.h"

namespace test_kx_isosurf_polygon_chunks {

namespace {

// A polygon's vertices as input edges (either way round), its parent and its parent's index.
struct Polygon {
  std::vector<std::pair<std::size_t, std::size_t>> edges;
  std::size_t parent;
  std::size_t index;
};

// numPolygons polygons of 1 to 6 vertices (those under 3 are dropped) over a strip of quads whose
// node ids are to[] of 0 .. 2 numPolygons + 3: neighbours share edges, and a third of the
// vertices go back to edges of up to 300 polygons before (some edges are met in three chunks).
std::vector<Polygon> makePolygons(std::size_t numPolygons, const std::vector<std::size_t>& to) {
  std::mt19937 rng(17);
  std::vector<Polygon> polygons;
  for (std::size_t p = 0; p < numPolygons; ++p) {
    Polygon polygon{{}, p % 3, 10 * p + 1};
    const std::size_t numVertices = 1 + rng() % 6;
    for (std::size_t v = 0; v < numVertices; ++v) {
      const std::size_t back =
          std::min<std::size_t>(2 * p, rng() % 3 == 0 ? rng() % 600 : rng() % 6);
      const std::size_t base = 2 * p - back;
      const std::size_t a = to[base + v % 3];
      const std::size_t b = to[base + 1 + (v + 1) % 3];
      polygon.edges.emplace_back(v % 2 ? a : b, v % 2 ? b : a);
    }
    polygons.push_back(std::move(polygon));
  }
  return polygons;
}

template <typename Sink>
void add(Sink& sink, const Polygon& polygon, const app::HexCell* parents) {
  std::size_t local = 0;
  for (const auto& edge : polygon.edges) {
    sink.addPolygonVertex(edge.first, edge.second, local, local + 1);
    ++local;
  }
  if (sink.getNumPendingVertices() >= 3) {
    sink.addPolygonCell(&parents[polygon.parent], polygon.index);
  } else {
    sink.clearPendingPolygon();
  }
}

void expectSame(const KeIsosurfMeshBeforeTessellationI& merged,
                const KeIsosurfMeshBeforeTessellationI& serial) {
  const KeInterpolatedGeometryI& x = merged.getGeometry();
  const KeInterpolatedGeometryI& y = serial.getGeometry();
  ASSERT_EQ(x.getNumEdges(), y.getNumEdges());
  for (std::size_t k = 0; k < y.getNumEdges(); ++k) {
    ASSERT_EQ(x.getEdge(k).id0, y.getEdge(k).id0) << k;
    ASSERT_EQ(x.getEdge(k).id1, y.getEdge(k).id1) << k;
  }
  const KeIsosurfTopologyBeforeTessellationI& s = merged.getTopology();
  const KeIsosurfTopologyBeforeTessellationI& t = serial.getTopology();
  ASSERT_EQ(s.getNumCells(), t.getNumCells());
  EXPECT_EQ(s.getEndNodeId(), t.getEndNodeId());
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    ASSERT_EQ(s.getCell(c)->getNodeIds(), t.getCell(c)->getNodeIds()) << c;
    ASSERT_EQ(s.getCell(c)->getFirstLocalNodes(), t.getCell(c)->getFirstLocalNodes()) << c;
    ASSERT_EQ(s.getCell(c)->getSecondLocalNodes(), t.getCell(c)->getSecondLocalNodes()) << c;
    ASSERT_EQ(s.getCell(c)->getParentCell(), t.getCell(c)->getParentCell()) << c;
    ASSERT_EQ(s.getCell(c)->getParentCellIndex(), t.getCell(c)->getParentCellIndex()) << c;
  }
}

TEST(KxIsosurfPolygonChunks, MergeEqualsTheSerialBuild) {
  const std::size_t numPolygons = 3000;
  std::vector<std::size_t> ordered(2 * numPolygons + 4);
  for (std::size_t i = 0; i < ordered.size(); ++i) ordered[i] = 5 + i;
  std::vector<std::size_t> shuffled = ordered;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(4));
  struct Case {
    const char* name;
    const std::vector<std::size_t>& ids;
    std::size_t numChunks;
  };
  const Case cases[] = {{"ids that follow the polygons", ordered, 20},
                        {"ids that follow the polygons, two chunks", ordered, 2},
                        {"shuffled ids", shuffled, 40},
                        {"shuffled ids, three chunks", shuffled, 3},
                        {"more chunks than polygons", shuffled, 4000}};
  app::HexCell parents[3];
  // Each case reuses the storage of the one before. Each runs on the heap's storage, then on a
  // slab laid out for an even share of cells per chunk, which the uneven chunks outgrow.
  KxIsosurfPolygonChunks chunks;
  for (const Case& c : cases) {
    for (const std::size_t cellsPerChunk : {std::size_t(0), numPolygons / c.numChunks + 1}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(cellsPerChunk);
      const std::vector<Polygon> polygons = makePolygons(numPolygons, c.ids);
      KeIsosurfMeshBeforeTessellationI serial;
      serial.reset(1000);
      for (const Polygon& polygon : polygons) add(serial, polygon, parents);

      chunks.prepare(c.numChunks, 5, 5 + c.ids.size(), cellsPerChunk);
      // Uneven chunks, some empty: chunk k takes (k mod 5) halves of an even share, the last the
      // rest.
      std::size_t next = 0;
      for (std::size_t k = 0; k < c.numChunks; ++k) {
        const std::size_t share =
            std::min(numPolygons - next, (k % 5) * numPolygons / (2 * c.numChunks));
        const std::size_t end = k + 1 == c.numChunks ? numPolygons : next + share;
        KxIsosurfPolygonChunk& chunk = chunks.getChunk(k);
        chunk.reset(end - next);
        for (; next < end; ++next) add(chunk, polygons[next], parents);
        chunks.finishChunk(chunk);
      }
      KeIsosurfMeshBeforeTessellationI merged;
      merged.reset(1000);
      chunks.mergeInto(merged, c.numChunks);
      expectSame(merged, serial);
    }
  }
}

}  // namespace

}  // namespace test_kx_isosurf_polygon_chunks
