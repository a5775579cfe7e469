// A polyline result with attached data sets.
#pragma once

#include <cstddef>
#include <ostream>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeTopologyI.h"
#include "gridlux/KeXLineMeshCurvilinear.h"
#include "gridlux/KeXtractedGeometry.h"
#include "gridlux/KeXtractedMeshUnstructured.h"

/// Points in line order and one line cell between each two consecutive points.
///
/// Filled by clear followed by one addPoint per point. clear gives the topology and the geometry
/// new stamps and keeps the attached sets (emptied); appending takes no stamp, so the topology
/// stamp identifies one filling of the line. With n >= 1 points the topology has n - 1 cells.
class GRIDLUX_API KeXtractedLineMeshCurvilinear
    : public KeXLineMeshCurvilinear,
      public KeXtractedMeshUnstructured<double, KbVec3<double>> {
 public:
  /// No point, no data set, a new topology stamp.
  KeXtractedLineMeshCurvilinear() = default;
  /// Deep copy: data sets, points and cell count; the stamps are kept.
  KeXtractedLineMeshCurvilinear(const KeXtractedLineMeshCurvilinear&) = default;
  KeXtractedLineMeshCurvilinear& operator=(const KeXtractedLineMeshCurvilinear&) = delete;
  ~KeXtractedLineMeshCurvilinear() override = default;

  const KiTopologyI& getTopology() const override { return m_topology; }
  const KiGeometryI& getGeometry() const override { return m_geometry; }
  /// A deep copy owned by the caller.
  KeXtractedLineMeshCurvilinear* getNewClone() const override;
  /// Empties the attached sets (they stay attached, each with a new stamp), the points (new
  /// geometry stamp) and the cells (new topology stamp).
  virtual void clear();
  virtual std::size_t getNumPoints() const { return m_geometry.getSize(); }
  /// Appends a point and, from the second point on, a cell; no stamp changes. cellId is the
  /// input cell that holds the point; this class does not keep it.
  virtual void addPoint(const KbVec3<double>& point, std::size_t cellId);

  /// Point i. @throw std::out_of_range when i >= getNumPoints().
  KbVec3<double> getPoint(std::size_t i) const { return m_geometry.getCoord(i); }

 protected:
  /// The polyline dump, then the data sets.
  std::ostream& toStream(std::ostream& os) const override;

  KeTopologyI m_topology;
  KeXtractedGeometryI m_geometry;
};
