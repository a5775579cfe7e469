// Isosurface polygons of a structured grid: crossing rows, marching cases and edge tables.
#include "isovalue/KxIsosurfGridCutter.h"

#include <algorithm>
#include <limits>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"
#include "framework/KxTaskArena.h"
#include "gridlux/KxHexahedronCellImplicit.h"
#include "isovalue/KeIsosurfMeshBeforeTessellationI.h"
#include "isovalue/KxPieceStarts.h"

namespace {

// Slabs per thread of the arena in parallel: layers cut unequal amounts of surface.
constexpr std::size_t kSlabsPerThread = 4;
constexpr std::uint32_t kOwnedEdge = std::numeric_limits<std::uint32_t>::max();

// Corner of local node l of the hexahedron: bit 0 i, bit 1 j, bit 2 k.
constexpr unsigned kCorner[8] = {0, 1, 3, 2, 4, 5, 7, 6};

// Bits [q, q + n) of the sign words as the low n bits of a word (1 <= n <= 64); reads no word
// past the one holding bit q + n - 1.
inline std::uint64_t gridSignWindow(const std::uint64_t* words, std::size_t q, std::size_t n) {
  const std::size_t s = q & 63;
  const std::uint64_t* w = words + (q >> 6);
  std::uint64_t bits = w[0] >> s;
  if (s + n > 64) bits |= w[1] << (64 - s);
  return n == 64 ? bits : bits & ((std::uint64_t{1} << n) - 1);
}

}  // namespace

// The marching table of the hexahedron as edges of the grid: per case, its polygons' sizes and
// per vertex the local ends (smaller node id first), the edge's axis and its first end's corner.
struct KxIsosurfGridCutter::Table {
  struct Vertex {
    std::uint8_t first;
    std::uint8_t second;
    std::uint8_t axis;
    std::uint8_t corner;
  };
  struct Case {
    std::uint32_t firstPolygon = 0;
    std::uint32_t numPolygons = 0;
  };
  Case cases[256];
  // Per polygon of every case, in order: its vertex count; the vertices follow one another.
  std::vector<std::uint8_t> sizes;
  std::vector<std::uint32_t> firstVertex;
  std::vector<Vertex> vertices;

  // False when a pair of the table is not a cell edge.
  bool build() {
    const KxHexahedronCellImplicit cell;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    const std::size_t separator = static_cast<std::size_t>(-1);
    for (unsigned c = 0; c < 256; ++c) {
      pairs.clear();
      cell.getIsosurfTopology(static_cast<unsigned char>(c), pairs);
      cases[c].firstPolygon = static_cast<std::uint32_t>(sizes.size());
      std::size_t open = 0;
      auto close = [&] {
        sizes.push_back(static_cast<std::uint8_t>(open));
        firstVertex.push_back(static_cast<std::uint32_t>(vertices.size() - open));
        open = 0;
      };
      for (const auto& pair : pairs) {
        if (pair.first == separator && pair.second == separator) {
          close();
          continue;
        }
        if (pair.first >= 8 || pair.second >= 8 || open == 255) return false;
        const unsigned a = kCorner[pair.first];
        const unsigned b = kCorner[pair.second];
        const unsigned differ = a ^ b;
        if (differ != 1 && differ != 2 && differ != 4) return false;
        const bool aFirst = (a & differ) == 0;
        Vertex v;
        v.first = static_cast<std::uint8_t>(aFirst ? pair.first : pair.second);
        v.second = static_cast<std::uint8_t>(aFirst ? pair.second : pair.first);
        v.axis = static_cast<std::uint8_t>(differ == 1 ? 0 : differ == 2 ? 1 : 2);
        v.corner = static_cast<std::uint8_t>(aFirst ? a : b);
        vertices.push_back(v);
        ++open;
      }
      // The engine closes the last polygon after the pairs, also an empty one.
      if (!pairs.empty()) close();
      cases[c].numPolygons = static_cast<std::uint32_t>(sizes.size()) - cases[c].firstPolygon;
    }
    return true;
  }
};

// What one slab cut: edges in order of first use with their ends and factors, vertices, polygons,
// and the edges of its bottom and top node layers (k and i edges) by place, sorted.
struct KxIsosurfGridCutter::Slab {
  struct Polygon {
    std::size_t cell;
    std::size_t firstVertex;
    std::size_t numVertices;
  };
  using Placed = std::pair<std::size_t, std::uint32_t>;

