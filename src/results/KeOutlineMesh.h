// Result mesh of outlines: an edge hash that toggles edges, then lines over copied input nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "framework/KxEdge.h"
#include "framework/KxHashTable.h"
#include "gridlux/KeXtractedLineMeshI.h"

// Rebuilt as reset, toggleEdge per candidate edge, buildLines; updateCoords follows moved input
// nodes. The value of an edge key is its owner. One thread at a time.
class KeOutlineMesh : public KeXtractedLineMeshI {
 public:
  using EdgeHash = KxHashTable<KxEdge, KxEdge::computeHashCode>;

  KeOutlineMesh();
  // Copies cells, coordinates, data sets and both lists; the copy's edge hash is empty.
  KeOutlineMesh(const KeOutlineMesh& other);
  KeOutlineMesh& operator=(const KeOutlineMesh&) = delete;
  ~KeOutlineMesh() override;

  const KiGeometryI& getGeometry() const override { return m_geometry; }
  const KiLineTopologyExplicitI& getTopology() const override { return m_topology; }
  // A copy owned by the caller, with an empty edge hash.
  KeOutlineMesh* getNewClone() const override;
  virtual std::size_t getGeometrySize() const { return m_geometry.getSize(); }

  // Empties set values, the edge hash (sized for expectedEdges), cells, coordinates and lists.
  void reset(std::size_t expectedEdges);
  // Owner value of an edge met from two owners.
  static constexpr std::size_t kRemoved = SIZE_MAX;

  // Records the edge with its owner; the same owner again changes nothing, another owner removes
  // it until the next reset (a marker stays in the hash), whatever the order of the owners.
  void toggleEdge(std::size_t node0, std::size_t node1, std::size_t owner);
  // One cell per edge left, over input nodes copied in order of first use.
  void buildLines(const KiGeometryI& input);
  // Re-reads the copied nodes from input; new geometry stamp.
  void updateCoords(const KiGeometryI& input);

  const EdgeHash& getEdgeHash() const { return m_edges; }
  const std::vector<std::size_t>& getNodeIds() const { return m_nodeIds; }
  const std::vector<std::size_t>& getCellIds() const { return m_cellIds; }

 protected:
  // "# KeOutlineMesh", a line end, then the line mesh dump.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  EdgeHash m_edges;
  KeLineCellsSet m_topology;
  KeXtractedGeometryI m_geometry;
  std::vector<std::size_t> m_nodeIds;
  std::vector<std::size_t> m_cellIds;
};
