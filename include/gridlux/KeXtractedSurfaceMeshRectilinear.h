// The rectilinear result surface: one coordinate array per in-plane axis, in a plane given by a
// normal and a distance.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXMeshIj.h"
#include "gridlux/KeXtractedSurfaceMeshIj.h"

/// A structured result surface that is also its own rectilinear geometry: node (i, j) lies at
/// X(i) and Y(j) in the plane of the normal and the distance.
///
/// The plane's axes follow the normal: the world axis of its largest absolute component (ties
/// to the later axis, NaN counting 0) carries the distance, X and Y lie on the other two in
/// increasing order. Every geometry change goes through the setters and renews the surface's
/// one stamp, which topology and geometry both report. clear empties the coordinate arrays and
/// keeps the normal and the distance. One thread at a time.
class GRIDLUX_API KeXtractedSurfaceMeshRectilinear : public KeXSurfaceMeshRectilinear,
                                                     public KeXtractedSurfaceMeshIj,
                                                     public KeXSurfaceGeometryRectilinear {
 public:
  /// 0 x 0 cells, no data sets, no coordinates, normal (0,0,1), distance 0, a new stamp.
  KeXtractedSurfaceMeshRectilinear() = default;
  /// Deep copy of the data sets; cell counts, dead flags, coordinates, plane and stamp copied,
  /// no new stamp.
  KeXtractedSurfaceMeshRectilinear(const KeXtractedSurfaceMeshRectilinear&) = default;
  ~KeXtractedSurfaceMeshRectilinear() override = default;

  /// The surface itself as its rectilinear geometry.
  const KiSurfaceGeometryRectilinear& getGeometry() const override { return *this; }
  /// A new copy owned by the caller.
  KeXtractedSurfaceMeshRectilinear* getNewClone() const override;

  /// Grid line i along X. @throw std::out_of_range when i is not below the number of X values
  /// (an assertion in debug builds).
  double getX(std::size_t i) const override;
  /// Grid line j along Y. @throw std::out_of_range when j is not below the number of Y values
  /// (an assertion in debug builds).
  double getY(std::size_t j) const override;
  KbVec3<double> getNormal() const override { return m_normal; }
  double getDistance() const override { return m_distance; }
  /// Number of X values (ni + 1 once built).
  std::size_t getNumXCoords() const { return m_xCoords.size(); }
  /// Number of Y values (nj + 1 once built).
  std::size_t getNumYCoords() const { return m_yCoords.size(); }

  /// Bounding box of the nodes: per in-plane axis the smallest and largest X or Y value, on the
  /// distance axis the distance. NaN never becomes a bound; a surface without nodes gives the
  /// empty box, (DBL_MAX, DBL_MAX, DBL_MAX) here and its negation from getMax.
  KbVec3<double> getMin() const override;
  /// Upper corner of the box of getMin.
  KbVec3<double> getMax() const override;
  /// The surface's one stamp, for topology and geometry alike.
  std::size_t getTimeStamp() const override { return m_timeStamp; }

  /// Replaces the X grid lines; new stamp.
  void setXCoords(std::vector<double> xCoords);
  /// Replaces the Y grid lines; new stamp.
  void setYCoords(std::vector<double> yCoords);
  /// Stores the plane normal (unit length expected); new stamp.
  void setNormal(const KbVec3<double>& normal);
  /// Stores the plane distance; new stamp.
  void setDistance(double distance);

  /// The structured surface's clear (data sets emptied, dead flags reset, new stamp), then both
  /// coordinate arrays emptied; normal and distance stay.
  void clear() override;

 protected:
  /// "#KiSurfaceMeshRectilinear", the Ij topology dump, the plane and the grid lines, an empty
  /// line, then the data sets; the same text through the mesh, the topology and the geometry.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  void computeBox(KbVec3<double>& lo, KbVec3<double>& hi) const;

  std::vector<double> m_xCoords;
  std::vector<double> m_yCoords;
  KbVec3<double> m_normal{0, 0, 1};
  double m_distance = 0.0;
};
