// The linear tetrahedron that the library creates in its result meshes, open to applications.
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

/// A linear tetrahedron over 4 node ids of a mesh geometry, nodes 0-2 a facet whose right-hand
/// normal points towards node 3. Every geometric answer comes from KxTetrahedronCellExtract; the
/// cell keeps no geometry.
///
/// A value: immutable but for assignment, so concurrent reads are safe. Local node, facet and
/// flag indices out of range are caught by an assertion and, without assertions, throw
/// std::out_of_range.
class GRIDLUX_API KeTetrahedronCell : public virtual KeXVolumeCell {
 public:
  /// The cell with node ids id0 to id3 as local nodes 0 to 3.
  KeTetrahedronCell(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3);
  /// The ids of [first, last) as local nodes 0, 1, ...
  /// @throw std::invalid_argument unless the range holds exactly 4 ids.
  KeTetrahedronCell(const std::size_t* first, const std::size_t* last);
  /// The tetrahedron of any volume cell of that shape, whatever its own node numbering: facet 0
  /// gives local nodes 0-2 and the first node of facet 1 not on facet 0 gives node 3.
  /// @throw std::invalid_argument for a null source or one without triangular facets 0 and 1.
  explicit KeTetrahedronCell(const KiVolumeCell* cell);
  KeTetrahedronCell(const KeTetrahedronCell& other);
  KeTetrahedronCell& operator=(const KeTetrahedronCell& other);
  ~KeTetrahedronCell() override = default;

  std::size_t getNumEdges() const override { return 6; }
  std::size_t getNumNodes() const override { return 4; }
  /// Node id of local node i (below 4).
  std::size_t getNodeIndex(std::size_t i) const override;
  /// Longest edge in geometry; the interface default 1.0 for a null geometry.
  double getRelativeSize(const KiGeometryI* geometry) const override;
  /// The 4 weights at an iso-parametric coordinate into weights[0..3] (the vector must hold
  /// at least 4 entries: std::out_of_range otherwise).
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override;
  /// Not provided for a local node: the interface default throws KiAbstractMethodError.
  using KeXVolumeCell::getIsoParametricCoord;
  /// The kernel's inside test; the 4 weights are written either way.
  bool isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const override;
  std::size_t getNumFacets() const override { return 4; }
  /// Appends the 3 node ids of facet (below 4) in the order of its row of s_facetNode; returns 3.
  std::size_t appendNodesIndexOfFacet(std::size_t facet,
                                      std::vector<std::size_t>& facetNodes) const override;
  /// Appends the cut edges of a marching case from the tetrahedron table.
  void getIsosurfTopology(unsigned char caseId,
                          std::vector<std::pair<std::size_t, std::size_t>>& edges) const override;
  /// Bit i set when the flag of local node i, at (node id - beginNodeId), is true; all four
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

  /// Local nodes of each facet, listed so that the right-hand normal points into the cell.
  static const std::size_t s_facetNode[4][3];

 protected:
  /// "KeTetrahedronCell (" then the ids separated by "," then ")", no line end.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  std::size_t m_nodeIds[4];
};