  std::vector<std::pair<std::size_t, std::size_t>> edgeEnds;
  std::vector<double> factors;
  KeIsosurfTopologyBeforeTessellationI::VertexLists::List vertexEdges;
  KeIsosurfTopologyBeforeTessellationI::VertexLists::List firstLocal;
  KeIsosurfTopologyBeforeTessellationI::VertexLists::List secondLocal;
  std::vector<Polygon> polygons;
  std::vector<Placed> bottom;
  std::vector<Placed> top;
  // Pass 2: per edge, the previous slab's edge it repeats (kOwnedEdge: its own) and the rank
  // among the slab's own edges.
  std::vector<std::uint32_t> owner;
  std::vector<std::uint32_t> rank;
  std::size_t numOwned = 0;

  void clear() {
    edgeEnds.clear();
    factors.clear();
    vertexEdges.clear();
    firstLocal.clear();
    secondLocal.clear();
    polygons.clear();
    bottom.clear();
    top.clear();
  }
};

// Edge tables of one thread: per node layer, the i and j edges of each node (slot 2 n + axis),
// and the k edges of a cell layer (slot n), n = i + (ni + 1) j. An entry is a stamp (high half)
// and a local edge: entries of other stamps are empty, so no table is cleared between layers.
struct KxIsosurfGridCutter::Layers {
  std::vector<std::uint64_t> below;
  std::vector<std::uint64_t> above;
  std::vector<std::uint64_t> upward;
  std::uint64_t belowStamp = 0;
  std::uint64_t aboveStamp = 0;
  std::uint64_t upwardStamp = 0;
  std::uint64_t lastStamp = 0;

  void size(std::size_t nodesPerLayer) {
    if (below.size() < 2 * nodesPerLayer) {
      below.resize(2 * nodesPerLayer, 0);
      above.resize(2 * nodesPerLayer, 0);
    }
    if (upward.size() < nodesPerLayer) upward.resize(nodesPerLayer, 0);
  }
  std::uint64_t nextStamp() {
    if (lastStamp == std::numeric_limits<std::uint32_t>::max()) {
      std::fill(below.begin(), below.end(), 0);
      std::fill(above.begin(), above.end(), 0);
      std::fill(upward.begin(), upward.end(), 0);
      lastStamp = 0;
    }
    return ++lastStamp;
  }
  // Before the slab's first cell layer (fresh tables) or the next one (the upper node layer
  // becomes the lower).
  void startLayer(bool first) {
    if (first) {
      belowStamp = nextStamp();
    } else {
      below.swap(above);
      belowStamp = aboveStamp;
    }
    aboveStamp = nextStamp();
    upwardStamp = nextStamp();
  }
};

struct KxIsosurfGridCutter::PerThread {
  tbb::enumerable_thread_specific<Layers> layers;
};

// The inputs of one cut.
struct KxIsosurfGridCutter::Run {
  std::size_t ni, nj, nk;
  const std::uint64_t* signs;
  const KiScalardSetIjk* values;
  double level;
  const Table* table;
};

KxIsosurfGridCutter::KxIsosurfGridCutter() : m_layers(std::make_unique<PerThread>()) {}

KxIsosurfGridCutter::~KxIsosurfGridCutter() = default;

bool KxIsosurfGridCutter::accepts(std::size_t ni, std::size_t nj, std::size_t nk) {
  if (!m_tableChecked) {
    auto table = std::make_unique<Table>();
    if (table->build()) m_table = std::move(table);
    m_tableChecked = true;
  }
  if (!m_table) return false;
  // Local edges are numbered in 32 bits: a slab has fewer edges than three per node.
  const double nodes =
      static_cast<double>(ni + 1) * static_cast<double>(nj + 1) * static_cast<double>(nk + 1);
  return 3.0 * nodes < static_cast<double>(kOwnedEdge);
}

