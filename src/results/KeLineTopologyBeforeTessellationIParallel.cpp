// The parallel build of a line topology from skin faces: the faces' edges gathered in fixed
// chunks, each range of the table's buckets replayed on its own, then the cells of each range.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"
#include "results/KeLineTopologyBeforeTessellationI.h"
#include "results/KxLineFaceEdges.h"

namespace {

// Skin faces per chunk of the parallel build. Chunks are fixed by face index, never by thread.
constexpr std::size_t kLineFacesPerChunk = 1024;

// body(first, end) for every range of [0, n) of grain items or more, on the module's arena.
template <typename Body>
void forGrainedRanges(std::size_t n, std::size_t grain, const Body& body) {
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, n, grain),
      [&body](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); }, partitioner);
}

// Rethrows the first of the errors caught, in the order of the list.
void rethrowFirst(const std::vector<std::exception_ptr>& errors) {
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace

void KeLineTopologyBeforeTessellationIFromVolume::buildFromFaces(std::size_t numFaces,
                                                                 const FaceAt& faceAt,
                                                                 bool parallel) {
  if (parallel && numFaces > kLineFacesPerChunk) {
    buildInParallel(numFaces, faceAt);
    return;
  }
  buildSerially(numFaces, faceAt);
}

// The serial table's buckets, cut into ranges ("parts") of consecutive buckets. Equal edges share
// a bucket, and the table's order is bucket by bucket, so each part replays its own edges in face
// order with the table's rules and lists what stays as the table would.
class KeLineTopologyBeforeTessellationIFromVolume::ParallelBuild {
 public:
  ParallelBuild(KeLineTopologyBeforeTessellationIFromVolume& topology, std::size_t numFaces,
                const FaceAt& faceAt)
      : m_topology(topology),
        m_numFaces(numFaces),
        m_faceAt(faceAt),
        m_numBuckets(static_cast<std::uint32_t>(KxHashTablePrimes::getBucketCount(2 * numFaces))),
        m_numParts(
            std::min<std::size_t>(256, std::max<std::size_t>(1, numFaces / kLineFacesPerChunk))) {}

  // Pass: the edges of each chunk of faces in face order, grouped by part (a stable counting
  // sort).
  void gatherChunks() {
    const std::size_t numChunks = (m_numFaces + kLineFacesPerChunk - 1) / kLineFacesPerChunk;
    m_chunks.resize(numChunks);
    std::vector<std::exception_ptr> errors(numChunks);
    forGrainedRanges(numChunks, 1, [&](std::size_t first, std::size_t end) {
      Scratch scratch;
      for (std::size_t c = first; c < end; ++c) {
        try {
          gatherChunk(c, scratch);
        } catch (...) {
          errors[c] = std::current_exception();
        }
      }
    });
    rethrowFirst(errors);
  }

  // Pass: each part's chains, as the table links them (the latest insertion first), and the lines
  // that stay in the table's order. Frees the chunks.
  void replayParts() {
    m_lines.resize(m_numParts);
    forGrainedRanges(m_numParts, 1, [&](std::size_t first, std::size_t end) {
      std::vector<std::uint32_t> heads;
      std::vector<Node> nodes;
      for (std::size_t p = first; p < end; ++p) replayPart(p, heads, nodes);
    });
    std::vector<Chunk>().swap(m_chunks);
  }

  // Pass: the cells of each part, appended part after part; whether a parent splits is asked
  // once per cell (a racing second ask gets the same answer).
  void buildCells() {
    const std::size_t numCells = m_topology.m_topology->getNumCells();
    const std::unique_ptr<std::atomic<unsigned char>[]> known(
        new std::atomic<unsigned char>[numCells]);
    forGrainedRanges(numCells, 1 << 16, [&](std::size_t first, std::size_t end) {
      for (std::size_t i = first; i < end; ++i) known[i].store(0, std::memory_order_relaxed);
    });
    std::vector<CellBlock> blocks(m_numParts);
    std::vector<std::exception_ptr> errors(m_numParts);
    forGrainedRanges(m_numParts, 1, [&](std::size_t first, std::size_t end) {
      std::vector<std::size_t> scratch;
      for (std::size_t p = first; p < end; ++p) {
        try {
          buildPartCells(p, known.get(), numCells, blocks[p], scratch);
        } catch (...) {
          errors[p] = std::current_exception();
        }
      }
    });
    rethrowFirst(errors);
    m_topology.appendBlocks(blocks);
  }

 private:
  struct Met {
    KxVCellEdge edge;
    std::uint32_t bucket;
  };
  struct Chunk {
    std::vector<Met> edges;
    std::vector<std::size_t> partStarts;
  };
  // A part's chain link.
  struct Node {
    KxVCellEdge edge;
    std::uint32_t next;
  };
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Scratch {
    std::vector<std::size_t> ids;
    std::vector<Met> met;
    std::vector<std::size_t> next;
  };

  std::size_t partOf(std::uint32_t bucket) const {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(bucket) * m_numParts / m_numBuckets);
  }
  std::uint32_t firstBucket(std::size_t part) const {
    return static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(part) * m_numBuckets + m_numParts - 1) / m_numParts);
  }

  // Chunk c's edges met in face order, then sorted by part into m_chunks[c].
  void gatherChunk(std::size_t c, Scratch& s) {
    s.met.clear();
    const std::size_t faceEnd = std::min(m_numFaces, (c + 1) * kLineFacesPerChunk);
    for (std::size_t i = c * kLineFacesPerChunk; i < faceEnd; ++i) {
      const KeXSkinCellBeforeTessellation* face = m_faceAt(i);
      const std::size_t owner = face->getParentCellIndex(), facet = face->getFacet();
      kxAddFaceEdges(*face, s.ids, [&](std::size_t a, std::size_t b) {
        Met m{KxVCellEdge(a, b, owner, facet), 0};
        m.bucket = KxEdge::computeHashCode()(m.edge) % m_numBuckets;
        s.met.push_back(m);
      });
    }
    Chunk& chunk = m_chunks[c];
    chunk.partStarts.assign(m_numParts + 1, 0);
    for (const Met& m : s.met) ++chunk.partStarts[partOf(m.bucket) + 1];
    for (std::size_t p = 0; p < m_numParts; ++p) chunk.partStarts[p + 1] += chunk.partStarts[p];
    s.next.assign(chunk.partStarts.begin(), chunk.partStarts.end() - 1);
    chunk.edges.resize(s.met.size());
    for (const Met& m : s.met) chunk.edges[s.next[partOf(m.bucket)]++] = m;
  }

  // Part p's edges of every chunk replayed under the table's rules, into m_lines[p].
  void replayPart(std::size_t p, std::vector<std::uint32_t>& heads, std::vector<Node>& nodes) {
    const std::uint32_t lo = firstBucket(p), hi = firstBucket(p + 1);
    heads.assign(hi - lo, kNone);
    nodes.clear();
    for (const Chunk& chunk : m_chunks) {
      for (std::size_t k = chunk.partStarts[p]; k < chunk.partStarts[p + 1]; ++k) {
        const Met& m = chunk.edges[k];
        std::uint32_t* head = &heads[m.bucket - lo];
        std::uint32_t previous = kNone;
        std::uint32_t r = *head;
        while (r != kNone && nodes[r].edge != m.edge) {
          previous = r;
          r = nodes[r].next;
        }
        if (r == kNone) {
          nodes.push_back(Node{m.edge, *head});
          *head = static_cast<std::uint32_t>(nodes.size() - 1);
        } else if (m_topology.onRepeat(nodes[r].edge, m.edge)) {
          if (previous == kNone) {
            *head = nodes[r].next;
          } else {
            nodes[previous].next = nodes[r].next;
          }
        }
      }
    }
    std::vector<KxVCellEdge>& out = m_lines[p];
    for (std::uint32_t b = 0; b < hi - lo; ++b) {
      for (std::uint32_t r = heads[b]; r != kNone; r = nodes[r].next) {
        if (m_topology.isLine(nodes[r].edge)) out.push_back(nodes[r].edge);
      }
    }
  }

  // Part p's cells into block; known[cell] is 0 until asked, then 1 (whole) or 2 (split).
  void buildPartCells(std::size_t p, std::atomic<unsigned char>* known, std::size_t numCells,
                      CellBlock& block, std::vector<std::size_t>& scratch) {
    const KiVolumeTopologyExplicitI* topology = m_topology.m_topology;
    auto ask = [&](std::size_t cellId) {
      const KiVolumeCell* parent = topology->getCell(cellId);
      if (parent == nullptr) return false;
      scratch.assign(std::max<std::size_t>(24, 4 * parent->getNumNodes()), 0);
      return parent->getSubTetrahedronNodesIndex(scratch) > 0;
    };
    block.order.reserve(m_lines[p].size());
    block.straight.reserve(m_lines[p].size());
    for (const KxVCellEdge& e : m_lines[p]) {
      bool splits;
      if (e.value < numCells) {
        const unsigned char seen = known[e.value].load(std::memory_order_relaxed);
        splits = seen != 0 ? seen == 2 : ask(e.value);
        if (seen == 0) known[e.value].store(splits ? 2 : 1, std::memory_order_relaxed);
      } else {
        splits = ask(e.value);
      }
      m_topology.addEdgeCell(block, e, splits);
    }
    std::vector<KxVCellEdge>().swap(m_lines[p]);
  }

  KeLineTopologyBeforeTessellationIFromVolume& m_topology;
  const std::size_t m_numFaces;
  const FaceAt& m_faceAt;
  const std::uint32_t m_numBuckets;
  const std::size_t m_numParts;
  std::vector<Chunk> m_chunks;
  std::vector<std::vector<KxVCellEdge>> m_lines;
};

void KeLineTopologyBeforeTessellationIFromVolume::buildInParallel(std::size_t numFaces,
                                                                  const FaceAt& faceAt) {
  clear();
  m_edges.reset(0);
  ParallelBuild build(*this, numFaces, faceAt);
  build.gatherChunks();
  build.replayParts();
  build.buildCells();
}
