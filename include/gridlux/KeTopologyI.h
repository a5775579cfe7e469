// Topology of a polyline: a cell count and a time stamp.
#pragma once

#include <cstddef>

#include "gridlux/Export.h"
#include "gridlux/KeXTopologyI.h"

/// Cell c joins point c and point c + 1; cells are implicit, only their count is kept. Copies
/// keep the stamp.
class GRIDLUX_API KeTopologyI : public KeXTopologyI {
 public:
  /// No cell, a new time stamp.
  KeTopologyI();
  KeTopologyI(const KeTopologyI&) = default;
  KeTopologyI& operator=(const KeTopologyI&) = default;
  ~KeTopologyI() override = default;

  std::size_t getNumCells() const override { return m_numCells; }
  std::size_t getTimeStamp() const override { return m_timeStamp; }

  /// One cell more; no stamp.
  void addCell() { ++m_numCells; }
  /// No cell and a new time stamp.
  void clear();

 private:
  std::size_t m_numCells = 0;
  std::size_t m_timeStamp;
};