void KxIsosurfGridCutter::cut(KeIsosurfMeshBeforeTessellationI& result,
                              const KiVolumeTopologyExplicitI& topology, std::size_t ni,
                              std::size_t nj, std::size_t nk, const std::uint64_t* signs,
                              const KiScalardSetIjk& values, double level, bool parallel) {
  if (ni == 0 || nj == 0 || nk == 0) {
    result.getInterpolatedGeometry().assignEdges(0);
    result.getPolygonTopology().resizeCells(0, 0, 0);
    return;
  }
  const Run run{ni, nj, nk, signs, &values, level, m_table.get()};
  std::size_t numSlabs = 1;
  if (parallel && !KxParallel::isSerial()) {
    numSlabs =
        std::min(nk, kSlabsPerThread * std::max<std::size_t>(1, KxTaskArena::getMaxConcurrency()));
  }
  while (m_slabs.size() < numSlabs) m_slabs.push_back(std::make_unique<Slab>());
  auto slabBegin = [&](std::size_t s) { return s * nk / numSlabs; };
  const std::size_t nodesPerLayer = (ni + 1) * (nj + 1);

  // body(s) for every slab, in parallel when there are several.
  auto forSlabs = [&](const auto& body) {
    if (numSlabs == 1) {
      body(std::size_t{0});
      return;
    }
    tbb::simple_partitioner partitioner;
    KxParallel::parallelFor(
        tbb::blocked_range<std::size_t>(0, numSlabs, 1),
        [&body](const tbb::blocked_range<std::size_t>& r) {
          for (std::size_t s = r.begin(); s < r.end(); ++s) body(s);
        },
        partitioner);
  };

  forSlabs([&](std::size_t s) {
    Layers& layers = m_layers->layers.local();
    layers.size(nodesPerLayer);
    cutSlab(run, *m_slabs[s], layers, slabBegin(s), slabBegin(s + 1));
  });
  forSlabs([&](std::size_t s) { matchSlab(s); });

  kxAssignPieceStarts(
      numSlabs,
      [&](std::size_t s) {
        const Slab& slab = *m_slabs[s];
        return std::array<std::size_t, 3>{slab.numOwned, slab.polygons.size(),
                                          slab.vertexEdges.size()};
      },
      m_nodeBegin, m_polygonBegin, m_vertexBegin);
  m_numSlabs = numSlabs;
  const std::size_t numNodes = m_nodeBegin[numSlabs];
  KeIsosurfTopologyBeforeTessellationI& cells = result.getPolygonTopology();
  if (numSlabs == 1) {
    // A single slab's local edges are the nodes: its vertex lists become the result's as they
    // are, so that resizeCells finds them at their size.
    Slab& slab = *m_slabs[0];
    KeIsosurfTopologyBeforeTessellationI::VertexLists& vertices = cells.getVertexLists();
    vertices.nodeIds.swap(slab.vertexEdges);
    vertices.firstLocal.swap(slab.firstLocal);
    vertices.secondLocal.swap(slab.secondLocal);
  }
  result.getInterpolatedGeometry().assignEdges(numNodes);
  cells.resizeCells(m_polygonBegin[numSlabs], m_vertexBegin[numSlabs], numNodes);
  forSlabs([&](std::size_t s) { writeSlab(s, result, topology); });
}

// One slab's cut, cell layer by cell layer: the crossed cells of each row of 64 cells from the
// sign words, and per crossed cell its polygons, each vertex on the edge the slab numbered where
// it first met it (the layers' tables find an edge met before).
struct KxIsosurfGridCutter::SlabCut {
  const Table& table;
  const KiScalardSetIjk& values;
  const double level;
  const std::uint64_t* signs;
  const std::size_t ni, nj, rowNodes, layerNodes;
  Slab& slab;
  Layers& layers;
  // Node id offsets of the local nodes from a cell's first node.
  std::size_t localOffset[8];

  SlabCut(const Run& run, Slab& slabToFill, Layers& layerTables)
      : table(*run.table),
        values(*run.values),
        level(run.level),
        signs(run.signs),
        ni(run.ni),
        nj(run.nj),
        rowNodes(run.ni + 1),
        layerNodes((run.ni + 1) * (run.nj + 1)),
        slab(slabToFill),
        layers(layerTables) {
    // Node id offsets of the corners (bit 0 i, bit 1 j, bit 2 k).
    std::size_t cornerOffset[8];
    for (unsigned c = 0; c < 8; ++c) {
      cornerOffset[c] = (c & 1u) + ((c >> 1) & 1u) * rowNodes + ((c >> 2) & 1u) * layerNodes;
    }
    for (unsigned l = 0; l < 8; ++l) localOffset[l] = cornerOffset[kCorner[l]];
  }

