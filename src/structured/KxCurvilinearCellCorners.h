// The hexahedra of a curvilinear grid one cell at a time, its corners read by (i, j, k).
#pragma once

#include <cstddef>

#include "gridlux/KbVec3.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KxHexahedronCellImplicit.h"
#include "structured/KxGeometryAdaptor.h"

// Both the view of the grid's cells and the geometry their inside tests read: getCell(i, j, k)
// gives a hexahedron whose node ids are its local nodes 0 to 7, and getCoord(n) the grid node of
// local node n of the last cell given, asked with getCoord (i, j, k) of the grid. The same nodes
// are read in the same order as through the grid's node ids (KxImplicitHexahedra over
// KxGeometryIFromIjk), with no id formed or split. One per thread; ids above 7 are not valid.
class KxCurvilinearCellCorners : public KxGeometryIAdaptor {
 public:
  explicit KxCurvilinearCellCorners(const KiGeometryIjk& geometry);

  // The hexahedron of cell (i, j, k), valid until the next call.
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const {
    m_i = i;
    m_j = j;
    m_k = k;
    return &m_cell;
  }

  // Local node n (0 to 7) of the last cell given: (i, j, k), (i + 1, j, k), (i + 1, j + 1, k),
  // (i, j + 1, k), then the same at k + 1.
  KbVec3<double> getCoord(std::size_t n) const override {
    return m_grid->getCoord(m_i + ((0x66u >> n) & 1u), m_j + ((0xccu >> n) & 1u), m_k + (n >> 2));
  }

 private:
  const KiGeometryIjk* m_grid;
  KxHexahedronCellImplicit m_cell;
  mutable std::size_t m_i = 0, m_j = 0, m_k = 0;
};
