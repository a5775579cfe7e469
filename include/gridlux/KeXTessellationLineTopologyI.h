// Output line topology of a tessellation: two-node records turned into edge cells on finish.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KeWLineTopologyExplicitI.h"
#include "gridlux/KeXCell.h"

/// A segment whose two node ids live in the storage of the topology that created it; valid while
/// that storage is unchanged.
class GRIDLUX_API KeXTessellationEdgeCell : public KeXLineCell {
 public:
  /// @param nodeIds first of the two ids, borrowed
  explicit KeXTessellationEdgeCell(const std::size_t* nodeIds) : m_nodeIds(nodeIds) {}
  KeXTessellationEdgeCell(const KeXTessellationEdgeCell&) = default;
  KeXTessellationEdgeCell& operator=(const KeXTessellationEdgeCell&) = default;
  ~KeXTessellationEdgeCell() override = default;

  std::size_t getNumEdges() const override { return 1; }
  std::size_t getNumNodes() const override { return 2; }
  /// Id i (0 or 1); any other i is caught by an assertion, else it answers id 1.
  std::size_t getNodeIndex(std::size_t i) const override;

 protected:
  /// " LineCell (" id0 "," id1 ")", no line end.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  const std::size_t* m_nodeIds;
};

/// Line topology written by a tessellator: addCell appends two ids to one flat vector, finish
/// creates one edge cell per record. getNumCells is 0 until finish. clear (called by the
/// tessellators' begin) leaves the records alone: the owner empties the topology with reset
/// before every run. One thread at a time.
class GRIDLUX_API KeXTessellationLineTopologyI : public KeWLineTopologyExplicitI {
 public:
  /// Empty, fresh stamp, end node id 0.
  KeXTessellationLineTopologyI();
  /// Copies the records, takes a new stamp and finishes, so the copy's cells view its own ids.
  KeXTessellationLineTopologyI(const KeXTessellationLineTopologyI& other);
  KeXTessellationLineTopologyI& operator=(const KeXTessellationLineTopologyI&) = delete;
  ~KeXTessellationLineTopologyI() override;

  /// Cell cellId, valid until the next reset, addCell or finish. An index at or past getNumCells
  /// is caught by an assertion, else it throws std::out_of_range.
  const KiLineCell* getCell(std::size_t cellId) const override;
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  std::size_t getNumCells() const override { return m_cells.size(); }
  std::size_t getTimeStamp() const override { return m_timeStamp; }

  /// Does nothing; see reset.
  void clear() override {}
  /// (Re)creates one edge cell per record; end node id = largest id + 1. Without records it
  /// changes nothing.
  void finish() override;
  /// Appends a record of two ids. Edge cells of an earlier finish are dropped, since the storage
  /// they view may move. @throw std::invalid_argument unless numNodes is 2 (nothing appended)
  void addCell(std::size_t numNodes, const std::size_t* nodeIds) override;

  /// Deletes the cells, empties the records, takes a new stamp, end node id 0.
  void reset();
  /// Replaces the records by nodeIds, cell k starting at cellOffsets[k] with two ids, takes
  /// timeStamp and finishes. @throw std::invalid_argument unless every cell has two ids (nothing
  /// changed then)
  void assignCells(std::vector<std::size_t> nodeIds, std::vector<std::size_t> cellOffsets,
                   std::size_t timeStamp);

  const std::vector<std::size_t>& getNodeIds() const { return m_nodeIds; }
  const std::vector<std::size_t>& getCellOffsets() const { return m_cellOffsets; }

 private:
  // Sized before they are made, so the cells never move.
  std::vector<KeXTessellationEdgeCell> m_cells;
  std::vector<std::size_t> m_nodeIds;
  std::vector<std::size_t> m_cellOffsets;
  std::size_t m_timeStamp;
  std::size_t m_endNodeId = 0;
};
