// Bulk form of the basic tessellator's surface pass.
#include "results/KxBasicTessellation.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxLargeArray.h"
#include "framework/KxParallel.h"
#include "results/KeLineTopologyBeforeTessellationI.h"
#include "results/KxTessellatorBasic.h"

namespace {

// Cells per chunk of the parallel form. Chunks are fixed by cell index, never by thread, so the
// result does not depend on scheduling.
constexpr std::size_t kCellsPerChunk = 2048;

// The output records of a run of cells, as the basic tessellator writes them: input node ids,
// the size of each output cell, and the source cell of each.
struct Records {
  std::vector<std::size_t> ids;
  std::vector<std::size_t> sizes;
  std::vector<std::size_t> sources;
  // A record the bulk form does not write as the tessellator would: an id at or above the node
  // array, or a line cell of other than two nodes without sub-edges (which the output refuses).
  bool fallBack = false;

  // Appends the records of cells [first, end). triangles is the caller's buffer.
  void read(const KeSurfaceTopologyBeforeTessellationI& cells, std::size_t first, std::size_t end,
            std::size_t arrayIds, std::vector<std::size_t>& triangles) {
    for (std::size_t q = first; q < end; ++q) {
      const KeXSurfaceCellBeforeTessellation* cell = cells.getCell(q);
      const std::size_t n = cell->getNumNodes();
      // A planar triangulation of n nodes has fewer than 2n triangles: room for any honest cell.
      triangles.assign(std::max<std::size_t>(24, 6 * n), 0);
      const std::size_t numTriangles = cell->getSubTriangleNodesIndex(triangles);
      if (3 * numTriangles > triangles.size()) {
        throw std::out_of_range(
            "KxTessellatorBasic: a cell reported more sub-triangles than it wrote");
      }
      const std::size_t source = cell->getParentCellIndex();
      auto add = [&](std::size_t local) {
        const std::size_t id = cell->getNodeIndex(local);
        if (id >= arrayIds) fallBack = true;
        ids.push_back(id);
      };
      if (numTriangles == 0) {
        for (std::size_t j = 0; j < n; ++j) add(j);
        sizes.push_back(n);
        sources.push_back(source);
      }
      for (std::size_t t = 0; t < numTriangles; ++t) {
        for (std::size_t j = 0; j < 3; ++j) add(triangles[3 * t + j]);
        sizes.push_back(3);
        sources.push_back(source);
      }
    }
  }

  // The same for line cells [first, end): their sub-edges, else the whole two-node cell. edges is
  // the caller's buffer.
  void read(const KeLineTopologyBeforeTessellationI& cells, std::size_t first, std::size_t end,
            std::size_t arrayIds, std::vector<std::size_t>& edges) {
    // Most cells are straight volume edges, two ids each without sub-edges: the leading run of
    // them is written into lists sized for it, without virtual calls.
    const std::size_t firstId = ids.size(), firstRecord = sizes.size();
    ids.resize(firstId + 2 * (end - first));
    sizes.resize(firstRecord + (end - first), 2);
    sources.resize(firstRecord + (end - first));
    std::size_t q = first;
    for (std::size_t* id = ids.data() + firstId; q < end; ++q, id += 2) {
      const KeLineCellBeforeTessellation* cell = cells.getCellBeforeTessellation(q);
      if (typeid(*cell) != typeid(KeSLineCellBeforeTessellationFromVolume)) break;
      const auto* straight = static_cast<const KeSLineCellBeforeTessellationFromVolume*>(cell);
      id[0] = straight->getNodeIndex(0);
      id[1] = straight->getNodeIndex(1);
      if (id[0] >= arrayIds || id[1] >= arrayIds) fallBack = true;
      sources[firstRecord + (q - first)] = straight->getParentCellIndex();
    }
    ids.resize(firstId + 2 * (q - first));
    sizes.resize(firstRecord + (q - first));
    sources.resize(firstRecord + (q - first));
    for (; q < end; ++q) {
      const KeLineCellBeforeTessellation* cell = cells.getCellBeforeTessellation(q);
      const std::size_t n = cell->getNumNodes();
      // A chain of n nodes has at most n - 1 edges of two indices each.
      edges.assign(std::max<std::size_t>(24, 2 * n), 0);
      const std::size_t numEdges = cell->getSubEdgeNodesIndex(edges);
      if (2 * numEdges > edges.size()) {
        throw std::out_of_range("KxTessellatorBasic: a cell reported more sub-edges than it wrote");
      }
      const std::size_t source = cell->getParentCellIndex();
      auto add = [&](std::size_t local) {
        const std::size_t id = cell->getNodeIndex(local);
        if (id >= arrayIds) fallBack = true;
        ids.push_back(id);
      };
      if (numEdges == 0) {
        if (n != 2) fallBack = true;
        for (std::size_t j = 0; j < n; ++j) add(j);
        sizes.push_back(n);
        sources.push_back(source);
      }
      for (std::size_t e = 0; e < numEdges; ++e) {
        add(edges[2 * e]);
        add(edges[2 * e + 1]);
        sizes.push_back(2);
        sources.push_back(source);
      }
    }
  }
};

// The parts of the result, handed to the mesh at the end.
struct Result {
  std::vector<std::size_t> nodeIds;
  std::vector<std::size_t> cellOffsets;
  std::vector<std::size_t> cellSources;
  std::vector<KbVec3<double>> coords;
  std::vector<std::size_t> sourceNodes;
};

// Serially: one read, then every id numbered at its first use.
template <typename Cells>
bool runSerial(const Cells& cells, const KiGeometryI& geometry, std::size_t arrayIds, Result& out) {
  Records records;
  std::vector<std::size_t> triangles;
  records.read(cells, 0, cells.getNumCells(), arrayIds, triangles);
  if (records.fallBack) return false;
  // Output ids count the distinct ids below arrayIds (at most 2^24): 32 bits hold them. The array
  // spans every input node: once large it takes a mapping kept for the next run, which then
  // faults in no fresh pages.
  constexpr std::uint32_t kUnusedId = UINT32_MAX;
  KxMappedUninitVector<std::uint32_t> outputIds(arrayIds);
  std::fill(outputIds.begin(), outputIds.end(), kUnusedId);
  for (std::size_t& id : records.ids) {
    std::uint32_t& output = outputIds[id];
    if (output == kUnusedId) {
      output = static_cast<std::uint32_t>(out.sourceNodes.size());
      out.sourceNodes.push_back(id);
    }
    id = output;
  }
  out.nodeIds = std::move(records.ids);
  // The sizes become the offsets in place.
  std::size_t offset = 0;
  for (std::size_t& size : records.sizes) offset += std::exchange(size, offset);
  out.cellOffsets = std::move(records.sizes);
  out.cellSources = std::move(records.sources);
  out.coords.resize(out.sourceNodes.size());
  for (std::size_t o = 0; o < out.sourceNodes.size(); ++o) {
    out.coords[o] = geometry.getCoord(out.sourceNodes[o]);
  }
  return true;
}

// body(first, end) for every range of [0, n) of grain items or more, on the module's arena.
template <typename Body>
void forRanges(std::size_t n, std::size_t grain, const Body& body) {
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, n, grain),
      [&body](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); }, partitioner);
}

