// Line topologies before tessellation: edge gathering, the serial build and cell building.
#include "results/KeLineTopologyBeforeTessellationI.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxBucketSort.h"
#include "framework/KxParallel.h"
#include "gridlux/KxTimeStamp.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"
#include "results/KxLineEdgeReplay.h"
#include "results/KxLineFaceEdges.h"

// Turns edges of input cells into line cells that remember their parent. Edges are gathered first,
// through addCellEdges or by replaying faces in buildSerially, and cells are made from them
// afterwards: a curved cell where the parent splits into sub-cells and both ends are found in it,
// a straight one otherwise. The cell list holds plain pointers into storage the topology keeps
// beside it, so that storage must neither move nor go before the list does. Answers on whether a
// parent splits are cached for the length of one build.
KeLineTopologyBeforeTessellationI::KeLineTopologyBeforeTessellationI()
    : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

KeLineTopologyBeforeTessellationI::~KeLineTopologyBeforeTessellationI() = default;

const KiLineCell* KeLineTopologyBeforeTessellationI::getCell(std::size_t cellId) const {
  return getCellBeforeTessellation(cellId);
}

const KeLineCellBeforeTessellation* KeLineTopologyBeforeTessellationI::getCellBeforeTessellation(
    std::size_t cellId) const {
  assert(cellId < m_cells.size() && "line cell index out of range");
  // With NDEBUG the assert vanishes, and this test alone keeps a bad id from reading past the
  // list.
  if (cellId >= m_cells.size()) {
    throw std::out_of_range("line topology before tessellation: cell " + std::to_string(cellId) +
                            " of " + std::to_string(m_cells.size()));
  }
  return m_cells[cellId];
}

// The pointers in m_cells lead into the containers emptied after it, so they all have to be
// cleared together; cell pointers handed out earlier are dead afterwards.
std::size_t KeLineTopologyBeforeTessellationI::clear() {
  m_cells.clear();
  m_owned.clear();
  m_straightFromSurface.clear();
  m_straightBlocks.clear();
  m_timeStamp = KxTimeStamp::getTimeStamp();
  return m_timeStamp;
}

namespace {

// One past the largest node id of the cell.
std::size_t endOf(const KiCell& cell) {
  // Nodes 3, 8 and 5 give 9; a cell without nodes gives 0, which raises no maximum.
  std::size_t end = 0;
  const std::size_t n = cell.getNumNodes();
  for (std::size_t i = 0; i < n; ++i) end = std::max(end, cell.getNodeIndex(i) + 1);
  return end;
}

}  // namespace

void KeLineTopologyBeforeTessellationIFromVolume::addCellEdges(const KiSurfaceCell& cell,
                                                               std::size_t owner,
                                                               std::size_t facet) {
  // The sub-triangle query goes in as a callback that writes to a buffer supplied by the helper,
  // and each edge it reports is stored with the same owner and facet.
  kxAddSurfaceCellEdges(
      cell, m_scratch,
      [&](std::vector<std::size_t>& out) { return cell.getSubTriangleNodesIndex(out); },
      [&](std::size_t a, std::size_t b) { addEdge(a, b, owner, facet); });
}

void KeLineTopologyBeforeTessellationIFromVolume::addCellEdges(
    const KeXSkinCellBeforeTessellation& face, std::size_t owner, std::size_t facet) {
  kxAddFaceEdges(face, m_scratch,
                 [&](std::size_t a, std::size_t b) { addEdge(a, b, owner, facet); });
}

namespace {

// The answer of ask() for cellId, asked once: known[cellId] is 0 until asked, then 1 (false) or
// 2 (true). Ids past known are asked every time.
template <typename Ask>
bool askOnce(std::vector<unsigned char>& known, std::size_t cellId, Ask&& ask) {
  if (cellId < known.size() && known[cellId] != 0) return known[cellId] == 2;
  const bool answer = ask();
  if (cellId < known.size()) known[cellId] = answer ? 2 : 1;
  return answer;
}

}  // namespace

