// One of the two tetrahedra into which the base diagonal (0,2) splits a pyramid.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// A tetrahedron made of four node ids of a pyramid, tested by the tetrahedron kernel.
/// Holds ids only; owns nothing.
class GRIDLUX_API KxHalfPyramidCell : public virtual KiVolumeCell {
 public:
  KxHalfPyramidCell() = default;
  KxHalfPyramidCell(const KxHalfPyramidCell& other);
  KxHalfPyramidCell& operator=(const KxHalfPyramidCell& other);
  ~KxHalfPyramidCell() override = default;

  /// Stores the ids of local nodes 0 to 3, in order.
  void setNodeIds(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3);

  using KiCell::getWeight;
  /// Tetrahedron weights of a point in this cell (4 entries, sized by the caller).
  void getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                 std::vector<double>& weights) const;

  std::size_t getNumEdges() const override { return 6; }
  std::size_t getNumNodes() const override { return 4; }
  std::size_t getNodeIndex(std::size_t i) const override;
  /// The tetrahedron kernel's weight-band test.
  bool isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const override;
  std::size_t getNumFacets() const override { return 4; }
  /// Appends nothing and returns 0: the half cell serves inside tests only.
  std::size_t appendNodesIndexOfFacet(std::size_t facet,
                                      std::vector<std::size_t>& facetNodes) const override;
  /// Appends nothing.
  void getIsosurfTopology(unsigned char caseId,
                          std::vector<std::pair<std::size_t, std::size_t>>& edges) const override;

 private:
  std::size_t m_nodeIds[4] = {0, 0, 0, 0};
};
