// The unit cube as block meshes addressed by (i, j, k): regular, curvilinear, hexahedron-ijk and
// vertex-hexahedron forms of the same N^3 cells, and a filter keeping or refusing a ball of cells.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>

#include "UnitCubeGrid.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace app {

/// The unit cube as a regular grid.
class RegularCube : public KiVolumeMeshRegular {
 public:
  explicit RegularCube(std::size_t n) : m_topology(n) {}
  const KiTopologyIjk& getTopology() const override { return m_topology; }
  const KiGeometryRegular& getGeometry() const override { return m_geometry; }

 private:
  TopologyIjk m_topology;
  RegularGeometry m_geometry;
};

/// The unit cube as a curvilinear grid: node (i, j, k) at (i, j, k) / N, gently bent (see bend)
/// when asked.
class CurvilinearCube : public KiVolumeMeshCurvilinear {
 public:
  explicit CurvilinearCube(std::size_t n, bool bent = false) : m_topology(n), m_geometry(n, bent) {}
  const KiTopologyIjk& getTopology() const override { return m_topology; }
  const KiGeometryIjk& getGeometry() const override { return m_geometry; }

 private:
  struct Lattice : KiGeometryIjk {
    Lattice(std::size_t n, bool b) : h(1.0 / static_cast<double>(n)), bent(b) {}
    KbVec3d getCoord(std::size_t i, std::size_t j, std::size_t k) const override {
      const KbVec3d p(static_cast<double>(i) * h, static_cast<double>(j) * h,
                      static_cast<double>(k) * h);
      return bent ? bend(p) : p;
    }
    KbVec3d getMin() const override { return KbVec3d(0, 0, 0); }
    KbVec3d getMax() const override { return KbVec3d(1, 1, bent ? 1.08 : 1); }
    std::size_t getTimeStamp() const override { return m_stamp; }
    double h;
    bool bent;
    std::size_t m_stamp = KxTimeStamp::getTimeStamp();
  };
  TopologyIjk m_topology;
  Lattice m_geometry;
};

/// The unit cube as hexahedra given by the eight lattice node ids of makeHexMesh.
class HexahedronIjkCube : public KiVolumeMeshHexahedronIjk {
 public:
  explicit HexahedronIjkCube(std::size_t n) : m_topology(n) { fillLattice(n, m_geometry); }
  const KiHexahedronTopologyExplicitIjk& getTopology() const override { return m_topology; }
  const KiGeometryI& getGeometry() const override { return m_geometry; }

 private:
  HexahedronTopologyIjk m_topology;
  Geometry m_geometry;
};

/// The unit cube as hexahedra giving their own corners; `move`, when given, maps every corner
/// position of cell (i, j, k) to the one the mesh reports.
class VertexCube : public KiVolumeMeshVertexHexahedronIjk {
 public:
  using Move = std::function<KbVec3d(std::size_t, std::size_t, std::size_t, const KbVec3d&)>;
  explicit VertexCube(std::size_t n, Move move = nullptr)
      : m_topology(n), m_geometry(n, std::move(move)) {}
  const KiTopologyIjk& getTopology() const override { return m_topology; }
  const KiGeometryHexahedronIjk& getGeometry() const override { return m_geometry; }

 private:
  struct Corners : KiGeometryHexahedronIjk {
    Corners(std::size_t n, Move m) : h(1.0 / static_cast<double>(n)), move(std::move(m)) {}
    void getCellCoords(std::size_t i, std::size_t j, std::size_t k, KbVec3d& c0, KbVec3d& c1,
                       KbVec3d& c2, KbVec3d& c3, KbVec3d& c4, KbVec3d& c5, KbVec3d& c6,
                       KbVec3d& c7) const override {
      static const int offset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
      KbVec3d* out[8] = {&c0, &c1, &c2, &c3, &c4, &c5, &c6, &c7};
      for (int c = 0; c < 8; ++c) {
        const KbVec3d p(static_cast<double>(i + offset[c][0]) * h,
                        static_cast<double>(j + offset[c][1]) * h,
                        static_cast<double>(k + offset[c][2]) * h);
        *out[c] = move ? move(i, j, k, p) : p;
      }
    }
    KbVec3d getMin() const override { return KbVec3d(0, 0, 0); }
    KbVec3d getMax() const override { return KbVec3d(1, 1, 1); }
    std::size_t getTimeStamp() const override { return m_stamp; }
    double h;
    Move move;
    std::size_t m_stamp = KxTimeStamp::getTimeStamp();
  };
  TopologyIjk m_topology;
  Corners m_geometry;
};

/// Over the N^3 cells of the unit cube, refuses the cells whose centre lies within radius of the
/// cube's centre, or with keepInside keeps only those.
class BallCellFilterIjk : public KiCellFilterIjk {
 public:
  BallCellFilterIjk(std::size_t n, double radius, bool keepInside = false)
      : m_h(1.0 / static_cast<double>(n)), m_radius(radius), m_keepInside(keepInside) {}
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    const double x = (static_cast<double>(i) + 0.5) * m_h - 0.5;
    const double y = (static_cast<double>(j) + 0.5) * m_h - 0.5;
    const double z = (static_cast<double>(k) + 0.5) * m_h - 0.5;
    return (std::sqrt(x * x + y * y + z * z) > m_radius) != m_keepInside;
  }
  std::size_t getTimeStamp() const override { return m_stamp; }

 private:
  double m_h;
  double m_radius;
  bool m_keepInside;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

}  // namespace app