// Runs the tasks at once on the module's arena: sizing lists this way spreads their first
// touches (page faults) over the threads.
void runTogether(const std::vector<std::function<void()>>& tasks) {
  forRanges(tasks.size(), 1, [&tasks](std::size_t first, std::size_t end) {
    for (std::size_t t = first; t < end; ++t) tasks[t]();
  });
}

// Places the chunks' records into out and numbers the nodes by first use. Index holds every
// position of out.nodeIds and the value no position takes.
template <typename Index>
void placeAndNumber(std::vector<Records>& chunks, const std::vector<std::size_t>& idBase,
                    const std::vector<std::size_t>& cellBase, const KiGeometryI& geometry,
                    std::size_t arrayIds, Result& out) {
  const std::size_t numChunks = chunks.size();
  // firstUse[id]: the lowest position naming id; later the output id of id.
  constexpr Index kNone = std::numeric_limits<Index>::max();
  const std::unique_ptr<std::atomic<Index>[]> firstUse(new std::atomic<Index>[arrayIds]);
  forRanges(arrayIds, 1 << 16, [&](std::size_t first, std::size_t end) {
    for (std::size_t id = first; id < end; ++id) {
      firstUse[id].store(kNone, std::memory_order_relaxed);
    }
  });

  // Records into place, each chunk's own released as soon as it is copied; first uses.
  forRanges(numChunks, 1, [&](std::size_t first, std::size_t end) {
    for (std::size_t c = first; c < end; ++c) {
      Records& records = chunks[c];
      std::size_t position = idBase[c];
      for (std::size_t k = 0; k < records.sizes.size(); ++k) {
        out.cellOffsets[cellBase[c] + k] = position;
        out.cellSources[cellBase[c] + k] = records.sources[k];
        position += records.sizes[k];
      }
      std::copy(records.ids.begin(), records.ids.end(), out.nodeIds.begin() + idBase[c]);
      for (std::size_t p = idBase[c]; p < idBase[c + 1]; ++p) {
        std::atomic<Index>& slot = firstUse[out.nodeIds[p]];
        Index seen = slot.load(std::memory_order_relaxed);
        while (p < seen && !slot.compare_exchange_weak(seen, static_cast<Index>(p),
                                                       std::memory_order_relaxed)) {
        }
      }
      records = Records();
    }
  });

  // First uses per chunk, then numbered in position order.
  std::vector<std::size_t> newBase(numChunks + 1, 0);
  forRanges(numChunks, 1, [&](std::size_t first, std::size_t end) {
    for (std::size_t c = first; c < end; ++c) {
      std::size_t count = 0;
      for (std::size_t p = idBase[c]; p < idBase[c + 1]; ++p) {
        count += firstUse[out.nodeIds[p]].load(std::memory_order_relaxed) == p;
      }
      newBase[c + 1] = count;
    }
  });
  for (std::size_t c = 0; c < numChunks; ++c) newBase[c + 1] += newBase[c];
  // Both lists of the output nodes sized at once.
  runTogether({[&] { out.sourceNodes.resize(newBase[numChunks]); },
               [&] { out.coords.resize(newBase[numChunks]); }});
  forRanges(numChunks, 1, [&](std::size_t first, std::size_t end) {
    for (std::size_t c = first; c < end; ++c) {
      std::size_t output = newBase[c];
      for (std::size_t p = idBase[c]; p < idBase[c + 1]; ++p) {
        const std::size_t id = out.nodeIds[p];
        if (firstUse[id].load(std::memory_order_relaxed) == p) out.sourceNodes[output++] = id;
      }
    }
  });

  // Output ids and coordinates by output node, then the records renumbered.
  const std::size_t numNodes = out.sourceNodes.size();
  forRanges(numNodes, 4096, [&](std::size_t first, std::size_t end) {
    for (std::size_t o = first; o < end; ++o) {
      const std::size_t id = out.sourceNodes[o];
      firstUse[id].store(static_cast<Index>(o), std::memory_order_relaxed);
      out.coords[o] = geometry.getCoord(id);
    }
  });
  forRanges(out.nodeIds.size(), 1 << 14, [&](std::size_t first, std::size_t end) {
    for (std::size_t p = first; p < end; ++p) {
      out.nodeIds[p] = firstUse[out.nodeIds[p]].load(std::memory_order_relaxed);
    }
  });
}

