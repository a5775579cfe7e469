// Numerics shared by the cell kernels.
#include "cells/KxCellKernelTools.h"

#include <algorithm>
#include <cmath>

#include "cells/KxNewtonIteration.h"

double KxCellKernelTools::distance(const KbVec3<double>& a, const KbVec3<double>& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void KxCellKernelTools::requireCell(const KiCell* cell, std::size_t n) {
  if (cell == nullptr) throw std::invalid_argument("null cell given to a cell kernel");
  const std::size_t have = cell->getNumNodes();
  if (have < n)
    throw std::invalid_argument("cell of " + std::to_string(have) + " nodes given to a kernel of " +
                                std::to_string(n) + " nodes");
}

void KxCellKernelTools::readNodes(const KiGeometryI& geometry, const KiCell* cell, std::size_t n,
                                  std::vector<KbVec3<double>>& coords) {
  requireCell(cell, n);
  coords.resize(n);
  for (std::size_t i = 0; i < n; ++i) coords[i] = geometry.getCoord(cell->getNodeIndex(i));
}

namespace {

// Shape functions given as ShapeFn over vectors of n values and dims n derivatives, zeroed first.
class VectorShape {
 public:
  VectorShape(std::size_t n, std::size_t dims, KxCellKernelTools::ShapeFn valuesFn,
              KxCellKernelTools::ShapeFn derivsFn, std::vector<double>& w, std::vector<double>& d)
      : m_n(n), m_valuesFn(valuesFn), m_derivsFn(derivsFn), m_w(w), m_d(d) {
    m_w.assign(n, 0.0);
    m_d.assign(dims * n, 0.0);
  }
  std::size_t size() const { return m_n; }
  void evaluate(const KbVec3<double>& c) {
    m_valuesFn(c, m_w);
    m_derivsFn(c, m_d);
  }
  void evaluateValues(const KbVec3<double>& c) { m_valuesFn(c, m_w); }
  const double* values() const { return m_w.data(); }
  const double* derivs() const { return m_d.data(); }

 private:
  std::size_t m_n;
  KxCellKernelTools::ShapeFn m_valuesFn;
  KxCellKernelTools::ShapeFn m_derivsFn;
  std::vector<double>& m_w;
  std::vector<double>& m_d;
};

// Buffers of one inversion. Each thread keeps one set, so a look-up allocates nothing once warm;
// an inversion started while the thread's set is in use (an application's getCoord probing in
// turn) gets a set of its own.
struct InversionBuffers {
  std::vector<KbVec3<double>> x;
  std::vector<double> w;
  std::vector<double> d;
  // Shape functions of the corner nodes, for a retry's start.
  std::vector<double> cornerW;
  std::vector<double> cornerD;
  bool busy = false;
};

class InversionBuffersClaim {
 public:
  InversionBuffersClaim() {
    thread_local InversionBuffers kept;
    m_claimed = !kept.busy;
    m_buffers = m_claimed ? &kept : &m_own;
    m_buffers->busy = true;
  }
  ~InversionBuffersClaim() {
    if (m_claimed) m_buffers->busy = false;
  }
  InversionBuffersClaim(const InversionBuffersClaim&) = delete;
  InversionBuffersClaim& operator=(const InversionBuffersClaim&) = delete;
  InversionBuffers& operator*() { return *m_buffers; }

 private:
  InversionBuffers m_own;
  InversionBuffers* m_buffers;
  bool m_claimed;
};

// The nearest point of the probability simplex {t >= 0, sum t = 1} to the k values t.
void projectOntoSimplexFace(double* t, std::size_t k) {
  double sorted[3] = {t[0], t[1], k > 2 ? t[2] : 0.0};
  std::sort(sorted, sorted + k, [](double a, double b) { return a > b; });
  double sum = 0.0, theta = 0.0;
  for (std::size_t j = 0; j < k; ++j) {
    sum += sorted[j];
    const double candidate = (sum - 1.0) / static_cast<double>(j + 1);
    if (sorted[j] - candidate > 0.0) theta = candidate;
  }
  for (std::size_t j = 0; j < k; ++j) t[j] = std::max(t[j] - theta, 0.0);
}

// The nearest point of the reference cell to c: a start from it is no farther than c from any
// coordinate in the cell. The cell is the product of the unit interval in each coordinate without
// a sum, and of the unit simplex in the summed ones.
KbVec3<double> projectIntoReference(const KxCellKernelTools::Reference& reference, KbVec3<double> c,
                                    std::size_t dims) {
  using Sum = KxCellKernelTools::Sum;
  const std::size_t summed = reference.sum == Sum::kUVW ? 3 : reference.sum == Sum::kUV ? 2 : 0;
  for (std::size_t a = summed; a < dims; ++a) c[a] = std::min(std::max(c[a], 0.0), 1.0);
  if (summed == 0) return c;
  // Clamped below, unless the sum then passes 1: the nearest point is then on the face sum = 1.
  double t[3] = {c.x, c.y, c.z};
  double sum = 0.0;
  for (std::size_t a = 0; a < summed; ++a) sum += std::max(t[a], 0.0);
  if (sum > 1.0) {
    projectOntoSimplexFace(t, summed);
  } else {
    for (std::size_t a = 0; a < summed; ++a) t[a] = std::max(t[a], 0.0);
  }
  for (std::size_t a = 0; a < summed; ++a) c[a] = t[a];
  return c;
}

// The inversion of the n nodes in the buffers from start, retried in the reference cell (if any)
// when it does not settle there. makeMap(shape) builds the map of the cell over a shape.
template <class MakeMap>
KxCellKernelTools::Inversion invertInReference(const MakeMap& makeMap, InversionBuffers& buffers,
                                               std::size_t n, std::size_t dims,
                                               KxCellKernelTools::ShapeFn weightsFn,
                                               KxCellKernelTools::ShapeFn derivsFn,
                                               const KbVec3<double>& start,
                                               const KbVec3<double>& point,
                                               const KxCellKernelTools::Reference* reference) {
  using Tools = KxCellKernelTools;
  VectorShape shape(n, dims, weightsFn, derivsFn, buffers.w, buffers.d);
  auto map = makeMap(shape);
  const Tools::Inversion first = kx_newton::invert(map, start, buffers.x.data(), n, point);
  if (reference == nullptr || Tools::settledIn(first, *reference, dims)) return first;
  const Tools::Reference& ref = *reference;
  if (ref.corners > 0) {
    VectorShape cornerShape(ref.corners, dims, ref.cornerWeights, ref.cornerDerivs, buffers.cornerW,
                            buffers.cornerD);
    auto cornerMap = makeMap(cornerShape);
    const Tools::Inversion linear =
        kx_newton::invert(cornerMap, ref.centroid, buffers.x.data(), ref.corners, point);
    if (linear.settled) {
      // Where the cell is straight-sided its map is the corner map: the first attempt then found
      // the corner map's root, and a retry would find it again.
      if (first.settled && kx_newton::isSmall(linear.coord - first.coord, Tools::kNewtonTolerance))
        return first;
      const Tools::Inversion again = kx_newton::invert(
          map, projectIntoReference(ref, linear.coord, dims), buffers.x.data(), n, point);
      if (Tools::settledIn(again, ref, dims)) return again;
    }
  }
  if (ref.centroid != start) {
    const Tools::Inversion again = kx_newton::invert(map, ref.centroid, buffers.x.data(), n, point);
    if (Tools::settledIn(again, ref, dims)) return again;
  }
  return first;
}

}  // namespace

KxCellKernelTools::Inversion KxCellKernelTools::newtonInversion(
    const KiGeometryI& geometry, const KiCell* cell, const KbVec3<double>& point, std::size_t n,
    ShapeFn weightsFn, ShapeFn derivsFn, const Reference* reference) {
  InversionBuffersClaim claim;
  InversionBuffers& buffers = *claim;
  readNodes(geometry, cell, n, buffers.x);
  const KbVec3<double>* x = buffers.x.data();
  const auto makeMap = [x, &point](VectorShape& shape) {
    return kx_newton::VolumeMap<VectorShape>(shape, x, point);
  };
  return invertInReference(makeMap, buffers, n, 3, weightsFn, derivsFn,
                           KbVec3<double>(kNewtonStart, kNewtonStart, kNewtonStart), point,
                           reference);
}

int KxCellKernelTools::droppedAxis(const KbVec3<double>& normal) {
  int axis = 0;
  double best = std::fabs(normal.x) > 0.0 ? std::fabs(normal.x) : 0.0;
  if (std::fabs(normal.y) > best) {
    axis = 1;
    best = std::fabs(normal.y);
  }
  if (std::fabs(normal.z) > best) axis = 2;
  return axis;
}

KxCellKernelTools::Inversion KxCellKernelTools::newtonSurfaceInversion(
    const KiGeometryI& geometry, const KiCell* cell, const KbVec3<double>& point, std::size_t n,
    ShapeFn weightsFn, ShapeFn derivsFn, const KbVec3<double>& normal, const Reference* reference) {
  InversionBuffersClaim claim;
  InversionBuffers& buffers = *claim;
  readNodes(geometry, cell, n, buffers.x);
  const int drop = droppedAxis(normal);
  const std::size_t a = drop == 0 ? 1 : 0;
  const std::size_t b = drop == 2 ? 1 : 2;
  const KbVec3<double>* x = buffers.x.data();
  const auto makeMap = [x, &point, a, b](VectorShape& shape) {
    return kx_newton::SurfaceMap<VectorShape>(shape, x, point, a, b);
  };
  return invertInReference(makeMap, buffers, n, 2, weightsFn, derivsFn,
                           KbVec3<double>(kNewtonStart, kNewtonStart, 0.0), point, reference);
}

namespace {

// Visits the lengths of the listed edges of a cell.
auto edgeLengths(const KiGeometryI& geometry, const KiCell* cell, const int (*edges)[2],
                 std::size_t numEdges) {
  return [&geometry, cell, edges, numEdges](auto&& sink) {
    for (std::size_t e = 0; e < numEdges; ++e)
      sink(KxCellKernelTools::distance(
          KxCellKernelTools::nodeCoord(geometry, cell, static_cast<std::size_t>(edges[e][0])),
          KxCellKernelTools::nodeCoord(geometry, cell, static_cast<std::size_t>(edges[e][1]))));
  };
}

}  // namespace

double KxCellKernelTools::longestEdgeLength(const KiGeometryI& geometry, const KiCell* cell,
                                            const int (*edges)[2], std::size_t numEdges) {
  return largestOf(edgeLengths(geometry, cell, edges, numEdges));
}

double KxCellKernelTools::shortestEdgeLength(const KiGeometryI& geometry, const KiCell* cell,
                                             const int (*edges)[2], std::size_t numEdges) {
  return smallestOf(edgeLengths(geometry, cell, edges, numEdges));
}

double KxCellKernelTools::tetrahedraVolume(const KiGeometryI& geometry, const KiCell* cell,
                                           const int (*tetrahedra)[4], std::size_t numTetrahedra) {
  double sum = 0.0;
  for (std::size_t t = 0; t < numTetrahedra; ++t) {
    const KbVec3<double> xa = nodeCoord(geometry, cell, static_cast<std::size_t>(tetrahedra[t][0]));
    const KbVec3<double> xb = nodeCoord(geometry, cell, static_cast<std::size_t>(tetrahedra[t][1]));
    const KbVec3<double> xc = nodeCoord(geometry, cell, static_cast<std::size_t>(tetrahedra[t][2]));
    const KbVec3<double> xd = nodeCoord(geometry, cell, static_cast<std::size_t>(tetrahedra[t][3]));
    sum += std::fabs((xd - xa).dot((xc - xa).cross(xb - xa)));
  }
  return sum / 6.0;
}

KbVec3<double> KxCellKernelTools::newellNormal(const std::vector<KbVec3<double>>& points) {
  KbVec3<double> normal(0.0, 0.0, 0.0);
  const std::size_t n = points.size();
  if (n == 0) return normal;
  KbVec3<double> p = points[0];
  for (std::size_t i = 1; i <= n; ++i) {
    const KbVec3<double>& c = points[i % n];
    normal.x += (p.y - c.y) * (p.z + c.z);
    normal.y += (p.z - c.z) * (p.x + c.x);
    normal.z += (p.x - c.x) * (p.y + c.y);
    p = c;
  }
  normal.normalize();
  return normal;
}
