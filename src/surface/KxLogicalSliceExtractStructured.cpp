// Logical slices of regular, rectilinear and curvilinear volume meshes.
#include "surface/KxLogicalSliceExtractStructured.h"

#include <vector>

KiLogicalSliceExtractRegular* KiLogicalSliceExtractRegular::getNewInstance(
    const KiVolumeMeshRegular& mesh, bool parallel) {
  return new KxLogicalSliceExtractRegular(mesh, parallel);
}

KiLogicalSliceExtractRectilinear* KiLogicalSliceExtractRectilinear::getNewInstance(
    const KiVolumeMeshRectilinear& mesh, bool parallel) {
  return new KxLogicalSliceExtractRectilinear(mesh, parallel);
}

KiLogicalSliceExtractCurvilinear* KiLogicalSliceExtractCurvilinear::getNewInstance(
    const KiVolumeMeshCurvilinear& mesh, bool parallel) {
  return new KxLogicalSliceExtractCurvilinear(mesh, parallel);
}

void kxFillSliceGeometry(const KiGeometryRegular& geometry, const KxSliceLayer& layer,
                         bool /*parallel*/, KeXtractedSurfaceMeshRegular& result) {
  KbVec3<double> lo = geometry.getMin();
  KbVec3<double> hi = geometry.getMax();
  const std::size_t a = layer.axis;
  // Product, quotient, then sum: the plane of node layer n of nA equal cells.
  const double x =
      (hi[a] - lo[a]) * static_cast<double>(layer.node) / static_cast<double>(layer.nA) + lo[a];
  lo[a] = x;
  hi[a] = x;
  result.setMin(lo);
  result.setMax(hi);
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

void kxFillSliceGeometry(const KiGeometryRectilinear& geometry, const KxSliceLayer& layer,
                         bool /*parallel*/, KeXtractedSurfaceMeshRectilinear& result) {
  result.setXCoords(gridLines(geometry, layer.axisP, layer.nP));
  result.setYCoords(gridLines(geometry, layer.axisQ, layer.nQ));
  result.setDistance(gridLine(geometry, layer.axis, layer.node));
  KbVec3<double> normal(0, 0, 0);
  normal[layer.axis] = 1.0;
  result.setNormal(normal);
}

void kxFillSliceGeometry(const KiGeometryIjk& geometry, const KxSliceLayer& layer, bool parallel,
                         KeXtractedSurfaceMeshCurvilinear& result) {
  KeXtractedGeometryIj& points = result.getPoints();
  // (nP + 1) x (nQ + 1) points, (p, q) at p + q (nP + 1): P runs fastest, as in the point grid
  // and, for the lower in-plane axis, in the lattice. One row read per q.
  KbVec3<double>* const coords = points.getCoords();
  const std::size_t sizeP = layer.nP + 1;
  kxForSliceRows(parallel, layer.nQ + 1, sizeP, [&](std::size_t first, std::size_t end) {
    for (std::size_t q = first; q < end; ++q) {
      const std::array<std::size_t, 3> v = layer.ijk(0, q, layer.node);
      geometry.getCoordRow(v[0], v[1], v[2], static_cast<int>(layer.axisP), sizeP,
                           coords + q * sizeP);
    }
  });
}
