// Application-side structured and ijk objects for the tests of the structured views.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/Gridlux.h"

namespace sstubs {

using Ijk = std::array<std::size_t, 3>;

/// Hexahedra whose node ids are the lattice ids of the cell's corners plus an offset, so that the
/// application's ids differ from the implicit ones.
struct HexaTopologyIjk : stubs::IjkTopologyOf<KiHexahedronTopologyExplicitIjk> {
  std::size_t offset = 0;
  mutable std::atomic<std::size_t> calls{0};
  HexaTopologyIjk(std::size_t i, std::size_t j, std::size_t k, std::size_t off)
      : IjkTopologyOf<KiHexahedronTopologyExplicitIjk>(i, j, k), offset(off) {}
  std::size_t node(std::size_t i, std::size_t j, std::size_t k) const {
    return offset + i + (ni + 1) * (j + (nj + 1) * k);
  }
  void getCellNodeIds(std::size_t i, std::size_t j, std::size_t k, std::size_t& n0, std::size_t& n1,
                      std::size_t& n2, std::size_t& n3, std::size_t& n4, std::size_t& n5,
                      std::size_t& n6, std::size_t& n7) const override {
    ++calls;
    n0 = node(i, j, k);
    n1 = node(i + 1, j, k);
    n2 = node(i + 1, j + 1, k);
    n3 = node(i, j + 1, k);
    n4 = node(i, j, k + 1);
    n5 = node(i + 1, j, k + 1);
    n6 = node(i + 1, j + 1, k + 1);
    n7 = node(i, j + 1, k + 1);
  }
  std::size_t getEndNodeId() const override { return node(ni, nj, nk) + 1; }
};

/// Lattice offsets of the eight corners of a hexahedron, in the hexahedron kernel's order.
constexpr std::size_t kHexCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

/// Node position of (i, j, k).
using Position = std::function<KbVec3d(std::size_t, std::size_t, std::size_t)>;

/// Lattice node ids of a block: node (i, j, k) is i + (ni + 1)(j + (nj + 1) k) + offset.
struct Lattice {
  std::size_t ni, nj, nk, offset = 0;
  std::size_t node(std::size_t i, std::size_t j, std::size_t k) const {
    return offset + i + (ni + 1) * (j + (nj + 1) * k);
  }
  std::size_t numNodes() const { return offset + (ni + 1) * (nj + 1) * (nk + 1); }
  std::vector<std::size_t> hexNodes(std::size_t i, std::size_t j, std::size_t k) const {
    std::vector<std::size_t> ids;
    for (const auto& c : kHexCorner) ids.push_back(node(i + c[0], j + c[1], k + c[2]));
    return ids;
  }
};

/// Node positions of a lattice by id, from a function of (i, j, k); counts its reads (atomically:
/// parallel extractions ask from several threads).
struct LatticeNodeGeometry : KiGeometryI {
  Lattice lattice;
  Position position;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  mutable std::atomic<std::size_t> calls{0};
  LatticeNodeGeometry(Lattice l, Position p) : lattice(l), position(std::move(p)) {}
  KbVec3d getCoord(std::size_t id) const override {
    ++calls;
    const std::size_t local = id - lattice.offset, si = lattice.ni + 1, sj = lattice.nj + 1;
    return position(local % si, (local / si) % sj, local / (si * sj));
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// Hexahedron corners per cell from a function of the cell and the corner, by default the node
/// positions of a function of (i, j, k); counts the cells read (atomically).
struct CornerGeometry : KiGeometryHexahedronIjk {
  std::function<KbVec3d(std::size_t, std::size_t, std::size_t, std::size_t)> corner;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  mutable std::atomic<std::size_t> calls{0};
  explicit CornerGeometry(const Position& p)
      : corner([p](std::size_t i, std::size_t j, std::size_t k, std::size_t c) {
          return p(i + kHexCorner[c][0], j + kHexCorner[c][1], k + kHexCorner[c][2]);
        }) {}
  void getCellCoords(std::size_t i, std::size_t j, std::size_t k, KbVec3d& c0, KbVec3d& c1,
                     KbVec3d& c2, KbVec3d& c3, KbVec3d& c4, KbVec3d& c5, KbVec3d& c6,
                     KbVec3d& c7) const override {
    ++calls;
    KbVec3d* out[8] = {&c0, &c1, &c2, &c3, &c4, &c5, &c6, &c7};
    for (std::size_t c = 0; c < 8; ++c) *out[c] = corner(i, j, k, c);
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// Curvilinear volume geometry given by a function of (i, j, k); counts its coordinate calls.
struct GeometryIjk : KiGeometryIjk {
  std::function<KbVec3d(std::size_t, std::size_t, std::size_t)> f;
  KbVec3d min{0, 0, 0}, max{1, 1, 1};
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  mutable std::atomic<std::size_t> calls{0};
  explicit GeometryIjk(std::function<KbVec3d(std::size_t, std::size_t, std::size_t)> g)
      : f(std::move(g)) {}
  KbVec3d getCoord(std::size_t i, std::size_t j, std::size_t k) const override {
    ++calls;
    return f(i, j, k);
  }
  KbVec3d getMin() const override { return min; }
  KbVec3d getMax() const override { return max; }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// Curvilinear surface geometry given by a function of (i, j).
struct GeometryIjFn : KiGeometryIj {
  std::function<KbVec3d(std::size_t, std::size_t)> f;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit GeometryIjFn(std::function<KbVec3d(std::size_t, std::size_t)> g) : f(std::move(g)) {}
  KbVec3d getCoord(std::size_t i, std::size_t j) const override { return f(i, j); }
  KbVec3d getMin() const override { return KbVec3d(-1, -2, -3); }
  KbVec3d getMax() const override { return KbVec3d(4, 5, 6); }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// A regular box that counts every call the views make.
struct CountingRegular : KiGeometryRegular {
  KbVec3d min, max;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  mutable std::atomic<std::size_t> boxCalls{0};
  CountingRegular(KbVec3d lo, KbVec3d hi) : min(lo), max(hi) {}
  KbVec3d getMin() const override {
    ++boxCalls;
    return min;
  }
  KbVec3d getMax() const override {
    ++boxCalls;
    return max;
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// Rectilinear volume: x = i * i, y = 10 + j, z = -k.
struct GeometryRectilinear : KiGeometryRectilinear {
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  double getX(std::size_t i) const override { return static_cast<double>(i * i); }
  double getY(std::size_t j) const override { return 10.0 + static_cast<double>(j); }
  double getZ(std::size_t k) const override { return -static_cast<double>(k); }
  KbVec3d getMin() const override { return KbVec3d(0, 10, -9); }
  KbVec3d getMax() const override { return KbVec3d(9, 19, 0); }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// Rectilinear volume geometry of unit steps from an origin: x = origin.x + i, y = origin.y + j,
/// z = origin.z + k; it keeps the interface's getMin and getMax.
struct UnitAxes : KiGeometryRectilinear {
  KbVec3d origin{0, 0, 0};
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  UnitAxes() = default;
  explicit UnitAxes(const KbVec3d& o) : origin(o) {}
  double getX(std::size_t i) const override { return origin.x + static_cast<double>(i); }
  double getY(std::size_t j) const override { return origin.y + static_cast<double>(j); }
  double getZ(std::size_t k) const override { return origin.z + static_cast<double>(k); }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// Rectilinear volume geometry over three coordinate vectors (increasing or decreasing); with
/// withBox it answers the box of the axes' ends, otherwise it keeps the interface's getMin and
/// getMax.
struct AxesRectilinear : KiGeometryRectilinear {
  std::vector<double> x, y, z;
  bool withBox = false;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  double getX(std::size_t i) const override { return x.at(i); }
  double getY(std::size_t j) const override { return y.at(j); }
  double getZ(std::size_t k) const override { return z.at(k); }
  KbVec3d getMin() const override {
    return withBox ? KbVec3d(x.front(), y.front(), z.front()) : KiGeometryRectilinear::getMin();
  }
  KbVec3d getMax() const override {
    return withBox ? KbVec3d(x.back(), y.back(), z.back()) : KiGeometryRectilinear::getMax();
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// Rectilinear plane: x = 0.5 i, y = 2 j, with a settable normal and distance.
struct SurfaceRectilinear : KiSurfaceGeometryRectilinear {
  KbVec3d normal{0, 0, 1};
  double distance = 0;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  double getX(std::size_t i) const override { return 0.5 * static_cast<double>(i); }
  double getY(std::size_t j) const override { return 2.0 * static_cast<double>(j); }
  KbVec3d getNormal() const override { return normal; }
  double getDistance() const override { return distance; }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// Ijk data set whose value at (i, j, k) is 100 i + 10 j + k (scalar) or (i, j, k) (vector).
template <typename T>
struct DataSetIjk : KiDataSetIjk<T> {
  KiDataSet::DataBinding binding;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit DataSetIjk(KiDataSet::DataBinding b) : binding(b) {}
  T get(std::size_t i, std::size_t j, std::size_t k) const override {
    if constexpr (std::is_same<T, double>::value) {
      return static_cast<double>(100 * i + 10 * j + k);
    } else {
      return KbVec3d(static_cast<double>(i), static_cast<double>(j), static_cast<double>(k));
    }
  }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "ijk"; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  T getMin() const override { return get(0, 0, 0); }
  T getMax() const override { return get(9, 9, 9); }
};

/// Ij data set whose value at (i, j) is 10 i + j (scalar) or (i, j, 0) (vector).
template <typename T>
struct DataSetIj : KiDataSetIj<T> {
  KiDataSet::DataBinding binding;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit DataSetIj(KiDataSet::DataBinding b) : binding(b) {}
  T get(std::size_t i, std::size_t j) const override {
    if constexpr (std::is_same<T, double>::value) {
      return static_cast<double>(10 * i + j);
    } else {
      return KbVec3d(static_cast<double>(i), static_cast<double>(j), 0.0);
    }
  }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "ij"; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  T getMin() const override { return get(0, 0); }
  T getMax() const override { return get(9, 9); }
};

/// Records every cell it is asked about; accepts cells with an even i.
struct FilterIjk : KiCellFilterIjk {
  mutable std::vector<Ijk> asked;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    asked.push_back({i, j, k});
    return i % 2 == 0;
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

struct FilterIj : KiCellFilterIj {
  mutable std::vector<std::pair<std::size_t, std::size_t>> asked;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  bool acceptCell(std::size_t i, std::size_t j) const override {
    asked.emplace_back(i, j);
    return j % 2 == 0;
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// A structured or ijk volume mesh over borrowed parts; counts the geometry requests (atomically:
/// parallel extractions ask from several threads).
template <typename Base, typename Geometry, typename Topology = KiTopologyIjk>
struct MeshIjk : Base {
  const Geometry& geometry;
  const Topology& topology;
  mutable std::atomic<std::size_t> geometryCalls{0};
  MeshIjk(const Geometry& g, const Topology& t) : geometry(g), topology(t) {}
  const Geometry& getGeometry() const override {
    ++geometryCalls;
    return geometry;
  }
  const Topology& getTopology() const override { return topology; }
};

using VolumeMeshRegular = MeshIjk<KiVolumeMeshRegular, KiGeometryRegular>;
using VolumeMeshRectilinear = MeshIjk<KiVolumeMeshRectilinear, KiGeometryRectilinear>;
using VolumeMeshCurvilinear = MeshIjk<KiVolumeMeshCurvilinear, KiGeometryIjk>;
using VolumeMeshHexahedronIjk =
    MeshIjk<KiVolumeMeshHexahedronIjk, KiGeometryI, KiHexahedronTopologyExplicitIjk>;
using VolumeMeshUnstructuredIjk =
    MeshIjk<KiVolumeMeshUnstructuredIjk, KiGeometryI, KiVolumeTopologyExplicitIjk>;

/// An ijk topology that throws from its n-th count request on.
struct ThrowingTopologyIjk : stubs::TopologyIjk {
  mutable std::size_t countdown;
  explicit ThrowingTopologyIjk(std::size_t n) : stubs::TopologyIjk(2, 2, 2), countdown(n) {}
  std::size_t getNumCellsI() const override {
    if (countdown == 0) throw std::runtime_error("application topology failed");
    --countdown;
    return ni;
  }
};

/// The node ids of a cell, in local order.
inline std::vector<std::size_t> nodeIds(const KiCell* cell) {
  std::vector<std::size_t> ids;
  for (std::size_t n = 0; n < cell->getNumNodes(); ++n) ids.push_back(cell->getNodeIndex(n));
  return ids;
}

}  // namespace sstubs
