// Cells before tessellation of the cell extraction.
#include "surface/KeCellTopologyBeforeTessellationI.h"

#include <utility>

void KeCellTopologyBeforeTessellationI::clear() {
  KeSurfaceTopologyBeforeTessellationI::clear();
  m_cells = CellList();
}

void KeCellTopologyBeforeTessellationI::assign(CellList cells) {
  KeSurfaceTopologyBeforeTessellationI::clear();
  m_cells = std::move(cells);
}
