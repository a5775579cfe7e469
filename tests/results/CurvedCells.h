// Quadratic test cells written from their shape functions: the curved parents of the geometric
// tessellator tests.
#pragma once

#include <cstddef>
#include <vector>

#include "Tri6SphereMesh.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"

namespace curved {

using Vec = KbVec3<double>;

using Tri6Cell = app::Tri6Cell;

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
