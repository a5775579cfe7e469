// Surface cells before tessellation that stand for an input surface cell.
#include "surface/KeXSurfaceCellBeforeTessellationFromSurface.h"

const KiSurfaceCell* KeXSurfaceCellBeforeTessellationFromSurface::parent() const {
  return parentIn(*m_topology);
}
