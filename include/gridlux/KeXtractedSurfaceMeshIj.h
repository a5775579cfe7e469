// The topology part of every structured result surface: cell counts, dead cells and one stamp,
// over the attached two-index data sets.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedMeshIj.h"
#include "gridlux/KxIjToI.h"

/// A surface of ni x nj quadrangular cells addressed by (i, j), with one dead flag per cell (one
/// bit each, cell (i, j) at i + j x ni) and attached data sets; it is its own mesh and its own
/// topology. The regular, rectilinear and curvilinear result surfaces add their geometry.
///
/// An owning extractor rebuilds it by clear, setDimensions (with the geometry), then setDeadCell
/// for every cell when a cell filter took part; data sets are refilled on request. hasDeadCells
/// only rises between two clear calls. One thread at a time.
class GRIDLUX_API KeXtractedSurfaceMeshIj : public KeXtractedMeshIj<double, KbVec3<double>>,
                                            public KxIjToI {
 public:
  /// 0 x 0 cells, no data sets, no dead cells, a new time stamp.
  KeXtractedSurfaceMeshIj();
  /// Deep copy of the data sets; cell counts, dead flags and stamp copied, no new stamp.
  KeXtractedSurfaceMeshIj(const KeXtractedSurfaceMeshIj&) = default;
  ~KeXtractedSurfaceMeshIj() override = default;

  std::size_t getNumCellsI() const override { return m_sizeI; }
  std::size_t getNumCellsJ() const override { return m_numCellsJ; }
  /// Dead flag of cell (i, j). @throw std::out_of_range when i + j x ni is not below ni x nj
  /// (an assertion in debug builds).
  bool isDead(std::size_t i, std::size_t j) const override;
  /// Stamp of the last rebuild (clear, setDimensions or a geometry change).
  std::size_t getTimeStamp() const override { return m_timeStamp; }
  /// True once a cell was marked dead since the last clear.
  bool hasDeadCells() const override { return m_anyDeadCell; }

  /// Empties every attached data set (the sets stay attached), resets all ni x nj dead flags to
  /// false and hasDeadCells, and takes a new stamp; the cell counts stay.
  virtual void clear();
  /// Sets the cell counts to ni x nj; the dead flags keep their flat positions up to the new
  /// count, added ones are false; takes a new stamp. hasDeadCells is not touched.
  /// @throw std::length_error when ni x nj overflows size_t; the surface is then unchanged.
  virtual void setDimensions(std::size_t ni, std::size_t nj);
  /// Marks cell (i, j) dead or alive; hasDeadCells rises with a dead mark and never falls here.
  /// Takes no stamp. @throw std::out_of_range when i + j x ni is not below ni x nj (an assertion
  /// in debug builds); nothing is written.
  virtual void setDeadCell(std::size_t i, std::size_t j, bool dead);

 protected:
  /// The Ij topology dump (cell counts, dead-cell flag, dead cells); no data sets.
  std::ostream& toStream(std::ostream& os) const override;

  /// Flat index of cell (i, j), checked against ni x nj.
  std::size_t cellIndex(std::size_t i, std::size_t j) const;

  std::size_t m_timeStamp;
  std::size_t m_numCellsJ = 0;
  bool m_anyDeadCell = false;
  std::vector<bool> m_deadCells;
};