template <typename Topology, typename MakeCurved>
void KeLineTopologyBeforeTessellationI::appendEdgeCell(const Topology* topology, std::size_t parent,
                                                       std::size_t a, std::size_t b, bool splits,
                                                       MakeCurved&& makeCurved) {
  // Relies on b being the larger id: edge (4, 9) needs a bound of 10, which covers node 4 as well.
  raiseEndNodeId(b + 1);
  if (splits) {
    auto cell = makeCurved();
    // An invalid curved cell is dropped and control falls through to the straight cell, so the
    // edge still gets a line.
    if (cell->isValid()) {
      // A curved cell exposes all nodes of its parent, so the bound must cover those too, not just
      // the two ends.
      if (const KiCell* parentCell = topology->getCell(parent)) {
        raiseEndNodeId(endOf(*parentCell));
      }
      appendCell(std::move(cell));
      return;
    }
  }
  appendStraightCell(topology, parent, a, b);
}

void KeLineTopologyBeforeTessellationIFromVolume::beginSplits() {
  // A byte per input cell, in a mapping kept for the next build once large.
  m_splits.resize(m_topology->getNumCells());
  // Zero means not asked yet. The resize may leave the bytes unset, so stale ones could pass for
  // answers without this fill.
  if (!m_splits.empty()) std::memset(m_splits.data(), 0, m_splits.size());
}

// Asks the parent for its sub-tetrahedra and takes any count above zero as a split. A 10-node cell
// gets 40 scratch entries, a 4-node one the minimum of 24. A null parent counts as not splitting,
// so no curved cell is attempted for it.
bool KeLineTopologyBeforeTessellationIFromVolume::askSplits(std::size_t cellId) {
  bool answer = false;
  if (const KiVolumeCell* parent = m_topology->getCell(cellId)) {
    // As assign(size, 0), without its element-wise loop.
    m_scratch.resize(std::max<std::size_t>(24, 4 * parent->getNumNodes()));
    std::memset(m_scratch.data(), 0, m_scratch.size() * sizeof(std::size_t));
    answer = parent->getSubTetrahedronNodesIndex(m_scratch) > 0;
  }
  // Stores 2 for yes and 1 for no, keeping 0 free for not asked.
  if (cellId < m_splits.size()) m_splits[cellId] = answer ? 2 : 1;
  return answer;
}

void KeLineTopologyBeforeTessellationIFromVolume::endSplits() {
  KxMappedUninitVector<unsigned char>().swap(m_splits);
}

// Walks the edges twice and matches curved cells to lines by position, so forEachEdge must visit
// the same edges in the same order both times and isLine must not change its answer in between.
template <typename ForEachEdge>
void KeLineTopologyBeforeTessellationIFromVolume::appendCellsOf(ForEachEdge forEachEdge) {
  // The curved cells first, so that the straight ones are counted and fit one vector: the valid
  // curved cells with the position of their line among the lines.
  std::vector<std::pair<std::size_t, std::unique_ptr<KeLineCellBeforeTessellation>>> curved;
  std::size_t numLines = 0;
  forEachEdge([&](const KxVCellEdge& e) {
    if (!isLine(e)) return;
    const std::size_t line = numLines++;
    if (!splitsOf(e.value)) return;
    auto cell = std::make_unique<KeQLineCellBeforeTessellationFromVolume>(m_topology, e.value,
                                                                          e.facet, e.id0, e.id1);
    if (cell->isValid()) curved.emplace_back(line, std::move(cell));
  });
  std::vector<CellBlock> blocks(1);
  CellBlock& block = blocks[0];
  block.order.reserve(numLines);
  // Has to be enough for all straight cells, here 5 - 2 = 3: block.order stores addresses of these
  // elements, and a reallocation would leave them dangling.
  block.straight.reserve(numLines - curved.size());
  block.owned.reserve(curved.size());
  std::size_t line = 0, next = 0;
  forEachEdge([&](const KxVCellEdge& e) {
    if (!isLine(e)) return;
    block.endNodeId = std::max(block.endNodeId, e.id1 + 1);
    const std::size_t current = line++;
    // The positions in curved ascend, so one cursor is enough and the cells keep the order of
    // their edges.
    if (next < curved.size() && curved[next].first == current) {
      addCurvedCell(block, e.value, std::move(curved[next++].second));
    } else {
      addStraightCell(block, e);
    }
  });
  appendBlocks(blocks);
}

