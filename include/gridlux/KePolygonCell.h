// The polygon cell of result surfaces: an owned list of node ids in boundary order.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXCell.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// A polygon over node ids of the geometry of the mesh that holds it. Stored by value in the
/// polygon topologies; immutable except through assignment, so concurrent reads are safe.
class GRIDLUX_API KePolygonCell : public KeXSurfaceCell {
 public:
  /// A polygon without nodes.
  KePolygonCell() = default;
  /// Facet `facet` of a volume cell, with the node ids and the order the volume cell gives.
  KePolygonCell(const KiVolumeCell* cell, std::size_t facet);
  /// The nodeCount consecutive ids firstNodeId, firstNodeId + 1, ...
  KePolygonCell(std::size_t firstNodeId, std::size_t nodeCount);
  /// A copy of the given ids.
  explicit KePolygonCell(std::vector<std::size_t> nodeIds);
  KePolygonCell(const KePolygonCell&) = default;
  KePolygonCell(KePolygonCell&&) = default;
  KePolygonCell& operator=(const KePolygonCell&) = default;
  KePolygonCell& operator=(KePolygonCell&&) = default;
  ~KePolygonCell() override = default;

  /// Number of node ids.
  std::size_t getNumEdges() const override { return m_nodeIndices.size(); }
  /// Number of node ids.
  std::size_t getNumNodes() const override { return m_nodeIndices.size(); }
  /// Node id of local node i. @throw std::out_of_range when i >= getNumNodes().
  std::size_t getNodeIndex(std::size_t i) const override;
  /// Polygon area (Newell normal) in meshGeometry.
  double getArea(const KiGeometryI* meshGeometry) const override;
  /// Unit Newell normal in meshGeometry, right-handed with the node order; (0,0,0) when
  /// degenerate.
  KbVec3<double> getNormal(const KiGeometryI* meshGeometry) const override;
  /// Always 1: the polygon is its own facet.
  virtual std::size_t getNumFacets() const { return 1; }

  /// The node ids in boundary order.
  const std::vector<std::size_t>& getNodeIndices() const { return m_nodeIndices; }

 protected:
  /// "KePolygonCell (" then the ids separated by "," then ")", no blanks and no line end; a
  /// polygon without nodes writes "KePolygonCell ()".
  std::ostream& toStream(std::ostream& os) const override;

 private:
  std::vector<std::size_t> m_nodeIndices;
};
