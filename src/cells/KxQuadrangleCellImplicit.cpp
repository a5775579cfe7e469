// Implicit quadrangle: node ids of a structured surface cell answered through the quadrangle
// kernel.
#include "gridlux/KxQuadrangleCellImplicit.h"

#include <cassert>

#include "cells/KxCellKernelTools.h"
#include "gridlux/KxQuadrangleCellExtract.h"

// Stores four node indices by value and presents them as a surface cell, passing itself to the
// static functions of KxQuadrangleCellExtract for weights, coordinates and the inside test. A
// default cell names node 0 four times, so setNodeIds has to give it real corners before any
// geometric question makes sense.
KxQuadrangleCellImplicit::KxQuadrangleCellImplicit() : m_nodeIds{0, 0, 0, 0} {}

KxQuadrangleCellImplicit::KxQuadrangleCellImplicit(std::size_t id0, std::size_t id1,
                                                   std::size_t id2, std::size_t id3)
    : m_nodeIds{id0, id1, id2, id3} {}

KxQuadrangleCellImplicit::KxQuadrangleCellImplicit(const KxQuadrangleCellImplicit& other)
    : KiSurfaceCell(other) {
  for (int i = 0; i < 4; ++i) m_nodeIds[i] = other.m_nodeIds[i];
}

KxQuadrangleCellImplicit& KxQuadrangleCellImplicit::operator=(
    const KxQuadrangleCellImplicit& other) {
  // Copies the indices alone and does not call the base class assignment; assigning a cell to
  // itself just rewrites the same values.
  for (int i = 0; i < 4; ++i) m_nodeIds[i] = other.m_nodeIds[i];
  return *this;
}

void KxQuadrangleCellImplicit::setNodeIds(std::size_t id0, std::size_t id1, std::size_t id2,
                                          std::size_t id3) {
  // The ids must go round the quadrangle, since the kernel takes 0-1, 1-2, 2-3 and 3-0 as its
  // sides. The change is in place, so everyone holding this cell sees the new corners.
  m_nodeIds[0] = id0;
  m_nodeIds[1] = id1;
  m_nodeIds[2] = id2;
  m_nodeIds[3] = id3;
}

std::size_t KxQuadrangleCellImplicit::getNodeIndex(std::size_t i) const {
  // The check disappears when NDEBUG is defined, so callers must keep i below 4 themselves.
  assert(i < 4);
  return m_nodeIds[i];
}

void KxQuadrangleCellImplicit::getWeight(const KbVec3<double>& isoCoord,
                                         std::vector<double>& weights) const {
  KxQuadrangleCellExtract::getWeight(isoCoord, weights);
}

bool KxQuadrangleCellImplicit::isPointInsideCell(const KiGeometryI& geometry,
                                                 const KbVec3<double>& point,
                                                 std::vector<double>& weights) const {
  return KxQuadrangleCellExtract::isPointInsideCell(geometry, this, point, weights);
}

KbVec3<double> KxQuadrangleCellImplicit::getIsoParametricCoord(const KiGeometryI& geometry,
                                                               const KbVec3<double>& point) const {
  return KxQuadrangleCellExtract::getIsoParametricCoord(geometry, this, point);
}

void KxQuadrangleCellImplicit::getWeight(const KiGeometryI& geometry, const KbVec3<double>& point,
                                         std::vector<double>& weights) const {
  // Inverts the point first, then weighs the coordinate found, without asking whether the point
  // lies inside.
  KxQuadrangleCellExtract::getWeight(getIsoParametricCoord(geometry, point), weights);
}

std::ostream& KxQuadrangleCellImplicit::toStream(std::ostream& os) const {
  os << "KxQuadrangleCellImplicit (";
  // A comma precedes each index but the first, as in (4,5,9,8).
  for (int i = 0; i < 4; ++i) os << (i ? "," : "") << m_nodeIds[i];
  return os << ")";
}
