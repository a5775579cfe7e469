// Logical slices of regular, rectilinear and curvilinear volume meshes.
#include "surface/KxLogicalSliceExtractStructured.h"

#include <new>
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
  // and, for the lower in-plane axis, in the lattice.
  KbVec3<double>* const coords = points.getCoords();
  const std::size_t sizeP = layer.nP + 1;
  kxWithSliceAxis(layer.axis, [&](auto a) {
    kxForSliceRows(parallel, layer.nQ + 1, sizeP, [&](std::size_t first, std::size_t end) {
      // Local copies of what the loop reads: behind the captured references they would be
      // reloaded after every call into the application.
      const KiGeometryIjk* const source = &geometry;
      KbVec3<double>* const out = coords;
      const std::size_t rowSize = sizeP, node = layer.node;
      for (std::size_t q = first; q < end; ++q) {
        KbVec3<double>* row = out + q * rowSize;
        for (std::size_t p = 0; p < rowSize; ++p) {
          const std::array<std::size_t, 3> v = kxSliceIjk<decltype(a)::value>(p, q, node);
          // Made in place: the call returns straight into the point, with no copy through a
          // temporary (whose reload stalls on store forwarding).
          ::new (static_cast<void*>(row + p)) KbVec3<double>(source->getCoord(v[0], v[1], v[2]));
        }
      }
    });
  });
}
