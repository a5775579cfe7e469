// Output surface topology of a tessellation: flat node-id records turned into cells on finish.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KeWSurfaceTopologyExplicitI.h"
#include "gridlux/KeXTessellationPolygonCell.h"

/// Surface topology written by a tessellator. addCell appends a record to one flat vector of
/// node ids; finish creates one light cell (triangle, quadrangle or polygon by node count) per
/// record, each viewing its ids in that vector. getNumCells is 0 until finish. Cells of one kind
/// are found by position, mixed kinds through one pointer per cell.
/// One thread at a time.
class GRIDLUX_API KeXTessellationTopologyI : public KeWSurfaceTopologyExplicitI {
 public:
  /// Empty, fresh stamp, end node id 0.
  KeXTessellationTopologyI();
  /// Copies the records, takes a new stamp and finishes, so the copy's cells view its own ids.
  KeXTessellationTopologyI(const KeXTessellationTopologyI& other);
  KeXTessellationTopologyI& operator=(const KeXTessellationTopologyI& other);
  ~KeXTessellationTopologyI() override;

  /// Cell cellId, valid until the next clear, addCell or finish; cellId must be below getNumCells.
  const KiSurfaceCell* getCell(std::size_t cellId) const override;
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  std::size_t getNumCells() const override { return m_numCells; }
  std::size_t getTimeStamp() const override { return m_timeStamp; }

  /// Deletes the cells, empties the records, takes a new stamp, end node id 0.
  void clear() override;
  /// (Re)creates the cell objects from the records; end node id = largest id + 1 (0 without ids).
  void finish() override;
  /// Appends a record. Cell objects from an earlier finish are dropped, since the storage they
  /// view may move; finish creates them again.
  void addCell(std::size_t numNodes, const std::size_t* nodeIds) override;

  /// Replaces all records at once and finishes; the topology takes the given stamp.
  void assignCells(std::vector<std::size_t> nodeIds, std::vector<std::size_t> cellOffsets,
                   std::size_t timeStamp);

  /// Gives every record position its own node: the k-th id of the id list becomes k. The cells
  /// keep their node counts and objects; the topology takes the given stamp.
  void numberNodesInListOrder(std::size_t timeStamp);

  /// Node ids of all records, cell after cell.
  const std::vector<std::size_t>& getNodeIds() const { return m_nodeIds; }
  /// Index in getNodeIds() of each record's first id.
  const std::vector<std::size_t>& getCellOffsets() const { return m_cellOffsets; }

 private:
  void clearCells();

  // The cell objects, stored by kind in vectors sized once per finish, and one pointer per cell
  // when the kinds are mixed (none when every cell is of one kind).
  std::vector<KeXTessellationTriangleCell> m_triangles;
  std::vector<KeXTessellationQuadrangleCell> m_quadrangles;
  std::vector<KeXTessellationPolygonCell> m_polygons;
  std::vector<const KeXTessellationPolygonCell*> m_cells;
  std::size_t m_numCells = 0;
  std::vector<std::size_t> m_nodeIds;
  std::vector<std::size_t> m_cellOffsets;
  std::size_t m_timeStamp;
  std::size_t m_endNodeId = 0;
};
