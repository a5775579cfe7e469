// Geometric tessellator: recursive splitting of the sub-triangles and sub-edges of curved parents
// until an edge error metric accepts every edge or the maximum depth is reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiEdgeErrorMetric.h"
#include "gridlux/KiTessellator.h"
#include "results/KxTessellatorLookups.h"

class KeWGeometryI;
class KeXTessellationGeometryI;
class KeWLineTopologyExplicitI;
class KxEdgeErrorMetricGeometry;
class KeWSurfaceTopologyExplicitI;

// Shared part of the two sub-tessellators. Output nodes are written once, when created:
// addCoord, addParametricCoord, addSourceNodeIndex (the input node id, or SIZE_MAX for a
// midpoint). An edge between two output nodes is judged once per run, by the first cell that
// meets it; later cells reuse the decision and the midpoint, which keeps neighbours conforming
// below the maximum depth. Members only; never deleted through this base.
class KxTessellatorBaseGeometry {
 public:
  static constexpr std::size_t NO_NODE = SIZE_MAX;

  // metric is borrowed. Reads GRIDLUX_TESSELLATION_MAX_DEPTH (default 10; negative counts as 0).
  explicit KxTessellatorBaseGeometry(const KiEdgeErrorMetric<KbVec3<double>>* metric);

  virtual void setGeometry(const KiGeometryI* geometry) { m_inputGeometry = geometry; }
  // Input node ids below endNodeId (at most kMaxArrayIds) may be looked up in an array of 32-bit
  // output ids, as the basic tessellator does; the others in a table.
  void setInputEnd(std::size_t endNodeId) { m_inputEnd = endNodeId; }
  // Where parent nodes are read when it differs from the geometry of the cells' own nodes (the
  // isosurface's polygons number interpolated nodes); null: the input geometry.
  void setParentGeometry(const KiGeometryI* geometry) { m_parentGeometry = geometry; }
  std::int64_t getMaxDepth() const { return m_maxDepth; }

 protected:
  KxTessellatorBaseGeometry(const KxTessellatorBaseGeometry&) = delete;
  KxTessellatorBaseGeometry& operator=(const KxTessellatorBaseGeometry&) = delete;
  ~KxTessellatorBaseGeometry() = default;

  // Empties the look-ups, sized for a run like the last one, and keeps the output geometry.
  void beginRun(KeWGeometryI& geometry);
  // Gives back the look-ups' memory before the output topology builds its cells, and forgets
  // the output geometry: tessellating again needs a new begin.
  void endRun();
  // @throw std::logic_error before setInput or outside a run
  void requireRun(const void* outputTopology) const;
  // Makes parent current and fetches its node coordinates; once per cell, since its sub-cells
  // share the parent.
  void prepareParent(const KiCell* parent);
  // Forgets the nodes of the previous cell: the cell being tessellated has numNodes nodes.
  void startCell(std::size_t numNodes);
  // Parametric coordinate of the cell's node i, asked of the cell once per cell.
  const KbVec3<double>& cellIso(const KiCell* cell, std::size_t i);
  // mapParentNode of the cell's node i at xi, its look-up made once per cell.
  std::size_t mapCellNode(const KiCell* cell, std::size_t i, const KbVec3<double>& xi);
  // Point of the current parent at a parametric coordinate.
  KbVec3<double> evaluatePoint(const KbVec3<double>& xi);
  // Output id of an input node; a new node is written at the current parent's point at xi
  // (first use decides the point, so a node met again is not evaluated).
  std::size_t mapParentNode(std::size_t inputId, const KbVec3<double>& xi);
  // Output id of an input node, written by add() (which returns its id) on first use.
  template <typename Add>
  std::size_t mapInputNode(std::size_t inputId, Add add);
  // Output id of the midpoint node of edge (a, b), or NO_NODE when the edge is linear; xm
  // receives the midpoint's parametric coordinate.
  std::size_t splitEdge(std::size_t a, std::size_t b, const KbVec3<double>& xa,
                        const KbVec3<double>& xb, KbVec3<double>& xm);
  // Maps every node of a cell with its input coordinate and parametric coordinate (0,0,0).
  const std::vector<std::size_t>& mapWholeCell(const KiCell* cell);

 private:
  // Writes a new output node and returns its id.
  std::size_t addNode(const KbVec3<double>& p, const KbVec3<double>& xi, std::size_t source);
  // Coordinate of an output node, from the run's own copy while it matches the output.
  KbVec3<double> outputCoord(std::size_t id) const;
  bool isEdgeLinear(const KbVec3<double>& a, const KbVec3<double>& b,
                    const KbVec3<double>& m) const;
  // Judges a new edge (a, b) whose midpoint has parametric coordinate xm: NO_NODE when linear,
  // else the midpoint node, written now.
  std::size_t judgeEdge(std::size_t a, std::size_t b, const KbVec3<double>& xm);
  // Moves the edges from the chains to the table, which serves the rest of the run.
  void leaveChains();

