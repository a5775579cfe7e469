// Line topologies before tessellation: the edges of surface cells gathered in an edge hash under a
// rule that decides, when an edge is met again, whether it stays; then one line cell per edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "framework/KxEdge.h"
#include "framework/KxHashTable.h"
#include "framework/KxLargeArray.h"
#include "gridlux/KeXLineTopologyExplicitI.h"
#include "results/KeLineCellBeforeTessellation.h"

class KeXSkinCellBeforeTessellation;

// An edge met on a volume cell: owner cell in value, plus the owner's facet it was met on.
// Equality and hash are KxEdge's: the two node ids only.
class KxVCellEdge : public KxEdge {
 public:
  std::size_t facet = 0;

  KxVCellEdge() = default;
  KxVCellEdge(std::size_t a, std::size_t b, std::size_t owner, std::size_t facetIndex)
      : KxEdge(a, b), facet(facetIndex) {
    value = owner;
  }
};

// Owns its cells; the end node id covers every node any built cell names and is never lowered.
class KeLineTopologyBeforeTessellationI : public KeXLineTopologyExplicitI {
 public:
  KeLineTopologyBeforeTessellationI();
  KeLineTopologyBeforeTessellationI(const KeLineTopologyBeforeTessellationI&) = delete;
  KeLineTopologyBeforeTessellationI& operator=(const KeLineTopologyBeforeTessellationI&) = delete;
  ~KeLineTopologyBeforeTessellationI() override;

  // cellId below getNumCells(): an assertion, else std::out_of_range.
  const KiLineCell* getCell(std::size_t cellId) const override;
  virtual const KeLineCellBeforeTessellation* getCellBeforeTessellation(std::size_t cellId) const;
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  std::size_t getNumCells() const override { return m_cells.size(); }
  std::size_t getTimeStamp() const override { return m_timeStamp; }

  // Deletes the cells and takes a new stamp, which it returns; the edges stay.
  virtual std::size_t clear();

 protected:
  void appendCell(std::unique_ptr<KeLineCellBeforeTessellation> cell) {
    m_owned.push_back(std::move(cell));
    m_cells.push_back(m_owned.back().get());
  }
  // Straight surface cells live in a deque rather than one heap object each: there is one per
  // edge. Straight volume cells live in blocks (CellBlock).
  void appendStraightCell(const KiSurfaceTopologyExplicitI* topology, std::size_t parent,
                          std::size_t a, std::size_t b) {
    m_straightFromSurface.emplace_back(topology, parent, a, b);
    m_cells.push_back(&m_straightFromSurface.back());
  }
  // The cell of edge (a, b) of parent: the curved cell makeCurved() builds when the parent splits
  // and that cell is valid (the end node id then covers the parent's nodes), else a straight one.
  template <typename Topology, typename MakeCurved>
  void appendEdgeCell(const Topology* topology, std::size_t parent, std::size_t a, std::size_t b,
                      bool splits, MakeCurved&& makeCurved);
  void reserveCells(std::size_t n) { m_cells.reserve(m_cells.size() + n); }
  void raiseEndNodeId(std::size_t endNodeId) {
    if (endNodeId > m_endNodeId) m_endNodeId = endNodeId;
  }

  // Straight volume cells, in a mapping kept for the next build once large (one per edge: a
  // large mesh's cells would fault in fresh pages at every build).
  using StraightCells = std::vector<KeSLineCellBeforeTessellationFromVolume,
                                    KxMappedAllocator<KeSLineCellBeforeTessellationFromVolume>>;
  // Cells of volume edges built apart (on another thread), in order, with the end node id they
  // need; straight cells live in the block's own vector, which never grows once filled.
  struct CellBlock {
    std::vector<const KeLineCellBeforeTessellation*> order;
    std::vector<std::unique_ptr<KeLineCellBeforeTessellation>> owned;
    StraightCells straight;
    std::size_t endNodeId = 0;
  };
  // Appends the blocks' cells, block after block, and takes over their storage.
  void appendBlocks(std::vector<CellBlock>& blocks);

 private:
  // The cells in order; each is in m_owned, in the straight-cell deque or in a block.
  std::vector<const KeLineCellBeforeTessellation*> m_cells;
  std::vector<std::unique_ptr<KeLineCellBeforeTessellation>> m_owned;
  std::vector<StraightCells> m_straightBlocks;
  std::deque<KeSLineCellBeforeTessellationFromSurface> m_straightFromSurface;
  std::size_t m_timeStamp;
  std::size_t m_endNodeId = 0;
};

