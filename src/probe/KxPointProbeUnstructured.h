// What the point probes of unstructured volume and surface meshes share.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiPointProbeUnstructured.h"

// Holds the last answer (cell id, point, weights) and the linear search. The weights start as 27
// zeros and grow, never shrink, to the node count of every cell tested, so a cell of any size
// writes all its weights. The linear search walks the ids below the cell count read at that
// search; every cell's node ids are checked against the topology's range before the geometry
// sees them.
class KxPointProbeUnstructured : public virtual KiPointProbeUnstructured {
 public:
  ~KxPointProbeUnstructured() override;

  bool probeFromCell(const KbVec3<double>& point, std::size_t cellId,
                     const KiCellFilterI* cellFilter = nullptr) override;
  bool isFound() const override;
  std::size_t getCellId() const override;
  const KbVec3<double>& getPoint() const override;
  void getWeights(std::vector<double>& weights) const override;

  // Previous cell first (when accepted), then the accepted cells in increasing id; the filter
  // must already refuse dead cells.
  bool probeLinear(const KbVec3<double>& point, const KiCellFilterI* cellFilter);
  // Whether the cell of the current id holds the stored point (weights written).
  bool isInCurrentCell();
  // Whether the cell of id holds the point: its node ids checked, the weights grown to fit.
  bool isInCell(std::size_t id, const KbVec3<double>& point);
  // The weights of the last query, without copy; the found cell's node count of them are its.
  const std::vector<double>& getWeightsRef() const { return m_weights; }
  // The topology's cell of id.
  virtual const KiCell* getCellOf(std::size_t id) const = 0;

 protected:
  explicit KxPointProbeUnstructured(const KiMeshUnstructuredI& mesh);

  std::size_t m_cellId;
  KbVec3<double> m_point;
  std::vector<double> m_weights;
  const KiMeshUnstructuredI* m_mesh;
};
