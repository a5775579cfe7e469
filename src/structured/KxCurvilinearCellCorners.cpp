// The hexahedra of a curvilinear grid one cell at a time.
#include "structured/KxCurvilinearCellCorners.h"

KxCurvilinearCellCorners::KxCurvilinearCellCorners(const KiGeometryIjk& geometry)
    : KxGeometryIAdaptor(geometry), m_grid(&geometry), m_cell(0, 1, 2, 3, 4, 5, 6, 7) {}