// beginSplits must come before the walk and endSplits after it, since the split answers are cached
// in m_splits while the cells are made.
void KeLineTopologyBeforeTessellationIFromVolume::buildCells() {
  beginSplits();
  appendCellsOf([&](auto&& visit) {
    for (const KxVCellEdge& e : m_edges) visit(e);
  });
  endSplits();
}

// Takes over the contents of the blocks in sequence, so the order of the blocks decides the cell
// numbering; the vector comes back empty.
void KeLineTopologyBeforeTessellationI::appendBlocks(std::vector<CellBlock>& blocks) {
  std::size_t numCells = 0, numOwned = 0;
  for (const CellBlock& block : blocks) {
    numCells += block.order.size();
    numOwned += block.owned.size();
  }
  reserveCells(numCells);
  m_owned.reserve(m_owned.size() + numOwned);
  for (CellBlock& block : blocks) {
    // An empty list trades buffers with the block instead of copying its pointers.
    if (m_cells.empty()) {
      m_cells.swap(block.order);
    } else {
      m_cells.insert(m_cells.end(), block.order.begin(), block.order.end());
    }
    // Moving a unique_ptr leaves the cell at its address, so the pointers already in m_cells stay
    // good.
    for (auto& cell : block.owned) m_owned.push_back(std::move(cell));
    // Moving the vector keeps its elements where they are.
    if (!block.straight.empty()) m_straightBlocks.push_back(std::move(block.straight));
    raiseEndNodeId(block.endNodeId);
  }
  blocks.clear();
}

// Replays the edges of all faces in face order. An edge met again goes to onRepeat together with
// its stored record, and is erased when that returns true; the edges left that pass isLine become
// cells.
void KeLineTopologyBeforeTessellationIFromVolume::buildSerially(std::size_t numFaces,
                                                                const FaceAt& faceAt) {
  clear();
  if (m_edges.size() != 0) m_edges.reset(0);
  KxLineEdgeReplay::Entries lines;
  // Set in the last callback below, where splitsOf stands left of the || so that it still runs
  // once anySplits is true; this fills the cache before any cell is made.
  bool anySplits = false;
  beginSplits();
  {
    KxLineEdgeReplay replay(2 * numFaces);
    for (std::size_t i = 0; i < numFaces; ++i) {
      const KeXSkinCellBeforeTessellation* face = faceAt(i);
      const std::size_t owner = face->getParentCellIndex(), facet = face->getFacet();
      kxAddFaceEdges(*face, m_scratch, [&](std::size_t a, std::size_t b) {
        const KxVCellEdge e(a, b, owner, facet);
        KxVCellEdge* stored = replay.findOrAdd(e);
        if (stored != nullptr && onRepeat(*stored, e)) replay.eraseFound();
      });
    }
    // Parents are asked whether they split in face order, which reads the input cells about in
    // their own order rather than scattered by the table's buckets.
    lines = replay.takeOrder(
        KxHashTablePrimes::getBucketCount(2 * numFaces),
        [&](const KxVCellEdge& e) { return isLine(e); },
        [&](const KxVCellEdge& e) { anySplits = splitsOf(e.value) || anySplits; });
  }
  // The two-pass route is needed just when some parent splits, because only then is the number of
  // straight cells unknown beforehand.
  if (anySplits) {
    appendCellsOf([&](auto&& visit) {
      for (const KxVCellEdge& e : lines) visit(e);
    });
  } else {
    // Every cell is straight: one pass.
    std::vector<CellBlock> blocks(1);
    CellBlock& block = blocks[0];
    block.order.reserve(lines.size());
    // The lines were already filtered by isLine, so their count is exactly the room needed and no
    // element moves.
    block.straight.reserve(lines.size());
    for (const KxVCellEdge& e : lines) {
      block.endNodeId = std::max(block.endNodeId, e.id1 + 1);
      addStraightCell(block, e);
    }
    appendBlocks(blocks);
  }
  endSplits();
}

