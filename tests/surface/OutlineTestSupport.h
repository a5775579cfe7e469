// Reading outlines back: segments by their end points, lengths, and the brute-force oracles of the
// structured outlines.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "gridlux/Gridlux.h"

namespace outlinetest {

using Point = std::array<double, 3>;
using Segment = std::pair<Point, Point>;

inline Point point(const KbVec3d& p) { return {p.x, p.y, p.z}; }

// Every line cell as its two end points, the smaller first; a multiset shows repeated edges.
inline std::multiset<Segment> segments(const KiLineMeshUnstructured& mesh) {
  std::multiset<Segment> out;
  const KiLineTopologyExplicitI& t = mesh.getTopology();
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    const KiLineCell* cell = t.getCell(c);
    Point a = point(mesh.getGeometry().getCoord(cell->getNodeIndex(0)));
    Point b = point(mesh.getGeometry().getCoord(cell->getNodeIndex(1)));
    if (b < a) std::swap(a, b);
    out.emplace(a, b);
  }
  return out;
}

inline double totalLength(const KiLineMeshUnstructured& mesh) {
  double sum = 0;
  for (const Segment& s : segments(mesh)) {
    double d2 = 0;
    for (int a = 0; a < 3; ++a) d2 += (s.second[a] - s.first[a]) * (s.second[a] - s.first[a]);
    sum += std::sqrt(d2);
  }
  return sum;
}

inline bool hasRepeats(const std::multiset<Segment>& s) {
  return std::set<Segment>(s.begin(), s.end()).size() != s.size();
}

// The unit lattice edges of an ni x nj x nk block (nodes at integer points) that exactly one
// accepted cell touches among the four around it: the outline the structured walk must draw.
template <typename Accept>
std::multiset<Segment> latticeOutline(std::size_t ni, std::size_t nj, std::size_t nk,
                                      const Accept& accepted) {
  const std::size_t n[3] = {ni, nj, nk};
  auto on = [&](long c[3]) {
    for (int a = 0; a < 3; ++a) {
      if (c[a] < 0 || c[a] >= static_cast<long>(n[a])) return false;
    }
    return static_cast<bool>(accepted(static_cast<std::size_t>(c[0]),
                                      static_cast<std::size_t>(c[1]),
                                      static_cast<std::size_t>(c[2])));
  };
  std::multiset<Segment> out;
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    long p[3];
    for (p[axis] = 0; p[axis] < static_cast<long>(n[axis]); ++p[axis]) {
      for (p[u] = 0; p[u] <= static_cast<long>(n[u]); ++p[u]) {
        for (p[v] = 0; p[v] <= static_cast<long>(n[v]); ++p[v]) {
          int count = 0;
          for (int du = -1; du <= 0; ++du) {
            for (int dv = -1; dv <= 0; ++dv) {
              long c[3] = {p[0], p[1], p[2]};
              c[u] += du;
              c[v] += dv;
              count += on(c) ? 1 : 0;
            }
          }
          if (count != 1) continue;
          Point a = {double(p[0]), double(p[1]), double(p[2])}, b = a;
          b[axis] += 1;
          out.emplace(a, b);
        }
      }
    }
  }
  return out;
}

// The same in two dimensions at z = 0: unit edges between an on cell and an off one or the
// outside. Cell (i, j) spans [i, i + 1] x [j, j + 1].
template <typename On>
std::multiset<Segment> gridOutline(std::size_t ni, std::size_t nj, const On& on) {
  auto at = [&](long i, long j) {
    return i >= 0 && j >= 0 && i < long(ni) && j < long(nj) &&
           static_cast<bool>(on(std::size_t(i), std::size_t(j)));
  };
  std::multiset<Segment> out;
  for (long i = 0; i <= long(ni); ++i) {
    for (long j = 0; j <= long(nj); ++j) {
      if (j < long(nj) && at(i - 1, j) != at(i, j)) {
        out.emplace(Point{double(i), double(j), 0}, Point{double(i), double(j + 1), 0});
      }
      if (i < long(ni) && at(i, j - 1) != at(i, j)) {
        out.emplace(Point{double(i), double(j), 0}, Point{double(i + 1), double(j), 0});
      }
    }
  }
  return out;
}

}  // namespace outlinetest
