// Result line mesh of one isoline level.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/KeIndexedLineCellsSet.h"
#include "gridlux/KeXtractedLineMeshI.h"
#include "results/KeInterpolatedGeometryI.h"

// Rebuilt as reset, reserve, addVertex per crossing (two per segment, a segment's crossings in one
// cell), computeEdgeFactors, computeCoords, buildCells. Every node lies on an input edge; every
// cell carries as index the input cell it was cut from. One thread at a time (a parallel flag runs
// a step's loop on the module's threads).
class KeIsolineMesh : public KeXtractedLineMeshI {
 public:
  // The edge hash size of a mesh made without a better guess.
  static constexpr std::size_t kMaxExpectedEdges = KeInterpolatedGeometryI::kResultExpectedEdges;

  explicit KeIsolineMesh(double isovalue, std::size_t expectedEdges = kMaxExpectedEdges);
  // Copies data sets, level, cells, geometry and both crossing lists.
  KeIsolineMesh(const KeIsolineMesh& other);
  KeIsolineMesh& operator=(const KeIsolineMesh&) = delete;
  ~KeIsolineMesh() override;

  KeIsolineMesh* getNewClone() const override;
  const KiGeometryI& getGeometry() const override { return m_geometry; }
  const KiLineTopologyExplicitI& getTopology() const override { return m_topology; }
  virtual std::size_t getGeometrySize() const { return m_geometry.getSize(); }

  // Stores the level; empties both lists, the values of every attached set, the geometry (its
  // edge hash sized for expectedEdges) and the cells.
  void reset(double isovalue, std::size_t expectedEdges = kMaxExpectedEdges);
  // Moves the level off node values of [beginNodeId, endNodeId) that equal it exactly.
  void shiftIsovalue(const KiScalardSetI& scalars, std::size_t beginNodeId, std::size_t endNodeId);
  // Room for numCrossings crossings (numCrossings / 2 segments).
  void reserve(std::size_t numCrossings);
  // Appends the node on input edge (node0, node1), created on first use, as the next crossing.
  void addVertex(std::size_t node0, std::size_t node1, std::size_t cellId);
  // parallel: on the module's task arena, same values.
  void computeEdgeFactors(const KiScalardSetI& scalars, bool parallel = false);
  void computeCoords(const KiGeometryI& geometry, bool parallel = false);
  // Turns the crossings, two per segment, into polylines. Several segments of one cell are
  // paired again so that the shortest link between crossings consecutive in the order found is
  // kept; a segment whose two ends are one node is left out.
  void buildCells();

  // Per-node input values interpolated at the nodes; any other binding read per source cell.
  void extractScalarSet(const KiScalardSetI& input, KeXtractedScalarSetI<double>& result) const;
  void extractVec3Set(const KiVec3dSetI& input, KeXtractedVec3SetI<KbVec3<double>>& result) const;

  double getIsovalue() const { return m_isovalue; }
  const KeInterpolatedGeometryI& getInterpolatedGeometry() const { return m_geometry; }
  const KeSortedLineCellsSet& getSortedTopology() const { return m_topology; }
  const std::vector<std::size_t>& getVertices() const { return m_vertices; }
  const std::vector<std::size_t>& getCells() const { return m_cells; }

 protected:
  // "# KeIsolineMesh", "# Isovalue = " and the level, then the line mesh dump.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  template <typename T, typename Set>
  void extractDataSet(const KiDataSetI<T>& input, Set& result) const;

  double m_isovalue;
  KeSortedLineCellsSet m_topology;
  KeInterpolatedGeometryI m_geometry;
  std::vector<std::size_t> m_vertices;
  std::vector<std::size_t> m_cells;
};
