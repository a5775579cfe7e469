// Cell-filter interfaces: which cells take part in an extraction.
#pragma once

#include <cstddef>

#include "gridlux/Export.h"

/// Root of the cell-filter family. The stamp must change whenever an answer may change.
class GRIDLUX_API KiCellFilter {
 public:
  KiCellFilter() = default;
  KiCellFilter(const KiCellFilter&) = default;
  KiCellFilter& operator=(const KiCellFilter&) { return *this; }
  virtual ~KiCellFilter() = default;

  virtual std::size_t getTimeStamp() const = 0;
};

/// Filter on one cell id.
class GRIDLUX_API KiCellFilterI : public virtual KiCellFilter {
 public:
  /// False removes the cell from the extraction.
  virtual bool acceptCell(std::size_t cellId) const = 0;
};

/// Filter on (i, j).
class GRIDLUX_API KiCellFilterIj : public virtual KiCellFilter {
 public:
  virtual bool acceptCell(std::size_t i, std::size_t j) const = 0;
};

/// Filter on (i, j, k).
class GRIDLUX_API KiCellFilterIjk : public virtual KiCellFilter {
 public:
  virtual bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const = 0;
};
