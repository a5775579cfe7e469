// Logical slices of regular, rectilinear and curvilinear volume meshes.
#include "surface/KxLogicalSliceExtractStructured.h"

#include <utility>
#include <vector>

KiLogicalSliceExtractRegular* KiLogicalSliceExtractRegular::getNewInstance(
    const KiVolumeMeshRegular& mesh, bool /*parallel*/) {
  return new KxLogicalSliceExtractRegular(mesh);
}

KiLogicalSliceExtractRectilinear* KiLogicalSliceExtractRectilinear::getNewInstance(
    const KiVolumeMeshRectilinear& mesh, bool /*parallel*/) {
  return new KxLogicalSliceExtractRectilinear(mesh);
}

KiLogicalSliceExtractCurvilinear* KiLogicalSliceExtractCurvilinear::getNewInstance(
    const KiVolumeMeshCurvilinear& mesh, bool /*parallel*/) {
  return new KxLogicalSliceExtractCurvilinear(mesh);
}

void KxLogicalSliceExtractRegular::fillGeometry(const KxSliceLayer& layer) {
  const KiGeometryRegular& geometry = m_mesh.getGeometry();
  KbVec3<double> lo = geometry.getMin();
  KbVec3<double> hi = geometry.getMax();
  const std::size_t a = layer.axis;
  // Product, quotient, then sum: the plane of node layer n of nA equal cells.
  const double x =
      (hi[a] - lo[a]) * static_cast<double>(layer.node) / static_cast<double>(layer.nA) + lo[a];
  lo[a] = x;
  hi[a] = x;
  m_result.setMin(lo);
  m_result.setMax(hi);
}

namespace {

// Grid line `index` of a rectilinear volume along axis a.
double gridLine(const KiGeometryRectilinear& geometry, std::size_t a, std::size_t index) {
  switch (a) {
    case 0:
      return geometry.getX(index);
    case 1:
      return geometry.getY(index);
    default:
      return geometry.getZ(index);
  }
}

std::vector<double> gridLines(const KiGeometryRectilinear& geometry, std::size_t a,
                              std::size_t cells) {
  std::vector<double> lines(cells + 1);
  for (std::size_t i = 0; i <= cells; ++i) lines[i] = gridLine(geometry, a, i);
  return lines;
}

}  // namespace

void KxLogicalSliceExtractRectilinear::fillGeometry(const KxSliceLayer& layer) {
  const KiGeometryRectilinear& geometry = m_mesh.getGeometry();
  m_result.setXCoords(gridLines(geometry, layer.axisP, layer.nP));
  m_result.setYCoords(gridLines(geometry, layer.axisQ, layer.nQ));
  m_result.setDistance(gridLine(geometry, layer.axis, layer.node));
  KbVec3<double> normal(0, 0, 0);
  normal[layer.axis] = 1.0;
  m_result.setNormal(normal);
}

void KxLogicalSliceExtractCurvilinear::fillGeometry(const KxSliceLayer& layer) {
  const KiGeometryIjk& geometry = m_mesh.getGeometry();
  KeXtractedGeometryIj& points = m_result.getPoints();
  // P runs fastest, as in the point grid and, for the lower in-plane axis, in the lattice.
  for (std::size_t q = 0; q <= layer.nQ; ++q) {
    for (std::size_t p = 0; p <= layer.nP; ++p) {
      const std::array<std::size_t, 3> v = layer.ijk(p, q, layer.node);
      points.setCoord(p, q, geometry.getCoord(v[0], v[1], v[2]));
    }
  }
}
