// Writable line topology: the interface a tessellator appends its output line cells through.
#pragma once

#include <cstddef>

#include "gridlux/Export.h"
#include "gridlux/KeXLineTopologyExplicitI.h"

/// Line topology that a tessellator fills: clear, then addCell per output cell, then finish.
class GRIDLUX_API KeWLineTopologyExplicitI : public KeXLineTopologyExplicitI {
 public:
  KeWLineTopologyExplicitI() = default;
  KeWLineTopologyExplicitI(const KeWLineTopologyExplicitI&) = default;
  KeWLineTopologyExplicitI& operator=(const KeWLineTopologyExplicitI&) { return *this; }
  ~KeWLineTopologyExplicitI() override = default;

  /// Empties the topology before a run.
  virtual void clear() = 0;
  /// Closes the cell list after the last addCell.
  virtual void finish() = 0;
  /// Appends one cell of numNodes output node ids (copied).
  virtual void addCell(std::size_t numNodes, const std::size_t* nodeIds) = 0;
};
