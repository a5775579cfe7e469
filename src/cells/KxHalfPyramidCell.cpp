// Half of a pyramid seen as a tetrahedron by the tetrahedron kernel.
#include "gridlux/KxHalfPyramidCell.h"

#include <cassert>

#include "gridlux/KxTetrahedronCellExtract.h"

// Presents four stored node ids as a volume cell and leaves the numerics to the tetrahedron
// kernel. The kernel receives this cell itself, so the ids must be set before weights or inside
// tests are asked for. Facet and isosurface queries add nothing to the caller's vectors.
KxHalfPyramidCell::KxHalfPyramidCell(const KxHalfPyramidCell& other) : KiVolumeCell(other) {
  for (int i = 0; i < 4; ++i) m_nodeIds[i] = other.m_nodeIds[i];
}

KxHalfPyramidCell& KxHalfPyramidCell::operator=(const KxHalfPyramidCell& other) {
  for (int i = 0; i < 4; ++i) m_nodeIds[i] = other.m_nodeIds[i];
  return *this;
}

void KxHalfPyramidCell::setNodeIds(std::size_t id0, std::size_t id1, std::size_t id2,
                                   std::size_t id3) {
  m_nodeIds[0] = id0;
  m_nodeIds[1] = id1;
  m_nodeIds[2] = id2;
  m_nodeIds[3] = id3;
}

void KxHalfPyramidCell::getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                                  std::vector<double>& weights) const {
  // Two steps: the point is inverted to an iso-parametric coordinate, then the weights are
  // evaluated there, with no inside test.
  KxTetrahedronCellExtract::getWeight(
      KxTetrahedronCellExtract::getIsoParametricCoord(geometry, this, point), weights);
}

std::size_t KxHalfPyramidCell::getNodeIndex(std::size_t i) const {
  // Checked by assertion only, so callers must keep i below 4.
  assert(i < 4);
  return m_nodeIds[i];
}

bool KxHalfPyramidCell::isPointInsideCell(const KiGeometryI& geometry, const KbVec3<double>& point,
                                          std::vector<double>& weights) const {
  return KxTetrahedronCellExtract::isPointInsideCell(geometry, this, point, weights);
}

std::size_t KxHalfPyramidCell::appendNodesIndexOfFacet(std::size_t,
                                                       std::vector<std::size_t>&) const {
  // Zero matches the untouched vector: no node was appended.
  return 0;
}

void KxHalfPyramidCell::getIsosurfTopology(
    unsigned char, std::vector<std::pair<std::size_t, std::size_t>>&) const {}
