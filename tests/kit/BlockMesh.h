// Block meshes: one block of ni x nj x nk hexahedral cells as every block-mesh kind (regular,
// rectilinear, curvilinear, hexahedron-ijk, unstructured-ijk, vertex hexahedra), made by
// `BlockMesh` from one set of options (counts, where the nodes sit, the first node id, dead cells),
// with the parts it is made of, (i, j, k) value sets and a ball filter over a block.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "InterfaceStubs.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace app {

using Ijk = std::array<std::size_t, 3>;

/// Where node (i, j, k) sits.
using Position = std::function<KbVec3d(std::size_t, std::size_t, std::size_t)>;
inline KbVec3d unitPlace(std::size_t i, std::size_t j, std::size_t k) {
  return KbVec3d(static_cast<double>(i), static_cast<double>(j), static_cast<double>(k));
}

/// Lattice offsets of the eight corners of a hexahedron, in the hexahedron kernel's order.
constexpr std::size_t kHexCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

/// Lattice node ids of a block: node (i, j, k) is offset + i + (ni + 1)(j + (nj + 1) k).
struct Lattice {
  std::size_t ni, nj, nk, offset = 0;
  std::size_t node(std::size_t i, std::size_t j, std::size_t k) const {
    return offset + i + (ni + 1) * (j + (nj + 1) * k);
  }
  std::size_t numNodes() const { return offset + (ni + 1) * (nj + 1) * (nk + 1); }
  Ijk ijk(std::size_t id) const {
    const std::size_t local = id - offset, si = ni + 1, sj = nj + 1;
    return {local % si, (local / si) % sj, local / (si * sj)};
  }
  void hexNodes(std::size_t i, std::size_t j, std::size_t k, std::size_t out[8]) const {
    for (int c = 0; c < 8; ++c)
      out[c] = node(i + kHexCorner[c][0], j + kHexCorner[c][1], k + kHexCorner[c][2]);
  }
  std::vector<std::size_t> hexNodes(std::size_t i, std::size_t j, std::size_t k) const {
    std::size_t ids[8];
    hexNodes(i, j, k, ids);
    return std::vector<std::size_t>(ids, ids + 8);
  }
};

/// The first node id of the half-step lattices.
constexpr std::size_t kLatticeOffset = 3;

/// Node (i, j, k) of a lattice of step 0.5.
inline KbVec3d latticePoint(std::size_t i, std::size_t j, std::size_t k) {
  return KbVec3d(0.5 * double(i), 0.5 * double(j), 0.5 * double(k));
}

/// Node (i, j, k) of a bent lattice of steps near 0.5: x leans with y z, y waves with i.
inline KbVec3d bentNode(std::size_t i, std::size_t j, std::size_t k) {
  const double x = static_cast<double>(i), y = static_cast<double>(j), z = static_cast<double>(k);
  return KbVec3d(0.5 * x + 0.02 * y * z, 0.5 * y + 0.1 * std::sin(x), 0.5 * z);
}

/// count items from `from` on, `stride` apart, into out.
template <typename T>
void copyRow(const T* from, std::size_t stride, std::size_t count, T* out) {
  if (stride == 1) {
    std::copy(from, from + count, out);
  } else {
    for (std::size_t n = 0; n < count; ++n) out[n] = from[n * stride];
  }
}

