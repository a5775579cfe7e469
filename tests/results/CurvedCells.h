// Quadratic test cells written from their shape functions: the curved parents of the geometric
// tessellator tests.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"

namespace curved {

using Vec = KbVec3<double>;

// 6-node triangle: corners 0, 1, 2 at (0,0), (1,0), (0,1); mid-edge nodes 3 (0-1), 4 (1-2),
// 5 (2-0). Its four sub-triangles keep the corner orientation.
class Tri6Cell : public KiSurfaceCell {
 public:
  explicit Tri6Cell(std::vector<std::size_t> ids) : m_ids(std::move(ids)) {}
  std::size_t getNumEdges() const override { return 3; }
  std::size_t getNumNodes() const override { return 6; }
  std::size_t getNodeIndex(std::size_t i) const override { return m_ids.at(i); }
  std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& out) const override {
    out = {0, 3, 5, 3, 1, 4, 5, 4, 2, 3, 4, 5};
    return 4;
  }
  void getWeight(const Vec& p, std::vector<double>& w) const override {
    const double u = p.x, v = p.y, l = 1 - u - v;
    w.at(0) = l * (2 * l - 1);
    w.at(1) = u * (2 * u - 1);
    w.at(2) = v * (2 * v - 1);
    w.at(3) = 4 * l * u;
    w.at(4) = 4 * u * v;
    w.at(5) = 4 * v * l;
  }
  Vec getIsoParametricCoord(std::size_t i) const override { return iso(i); }
  static Vec iso(std::size_t i) {
    static const Vec c[6] = {Vec(0, 0, 0),   Vec(1, 0, 0),     Vec(0, 1, 0),
                             Vec(0.5, 0, 0), Vec(0.5, 0.5, 0), Vec(0, 0.5, 0)};
    return c[i];
  }
  std::vector<std::size_t> m_ids;
};

// 3-node line: ends 0 and 1 at x = 0 and 1, node 2 at x = 0.5; one sub-edge (0, 1).
class Line3Cell : public KiLineCell {
 public:
  explicit Line3Cell(std::vector<std::size_t> ids) : m_ids(std::move(ids)) {}
  std::size_t getNumEdges() const override { return 1; }
  std::size_t getNumNodes() const override { return 3; }
  std::size_t getNodeIndex(std::size_t i) const override { return m_ids.at(i); }
  std::size_t getSubEdgeNodesIndex(std::vector<std::size_t>& out) const override {
    out.at(0) = 0;
    out.at(1) = 1;
    return 1;
  }
  void getWeight(const Vec& p, std::vector<double>& w) const override {
    const double x = p.x;
    w.at(0) = (1 - x) * (1 - 2 * x);
    w.at(1) = x * (2 * x - 1);
    w.at(2) = 4 * x * (1 - x);
  }
  Vec getIsoParametricCoord(std::size_t i) const override {
    return Vec(i == 0 ? 0.0 : i == 1 ? 1.0 : 0.5, 0, 0);
  }
  std::vector<std::size_t> m_ids;
};

// The paraboloid z = x^2 + y^2 over (u, v): a quadratic map, so a 6-node triangle whose nodes lie
// on it is exactly that surface.
inline Vec paraboloid(double u, double v) { return Vec(u, v, u * u + v * v); }

}  // namespace curved
