// The regular result surface: an axis-aligned box divided into ni x nj cells.
#pragma once

#include <ostream>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXMeshIj.h"
#include "gridlux/KeXtractedSurfaceMeshIj.h"

/// A structured result surface that is also its own regular geometry, the box between two
/// corners. Topology and geometry report the one stamp of the surface, which every change of the
/// cell counts or of a corner renews. clear keeps the corners. One thread at a time.
class GRIDLUX_API KeXtractedSurfaceMeshRegular : public KeXSurfaceMeshRegular,
                                                 public KeXtractedSurfaceMeshIj,
                                                 public KeXGeometryRegular {
 public:
  /// 0 x 0 cells, no data sets, both corners (0,0,0), a new stamp.
  KeXtractedSurfaceMeshRegular() = default;
  /// Deep copy of the data sets; cell counts, dead flags, corners and stamp copied, no new stamp.
  KeXtractedSurfaceMeshRegular(const KeXtractedSurfaceMeshRegular&) = default;
  ~KeXtractedSurfaceMeshRegular() override = default;

  /// A new copy owned by the caller.
  KeXtractedSurfaceMeshRegular* getNewClone() const override;
  /// Stores the first corner and takes a new stamp.
  virtual void setMin(const KbVec3<double>& corner);
  /// Stores the opposite corner and takes a new stamp.
  virtual void setMax(const KbVec3<double>& corner);

  KbVec3<double> getMin() const override { return m_minCorner; }
  KbVec3<double> getMax() const override { return m_maxCorner; }
  /// The surface's one stamp, for topology and geometry alike.
  std::size_t getTimeStamp() const override { return m_timeStamp; }
  /// The surface itself as its regular geometry.
  const KiGeometryRegular& getGeometry() const override { return *this; }

 protected:
  /// "#SurfaceMeshRegular", the Ij topology dump, the regular geometry dump, then the data sets;
  /// the same text through the mesh, the topology and the geometry.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  KbVec3<double> m_minCorner{0, 0, 0};
  KbVec3<double> m_maxCorner{0, 0, 0};
};
