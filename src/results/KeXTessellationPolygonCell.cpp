// Tessellation cells: node-id views with the linear triangle and quadrangle kernels behind them.
#include "gridlux/KeXTessellationPolygonCell.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>

#include "gridlux/KxQuadrangleCellExtract.h"
#include "gridlux/KxTriangleCellExtract.h"
#include "results/KxIdListDump.h"

namespace {

// Rounding can make the product slightly negative for a degenerate triangle: clamp it so the
// area is 0 rather than NaN.
double heronArea(const KbVec3<double>& p0, const KbVec3<double>& p1, const KbVec3<double>& p2) {
  const double a = (p1 - p0).length();
  const double b = (p2 - p1).length();
  const double c = (p0 - p2).length();
  // Half the perimeter, for Heron's formula. Sides 3, 4 and 5 give s = 6 and a product of 3 * 6 *
  // 2 * 1 = 36, so the area is 6.
  const double s = (a + b + c) * 0.5;
  const double product = (s - a) * s * (s - b) * (s - c);
  return std::sqrt(std::max(0.0, product));
}

}  // namespace

std::size_t KeXTessellationPolygonCell::getNodeIndex(std::size_t i) const {
  assert(i < m_numNodes);
  // Keeps the range check in builds where assert is compiled out.
  if (i >= m_numNodes) throw std::out_of_range("KeXTessellationPolygonCell::getNodeIndex");
  return m_nodeIndices[i];
}

// Overwrites the ids in place and keeps the node count of the cell: a triangle given five ids
// takes the first three and ignores the rest. Too few ids throw before anything is written.
void KeXTessellationPolygonCell::assignNodeIndices(const std::vector<std::size_t>& ids) {
  if (ids.size() < m_numNodes) {
    throw std::out_of_range("KeXTessellationPolygonCell::assignNodeIndices: too few node ids");
  }
  std::copy(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(m_numNodes), m_nodeIndices);
}

// The header text brings its own opening bracket, which is how each cell kind prints its name
// through this one routine.
std::ostream& KeXTessellationPolygonCell::writeIds(std::ostream& os, const char* header) const {
  return writeIdList(os, header, m_nodeIndices, m_numNodes);
}

std::ostream& KeXTessellationPolygonCell::toStream(std::ostream& os) const {
  return writeIds(os, "Polygon Cell (");
}

// Triangle.

void KeXTessellationTriangleCell::getWeight(const KiGeometryI& geometry,
                                            const KbVec3<double>& point,
                                            std::vector<double>& weights) const {
  // Passing the cell itself lets the kernel look up the node ids and, through them, the corner
  // coordinates in the geometry.
  KxTriangleCellExtract::getWeight(geometry, this, point, weights);
}

// Starts from a coordinate already in the cell's own parametric space, so neither geometry nor
// node ids are involved.
void KeXTessellationTriangleCell::getWeight(const KbVec3<double>& isoCoord,
                                            std::vector<double>& weights) const {
  KxTriangleCellExtract::getWeight(isoCoord, weights);
}

// Here nodeIndex is the corner's position within the cell, not a node id of the mesh.
KbVec3<double> KeXTessellationTriangleCell::getIsoParametricCoord(std::size_t nodeIndex) const {
  return KxTriangleCellExtract::getIsoParametricCoord(nodeIndex);
}

KbVec3<double> KeXTessellationTriangleCell::getIsoParametricCoord(
    const KiGeometryI& geometry, const KbVec3<double>& point) const {
  return KxTriangleCellExtract::getIsoParametricCoord(geometry, this, point);
}

double KeXTessellationTriangleCell::getRelativeSize(const KiGeometryI* geometry) const {
  // Without a geometry no edge can be measured, so every cell gets the same size of 1.0.
  if (!geometry) return 1.0;
  return KxTriangleCellExtract::getLongestEdgeLength(*geometry, this);
}

bool KeXTessellationTriangleCell::isPointInsideCell(const KiGeometryI& geometry,
                                                    const KbVec3<double>& point,
                                                    std::vector<double>& weights) const {
  // The result and the weights come from a single kernel call, which spares the caller a separate
  // getWeight for the same point.
  return KxTriangleCellExtract::isPointInsideCell(geometry, this, point, weights);
}

// The corners are read anew on each call, so the area follows any change of the coordinates.
// meshGeometry must not be null; unlike getRelativeSize, there is no fallback value.
double KeXTessellationTriangleCell::getArea(const KiGeometryI* meshGeometry) const {
  return heronArea(meshGeometry->getCoord(m_nodeIndices[0]),
                   meshGeometry->getCoord(m_nodeIndices[1]),
                   meshGeometry->getCoord(m_nodeIndices[2]));
}

std::ostream& KeXTessellationTriangleCell::toStream(std::ostream& os) const {
  return writeIds(os, "Triangle Cell (");
}

// Quadrangle.

void KeXTessellationQuadrangleCell::getWeight(const KiGeometryI& geometry,
                                              const KbVec3<double>& point,
                                              std::vector<double>& weights) const {
  // The quadrangle methods mirror those of the triangle but go to the four-node kernel, so a
  // change to how one kind calls its kernel usually concerns the other as well.
  KxQuadrangleCellExtract::getWeight(geometry, this, point, weights);
}

void KeXTessellationQuadrangleCell::getWeight(const KbVec3<double>& isoCoord,
                                              std::vector<double>& weights) const {
  KxQuadrangleCellExtract::getWeight(isoCoord, weights);
}

KbVec3<double> KeXTessellationQuadrangleCell::getIsoParametricCoord(std::size_t nodeIndex) const {
  return KxQuadrangleCellExtract::getIsoParametricCoord(nodeIndex);
}

KbVec3<double> KeXTessellationQuadrangleCell::getIsoParametricCoord(
    const KiGeometryI& geometry, const KbVec3<double>& point) const {
  // The reverse direction of the overload above: a point in space is turned into the cell's
  // parametric coordinate, which needs the actual corner positions.
  return KxQuadrangleCellExtract::getIsoParametricCoord(geometry, this, point);
}

double KeXTessellationQuadrangleCell::getRelativeSize(const KiGeometryI* geometry) const {
  if (!geometry) return 1.0;
  // Uses the same measure as the triangle, an edge length rather than an area, so sizes of both
  // kinds can be compared.
  return KxQuadrangleCellExtract::getLongestEdgeLength(*geometry, this);
}

bool KeXTessellationQuadrangleCell::isPointInsideCell(const KiGeometryI& geometry,
                                                      const KbVec3<double>& point,
                                                      std::vector<double>& weights) const {
  return KxQuadrangleCellExtract::isPointInsideCell(geometry, this, point, weights);
}

// Splits the cell along the diagonal from p0 to p2 and adds both triangle areas. The unit square
// gives 0.5 + 0.5 = 1. The node ids must run around the outline for the halves to fit together;
// corners out of plane give the area of the two folded triangles.
double KeXTessellationQuadrangleCell::getArea(const KiGeometryI* meshGeometry) const {
  const KbVec3<double> p0 = meshGeometry->getCoord(m_nodeIndices[0]);
  const KbVec3<double> p1 = meshGeometry->getCoord(m_nodeIndices[1]);
  const KbVec3<double> p2 = meshGeometry->getCoord(m_nodeIndices[2]);
  const KbVec3<double> p3 = meshGeometry->getCoord(m_nodeIndices[3]);
  return heronArea(p0, p1, p2) + heronArea(p0, p2, p3);
}
