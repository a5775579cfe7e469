// Hexahedron cell of a structured or ijk topology: eight node ids, geometry from the kernel.
#pragma once

#include <cstddef>
#include <ostream>
#include <utility>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// A hexahedron given by the global ids of its 8 nodes, in the kernel's local order: (0,0,0),
/// (1,0,0), (1,1,0), (0,1,0), then the same at the upper k. Every geometric answer comes from
/// KxHexahedronCellExtract. Plain data: it owns nothing; topology views refill it per cell, so a
/// cell handed out by a view is read by its thread before that thread's next call on the view.
class GRIDLUX_API KxHexahedronCellImplicit : public KiVolumeCell {
 public:
  /// All node ids 0.
  KxHexahedronCellImplicit();
  KxHexahedronCellImplicit(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3,
                           std::size_t id4, std::size_t id5, std::size_t id6, std::size_t id7);
  KxHexahedronCellImplicit(const KxHexahedronCellImplicit& other);
  KxHexahedronCellImplicit& operator=(const KxHexahedronCellImplicit& other);
  ~KxHexahedronCellImplicit() override = default;

  /// Overwrites the 8 node ids in local order.
  void setNodeIds(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3,
                  std::size_t id4, std::size_t id5, std::size_t id6, std::size_t id7);

  std::size_t getNumEdges() const override { return 12; }
  std::size_t getNumNodes() const override { return 8; }
  /// Node id of local node i (below 8; checked in debug builds only).
  std::size_t getNodeIndex(std::size_t i) const override;
  /// Longest edge; the interface default (1.0) for a null geometry.
  double getRelativeSize(const KiGeometryI* geometry) const override;
  /// The 8 trilinear weights at an iso-parametric coordinate; weights sized by the caller.
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override;
  /// Reference coordinate of local node i (below 8).
  KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex) const override;
  /// Coordinate band test; the weights are written only when the point is inside.
  bool isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const override;
  std::size_t getNumFacets() const override { return 6; }
  /// Appends the 4 node ids of facet 0..5 (k-min, k-max, i-min, i-max, j-min, j-max), listed so
  /// that their normal points into the cell; returns 4. Another facet appends nothing, returns 0.
  std::size_t appendNodesIndexOfFacet(std::size_t facet,
                                      std::vector<std::size_t>& facetNodes) const override;
  /// Appends the cut edges of a marching case from the hexahedron table.
  void getIsosurfTopology(unsigned char caseId,
                          std::vector<std::pair<std::size_t, std::size_t>>& edges) const override;
  /// Bit k set when the flag of local node k, at (node id - beginNodeId), is true; all eight
  /// flagged gives 0, like none.
  unsigned char getMarchingCaseId(std::vector<bool>& nodeFlags,
                                  std::size_t beginNodeId) const override;

  /// Iso-parametric coordinate of a point by the kernel's Newton inversion; (-1,-1,-1) when it
  /// fails.
  virtual KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry,
                                               const KbVec3<double>& point) const;
  /// Weights at a point (inversion then weights), without inside check.
  virtual void getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const;

 protected:
  /// "KxHexahedronCellImplicit (id0,...,id7)", without line end.
  std::ostream& toStream(std::ostream& os) const override;

  std::size_t m_nodeIds[8];
};
