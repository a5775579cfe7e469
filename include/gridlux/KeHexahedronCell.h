// The linear hexahedron that the library creates in its result meshes, open to applications.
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

/// A trilinear hexahedron over 8 node ids of a mesh geometry: nodes 0-3 the bottom face, 4-7
/// the top face with node 4 above node 0, 5 above 1, 6 above 2, 7 above 3. Every geometric answer
/// comes from KxHexahedronCellExtract; the cell keeps no geometry.
///
/// A value: immutable but for assignment, so concurrent reads are safe. Local node, facet and
/// flag indices out of range are caught by an assertion and, without assertions, throw
/// std::out_of_range.
class GRIDLUX_API KeHexahedronCell : public virtual KeXVolumeCell {
 public:
  /// The cell with node ids id0 to id7 as local nodes 0 to 7.
  KeHexahedronCell(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3,
                   std::size_t id4, std::size_t id5, std::size_t id6, std::size_t id7);
  /// The ids of [first, last) as local nodes 0, 1, ...
  /// @throw std::invalid_argument unless the range holds exactly 8 ids.
  KeHexahedronCell(const std::size_t* first, const std::size_t* last);
  /// The hexahedron of any volume cell of that shape, whatever its own node numbering (for
  /// instance a polyhedral cell): only its facets are read. Facet 0 gives the bottom face; the
  /// first of facets 1 to 4 that shares no node with it, else facet 5, gives the top face, which
  /// is turned to start above the bottom's first node (found through the side facets) and
  /// written in the order of the library's own facet 1.
  /// @throw std::invalid_argument for a null source or one without those quadrangular facets.
  explicit KeHexahedronCell(const KiVolumeCell* cell);
  KeHexahedronCell(const KeHexahedronCell& other);
  KeHexahedronCell& operator=(const KeHexahedronCell& other);
  ~KeHexahedronCell() override = default;

  std::size_t getNumEdges() const override { return 12; }
  std::size_t getNumNodes() const override { return 8; }
  /// Node id of local node i (below 8).
  std::size_t getNodeIndex(std::size_t i) const override;
  /// Longest edge in geometry; the interface default 1.0 for a null geometry.
  double getRelativeSize(const KiGeometryI* geometry) const override;
  /// The 8 trilinear weights at an iso-parametric coordinate into weights[0..7] (the vector
  /// must hold at least 8 entries: std::out_of_range otherwise).
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override;
  /// Iso-parametric coordinate of local node nodeIndex (below 8): a corner of the unit cube.
  KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex) const override;
  /// The kernel's inside test; the weights (at least 8 entries) are written only when inside.
  bool isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const override;
  std::size_t getNumFacets() const override { return 6; }
  /// Appends the 4 node ids of facet (below 6) in the order of its row of s_facetNode; returns 4.
  std::size_t appendNodesIndexOfFacet(std::size_t facet,
                                      std::vector<std::size_t>& facetNodes) const override;
  /// Appends the cut edges of a marching case from the hexahedron table.
  void getIsosurfTopology(unsigned char caseId,
                          std::vector<std::pair<std::size_t, std::size_t>>& edges) const override;
  /// Bit i set when the flag of local node i, at (node id - beginNodeId), is true; all eight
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
  static const std::size_t s_facetNode[6][4];

 protected:
  /// "KeHexahedronCell (" then the ids separated by "," then ")", no line end.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  std::size_t m_nodeIds[8];
};
