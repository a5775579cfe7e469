// Light cells of a tessellation topology: views of a count and a pointer into its node-id vector.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXCell.h"

/// A polygon whose node ids live in the storage of the topology that created it. The cell does
/// not own the ids; it stays valid while that storage is unchanged.
class GRIDLUX_API KeXTessellationPolygonCell : public KeXSurfaceCell {
 public:
  /// @param nodeIds first of numNodes ids, borrowed
  KeXTessellationPolygonCell(std::size_t* nodeIds, std::size_t numNodes)
      : m_nodeIndices(nodeIds), m_numNodes(numNodes) {}
  KeXTessellationPolygonCell(const KeXTessellationPolygonCell&) = default;
  KeXTessellationPolygonCell& operator=(const KeXTessellationPolygonCell&) = default;
  ~KeXTessellationPolygonCell() override = default;

  std::size_t getNumEdges() const override { return m_numNodes; }
  std::size_t getNumNodes() const override { return m_numNodes; }
  /// Node id of local node i; i must be below getNumNodes().
  std::size_t getNodeIndex(std::size_t i) const override;

  /// Writes ids[0 .. getNumNodes()-1] into the topology's storage through the view.
  /// @throw std::out_of_range when ids is shorter than the cell
  void assignNodeIndices(const std::vector<std::size_t>& ids);

 protected:
  /// "Polygon Cell (" ids separated by "," ")", no line end.
  std::ostream& toStream(std::ostream& os) const override;
  std::ostream& writeIds(std::ostream& os, const char* header) const;

  std::size_t* m_nodeIndices;
  std::size_t m_numNodes;
};

/// Three-node linear cell of a tessellation.
class GRIDLUX_API KeXTessellationTriangleCell : public KeXTessellationPolygonCell {
 public:
  explicit KeXTessellationTriangleCell(std::size_t* nodeIds)
      : KeXTessellationPolygonCell(nodeIds, 3) {}

  using KeXTessellationPolygonCell::getWeight;
  /// Weights of a point given in space (inversion, then shape functions); weights has 3 entries.
  virtual void getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const;
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override;

  using KeXTessellationPolygonCell::getIsoParametricCoord;
  KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex) const override;
  /// Iso-parametric coordinate of a point; (-1,-1,-1) for a degenerate triangle.
  KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry,
                                       const KbVec3<double>& point) const;

  /// Longest edge; 1 without a geometry.
  double getRelativeSize(const KiGeometryI* geometry) const override;
  bool isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const override;
  /// Heron's formula; 0 for a degenerate triangle.
  double getArea(const KiGeometryI* meshGeometry) const override;

 protected:
  /// "Triangle Cell (" a "," b "," c ")", no line end.
  std::ostream& toStream(std::ostream& os) const override;
};

/// Four-node bilinear cell of a tessellation.
class GRIDLUX_API KeXTessellationQuadrangleCell : public KeXTessellationPolygonCell {
 public:
  explicit KeXTessellationQuadrangleCell(std::size_t* nodeIds)
      : KeXTessellationPolygonCell(nodeIds, 4) {}

  using KeXTessellationPolygonCell::getWeight;
  /// Weights of a point given in space (inversion, then shape functions); weights has 4 entries.
  virtual void getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const;
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override;

  using KeXTessellationPolygonCell::getIsoParametricCoord;
  KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex) const override;
  /// Iso-parametric coordinate of a point; (-1,-1,-1) when the inversion fails.
  KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry,
                                       const KbVec3<double>& point) const;

  /// Longest edge; 1 without a geometry.
  double getRelativeSize(const KiGeometryI* geometry) const override;
  /// Inside when -1e-5 < u, v < 1.00001; weights written only when inside.
  bool isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const override;
  /// Sum of the Heron areas of (p0,p1,p2) and (p0,p2,p3).
  double getArea(const KiGeometryI* meshGeometry) const override;
};