  // The crossed cells of cell layer k; bottomLayer and topLayer: whether k is the slab's first
  // or last layer.
  void cutLayer(std::size_t k, bool bottomLayer, bool topLayer) {
    for (std::size_t j = 0; j < nj; ++j) {
      const std::size_t row = rowNodes * (j + (nj + 1) * k);
      const std::size_t rowJ = row + rowNodes;
      const std::size_t rowK = row + layerNodes;
      const std::size_t rowJK = rowK + rowNodes;
      for (std::size_t i0 = 0; i0 < ni; i0 += 64) {
        const std::size_t n = std::min<std::size_t>(64, ni - i0);
        // Sign bits of the cells' local nodes 0 .. 7, cell i0 + t at bit t.
        const std::uint64_t w[8] = {
            gridSignWindow(signs, row + i0, n),       gridSignWindow(signs, row + i0 + 1, n),
            gridSignWindow(signs, rowJ + i0 + 1, n),  gridSignWindow(signs, rowJ + i0, n),
            gridSignWindow(signs, rowK + i0, n),      gridSignWindow(signs, rowK + i0 + 1, n),
            gridSignWindow(signs, rowJK + i0 + 1, n), gridSignWindow(signs, rowJK + i0, n)};
        const std::uint64_t any = w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7];
        const std::uint64_t all = w[0] & w[1] & w[2] & w[3] & w[4] & w[5] & w[6] & w[7];
        std::uint64_t crossing = any & ~all;
        while (crossing != 0) {
          const auto t = static_cast<unsigned>(__builtin_ctzll(crossing));
          crossing &= crossing - 1;
          unsigned caseId = 0;
          for (unsigned l = 0; l < 8; ++l) caseId |= static_cast<unsigned>((w[l] >> t) & 1u) << l;
          cutCell(i0 + t, j, k, row + i0 + t, table.cases[caseId], bottomLayer, topLayer);
        }
      }
    }
  }

  // The polygons of case entry in cell (i, j, k), whose first node is firstNode.
  void cutCell(std::size_t i, std::size_t j, std::size_t k, std::size_t firstNode,
               const Table::Case& entry, bool bottomLayer, bool topLayer) {
    const std::size_t cellId = i + ni * (j + nj * k);
    for (std::uint32_t p = entry.firstPolygon; p < entry.firstPolygon + entry.numPolygons; ++p) {
      const std::size_t start = slab.vertexEdges.size();
      const std::size_t count = table.sizes[p];
      const Table::Vertex* vertex = &table.vertices[table.firstVertex[p]];
      for (std::size_t q = 0; q < count; ++q, ++vertex) {
        slab.vertexEdges.push_back(edgeOf(*vertex, i, j, k, firstNode, bottomLayer, topLayer));
        slab.firstLocal.push_back(vertex->first);
        slab.secondLocal.push_back(vertex->second);
      }
      // As the engine does, a polygon of fewer than three vertices is dropped and its edges keep
      // their nodes.
      if (count >= 3) {
        slab.polygons.push_back(Slab::Polygon{cellId, start, count});
      } else {
        slab.vertexEdges.resize(start);
        slab.firstLocal.resize(start);
        slab.secondLocal.resize(start);
      }
    }
  }

  // The slab's edge of vertex in cell (i, j, k): the one the layers' tables hold, else a new
  // edge with its ends and factor (and its key when it lies in the slab's bottom or top layer).
  std::uint32_t edgeOf(const Table::Vertex& vertex, std::size_t i, std::size_t j, std::size_t k,
                       std::size_t firstNode, bool bottomLayer, bool topLayer) {
    const unsigned corner = vertex.corner;
    const std::size_t ci = i + (corner & 1u);
    const std::size_t cj = j + ((corner >> 1) & 1u);
    const std::size_t ck = k + ((corner >> 2) & 1u);
    const std::size_t place = ci + rowNodes * cj;
    std::uint64_t* entrySlot;
    std::uint64_t stamp;
    if (vertex.axis == 2) {
      entrySlot = &layers.upward[place];
      stamp = layers.upwardStamp;
    } else if (ck == k) {
      entrySlot = &layers.below[2 * place + vertex.axis];
      stamp = layers.belowStamp;
    } else {
      entrySlot = &layers.above[2 * place + vertex.axis];
      stamp = layers.aboveStamp;
    }
    if ((*entrySlot >> 32) == stamp) return static_cast<std::uint32_t>(*entrySlot);
    const auto edge = static_cast<std::uint32_t>(slab.edgeEnds.size());
    *entrySlot = stamp << 32 | edge;
    const std::size_t a = firstNode + localOffset[vertex.first];
    const std::size_t b = firstNode + localOffset[vertex.second];
    slab.edgeEnds.emplace_back(a, b);
    const double va = values.get(ci, cj, ck);
    const double vb =
        values.get(ci + (vertex.axis == 0), cj + (vertex.axis == 1), ck + (vertex.axis == 2));
    slab.factors.push_back(va != vb ? (va - level) / (va - vb) : 0.0);
    if (vertex.axis != 2) {
      const std::size_t key = 2 * a + vertex.axis;
      if (ck == k && bottomLayer) slab.bottom.emplace_back(key, edge);
      if (ck != k && topLayer) slab.top.emplace_back(key, edge);
    }
    return edge;
  }
};