/// Hexahedra whose node ids are the lattice ids of the cell's corners from `offset` on; counts its
/// cell reads (atomically: parallel extractions ask from several threads) unless told not to.
struct HexaTopologyIjk : stubs::IjkTopologyOf<KiHexahedronTopologyExplicitIjk> {
  std::size_t offset = 0;
  bool counting = true;
  mutable std::atomic<std::size_t> calls{0};
  HexaTopologyIjk(std::size_t i, std::size_t j, std::size_t k, std::size_t off)
      : IjkTopologyOf<KiHexahedronTopologyExplicitIjk>(i, j, k), offset(off) {}
  std::size_t node(std::size_t i, std::size_t j, std::size_t k) const {
    return Lattice{ni, nj, nk, offset}.node(i, j, k);
  }
  void getCellNodeIds(std::size_t i, std::size_t j, std::size_t k, std::size_t& n0, std::size_t& n1,
                      std::size_t& n2, std::size_t& n3, std::size_t& n4, std::size_t& n5,
                      std::size_t& n6, std::size_t& n7) const override {
    if (counting) ++calls;
    std::size_t h[8];
    Lattice{ni, nj, nk, offset}.hexNodes(i, j, k, h);
    n0 = h[0], n1 = h[1], n2 = h[2], n3 = h[3], n4 = h[4], n5 = h[5], n6 = h[6], n7 = h[7];
  }
  std::size_t getEndNodeId() const override { return node(ni, nj, nk) + 1; }
};

/// An application hexahedron on its own copy of node ids, which may lack iso-parametric
/// coordinates.
struct LatticeHexCell : HexCell {
  bool withoutIsoCoords = false;
  std::size_t ids[8] = {};
  KbVec3d getIsoParametricCoord(std::size_t i) const override {
    if (withoutIsoCoords) return KiVolumeCell::getIsoParametricCoord(i);
    return HexCell::getIsoParametricCoord(i);
  }
};

/// The lattice's hexahedra as application cells by (i, j, k), rebuilt by resize; one cell's node
/// ids may be edited, and the cells of `nulls` (by cell id i + ni (j + nj k)) answer null.
struct HexCellsIjk : stubs::IjkTopologyOf<KiVolumeTopologyExplicitIjk> {
  std::size_t offset;
  std::vector<LatticeHexCell> cells;
  std::set<std::size_t> nulls;
  HexCellsIjk(std::size_t i, std::size_t j, std::size_t k, std::size_t off = kLatticeOffset)
      : IjkTopologyOf<KiVolumeTopologyExplicitIjk>(i, j, k), offset(off) {
    resize(i, j, k);
  }
  void resize(std::size_t i, std::size_t j, std::size_t k) {
    ni = i, nj = j, nk = k;
    cells.assign(ni * nj * nk, LatticeHexCell());
    const Lattice lattice{ni, nj, nk, offset};
    for (std::size_t c = 0; c < nk; ++c)
      for (std::size_t b = 0; b < nj; ++b)
        for (std::size_t a = 0; a < ni; ++a) lattice.hexNodes(a, b, c, cell(a, b, c).ids);
    for (LatticeHexCell& c : cells) c.nodes = c.ids;
    touch();
  }
  LatticeHexCell& cell(std::size_t i, std::size_t j, std::size_t k) {
    return cells[i + ni * (j + nj * k)];
  }
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const override {
    const std::size_t id = i + ni * (j + nj * k);
    return nulls.count(id) != 0 ? nullptr : &cells.at(id);
  }
  std::size_t getEndNodeId() const override { return Lattice{ni, nj, nk, offset}.numNodes(); }
};

/// Node coordinates by id, coords[id]; ids below the lattice's first one sit far off.
struct LatticeGeometry : KiGeometryI {
  std::vector<KbVec3d> coords;
  KbVec3d min{0, 0, 0}, max{1, 1, 1};
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  KbVec3d getCoord(std::size_t id) const override { return coords.at(id); }
  KbVec3d getMin() const override { return min; }
  KbVec3d getMax() const override { return max; }
  std::size_t getTimeStamp() const override { return stamp; }
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
  /// The nodes of `lattice` at `place`, max at its far corner.
  void fill(const Lattice& lattice, const Position& place) {
    coords.assign(lattice.offset, KbVec3d(-100, -100, -100));
    coords.reserve(lattice.numNodes());
    for (std::size_t k = 0; k <= lattice.nk; ++k)
      for (std::size_t j = 0; j <= lattice.nj; ++j)
        for (std::size_t i = 0; i <= lattice.ni; ++i) coords.push_back(place(i, j, k));
    max = place(lattice.ni, lattice.nj, lattice.nk);
    touch();
  }
  /// The half-step lattice of ni x nj x nk cells from kLatticeOffset on.
  void fill(std::size_t ni, std::size_t nj, std::size_t nk) {
    fill(Lattice{ni, nj, nk, kLatticeOffset}, latticePoint);
  }
};

