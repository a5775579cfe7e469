// Quadrangle cell of a structured surface topology: four node ids, geometry from the kernel.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"

/// A quadrangle given by the global ids of its 4 nodes, in the local order (0,0), (1,0), (1,1),
/// (0,1). Weights, inversion and inside test come from KxQuadrangleCellExtract. Plain data: it
/// owns nothing.
class GRIDLUX_API KxQuadrangleCellImplicit : public KiSurfaceCell {
 public:
  /// All node ids 0.
  KxQuadrangleCellImplicit();
  KxQuadrangleCellImplicit(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3);
  KxQuadrangleCellImplicit(const KxQuadrangleCellImplicit& other);
  KxQuadrangleCellImplicit& operator=(const KxQuadrangleCellImplicit& other);
  ~KxQuadrangleCellImplicit() override = default;

  /// Overwrites the 4 node ids in local order.
  void setNodeIds(std::size_t id0, std::size_t id1, std::size_t id2, std::size_t id3);

  std::size_t getNumEdges() const override { return 4; }
  std::size_t getNumNodes() const override { return 4; }
  /// Node id of local node i (below 4; checked in debug builds only).
  std::size_t getNodeIndex(std::size_t i) const override;
  /// The 4 bilinear weights at (u, v); weights sized by the caller.
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override;
  /// True when the point's u and v lie strictly within (-1e-5, 1.00001) (w is not tested); the
  /// weights are written only then.
  bool isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const override;

  using KiCell::getIsoParametricCoord;
  /// (u, v, 0) of a point by the kernel's plane Newton inversion; (-1,-1,-1) when it fails.
  virtual KbVec3<double> getIsoParametricCoord(const KiGeometryI& geometry,
                                               const KbVec3<double>& point) const;
  /// Weights at a point (inversion then weights), without inside check.
  virtual void getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                         std::vector<double>& weights) const;

 protected:
  /// "KxQuadrangleCellImplicit (id0,id1,id2,id3)", without line end.
  std::ostream& toStream(std::ostream& os) const override;

  std::size_t m_nodeIds[4];
};
