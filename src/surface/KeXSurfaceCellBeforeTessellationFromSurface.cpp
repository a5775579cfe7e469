// Surface cells before tessellation that stand for an input surface cell.
#include "surface/KeXSurfaceCellBeforeTessellationFromSurface.h"

#include <stdexcept>
#include <string>

const KiSurfaceCell* KeXSurfaceCellBeforeTessellationFromSurface::parent() const {
  const KiSurfaceCell* cell = m_topology->getCell(m_parentCellIndex);
  if (cell == nullptr) {
    throw std::logic_error("KeXSurfaceCellBeforeTessellation: the input topology lost cell " +
                           std::to_string(m_parentCellIndex));
  }
  return cell;
}