/// Node positions of a lattice by id, from a function of (i, j, k); counts its reads (atomically).
struct LatticeNodeGeometry : KiGeometryI {
  Lattice lattice;
  Position position;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  mutable std::atomic<std::size_t> calls{0};
  LatticeNodeGeometry(Lattice l, Position p) : lattice(l), position(std::move(p)) {}
  KbVec3d getCoord(std::size_t id) const override {
    ++calls;
    const Ijk at = lattice.ijk(id);
    return position(at[0], at[1], at[2]);
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// Curvilinear volume geometry given by a function of (i, j, k); counts its coordinate calls
/// (atomically: parallel extractions ask from several threads) unless told not to.
struct GeometryIjk : KiGeometryIjk {
  Position f;
  KbVec3d min{0, 0, 0}, max{1, 1, 1};
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  bool counting = true;
  mutable std::atomic<std::size_t> calls{0};
  explicit GeometryIjk(Position g) : f(std::move(g)) {}
  KbVec3d getCoord(std::size_t i, std::size_t j, std::size_t k) const override {
    if (counting) ++calls;
    return f(i, j, k);
  }
  KbVec3d getMin() const override { return min; }
  KbVec3d getMax() const override { return max; }
  std::size_t getTimeStamp() const override { return stamp; }
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
};

/// Curvilinear volume geometry over the node array of an app::Geometry of the n^3 cube lattice
/// (latticeNode): rows are copies out of the array, contiguous along I, strided along J and K.
class CurvilinearGeometry : public KiGeometryIjk {
 public:
  CurvilinearGeometry(const Geometry& lattice, std::size_t n) : m_lattice(&lattice), m_n(n) {}
  KbVec3d getCoord(std::size_t i, std::size_t j, std::size_t k) const override {
    return m_lattice->coords[latticeNode(m_n, i, j, k)];
  }
  void getCoordRow(std::size_t i, std::size_t j, std::size_t k, int axis, std::size_t count,
                   KbVec3d* out) const override {
    if (axis < 0 || axis > 2) return KiGeometryIjk::getCoordRow(i, j, k, axis, count, out);
    const std::size_t stride[3] = {1, m_n + 1, (m_n + 1) * (m_n + 1)};
    copyRow(m_lattice->coords.data() + latticeNode(m_n, i, j, k), stride[axis], count, out);
  }
  KbVec3d getMin() const override { return m_lattice->getMin(); }
  KbVec3d getMax() const override { return m_lattice->getMax(); }
  std::size_t getTimeStamp() const override { return m_lattice->getTimeStamp(); }

 private:
  const Geometry* m_lattice;
  std::size_t m_n;
};

/// Hexahedron corners per cell from a function of the cell and the corner, by default the node
/// positions of a function of (i, j, k); counts the cells read (atomically) unless told not to.
struct CornerGeometry : KiGeometryHexahedronIjk {
  std::function<KbVec3d(std::size_t, std::size_t, std::size_t, std::size_t)> corner;
  KbVec3d min{0, 0, 0}, max{1, 1, 1};
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  bool counting = true;
  mutable std::atomic<std::size_t> calls{0};
  explicit CornerGeometry(const Position& p) { at(p); }
  /// Corners at the node positions p(i, j, k).
  void at(const Position& p) {
    corner = [p](std::size_t i, std::size_t j, std::size_t k, std::size_t c) {
      return p(i + kHexCorner[c][0], j + kHexCorner[c][1], k + kHexCorner[c][2]);
    };
    stamp = KxTimeStamp::getTimeStamp();
  }
  /// Every corner c of cell (i, j, k) moved to move(i, j, k, its place).
  void move(
      const std::function<KbVec3d(std::size_t, std::size_t, std::size_t, const KbVec3d&)>& f) {
    auto before = corner;
    corner = [before, f](std::size_t i, std::size_t j, std::size_t k, std::size_t c) {
      return f(i, j, k, before(i, j, k, c));
    };
    stamp = KxTimeStamp::getTimeStamp();
  }
  void getCellCoords(std::size_t i, std::size_t j, std::size_t k, KbVec3d& c0, KbVec3d& c1,
                     KbVec3d& c2, KbVec3d& c3, KbVec3d& c4, KbVec3d& c5, KbVec3d& c6,
                     KbVec3d& c7) const override {
    if (counting) ++calls;
    KbVec3d* out[8] = {&c0, &c1, &c2, &c3, &c4, &c5, &c6, &c7};
    for (std::size_t c = 0; c < 8; ++c) *out[c] = corner(i, j, k, c);
  }
  KbVec3d getMin() const override { return min; }
  KbVec3d getMax() const override { return max; }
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
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
};

/// Rectilinear volume geometry of unit steps from an origin, of any size; it keeps the
/// interface's getMin and getMax.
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

/// A block mesh over borrowed parts; counts the geometry requests (atomically). Base fixes the
/// kind.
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

using RegularMesh = MeshIjk<KiVolumeMeshRegular, KiGeometryRegular>;
using RectilinearMesh = MeshIjk<KiVolumeMeshRectilinear, KiGeometryRectilinear>;
using CurvilinearMesh = MeshIjk<KiVolumeMeshCurvilinear, KiGeometryIjk>;
using HexahedronIjkMesh =
    MeshIjk<KiVolumeMeshHexahedronIjk, KiGeometryI, KiHexahedronTopologyExplicitIjk>;
using UnstructuredIjkMesh =
    MeshIjk<KiVolumeMeshUnstructuredIjk, KiGeometryI, KiVolumeTopologyExplicitIjk>;
using VertexMesh = MeshIjk<KiVolumeMeshVertexHexahedronIjk, KiGeometryHexahedronIjk>;

/// Grid line n of uneven steps near 0.5: 0.5 n + 0.1 sin(n + shift).
inline double unevenAxis(std::size_t n, double shift) {
  return 0.5 * static_cast<double>(n) + 0.1 * std::sin(static_cast<double>(n) + shift);
}

/// Values by (i, j, k), i fastest, over the nodes or the cells of a block: `values` as given, or
/// `sample`d from a function of (i, j, k).
template <typename T>
class SetIjk : public KiDataSetIjk<T> {
 public:
  SetIjk(std::string name, KiDataSet::DataBinding binding, std::size_t ni = 0, std::size_t nj = 0)
      : si(ni), sj(nj), m_name(std::move(name)), m_binding(binding) {}
  std::vector<T> values;
  std::size_t si, sj;

  /// f at every node (PER_NODE) or cell (PER_CELL) of ni x nj x nk cells, given (i, j, k).
  void sample(std::size_t ni, std::size_t nj, std::size_t nk,
              const std::function<T(std::size_t, std::size_t, std::size_t)>& f) {
    const std::size_t add = m_binding == KiDataSet::PER_NODE ? 1 : 0;
    si = ni + add;
    sj = nj + add;
    values.clear();
    for (std::size_t k = 0; k < nk + add; ++k)
      for (std::size_t j = 0; j < sj; ++j)
        for (std::size_t i = 0; i < si; ++i) values.push_back(f(i, j, k));
    touch();
  }
  void sample(const stubs::TopologyIjk& t,
              const std::function<T(std::size_t, std::size_t, std::size_t)>& f) {
    sample(t.ni, t.nj, t.nk, f);
  }
  T get(std::size_t i, std::size_t j, std::size_t k) const override {
    return values.at(i + si * (j + sj * k));
  }
  /// A copy out of the array: contiguous along I, strided along J and K.
  void getValueRow(std::size_t i, std::size_t j, std::size_t k, int axis, std::size_t count,
                   T* out) const override {
    if (axis < 0 || axis > 2) return KiDataSetIjk<T>::getValueRow(i, j, k, axis, count, out);
    const std::size_t stride[3] = {1, si, si * sj};
    copyRow(values.data() + i + si * (j + sj * k), stride[axis], count, out);
  }
  std::size_t getTimeStamp() const override { return m_stamp; }
  std::string getName() const override { return m_name; }
  KiDataSet::DataBinding getBinding() const override { return m_binding; }
  T getMin() const override {
    if constexpr (std::is_same<T, double>::value)
      return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
    return T();
  }
  T getMax() const override {
    if constexpr (std::is_same<T, double>::value)
      return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    return T();
  }
  void touch() { m_stamp = KxTimeStamp::getTimeStamp(); }

 private:
  std::string m_name;
  KiDataSet::DataBinding m_binding;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

using ScalarSetIjk = SetIjk<double>;

/// Rectilinear axes of uneven steps near 0.5: grid line n at unevenAxis(n, s), s = 0, 1 and 2
/// along X, Y and Z. With withBox, getMin and getMax answer (-1, -1, -1) and (19, 19, 19);
/// otherwise it keeps the interface's.
struct UnevenAxes : KiGeometryRectilinear {
  bool withBox = false;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit UnevenAxes(bool box) : withBox(box) {}
  static double at(std::size_t n, double shift) { return unevenAxis(n, shift); }
  double getX(std::size_t i) const override { return at(i, 0.0); }
  double getY(std::size_t j) const override { return at(j, 1.0); }
  double getZ(std::size_t k) const override { return at(k, 2.0); }
  KbVec3d getMin() const override {
    return withBox ? KbVec3d(-1, -1, -1) : KiGeometryRectilinear::getMin();
  }
  KbVec3d getMax() const override {
    return withBox ? KbVec3d(19, 19, 19) : KiGeometryRectilinear::getMax();
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// The block kinds BlockMesh makes.
enum class BlockKind { Regular, Rectilinear, Curvilinear, HexahedronIjk, UnstructuredIjk, Vertex };

/// What BlockMesh makes: ni x nj x nk cells, some dead; node (i, j, k) of the curvilinear and
/// vertex kinds at place(i, j, k), of the id-addressed kinds (ids from firstNodeId on) at
/// nodePlace (place when empty); grid line n of the rectilinear kind along axis a at axis(n, a)
/// (place's along the axes when empty; with axesBox it answers the box of its ends, otherwise the
/// interface's); the regular kind over box, by default the box of place's corner nodes. The
/// curvilinear and vertex kinds answer curvedMin and curvedMax. The id-addressed kinds may be
/// thinner along K: nkIds cells (nk when 0).
struct BlockMeshOptions {
  std::size_t ni = 1, nj = 1, nk = 1, nkIds = 0;
  std::set<Ijk> dead;
  Position place = unitPlace;
  Position nodePlace;
  std::size_t firstNodeId = 0;
  std::function<double(std::size_t, int)> axis;
  bool axesBox = true;
  std::optional<std::pair<KbVec3d, KbVec3d>> box;
  KbVec3d curvedMin{0, 0, 0}, curvedMax{1, 1, 1};
  /// The unstructured-ijk kind holds an application cell a cell: leave it out of large blocks.
  bool cells = true;

  BlockMeshOptions() = default;
  BlockMeshOptions(std::size_t i, std::size_t j, std::size_t k) : ni(i), nj(j), nk(k) {}

  /// The unit cube as n^3 cells, node (i, j, k) at (i, j, k) / n, gently bent (see bend) with
  /// bent; no unstructured-ijk cells unless withCells.
  static BlockMeshOptions unitCube(std::size_t n, bool bent = false, bool withCells = false) {
    BlockMeshOptions o(n, n, n);
    const double h = n ? 1.0 / static_cast<double>(n) : 0.0;
    o.place = [h, bent](std::size_t i, std::size_t j, std::size_t k) {
      const KbVec3d p(static_cast<double>(i) * h, static_cast<double>(j) * h,
                      static_cast<double>(k) * h);
      return bent ? bend(p) : p;
    };
    o.box = std::make_pair(KbVec3d(0, 0, 0), KbVec3d(1, 1, 1));
    if (bent) o.curvedMax = KbVec3d(1, 1, 1.08);
    o.cells = withCells;
    return o;
  }
  /// ni x nj x nk cells of step 0.5 (latticePoint), node ids from kLatticeOffset on.
  static BlockMeshOptions halfSteps(std::size_t ni, std::size_t nj, std::size_t nk) {
    BlockMeshOptions o(ni, nj, nk);
    o.place = latticePoint;
    o.firstNodeId = kLatticeOffset;
    return o;
  }
  /// n^3 cells (n x n x idsK for the id-addressed kinds) as every kind with its own geometry: the
  /// regular box from the origin to boxMax, uneven rectilinear axes (unevenAxis; axesBox as above),
  /// a bent curvilinear lattice (bentNode) and the half-step lattice (latticePoint) for the
  /// id-addressed kinds.
  static BlockMeshOptions kinds(std::size_t n, std::size_t idsK, const KbVec3d& boxMax,
                                bool axesBox) {
    BlockMeshOptions o = halfSteps(n, n, n);
    o.nkIds = idsK;
    o.place = bentNode;
    o.nodePlace = latticePoint;
    o.axis = [](std::size_t line, int a) { return unevenAxis(line, a); };
    o.axesBox = axesBox;
    o.box = std::make_pair(KbVec3d(0, 0, 0), boxMax);
    return o;
  }
};

/// One block as every block-mesh kind over the same cells and dead cells: `mesh(kind)`, or the
/// meshes by name. kill and resize change every kind's cells, with new stamps.
struct BlockMesh {
  explicit BlockMesh(BlockMeshOptions o)
      : options(std::move(o)),
        ids{options.ni, options.nj, options.nkIds ? options.nkIds : options.nk,
            options.firstNodeId},
        topology(options.ni, options.nj, options.nk),
        box(KbVec3d(0, 0, 0), KbVec3d(1, 1, 1)),
        curved(options.place),
        corners(options.place),
        hexahedra(ids.ni, ids.nj, ids.nk, ids.offset),
        cells(options.cells ? ids.ni : 0, ids.nj, ids.nk, ids.offset) {
    curved.counting = corners.counting = hexahedra.counting = false;
    place();
    kill(options.dead);
  }

  BlockMeshOptions options;
  Lattice ids;
  stubs::TopologyIjk topology;
  stubs::GeometryRegular box;
  AxesRectilinear axes;
  GeometryIjk curved;
  CornerGeometry corners;
  LatticeGeometry lattice;
  HexaTopologyIjk hexahedra;
  HexCellsIjk cells;
  RegularMesh regular{box, topology};
  RectilinearMesh rectilinear{axes, topology};
  CurvilinearMesh curvilinear{curved, topology};
  HexahedronIjkMesh hexahedronIjk{lattice, hexahedra};
  UnstructuredIjkMesh unstructuredIjk{lattice, cells};
  VertexMesh vertex{corners, topology};

  const KiMesh& mesh(BlockKind kind) const {
    switch (kind) {
      case BlockKind::Regular:
        return regular;
      case BlockKind::Rectilinear:
        return rectilinear;
      case BlockKind::Curvilinear:
        return curvilinear;
      case BlockKind::HexahedronIjk:
        return hexahedronIjk;
      case BlockKind::UnstructuredIjk:
        return unstructuredIjk;
      default:
        return vertex;
    }
  }

  /// The given cells dead (hasDeadCells true when there are any) in every kind.
  void kill(const std::set<Ijk>& dead) {
    options.dead = dead;
    topology.dead = hexahedra.dead = cells.dead = dead;
    topology.deadFlag = hexahedra.deadFlag = cells.deadFlag = !dead.empty();
    touchTopologies();
  }
  /// New counts for every kind, the nodes placed again.
  void resize(std::size_t ni, std::size_t nj, std::size_t nk) {
    options.ni = ids.ni = topology.ni = hexahedra.ni = ni;
    options.nj = ids.nj = topology.nj = hexahedra.nj = nj;
    options.nk = ids.nk = topology.nk = hexahedra.nk = nk;
    options.nkIds = 0;
    if (options.cells) cells.resize(ni, nj, nk);
    place();
    touchTopologies();
  }
  void touchTopologies() {
    topology.touch();
    hexahedra.touch();
    cells.touch();
  }

  /// f at every node (i, j, k) of the id-addressed kinds' lattice, as a per-node (i, j, k) set.
  std::unique_ptr<ScalarSetIjk> sampleNodes(const std::string& name,
                                            const std::function<double(const KbVec3d&)>& f) const {
    auto set = std::make_unique<ScalarSetIjk>(name, KiDataSet::PER_NODE);
    set->sample(ids.ni, ids.nj, ids.nk, [&](std::size_t i, std::size_t j, std::size_t k) {
      return f(lattice.coords[ids.node(i, j, k)]);
    });
    return set;
  }

 private:
  /// Every kind's geometry from the options.
  void place() {
    const BlockMeshOptions& o = options;
    const Position& p = o.place;
    curved.min = corners.min = o.curvedMin;
    curved.max = corners.max = o.curvedMax;
    curved.stamp = KxTimeStamp::getTimeStamp();
    corners.at(p);
    lattice.fill(ids, o.nodePlace ? o.nodePlace : p);
    box.min = o.box ? o.box->first : p(0, 0, 0);
    const std::size_t counts[3] = {topology.ni, topology.nj, topology.nk};
    box.max = o.box ? o.box->second : p(counts[0], counts[1], counts[2]);
    box.stamp = KxTimeStamp::getTimeStamp();
    std::vector<double>* lines[3] = {&axes.x, &axes.y, &axes.z};
    for (int a = 0; a < 3; ++a) {
      lines[a]->clear();
      for (std::size_t n = 0; n <= counts[a]; ++n) {
        const std::size_t at[3] = {a == 0 ? n : 0, a == 1 ? n : 0, a == 2 ? n : 0};
        lines[a]->push_back(o.axis ? o.axis(n, a) : p(at[0], at[1], at[2])[a]);
      }
    }
    axes.withBox = o.axesBox;
    axes.touch();
  }
};

/// The half-step lattice of 3 x 2 x 5 cells over [0, 1.5] x [0, 1] x [0, 2.5], node ids from
/// kLatticeOffset on, as every kind.
struct HalfStepBlock : BlockMesh {
  HalfStepBlock() : BlockMesh(BlockMeshOptions::halfSteps(3, 2, 5)) {}
};

/// The unit cube's axes i / n, j / n, k / n, answering the box of their ends.
inline AxesRectilinear unitCubeAxes(std::size_t n) {
  AxesRectilinear axes;
  const double h = n ? 1.0 / static_cast<double>(n) : 0.0;
  for (std::size_t i = 0; i <= n; ++i) axes.x.push_back(static_cast<double>(i) * h);
  axes.y = axes.z = axes.x;
  axes.withBox = true;
  return axes;
}

/// A per-node (i, j, k) field sampled from f at the nodes of the n^3 cube lattice (latticeNode);
/// its value at (i, j, k) equals that of sampleNodes at node latticeNode(n, i, j, k).
inline std::unique_ptr<ScalarSetIjk> sampleGridNodes(
    const std::string& name, const Geometry& lattice, std::size_t n,
    const std::function<double(const KbVec3d&)>& f) {
  auto set = std::make_unique<ScalarSetIjk>(name, KiDataSet::PER_NODE, n + 1, n + 1);
  set->values.reserve(lattice.coords.size());
  for (const KbVec3d& p : lattice.coords) set->values.push_back(f(p));
  set->touch();
  return set;
}

/// Over the n^3 cells of the unit cube, refuses the cells whose centre lies within radius of the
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
