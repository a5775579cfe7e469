// Result geometries: node coordinates with a lazily computed bounding box and a time stamp.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiGeometry.h"

/// An explicit geometry that also tells its number of nodes.
class GRIDLUX_API KeXGeometryI : public KiGeometryI {
 public:
  /// Number of coordinates.
  virtual std::size_t getSize() const = 0;
};

/// Coordinate store of the result geometries.
///
/// Time stamp: taken at construction and by every change of the coordinates as a whole (clear,
/// resize, reserve, the explicit end of a batch of writes); a single appended or overwritten
/// coordinate takes none. Bounding box: computed in one pass by the first getMin or getMax after
/// any change, including a single append or write, so a box is never returned stale. Not
/// thread-safe: getMin and getMax write the cache.
class GRIDLUX_API KeXtractedGeometry : public virtual KiGeometry {
 public:
  /// No coordinates, a new time stamp.
  KeXtractedGeometry();
  /// Copies coordinates, box and stamp; takes no new stamp.
  KeXtractedGeometry(const KeXtractedGeometry&) = default;
  ~KeXtractedGeometry() override = default;

  /// Smallest x, y and z over the coordinates; (DBL_MAX, DBL_MAX, DBL_MAX) when empty.
  KbVec3<double> getMin() const override;
  /// Largest x, y and z over the coordinates; (-DBL_MAX, -DBL_MAX, -DBL_MAX) when empty.
  KbVec3<double> getMax() const override;
  std::size_t getTimeStamp() const override { return m_timeStamp; }

  /// Empties the coordinates and takes a new time stamp. Result meshes override it to clear
  /// the whole mesh.
  virtual void clear();

  /// Brings the cached box up to date; does nothing while it is valid.
  void computeBoundingBox() const;
  /// Marks the end of a batch of coordinate writes: new time stamp, box recomputed on demand.
  void updateTimeStamp();

 protected:
  /// Appends one coordinate: no stamp, box invalid.
  void appendCoord(const KbVec3<double>& coord) {
    m_coords.push_back(coord);
    m_bboxValid = false;
  }
  /// Overwrites coordinate i: no stamp, box invalid. @throw std::out_of_range when i is not
  /// smaller than the number of coordinates.
  void writeCoord(std::size_t i, const KbVec3<double>& coord);
  /// Coordinate i. @throw std::out_of_range when i is not smaller than the number of coordinates.
  const KbVec3<double>& coordAt(std::size_t i) const;
  /// Resizes to n coordinates, new ones (0,0,0); new stamp, box invalid.
  void resizeCoords(std::size_t n);
  /// Room for n coordinates, grown as resizeCoords grows them (a large block advised for huge
  /// pages); coordinates and stamp unchanged.
  void growCoords(std::size_t n);
  /// Reserves room for n coordinates; new stamp, box invalid.
  void reserveCoords(std::size_t n);
  /// Empties the coordinates; new stamp, box invalid. Not virtual: the coordinate part alone.
  void eraseCoords();

  std::vector<KbVec3<double>> m_coords;
  mutable KbVec3<double> m_bboxMin;
  mutable KbVec3<double> m_bboxMax;
  mutable bool m_bboxValid = false;
  std::size_t m_timeStamp;
};

/// The explicit result geometry: node i at index i.
class GRIDLUX_API KeXtractedGeometryI : public KeXGeometryI, public KeXtractedGeometry {
 public:
  KeXtractedGeometryI() = default;
  /// Copies coordinates, box and stamp; takes no new stamp.
  KeXtractedGeometryI(const KeXtractedGeometryI&) = default;
  ~KeXtractedGeometryI() override = default;

  /// Coordinate of a node. @throw std::out_of_range when nodeId >= getSize().
  KbVec3<double> getCoord(std::size_t nodeId) const override { return coordAt(nodeId); }
  std::size_t getSize() const override { return m_coords.size(); }

  /// Appends one coordinate; takes no stamp (appends follow a clear, resize or reserve that did).
  void addCoord(const KbVec3<double>& coord) { appendCoord(coord); }
  /// Overwrites one coordinate; takes no stamp (call updateTimeStamp after the batch).
  /// @throw std::out_of_range when nodeId >= getSize().
  void setCoord(std::size_t nodeId, const KbVec3<double>& coord) { writeCoord(nodeId, coord); }
  /// n coordinates, new ones (0,0,0); new time stamp.
  void resize(std::size_t n) { resizeCoords(n); }
  /// Room for n coordinates, values unchanged; new time stamp.
  void reserve(std::size_t n) { reserveCoords(n); }

 protected:
  /// "#Geometry I", "# dataset size", the count, then one "(x,y,z)" per line.
  std::ostream& toStream(std::ostream& os) const override;
};
