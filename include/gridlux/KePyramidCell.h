// The linear pyramid that the library creates in its result meshes, open to applications.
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

/// A linear pyramid over 5 node ids of a mesh geometry: nodes 0-3 the quadrangular base, node 4
/// the apex. Every geometric answer comes from KxPyramidCellExtract (whose inside test is
/// reentrant); the cell keeps no geometry.
///
/// A value: immutable but for assignment, so concurrent reads are safe. Local node, facet and
/// flag indices out of range are caught by an assertion and, without assertions, throw
/// std::out_of_range.
class GRIDLUX_API KePyramidCell : public virtual KeXVolumeCell {
 public:
  /// The cell with node ids id0 to id4 as local nodes 0 to 4.
  KePyramidCell(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3,
                std::size_t id4);
  /// The ids of [first, last) as local nodes 0, 1, ...
  /// @throw std::invalid_argument unless the range holds exactly 5 ids.
  KePyramidCell(const std::size_t* first, const std::size_t* last);
  /// The pyramid of any volume cell of that shape, whatever its own node numbering: the first
  /// quadrangle among facets 0 to 4 gives the base, the facet after it (cyclically) the apex.
  /// @throw std::invalid_argument for a null source or one without those facets.
  explicit KePyramidCell(const KiVolumeCell* cell);
  KePyramidCell(const KePyramidCell& other);
  KePyramidCell& operator=(const KePyramidCell& other);
  ~KePyramidCell() override = default;

  std::size_t getNumEdges() const override { return 8; }
  std::size_t getNumNodes() const override { return 5; }
  /// Node id of local node i (below 5).
  std::size_t getNodeIndex(std::size_t i) const override;
  /// Longest edge in geometry; the interface default 1.0 for a null geometry.
  double getRelativeSize(const KiGeometryI* geometry) const override;
  /// The 5 weights at an iso-parametric coordinate into weights[0..4] (the vector must hold
  /// at least 5 entries: std::out_of_range otherwise).
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override;
  /// Not provided for a local node: the interface default throws KiAbstractMethodError.
  using KeXVolumeCell::getIsoParametricCoord;
  /// The kernel's inside test; the weights (at least 5 entries) hold what it leaves there.
  bool isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const override;
  std::size_t getNumFacets() const override { return 5; }
  /// Appends the node ids of facet (below 5) in the order of its row of s_facetNode; returns
  /// their count: 4 for the base (facet 0), 3 for the sides.
  std::size_t appendNodesIndexOfFacet(std::size_t facet,
                                      std::vector<std::size_t>& facetNodes) const override;
  /// Appends the cut edges of a marching case from the pyramid table.
  void getIsosurfTopology(unsigned char caseId,
                          std::vector<std::pair<std::size_t, std::size_t>>& edges) const override;
  /// Bit i set when the flag of local node i, at (node id - beginNodeId), is true; all five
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
  /// "KePyramidCell (" then the ids separated by "," then ")", no line end.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  std::size_t m_nodeIds[5];
};