 protected:
  const KiEdgeErrorMetric<KbVec3<double>>* m_metric;
  // The metric when it is exactly the library's own, called without virtual dispatch.
  const KxEdgeErrorMetricGeometry* m_ownMetric = nullptr;
  const KiGeometryI* m_inputGeometry = nullptr;
  const KiGeometryI* m_parentGeometry = nullptr;
  KeWGeometryI* m_outputGeometry = nullptr;
  std::int64_t m_maxDepth;
  const KiCell* m_parent = nullptr;
  std::vector<double> m_weights;
  std::vector<KbVec3<double>> m_coords;
  std::vector<std::size_t> m_ids;
  // The current cell's nodes as far as known: output id and parametric coordinate.
  struct CellNode {
    std::size_t id = NO_NODE;
    KbVec3<double> iso;
    bool isoKnown = false;
  };
  std::vector<CellNode> m_cellNodes;
  KbVec3<double> m_isoOutside;
  // Output id of each input id below the array's size (kUnmapped when not yet written this run),
  // made at the begin of a run and given back at its end; input ids past it, and any output id
  // that does not fit 32 bits, go to m_nodes. The array covers the input's ids when it is small
  // (kSmallArrayIds) or when the last run mapped at least a quarter of them (an array of 4 bytes
  // per id then takes less than the table's slots would); else it is empty.
  static constexpr std::size_t kMaxArrayIds = std::size_t(1) << 24;
  static constexpr std::size_t kSmallArrayIds = std::size_t(1) << 20;
  static constexpr std::uint32_t kUnmapped = UINT32_MAX;
  std::vector<std::uint32_t> m_outputIds;
  std::size_t m_inputEnd = 0;
  // Input nodes mapped this run.
  std::size_t m_numMapped = 0;
  KxTessellatorNodeLookup m_nodes;
  // Edges of the run: in m_chains (node k = output id m_firstOutput + k) while the output numbers
  // its nodes one after the other, else in m_edges.
  KxTessellatorEdgeChains m_chains;
  KxTessellatorEdgeLookup m_edges;
  bool m_chained = true;
  // Sizes the look-ups reached in the last run.
  struct RunSizes {
    std::size_t nodes = 0;
    std::size_t tableEdges = 0;
    std::size_t chainNodes = 0;
    std::size_t chainEdges = 0;
    std::size_t copies = 0;
    std::size_t mapped = 0;
  };
  RunSizes m_lastRun;
  // The output when it is exactly the library's own geometry, read without virtual dispatch.
  const KeXTessellationGeometryI* m_ownOutput = nullptr;
  // Coordinates of the run's output nodes from id m_firstOutput on, as written (not kept for the
  // library's own output); read back by the edge test instead of the output geometry. Dropped
  // (m_copyValid false) if the output's numbering ever departs from it.
  std::vector<KbVec3<double>> m_outputCoords;
  std::size_t m_firstOutput = 0;
  // Nodes written this run.
  std::size_t m_numWritten = 0;
  bool m_copyValid = false;
};

class KxTessellatorLineGeometry final : public KxTessellatorBaseGeometry {
 public:
  explicit KxTessellatorLineGeometry(const KiEdgeErrorMetric<KbVec3<double>>* metric)
      : KxTessellatorBaseGeometry(metric), m_subEdges(4) {}

  virtual void begin(KeWLineTopologyExplicitI& topology, KeWGeometryI& geometry);
  virtual void end();
  // @return the number of segments appended
  virtual std::size_t tessellateCell(const KiLineCell* cell, const KiCell* parent);

 private:
  std::size_t tessellateEdge(const KiLineCell* cell, std::size_t i, std::size_t j);
  std::size_t halveEdge(std::size_t a, std::size_t b, const KbVec3<double>& xa,
                        const KbVec3<double>& xb, std::int64_t depth);

  KeWLineTopologyExplicitI* m_topology = nullptr;
  std::vector<std::size_t> m_subEdges;
};

class KxTessellatorSurfaceGeometry final : public KxTessellatorBaseGeometry {
 public:
  explicit KxTessellatorSurfaceGeometry(const KiEdgeErrorMetric<KbVec3<double>>* metric)
      : KxTessellatorBaseGeometry(metric), m_subTriangles(24) {}

  virtual void begin(KeWSurfaceTopologyExplicitI& topology, KeWGeometryI& geometry);
  virtual void end();
  // @return the number of cells appended
  virtual std::size_t tessellateCell(const KiSurfaceCell* cell, const KiCell* parent);

 private:
  std::size_t tessellateTriangle(const KiSurfaceCell* cell, std::size_t i, std::size_t j,
                                 std::size_t k);
  std::size_t splitTriangle(std::size_t a, std::size_t b, std::size_t c, const KbVec3<double>& xa,
                            const KbVec3<double>& xb, const KbVec3<double>& xc, std::int64_t depth);

  std::vector<std::size_t> m_subTriangles;
  KeWSurfaceTopologyExplicitI* m_topology = nullptr;
  std::size_t m_triangle[3] = {0, 0, 0};
};

// The KiTessellator of the two sub-tessellators; its stamp is the metric's.
class KxTessellatorGeometry : public KiTessellator {
 public:
  // metric is borrowed and must outlive the tessellator. @throw std::invalid_argument when null
  explicit KxTessellatorGeometry(const KiEdgeErrorMetric<KbVec3<double>>* metric);
  ~KxTessellatorGeometry() override;

  std::size_t getTimeStamp() const override { return m_metric->getTimeStamp(); }
  void setInput(const KiTopologyExplicitI& topology, const KiGeometryI& geometry) override;
  void beginSurfaceTessellation(KeWSurfaceTopologyExplicitI& topology,
                                KeWGeometryI& geometry) override;
  void endSurfaceTessellation() override;
  std::size_t tessellateSurfaceCell(const KiSurfaceCell* cell, const KiCell* parentCell) override;
  void beginLineTessellation(KeWLineTopologyExplicitI& topology, KeWGeometryI& geometry) override;
  void endLineTessellation() override;
  std::size_t tessellateLineCell(const KiLineCell* cell, const KiCell* parentCell) override;

  // See KxTessellatorBaseGeometry::setParentGeometry; applies to both sub-tessellators.
  void setParentGeometry(const KiGeometryI* geometry);
  std::int64_t getMaxDepth() const { return m_surface.getMaxDepth(); }

 private:
  const KiEdgeErrorMetric<KbVec3<double>>* m_metric;
  KxTessellatorLineGeometry m_line;
  KxTessellatorSurfaceGeometry m_surface;
};
