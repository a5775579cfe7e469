// The data-set base of the unstructured line result meshes, and the line result meshes of
// outlines.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeLineCell.h"
#include "gridlux/KeXLineTopologyExplicitI.h"
#include "gridlux/KeXMeshUnstructured.h"
#include "gridlux/KeXtractedGeometry.h"
#include "gridlux/KeXtractedMeshUnstructured.h"

/// A line result mesh with attached data sets; the derived mesh owns geometry and topology.
class GRIDLUX_API KeXtractedLineMeshI : public KeXLineMeshUnstructured,
                                        public KeXtractedMeshUnstructured<double, KbVec3<double>> {
 public:
  KeXtractedLineMeshI() = default;
  /// Deep copy of the data sets.
  KeXtractedLineMeshI(const KeXtractedLineMeshI&) = default;
  ~KeXtractedLineMeshI() override = default;

  /// Empties the values of every attached set, keeping the sets.
  virtual void clearDataSets();

 protected:
  /// The geometry dump, a line end, the topology dump, a line end, the data sets.
  std::ostream& toStream(std::ostream& os) const override;
};

/// Line cells stored by value with the end node id they cover and a time stamp.
class GRIDLUX_API KeLineCellsSet : public KeXLineTopologyExplicitI {
 public:
  /// No cells, end node id 0, a new stamp.
  KeLineCellsSet();
  /// Copies the cells, the end node id and the stamp.
  KeLineCellsSet(const KeLineCellsSet&) = default;
  ~KeLineCellsSet() override = default;

  /// Cell cellId. An index at or past getNumCells() is caught by an assertion, else it throws
  /// std::out_of_range.
  const KiLineCell* getCell(std::size_t cellId) const override;
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  std::size_t getTimeStamp() const override { return m_timeStamp; }
  std::size_t getNumCells() const override { return m_cells.size(); }

  /// Appends the cell and raises the end node id; no stamp. @return true
  bool addCell(std::size_t node0, std::size_t node1);
  /// No cells, end node id 0, a new stamp.
  void clear();
  /// Room for n cells; a new stamp.
  void reserve(std::size_t n);

 private:
  std::vector<KeLineCell> m_cells;
  std::size_t m_endNodeId = 0;
  std::size_t m_timeStamp;
};

/// A line result whose nodes copy input nodes: the node-id list gives, for each output node, the
/// input node it copies, and the cell-id list, for each output cell, the input cell it belongs to.
class GRIDLUX_API KeLineMeshUnstructured : public KeXtractedLineMeshI {
 public:
  KeLineMeshUnstructured() = default;
  /// Deep copy: cells, coordinates, data sets and both id lists, stamps included.
  KeLineMeshUnstructured(const KeLineMeshUnstructured&) = default;
  ~KeLineMeshUnstructured() override = default;

  const KiGeometryI& getGeometry() const override { return m_geometry; }
  const KiLineTopologyExplicitI& getTopology() const override { return m_topology; }
  /// A deep copy owned by the caller.
  KeLineMeshUnstructured* getNewClone() const override;
  virtual std::size_t getGeometrySize() const { return m_geometry.getSize(); }

  /// Empties the whole mesh: set values (the sets stay attached), cells (end node id 0, new
  /// topology stamp), coordinates (new geometry stamp) and both id lists.
  virtual void clear();
  /// Resizes the coordinates to the node-id list (new stamp) and copies the input coordinates.
  void updateCoords(const KiGeometryI& input);

  KeLineCellsSet& getWritableTopology() { return m_topology; }
  KeXtractedGeometryI& getWritableGeometry() { return m_geometry; }
  std::vector<std::size_t>& getNodeIds() { return m_nodeIds; }
  std::vector<std::size_t>& getCellIds() { return m_cellIds; }
  const std::vector<std::size_t>& getNodeIds() const { return m_nodeIds; }
  const std::vector<std::size_t>& getCellIds() const { return m_cellIds; }

 protected:
  /// "# KeLineMeshUnstructured", a line end, then the line mesh dump.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  KeLineCellsSet m_topology;
  KeXtractedGeometryI m_geometry;
  std::vector<std::size_t> m_nodeIds;
  std::vector<std::size_t> m_cellIds;
};