void KxIsosurfGridCutter::cutSlab(const Run& run, Slab& slab, Layers& layers, std::size_t k0,
                                  std::size_t k1) const {
  slab.clear();
  SlabCut cut(run, slab, layers);
  for (std::size_t k = k0; k < k1; ++k) {
    layers.startLayer(k == k0);
    cut.cutLayer(k, k == k0, k + 1 == k1);
  }
  std::sort(slab.bottom.begin(), slab.bottom.end());
  std::sort(slab.top.begin(), slab.top.end());
}

void KxIsosurfGridCutter::matchSlab(std::size_t s) {
  Slab& slab = *m_slabs[s];
  const std::size_t numEdges = slab.edgeEnds.size();
  slab.owner.assign(numEdges, kOwnedEdge);
  // An edge met by the previous slab lies in the node layer between the two: the previous slab
  // met it first.
  if (s > 0) {
    const std::vector<Slab::Placed>& below = m_slabs[s - 1]->top;
    auto other = below.begin();
    for (const Slab::Placed& placed : slab.bottom) {
      while (other != below.end() && other->first < placed.first) ++other;
      if (other != below.end() && other->first == placed.first) {
        slab.owner[placed.second] = other->second;
      }
    }
  }
  slab.rank.resize(numEdges);
  std::uint32_t owned = 0;
  for (std::size_t e = 0; e < numEdges; ++e) {
    if (slab.owner[e] == kOwnedEdge) slab.rank[e] = owned++;
  }
  slab.numOwned = owned;
}

void KxIsosurfGridCutter::writeSlab(std::size_t s, KeIsosurfMeshBeforeTessellationI& result,
                                    const KiVolumeTopologyExplicitI& topology) {
  Slab& slab = *m_slabs[s];
  KeInterpolatedGeometryI& geometry = result.getInterpolatedGeometry();
  KeIsosurfTopologyBeforeTessellationI& cells = result.getPolygonTopology();
  KeIsosurfTopologyBeforeTessellationI::VertexLists& vertices = cells.getVertexLists();
  const std::size_t nodeBegin = m_nodeBegin[s];
  const std::size_t numEdges = slab.edgeEnds.size();
  const std::size_t previousBegin = s > 0 ? m_nodeBegin[s - 1] : 0;
  const std::uint32_t* previousRank = s > 0 ? m_slabs[s - 1]->rank.data() : nullptr;
  // The final node of each edge replaces its first end, which setEdge has read.
  for (std::size_t e = 0; e < numEdges; ++e) {
    std::size_t node;
    if (slab.owner[e] == kOwnedEdge) {
      node = nodeBegin + slab.rank[e];
      geometry.setEdge(node, slab.edgeEnds[e].first, slab.edgeEnds[e].second, slab.factors[e]);
    } else {
      node = previousBegin + previousRank[slab.owner[e]];
    }
    slab.edgeEnds[e].first = node;
  }
  const std::size_t first = m_vertexBegin[s];
  // A single slab's vertex lists are already the result's.
  if (m_numSlabs > 1) {
    for (std::size_t v = 0; v < slab.vertexEdges.size(); ++v) {
      vertices.nodeIds[first + v] = slab.edgeEnds[slab.vertexEdges[v]].first;
    }
    std::copy(slab.firstLocal.begin(), slab.firstLocal.end(), vertices.firstLocal.begin() + first);
    std::copy(slab.secondLocal.begin(), slab.secondLocal.end(),
              vertices.secondLocal.begin() + first);
  }
  if (slab.polygons.empty()) return;
  // The engine's parents are the cell objects the topology hands this thread; it is left
  // holding the slab's last cut cell, as after cutting the cells one by one.
  const KiVolumeCell* parent = topology.getCell(slab.polygons.back().cell);
  std::size_t slot = m_polygonBegin[s];
  for (const Slab::Polygon& polygon : slab.polygons) {
    cells.assignCell(slot++, parent, polygon.cell, first + polygon.firstVertex,
                     polygon.numVertices);
  }
}
