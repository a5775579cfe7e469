// The point grid of the curvilinear result surface: (i, j) points stored explicitly.
#pragma once

#include <cstddef>
#include <ostream>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXMeshIj.h"
#include "gridlux/KeXtractedGeometry.h"
#include "gridlux/KxIjToI.h"

/// ni x nj points, point (i, j) at flat index i + j x ni. The stamp changes with setDimension
/// and clear; single point writes take none but make the bounding box recompute on its next
/// query. One thread at a time, except distinct points written concurrently after setDimension.
class GRIDLUX_API KeXtractedGeometryIj : public KeXGeometryIj,
                                         public KeXtractedGeometry,
                                         public KxIjToI {
 public:
  /// No points, ni = nj = 0, a new stamp.
  KeXtractedGeometryIj() = default;
  /// Copies points, box and stamp; takes no new stamp.
  KeXtractedGeometryIj(const KeXtractedGeometryIj&) = default;
  ~KeXtractedGeometryIj() override = default;

  /// Point (i, j). @throw std::out_of_range when (i, j) lies outside the ni x nj points (an
  /// assertion in debug builds).
  KbVec3<double> getCoord(std::size_t i, std::size_t j) const override;
  /// Overwrites point (i, j); no new stamp. @throw std::out_of_range as getCoord; nothing is
  /// written then.
  void setCoord(std::size_t i, std::size_t j, const KbVec3<double>& point);
  /// ni x nj points, each (0,0,0) when new; a new stamp.
  /// @throw std::length_error when ni x nj overflows size_t; the grid is then unchanged.
  void setDimension(std::size_t ni, std::size_t nj);
  /// ni x nj points, point (i, j) = along[i] + step x j with along holding ni points; a new
  /// stamp. Every point is written once, without a fill first.
  /// @throw std::length_error when ni x nj overflows size_t; the grid is then unchanged.
  void setLattice(std::size_t ni, std::size_t nj, const KbVec3<double>* along,
                  const KbVec3<double>& step);
  /// Empties the points and sets ni = nj = 0; a new stamp.
  void clear() override;

  /// The ni x nj points, (i, j) at i + j x ni, for producers that write them all after
  /// setDimension (distinct points from several threads at once); no stamp. The box is
  /// recomputed on its first query after this call, so write before querying.
  KbVec3<double>* getCoords() {
    m_bboxValid = false;
    return m_coords.data();
  }

  /// Points along I.
  std::size_t getNumPointsI() const { return m_sizeI; }
  /// Points along J.
  std::size_t getNumPointsJ() const { return m_sizeJ; }

 protected:
  /// "#Geometry IJ", "# dataset size I", ni, "# dataset size J", nj, then one "(x,y,z)" line per
  /// point with i outer and j inner.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  std::size_t pointIndex(std::size_t i, std::size_t j) const;

  std::size_t m_sizeJ = 0;
};