template <typename Cells>
bool runParallel(const Cells& cells, const KiGeometryI& geometry, std::size_t arrayIds,
                 Result& out) {
  const std::size_t numCells = cells.getNumCells();
  const std::size_t numChunks = (numCells + kCellsPerChunk - 1) / kCellsPerChunk;
  std::vector<Records> chunks(numChunks);
  std::atomic<bool> fallBack{false};
  forRanges(numChunks, 1, [&](std::size_t first, std::size_t end) {
    std::vector<std::size_t> scratch;
    for (std::size_t c = first; c < end; ++c) {
      chunks[c].read(cells, c * kCellsPerChunk, std::min(numCells, (c + 1) * kCellsPerChunk),
                     arrayIds, scratch);
      if (chunks[c].fallBack) fallBack.store(true, std::memory_order_relaxed);
    }
  });
  if (fallBack.load()) return false;

  // Where each chunk's ids and output cells go.
  std::vector<std::size_t> idBase(numChunks + 1, 0);
  std::vector<std::size_t> cellBase(numChunks + 1, 0);
  for (std::size_t c = 0; c < numChunks; ++c) {
    idBase[c + 1] = idBase[c] + chunks[c].ids.size();
    cellBase[c + 1] = cellBase[c] + chunks[c].sizes.size();
  }
  // The three lists are sized, and so first touched, by three tasks at once.
  runTogether({[&] { out.nodeIds.resize(idBase[numChunks]); },
               [&] { out.cellOffsets.resize(cellBase[numChunks]); },
               [&] { out.cellSources.resize(cellBase[numChunks]); }});

  // Positions and output ids index out.nodeIds: 32-bit entries halve the first-use array, which
  // spans every input node, whenever they fit.
  if (out.nodeIds.size() < std::numeric_limits<std::uint32_t>::max()) {
    placeAndNumber<std::uint32_t>(chunks, idBase, cellBase, geometry, arrayIds, out);
  } else {
    placeAndNumber<std::size_t>(chunks, idBase, cellBase, geometry, arrayIds, out);
  }
  return true;
}

// Runs the tessellation of cells and hands the lists to mesh; false where it gave up.
template <typename Mesh, typename Cells>
bool tessellateInto(Mesh& mesh, const Cells& cells, const KiTopologyExplicitI& topology,
                    const KiGeometryI& geometry, bool parallel) {
  const std::size_t arrayIds = std::min(topology.getEndNodeId(), KxTessellatorBasic::kMaxArrayIds);
  Result result;
  const bool done = parallel ? runParallel(cells, geometry, arrayIds, result)
                             : runSerial(cells, geometry, arrayIds, result);
  if (!done) return false;
  mesh.assignTessellation(std::move(result.nodeIds), std::move(result.cellOffsets),
                          std::move(result.cellSources), std::move(result.coords),
                          std::move(result.sourceNodes));
  return true;
}

}  // namespace

bool KxBasicTessellation::tessellate(KeXtractedTessellatedSurfaceMeshI& mesh,
                                     const KeSurfaceTopologyBeforeTessellationI& cells,
                                     const KiTopologyExplicitI& topology,
                                     const KiGeometryI& geometry, bool parallel) {
  return tessellateInto(mesh, cells, topology, geometry, parallel);
}

bool KxBasicTessellation::tessellate(KeXtractedTessellatedLineMeshI& mesh,
                                     const KeLineTopologyBeforeTessellationI& cells,
                                     const KiTopologyExplicitI& topology,
                                     const KiGeometryI& geometry, bool parallel) {
  return tessellateInto(mesh, cells, topology, geometry, parallel);
}