// The edge hash part. One run: reset, addEdge per edge occurrence, buildCells.
template <typename Entry>
class KeHLineTopologyBeforeTessellationI : public KeLineTopologyBeforeTessellationI {
 public:
  using EdgeTable = KxHashTable<Entry, KxEdge::computeHashCode>;

  KeHLineTopologyBeforeTessellationI() : m_edges(1.0f, 0.33f) {}

  // Deletes the cells, then empties the table sized for expectedEdges.
  virtual void reset(std::size_t expectedEdges) {
    clear();
    m_edges.reset(expectedEdges);
  }
  // Appends one cell per stored edge, in table order.
  virtual void buildCells() = 0;
  // Inserts the other table's edges; an edge already present keeps the present entry.
  virtual void mergeEdges(const KeHLineTopologyBeforeTessellationI& other) {
    for (const Entry& e : other.m_edges) m_edges.insert(e);
  }

  const EdgeTable& getEdgeTable() const { return m_edges; }

 protected:
  // The three rules below are also asked from several threads at once by a parallel build: they
  // read and change only the entries they are given.
  // Whether a stored entry is erased when an equal one arrives.
  virtual bool isErasedBy(const Entry& stored, const Entry& incoming) const = 0;
  // The stored entry once an equal one arrived; true erases it. By default isErasedBy.
  virtual bool onRepeat(Entry& stored, const Entry& incoming) {
    return isErasedBy(stored, incoming);
  }
  // False for an entry left in the table only as a marker: buildCells makes no cell of it.
  virtual bool isLine(const Entry&) const { return true; }

  void insertEdge(const Entry& entry) {
    const auto found = m_edges.insert(entry);
    if (!found.second && onRepeat(*found.first, entry)) m_edges.erase(found.first);
  }

  EdgeTable m_edges;
};

// Edges of skin faces of a volume mesh; cells whose parent splits into sub-tetrahedra are
// quadratic, the others straight.
class KeLineTopologyBeforeTessellationIFromVolume
    : public KeHLineTopologyBeforeTessellationI<KxVCellEdge> {
 public:
  // topology is borrowed.
  explicit KeLineTopologyBeforeTessellationIFromVolume(const KiVolumeTopologyExplicitI& topology)
      : m_topology(&topology) {}

  void addEdge(std::size_t a, std::size_t b, std::size_t owner, std::size_t facet) {
    insertEdge(KxVCellEdge(a, b, owner, facet));
  }
  // The edges of the cell's sub-triangles, or of its node ring without sub-triangles.
  void addCellEdges(const KiSurfaceCell& cell, std::size_t owner, std::size_t facet);
  // The same for a skin face, its sub-triangles read as the parent winds them, so that the
  // edges arrive in the same order whichever way the face is turned.
  void addCellEdges(const KeXSkinCellBeforeTessellation& face, std::size_t owner,
                    std::size_t facet);
  void buildCells() override;

  using FaceAt = std::function<const KeXSkinCellBeforeTessellation*(std::size_t)>;
  // What reset(2 numFaces), addCellEdges(face, its parent, its facet) for faceAt(0) to
  // faceAt(numFaces - 1) and buildCells give: the same cells in the same order, the table itself
  // left empty. Serially the edges are replayed under the table's rules in a flat open-addressed
  // index, and what stays is put in the table's order (bucket by bucket, the latest insertion
  // first) at the end. In parallel the faces are read in fixed chunks on the module's arena, and
  // each range of the table's buckets replays the edges that fall in it, in face order, on its
  // own; the ranges then build their cells at once. faceAt is called from several threads then,
  // and the skin faces and input topology are read from them.
  void buildFromFaces(std::size_t numFaces, const FaceAt& faceAt, bool parallel);

 private:
  // The cell of edge e into block, as buildCells appends it; splits answers for e's parent.
  void addEdgeCell(CellBlock& block, const KxVCellEdge& e, bool splits) const;
  // The straight cell of edge e into block.
  void addStraightCell(CellBlock& block, const KxVCellEdge& e) const;
  // A valid curved cell of parent cell `parent` into block, its end node id raised to the parent's.
  void addCurvedCell(CellBlock& block, std::size_t parent,
                     std::unique_ptr<KeLineCellBeforeTessellation> cell) const;
  // Whether cell cellId splits into sub-tetrahedra, asked once per cell between beginSplits and
  // endSplits.
  void beginSplits();
  bool splitsOf(std::size_t cellId) {
    if (cellId < m_splits.size() && m_splits[cellId] != 0) return m_splits[cellId] == 2;
    return askSplits(cellId);
  }
  void endSplits();
  // Asks the parent; ids past the known cells are asked every time.
  bool askSplits(std::size_t cellId);
  // Appends, as one block, the cells of the edges that are lines among those forEachEdge(visit)
  // visits (in the same order at each call), in order. Between beginSplits and endSplits.
  template <typename ForEachEdge>
  void appendCellsOf(ForEachEdge forEachEdge);
  void buildSerially(std::size_t numFaces, const FaceAt& faceAt);
  // Its passes: the faces' edges in chunks, the buckets' parts replayed, the parts' cells.
  class ParallelBuild;
  void buildInParallel(std::size_t numFaces, const FaceAt& faceAt);

  const KiVolumeTopologyExplicitI* m_topology;
  std::vector<std::size_t> m_scratch;
  // Per parent cell between beginSplits and endSplits: 0 not yet asked, 1 whole (or no cell), 2
  // split.
  KxMappedUninitVector<unsigned char> m_splits;
};

