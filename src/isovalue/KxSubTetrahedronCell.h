// One sub-tetrahedron of a decomposed cell, presented as a linear tetrahedron so that the
// tetrahedron kernel and marching table can cut it through the ordinary cell interface.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

// Holds four node ids that its owner reloads before each use (mesh node ids, or local node
// numbers of the parent cell, which then come back unchanged from every operation). Nothing
// allocates; the cell serves one thread.
class KxSubTetrahedronCell : public KiVolumeCell {
 public:
  KxSubTetrahedronCell() = default;
  KxSubTetrahedronCell(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3)
      : m_nodeIds{id0, id1, id2, id3} {}

  void setNodeIds(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3) {
    m_nodeIds[0] = id0;
    m_nodeIds[1] = id1;
    m_nodeIds[2] = id2;
    m_nodeIds[3] = id3;
  }
  /// Overwrites the id of local node i (below 4).
  void setNodeId(std::size_t i, std::size_t id) { m_nodeIds[i] = id; }

  std::size_t getNumEdges() const override { return 6; }
  std::size_t getNumNodes() const override { return 4; }
  std::size_t getNodeIndex(std::size_t i) const override;
  /// Longest of the six edges; 1.0 for a null geometry.
  double getRelativeSize(const KiGeometryI* geometry) const override;
  /// Linear weights 1-u-v-w, u, v, w.
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override;
  /// The tetrahedron kernel's weight-band test (weights written either way).
  bool isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const override;
  std::size_t getNumFacets() const override { return 4; }
  /// Appends the ids of facet 0..3 ({0,1,2}, {0,2,3}, {0,3,1}, {1,3,2}); returns 3, or 0 and
  /// nothing appended for another facet.
  std::size_t appendNodesIndexOfFacet(std::size_t facet,
                                      std::vector<std::size_t>& facetNodes) const override;
  /// Cut edges of a case of the tetrahedron table.
  void getIsosurfTopology(unsigned char caseId,
                          std::vector<std::pair<std::size_t, std::size_t>>& edges) const override;
  /// Bit n set when the flag of stored id n (at id - beginNodeId) is true; all four gives 0.
  unsigned char getMarchingCaseId(std::vector<bool>& nodeFlags,
                                  std::size_t beginNodeId) const override;

  using KiCell::getIsoParametricCoord;
  /// Closed-form inversion of the tetrahedron kernel; (-1,-1,-1) for a flat tetrahedron.
  virtual KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry,
                                               const KbVec3<double>& point) const;
  /// Weights at a point, without inside check.
  virtual void getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const;

 private:
  std::size_t m_nodeIds[4] = {0, 0, 0, 0};
};
