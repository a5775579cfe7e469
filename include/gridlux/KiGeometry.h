// Geometry interfaces: where the nodes of a mesh are.
#pragma once

#include <cstddef>
#include <ostream>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"

/// Root of the geometry family. Implementations must change the stamp whenever a coordinate
/// changes.
class GRIDLUX_API KiGeometry {
 public:
  KiGeometry() = default;
  KiGeometry(const KiGeometry&) = default;
  KiGeometry& operator=(const KiGeometry&) { return *this; }
  virtual ~KiGeometry() = default;

  /// Lower corner of the bounding box. @throw KiAbstractMethodError unless overridden.
  virtual KbVec3<double> getMin() const;
  /// Upper corner of the bounding box. @throw KiAbstractMethodError unless overridden.
  virtual KbVec3<double> getMax() const;
  /// Modification stamp.
  virtual std::size_t getTimeStamp() const = 0;

  friend GRIDLUX_API std::ostream& operator<<(std::ostream& os, const KiGeometry& g);

 protected:
  /// Writes nothing by default.
  virtual std::ostream& toStream(std::ostream& os) const;
};

/// Node coordinates addressed by one node id.
class GRIDLUX_API KiGeometryI : public virtual KiGeometry {
 public:
  virtual KbVec3<double> getCoord(std::size_t nodeId) const = 0;
};

/// Node coordinates addressed by (i, j).
class GRIDLUX_API KiGeometryIj : public virtual KiGeometry {
 public:
  virtual KbVec3<double> getCoord(std::size_t i, std::size_t j) const = 0;
};

/// Node coordinates addressed by (i, j, k).
class GRIDLUX_API KiGeometryIjk : public virtual KiGeometry {
 public:
  virtual KbVec3<double> getCoord(std::size_t i, std::size_t j, std::size_t k) const = 0;

  /// Reads a row of count nodes: out[n] is the coordinate of node (i, j, k) moved n steps along
  /// axis (0: i, 1: j, 2: k), for n from 0 to count - 1. Extractors read runs of nodes through
  /// it (the logical slices of curvilinear meshes do); an application storing its coordinates
  /// in arrays may override it with a copy, which must equal getCoord node for node. The caller
  /// keeps every node of the row inside the block. The default calls getCoord once per node, in
  /// row order. Like getCoord, it may be called from several threads at once (distinct rows)
  /// during parallel extractions.
  /// @throw std::invalid_argument for an axis other than 0, 1 and 2 (the default; nothing is
  /// written).
  virtual void getCoordRow(std::size_t i, std::size_t j, std::size_t k, int axis, std::size_t count,
                           KbVec3<double>* out) const;
};

/// A box divided into equal cells; the box is getMin / getMax.
class GRIDLUX_API KiGeometryRegular : public virtual KiGeometry {
 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Explicit hexahedra addressed by (i, j, k): each cell gives its eight corners.
/// getCellCoords writes them in the order (i, j, k), (i+1, j, k), (i+1, j+1, k), (i, j+1, k), then
/// the same four at k+1; neighbouring cells must write equal values for the corners they share,
/// or the skin keeps the face between them.
class GRIDLUX_API KiGeometryHexahedronIjk : public virtual KiGeometry {
 public:
  virtual void getCellCoords(std::size_t i, std::size_t j, std::size_t k, KbVec3<double>& c0,
                             KbVec3<double>& c1, KbVec3<double>& c2, KbVec3<double>& c3,
                             KbVec3<double>& c4, KbVec3<double>& c5, KbVec3<double>& c6,
                             KbVec3<double>& c7) const = 0;
};

/// Rectilinear surface: one coordinate array per axis, in a plane given by a normal and a distance.
class GRIDLUX_API KiSurfaceGeometryRectilinear : public virtual KiGeometry {
 public:
  virtual double getX(std::size_t i) const = 0;
  virtual double getY(std::size_t j) const = 0;
  /// (0,0,1) by default.
  virtual KbVec3<double> getNormal() const;
  /// 0 by default.
  virtual double getDistance() const;
};

/// Rectilinear volume: one coordinate array per axis.
class GRIDLUX_API KiGeometryRectilinear : public virtual KiGeometry {
 public:
  virtual double getX(std::size_t i) const = 0;
  virtual double getY(std::size_t j) const = 0;
  virtual double getZ(std::size_t k) const = 0;
};