// Edges of the cells of a surface mesh.
class KeLineTopologyBeforeTessellationIFromSurface
    : public KeHLineTopologyBeforeTessellationI<KxEdge> {
 public:
  // topology is borrowed.
  explicit KeLineTopologyBeforeTessellationIFromSurface(const KiSurfaceTopologyExplicitI& topology)
      : m_topology(&topology) {}

  void addEdge(std::size_t a, std::size_t b, std::size_t owner) {
    KxEdge edge(a, b);
    edge.value = owner;
    insertEdge(edge);
  }
  // As the volume form, without facet.
  void addCellEdges(const KiSurfaceCell& cell, std::size_t owner);
  void buildCells() override;

 private:
  const KiSurfaceTopologyExplicitI* m_topology;
  std::vector<std::size_t> m_scratch;
  // Per parent cell during buildCells: 0 not yet asked, 1 whole (or no cell), 2 split.
  std::vector<unsigned char> m_splits;
};

// Line skin: an edge met twice on one facet of one cell (inner edge of a split facet) goes.
class KeLineSkinTopologyBeforeTessellationI : public KeLineTopologyBeforeTessellationIFromVolume {
 public:
  using KeLineTopologyBeforeTessellationIFromVolume::KeLineTopologyBeforeTessellationIFromVolume;

 protected:
  bool isErasedBy(const KxVCellEdge& stored, const KxVCellEdge& incoming) const override {
    return stored.value == incoming.value && stored.facet == incoming.facet;
  }
};

// Volume outline: only edges where two faces of one cell meet stay. An edge met from a second
// cell, or twice through one facet, stays in the table as a marker until the next reset, so that
// the outcome does not depend on the order of the faces (two diagonal cells bring their common
// edge twice each).
class KeVolumeOutlineTopologyBeforeTessellationI
    : public KeLineTopologyBeforeTessellationIFromVolume {
 public:
  using KeLineTopologyBeforeTessellationIFromVolume::KeLineTopologyBeforeTessellationIFromVolume;

  static constexpr std::size_t kRemoved = SIZE_MAX;

 protected:
  bool isErasedBy(const KxVCellEdge& stored, const KxVCellEdge& incoming) const override {
    return !(stored.value == incoming.value && stored.facet != incoming.facet);
  }
  bool onRepeat(KxVCellEdge& stored, const KxVCellEdge& incoming) override {
    if (stored.facet != kRemoved && isErasedBy(stored, incoming)) stored.facet = kRemoved;
    return false;
  }
  bool isLine(const KxVCellEdge& entry) const override { return entry.facet != kRemoved; }
};

// Surface outline: edges met exactly once stay.
class KeSurfaceOutlineTopologyBeforeTessellationI
    : public KeLineTopologyBeforeTessellationIFromSurface {
 public:
  using KeLineTopologyBeforeTessellationIFromSurface::KeLineTopologyBeforeTessellationIFromSurface;

 protected:
  bool isErasedBy(const KxEdge&, const KxEdge&) const override { return true; }
};
