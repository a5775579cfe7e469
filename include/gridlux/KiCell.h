// Cell interfaces: one element of an explicit topology and the geometric questions it answers.
#pragma once

#include <cstddef>
#include <ostream>
#include <utility>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiGeometry.h"

/// Root of the cell family. All operations are const; cells keep no geometry of their own.
class GRIDLUX_API KiCell {
 public:
  KiCell() = default;
  KiCell(const KiCell&) = default;
  KiCell& operator=(const KiCell&) { return *this; }
  virtual ~KiCell() = default;

  virtual std::size_t getNumEdges() const = 0;
  virtual std::size_t getNumNodes() const = 0;
  /// Mesh node id of local node i.
  virtual std::size_t getNodeIndex(std::size_t i) const = 0;
  /// Characteristic length of the cell; 1.0 by default (the geometry is not read).
  virtual double getRelativeSize(const KiGeometryI* geometry) const;
  /// Weight of every node at an iso-parametric point; weights is sized by the caller.
  /// @throw KiAbstractMethodError unless overridden.
  virtual void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const;
  /// Iso-parametric coordinates of a local node. @throw KiAbstractMethodError unless overridden.
  virtual KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex) const;
  /// Mean of the node coordinates; (0,0,0) for a cell without nodes.
  virtual KbVec3<double> getCenter(const KiGeometryI& geometry) const;
  /// Whether the point lies in the cell; weights receives the node weights there.
  /// @throw KiAbstractMethodError unless overridden.
  virtual bool isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                                 std::vector<double>& weights) const;

  friend GRIDLUX_API std::ostream& operator<<(std::ostream& os, const KiCell& c);

 protected:
  /// Node count and node list; does not end its last line.
  virtual std::ostream& toStream(std::ostream& os) const;
};

/// A two-dimensional cell (polygon, triangle, quadrangle, quadratic surface cells).
class GRIDLUX_API KiSurfaceCell : public KiCell {
 public:
  /// Replaces triangleNodes with local node indices, three per triangle; returns the count.
  /// 0 (vector untouched) when the cell has no triangulation.
  virtual std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& triangleNodes) const;
};

/// A one-dimensional cell.
class GRIDLUX_API KiLineCell : public KiCell {
 public:
  /// Writes local node indices of the sub-edges, two per edge, from the first element; returns
  /// the count. 0 (vector untouched) by default.
  virtual std::size_t getSubEdgeNodesIndex(std::vector<std::size_t>& edgeNodes) const;
};

/// A three-dimensional cell with facets whose right-hand normals point into the cell.
class GRIDLUX_API KiVolumeCell : public KiCell {
 public:
  virtual std::size_t getNumFacets() const = 0;
  /// Appends the mesh node ids of a facet; returns how many were appended.
  virtual std::size_t appendNodesIndexOfFacet(std::size_t facet,
                                              std::vector<std::size_t>& facetNodes) const = 0;
  /// Triangulation of one facet (local node indices); 0 and untouched by default.
  virtual std::size_t getSubTriangleNodesIndex(std::size_t facet,
                                               std::vector<std::size_t>& triangleNodes) const;
  /// Decomposition into tetrahedra, four local node indices each; 0 and untouched by default.
  virtual std::size_t getSubTetrahedronNodesIndex(std::vector<std::size_t>& tetrahedronNodes) const;
  /// As appendNodesIndexOfFacet with local indices. @throw KiAbstractMethodError unless overridden.
  virtual std::size_t appendLocalNodesIndexOfFacet(std::size_t facet,
                                                   std::vector<std::size_t>& facetNodes) const;
  /// Appends the cut edges (pairs of local nodes) of a marching case; polygons are separated by
  /// the pair with all bits set.
  virtual void getIsosurfTopology(unsigned char caseId,
                                  std::vector<std::pair<std::size_t, std::size_t>>& edges) const = 0;
  /// Marching case from node flags indexed by node id minus beginNodeId. Only the first eight
  /// nodes count; all or none flagged gives 0.
  virtual unsigned char getMarchingCaseId(std::vector<bool>& nodeFlags,
                                          std::size_t beginNodeId) const;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};
