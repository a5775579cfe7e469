// Cell counts, dead flags and stamp of the structured result surfaces.
#include "gridlux/KeXtractedSurfaceMeshIj.h"

#include <cassert>
#include <stdexcept>
#include <string>

#include "gridlux/KxTimeStamp.h"

// Keeps the cell counts of a structured surface and one dead flag per cell in a flat array. isDead
// and setDeadCell go through cellIndex, which turns (i, j) into a position and throws when it lies
// outside, so setDimensions has to come first. clear revives the cells and drops the data sets but
// keeps the dimensions.
KeXtractedSurfaceMeshIj::KeXtractedSurfaceMeshIj() : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

std::size_t KeXtractedSurfaceMeshIj::cellIndex(std::size_t i, std::size_t j) const {
  std::size_t flat = 0;
  const bool inside = getCheckedIndex(i, j, m_deadCells.size(), flat);
  assert(inside && "KeXtractedSurfaceMeshIj: cell outside the surface");
  if (!inside)
    throw std::out_of_range("KeXtractedSurfaceMeshIj: cell (" + std::to_string(i) + "," +
                            std::to_string(j) + ") outside the " + std::to_string(m_sizeI) + " x " +
                            std::to_string(m_numCellsJ) + " cells");
  return flat;
}

bool KeXtractedSurfaceMeshIj::isDead(std::size_t i, std::size_t j) const {
  return m_deadCells[cellIndex(i, j)];
}

void KeXtractedSurfaceMeshIj::clear() {
  clearScalarSets();
  clearVec3Sets();
  m_deadCells.assign(m_deadCells.size(), false);
  m_anyDeadCell = false;
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

void KeXtractedSurfaceMeshIj::setDimensions(std::size_t ni, std::size_t nj) {
  // Resizing keeps existing flags by flat position, not by (i, j), so call clear first when the
  // new surface should start with live cells only.
  m_deadCells.resize(KxIjToI::getCount(ni, nj), false);
  m_sizeI = ni;
  m_numCellsJ = nj;
  m_timeStamp = KxTimeStamp::getTimeStamp();
}

void KeXtractedSurfaceMeshIj::setDeadCell(std::size_t i, std::size_t j, bool dead) {
  // Looked up first, so that a bad index throws before m_anyDeadCell changes. That flag only rises
  // here: killing a cell and reviving it leaves it true until clear.
  const std::size_t flat = cellIndex(i, j);
  m_anyDeadCell = m_anyDeadCell || dead;
  m_deadCells[flat] = dead;
}

std::ostream& KeXtractedSurfaceMeshIj::toStream(std::ostream& os) const {
  return KiTopologyIj::toStream(os);
}