// Writes to the given block alone and takes the split answer as an argument. The caller must have
// reserved block.straight for each edge that may end up straight, including those whose curved
// cell turns out invalid.
void KeLineTopologyBeforeTessellationIFromVolume::addEdgeCell(CellBlock& block,
                                                              const KxVCellEdge& e,
                                                              bool splits) const {
  block.endNodeId = std::max(block.endNodeId, e.id1 + 1);
  if (splits) {
    auto cell = std::make_unique<KeQLineCellBeforeTessellationFromVolume>(m_topology, e.value,
                                                                          e.facet, e.id0, e.id1);
    if (cell->isValid()) {
      addCurvedCell(block, e.value, std::move(cell));
      return;
    }
  }
  addStraightCell(block, e);
}

void KeLineTopologyBeforeTessellationIFromVolume::addStraightCell(CellBlock& block,
                                                                  const KxVCellEdge& e) const {
  // Needs spare capacity in block.straight: growing it here would invalidate the addresses that
  // earlier calls put in block.order.
  block.straight.emplace_back(m_topology, e.value, e.id0, e.id1);
  block.order.push_back(&block.straight.back());
}

void KeLineTopologyBeforeTessellationIFromVolume::addCurvedCell(
    CellBlock& block, std::size_t parent,
    std::unique_ptr<KeLineCellBeforeTessellation> cell) const {
  if (const KiCell* parentCell = m_topology->getCell(parent)) {
    block.endNodeId = std::max(block.endNodeId, endOf(*parentCell));
  }
  // The raw pointer is recorded before the move, after which cell would be null.
  block.order.push_back(cell.get());
  block.owned.push_back(std::move(cell));
}

void KeLineTopologyBeforeTessellationIFromSurface::addCellEdges(const KiSurfaceCell& cell,
                                                                std::size_t owner) {
  kxAddSurfaceCellEdges(
      cell, m_scratch,
      [&](std::vector<std::size_t>& out) { return cell.getSubTriangleNodesIndex(out); },
      [&](std::size_t a, std::size_t b) { addEdge(a, b, owner); });
}

// Appends cells one at a time in the order of m_edges, without blocks; appendEdgeCell picks curved
// or straight for each.
void KeLineTopologyBeforeTessellationIFromSurface::buildCells() {
  reserveCells(m_edges.size());
  // Whether a parent splits into sub-triangles is asked once per cell, not once per edge.
  m_splits.assign(m_topology->getNumCells(), 0);
  auto splits = [&](std::size_t cellId) {
    return askOnce(m_splits, cellId, [&] {
      const KiSurfaceCell* parent = m_topology->getCell(cellId);
      if (parent == nullptr) return false;
      // An 8-node parent gets 48 entries, room for 16 triangles; a 3-node one gets the minimum of
      // 24, room for 8.
      m_scratch.assign(std::max<std::size_t>(24, 6 * parent->getNumNodes()), 0);
      return parent->getSubTriangleNodesIndex(m_scratch) > 0;
    });
  };
  for (const KxEdge& e : m_edges) {
    // The split question is answered before the call, while the lambda builds the curved cell only
    // if the answer was yes.
    appendEdgeCell(m_topology, e.value, e.id0, e.id1, splits(e.value), [&] {
      return std::make_unique<KeQLineCellBeforeTessellationFromSurface>(m_topology, e.value, e.id0,
                                                                        e.id1);
    });
  }
  // Swapping with an empty temporary frees the memory, where clear would keep the capacity.
  std::vector<unsigned char>().swap(m_splits);
}
