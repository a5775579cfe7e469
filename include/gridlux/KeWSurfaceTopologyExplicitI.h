// Writable surface topology: the interface a tessellator appends its output cells through.
#pragma once

#include <cstddef>

#include "gridlux/Export.h"
#include "gridlux/KeXTopologyI.h"

/// Surface topology that a tessellator fills: clear, then addCell per output cell, then finish.
/// Cells become visible through getCell only after finish.
class GRIDLUX_API KeWSurfaceTopologyExplicitI : public KeXSurfaceTopologyExplicitI {
 public:
  KeWSurfaceTopologyExplicitI() = default;
  KeWSurfaceTopologyExplicitI(const KeWSurfaceTopologyExplicitI&) = default;
  KeWSurfaceTopologyExplicitI& operator=(const KeWSurfaceTopologyExplicitI&) { return *this; }
  ~KeWSurfaceTopologyExplicitI() override = default;

  /// Empties the topology before a run.
  virtual void clear() = 0;
  /// Closes the cell list after the last addCell.
  virtual void finish() = 0;
  /// Appends one cell.
  /// @param numNodes number of node ids of the cell
  /// @param nodeIds numNodes output node ids, copied
  virtual void addCell(std::size_t numNodes, const std::size_t* nodeIds) = 0;
};
