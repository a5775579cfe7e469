// The linear wedge that the library creates in its result meshes, open to applications.
#pragma once

#include <cstddef>
#include <ostream>
#include <utility>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXVolumeCell.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// A linear wedge over 6 node ids of a mesh geometry: nodes 0-2 the bottom triangle, 3-5 the top
/// triangle with node 3 above node 0, 4 above 1, 5 above 2. Every geometric answer comes from
/// KxWedgeCellExtract; the cell keeps no geometry.
///
/// A value: immutable but for assignment, so concurrent reads are safe. Local node, facet and
/// flag indices out of range are caught by an assertion and, without assertions, throw
/// std::out_of_range.
class GRIDLUX_API KeWedgeCell : public virtual KeXVolumeCell {
 public:
  /// The cell with node ids id0 to id5 as local nodes 0 to 5.
  KeWedgeCell(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3, std::size_t id4,
              std::size_t id5);
  /// The ids of [first, last) as local nodes 0, 1, ...
  /// @throw std::invalid_argument unless the range holds exactly 6 ids.
  KeWedgeCell(const std::size_t* first, const std::size_t* last);
  /// The wedge of any volume cell of that shape, whatever its own node numbering: the first two
  /// triangles among facets 0 to 4 give the bottom and the top; the top is turned to start above
  /// the bottom's first node (found through the side facets) and written in the order of the
  /// library's own facet 1.
  /// @throw std::invalid_argument for a null source or one without two such triangles.
  explicit KeWedgeCell(const KiVolumeCell* cell);
  KeWedgeCell(const KeWedgeCell& other);
  KeWedgeCell& operator=(const KeWedgeCell& other);
  ~KeWedgeCell() override = default;

  std::size_t getNumEdges() const override { return 9; }
  std::size_t getNumNodes() const override { return 6; }
  /// Node id of local node i (below 6).
  std::size_t getNodeIndex(std::size_t i) const override;
  /// Longest edge in geometry; the interface default 1.0 for a null geometry.
  double getRelativeSize(const KiGeometryI* geometry) const override;
  /// The 6 weights at an iso-parametric coordinate into weights[0..5] (the vector must hold
  /// at least 6 entries: std::out_of_range otherwise).
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override;
  /// Not provided for a local node: the interface default throws KiAbstractMethodError.
  using KeXVolumeCell::getIsoParametricCoord;
  /// The kernel's inside test; the weights (at least 6 entries) are written only when inside.
  bool isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const override;
  std::size_t getNumFacets() const override { return 5; }
  /// Appends the node ids of facet (below 5) in the order of its row of s_facetNode; returns
  /// their count: 3 for the triangles (facets 0 and 1), 4 for the sides.
  std::size_t appendNodesIndexOfFacet(std::size_t facet,
                                      std::vector<std::size_t>& facetNodes) const override;
  /// Appends the cut edges of a marching case from the wedge table.
  void getIsosurfTopology(unsigned char caseId,
                          std::vector<std::pair<std::size_t, std::size_t>>& edges) const override;
  /// Bit i set when the flag of local node i, at (node id - beginNodeId), is true; all six
  /// flagged gives 0, like none. The flags must cover every node id of the cell.
  unsigned char getMarchingCaseId(std::vector<bool>& nodeFlags,
                                  std::size_t beginNodeId) const override;
  /// Volume in meshGeometry (never negative). @throw std::invalid_argument for a null geometry.
  double getVolume(const KiGeometryI* meshGeometry) const override;

  /// Iso-parametric coordinate of a point by the kernel's inversion; (-1,-1,-1) when it fails.
  virtual KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry,
                                               const KbVec3<double>& point) const;
  /// Weights at a point (inversion, then weights), without inside test.
  virtual void getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const;

  /// Local nodes of each facet, listed so that the right-hand normal points into the cell; a
  /// triangle holds the all-bits-set value in its fourth place.
  static const std::size_t s_facetNode[5][4];

 protected:
  /// "KeWedgeCell (" then the ids separated by "," then ")", no line end.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  std::size_t m_nodeIds[6];
};
