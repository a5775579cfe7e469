// Minimal application-side implementations of the public interfaces, for the interface tests.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "gridlux/Gridlux.h"

namespace stubs {

/// The text an object writes through its stream output operator.
template <typename T>
std::string dump(const T& object) {
  std::ostringstream os;
  os << object;
  return os.str();
}

/// Rows the row-read tests walk: start node, axis, count (an empty row too).
struct RowCase {
  std::size_t i, j, k;
  int axis;
  std::size_t count;
};
inline constexpr RowCase kRowCases[] = {{0, 0, 0, 0, 5}, {2, 1, 3, 0, 4}, {1, 0, 2, 1, 6},
                                        {3, 2, 0, 2, 7}, {4, 4, 4, 1, 0}, {1, 2, 3, 2, 1}};

/// Node coordinates in a vector, node id firstId + i at coords[i].
struct GeometryI : KiGeometryI {
  std::vector<KbVec3d> coords;
  std::size_t firstId = 0;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit GeometryI(std::vector<KbVec3d> c = {}, std::size_t first = 0)
      : coords(std::move(c)), firstId(first) {}
  KbVec3d getCoord(std::size_t id) const override { return coords.at(id - firstId); }
  std::size_t getTimeStamp() const override { return stamp; }
  /// Moves node id to p, with a new stamp.
  void move(std::size_t id, const KbVec3d& p) {
    coords.at(id - firstId) = p;
    touch();
  }
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
};

/// Node (i, j) sits at (i, 2j, 0).
struct GeometryIj : KiGeometryIj {
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  KbVec3d getCoord(std::size_t i, std::size_t j) const override {
    return KbVec3d(static_cast<double>(i), 2.0 * static_cast<double>(j), 0.0);
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// A box, by default the unit cube.
struct GeometryRegular : KiGeometryRegular {
  KbVec3d min, max;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit GeometryRegular(KbVec3d lo = KbVec3d(0, 0, 0), KbVec3d hi = KbVec3d(1, 1, 1))
      : min(lo), max(hi) {}
  KbVec3d getMin() const override { return min; }
  KbVec3d getMax() const override { return max; }
  std::size_t getTimeStamp() const override { return stamp; }
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
};

struct SurfaceGeometryRectilinear : KiSurfaceGeometryRectilinear {
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  double getX(std::size_t i) const override { return static_cast<double>(i); }
  double getY(std::size_t j) const override { return static_cast<double>(j); }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// A geometry that overrides nothing but its pure operations.
struct BareGeometry : KiGeometry {
  std::size_t getTimeStamp() const override { return 0; }
};

struct SurfaceCell : KiSurfaceCell {
  std::vector<std::size_t> nodes;
  explicit SurfaceCell(std::vector<std::size_t> n) : nodes(std::move(n)) {}
  std::size_t getNumEdges() const override { return nodes.size(); }
  std::size_t getNumNodes() const override { return nodes.size(); }
  std::size_t getNodeIndex(std::size_t i) const override { return nodes.at(i); }
};

struct LineCell : KiLineCell {
  std::vector<std::size_t> nodes;
  explicit LineCell(std::vector<std::size_t> n) : nodes(std::move(n)) {}
  std::size_t getNumEdges() const override { return 1; }
  std::size_t getNumNodes() const override { return nodes.size(); }
  std::size_t getNodeIndex(std::size_t i) const override { return nodes.at(i); }
};

/// A volume cell given by its mesh node ids and its facets as lists of local nodes.
struct VolumeCell : KiVolumeCell {
  std::vector<std::size_t> nodes;
  std::vector<std::vector<std::size_t>> facets;
  std::size_t numEdges = 0;
  VolumeCell(std::vector<std::size_t> n, std::vector<std::vector<std::size_t>> f, std::size_t e)
      : nodes(std::move(n)), facets(std::move(f)), numEdges(e) {}
  std::size_t getNumEdges() const override { return numEdges; }
  std::size_t getNumNodes() const override { return nodes.size(); }
  std::size_t getNodeIndex(std::size_t i) const override { return nodes.at(i); }
  std::size_t getNumFacets() const override { return facets.size(); }
  std::size_t appendNodesIndexOfFacet(std::size_t f, std::vector<std::size_t>& out) const override {
    for (std::size_t local : facets.at(f)) out.push_back(nodes.at(local));
    return facets.at(f).size();
  }
  void getIsosurfTopology(unsigned char,
                          std::vector<std::pair<std::size_t, std::size_t>>&) const override {}
};

/// A tetrahedron on the given node ids, facets oriented inwards.
inline VolumeCell tetrahedron(std::vector<std::size_t> n) {
  return VolumeCell(std::move(n), {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {0, 2, 3}}, 6);
}

/// A topology that overrides nothing but its pure operations.
struct BareTopology : KiTopology {
  std::size_t getTimeStamp() const override { return 0; }
};

struct TopologyI : KiTopologyI {
  std::size_t numCells = 0;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  explicit TopologyI(std::size_t n) : numCells(n) {}
  std::size_t getNumCells() const override { return numCells; }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// Keeps the default getCell, which gives no cell.
struct TopologyExplicitNoCells : KiTopologyExplicitI {
  std::size_t numCells = 0;
  std::set<std::size_t> dead;
  explicit TopologyExplicitNoCells(std::size_t n) : numCells(n) {}
  std::size_t getNumCells() const override { return numCells; }
  bool hasDeadCells() const override { return !dead.empty(); }
  bool isDead(std::size_t id) const override { return dead.count(id) != 0; }
  std::size_t getEndNodeId() const override { return 0; }
  std::size_t getTimeStamp() const override { return 0; }
};

/// Explicit topology over a vector of cells; Base is one of the surface, volume or line forms.
template <typename Base, typename Cell>
struct ExplicitTopology : Base {
  std::vector<Cell> cells;
  std::size_t beginNode = 0, endNode = 0;
  std::set<std::size_t> dead;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  ExplicitTopology(std::vector<Cell> c, std::size_t begin, std::size_t end)
      : cells(std::move(c)), beginNode(begin), endNode(end) {}
  std::size_t getNumCells() const override { return cells.size(); }
  const Cell* getCell(std::size_t id) const override { return &cells.at(id); }
  std::size_t getBeginNodeId() const override { return beginNode; }
  std::size_t getEndNodeId() const override { return endNode; }
  bool hasDeadCells() const override { return !dead.empty(); }
  bool isDead(std::size_t id) const override { return dead.count(id) != 0; }
  std::size_t getTimeStamp() const override { return stamp; }
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
};

using SurfaceTopology = ExplicitTopology<KiSurfaceTopologyExplicitI, SurfaceCell>;
using VolumeTopology = ExplicitTopology<KiVolumeTopologyExplicitI, VolumeCell>;
using LineTopology = ExplicitTopology<KiLineTopologyExplicitI, LineCell>;

struct TopologyIj : KiTopologyIj {
  std::size_t ni, nj;
  bool deadFlag = false;
  std::set<std::pair<std::size_t, std::size_t>> dead;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  TopologyIj(std::size_t i, std::size_t j) : ni(i), nj(j) {}
  std::size_t getNumCellsI() const override { return ni; }
  std::size_t getNumCellsJ() const override { return nj; }
  bool hasDeadCells() const override { return deadFlag; }
  bool isDead(std::size_t i, std::size_t j) const override { return dead.count({i, j}) != 0; }
  std::size_t getTimeStamp() const override { return stamp; }
};

/// Ijk topology; Base is KiTopologyIjk or one of its explicit forms.
template <typename Base>
struct IjkTopologyOf : Base {
  std::size_t ni, nj, nk;
  bool deadFlag = false;
  std::set<std::array<std::size_t, 3>> dead;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  IjkTopologyOf(std::size_t i, std::size_t j, std::size_t k) : ni(i), nj(j), nk(k) {}
  std::size_t getNumCellsI() const override { return ni; }
  std::size_t getNumCellsJ() const override { return nj; }
  std::size_t getNumCellsK() const override { return nk; }
  bool hasDeadCells() const override { return deadFlag; }
  bool isDead(std::size_t i, std::size_t j, std::size_t k) const override {
    return dead.count({i, j, k}) != 0;
  }
  std::size_t getTimeStamp() const override { return stamp; }
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
};

using TopologyIjk = IjkTopologyOf<KiTopologyIjk>;

/// Explicit ijk topology of tetrahedra (one per cell) over nodes 0 to endNode - 1.
struct VolumeTopologyIjk : IjkTopologyOf<KiVolumeTopologyExplicitIjk> {
  std::vector<VolumeCell> cells;
  std::size_t endNode = 0;
  VolumeTopologyIjk(std::size_t i, std::size_t j, std::size_t k)
      : IjkTopologyOf<KiVolumeTopologyExplicitIjk>(i, j, k) {}
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return &cells.at(i + ni * (j + nj * k));
  }
  std::size_t getEndNodeId() const override { return endNode; }
};

template <typename Base, typename Topology>
struct UnstructuredMesh : Base {
  const KiGeometryI& geometry;
  const Topology& topology;
  UnstructuredMesh(const KiGeometryI& g, const Topology& t) : geometry(g), topology(t) {}
  const KiGeometryI& getGeometry() const override { return geometry; }
  const Topology& getTopology() const override { return topology; }
};

using SurfaceMesh = UnstructuredMesh<KiSurfaceMeshUnstructured, KiSurfaceTopologyExplicitI>;
using VolumeMesh = UnstructuredMesh<KiVolumeMeshUnstructured, KiVolumeTopologyExplicitI>;
using LineMesh = UnstructuredMesh<KiLineMeshUnstructured, KiLineTopologyExplicitI>;
using VolumeMeshIjk = UnstructuredMesh<KiVolumeMeshUnstructuredIjk, KiVolumeTopologyExplicitIjk>;
using LineMeshCurvilinear = UnstructuredMesh<KiLineMeshCurvilinear, KiTopologyI>;

/// A strip of n triangles, cell c over nodes c, c + 1, c + 2, node i at (i, i % 2, 0); Topology is
/// the explicit surface topology holding them (stubs::SurfaceTopology or one derived from it).
template <typename Topology = SurfaceTopology>
struct TriangleStrip : KiSurfaceMeshUnstructured {
  GeometryI geometry;
  Topology topology{{}, 0, 0};
  explicit TriangleStrip(std::size_t numCells = 5) {
    for (std::size_t i = 0; i < numCells; ++i)
      topology.cells.emplace_back(std::vector<std::size_t>{i, i + 1, i + 2});
    topology.endNode = numCells == 0 ? 0 : numCells + 2;
    for (std::size_t i = 0; i < topology.endNode; ++i)
      geometry.coords.emplace_back(static_cast<double>(i), static_cast<double>(i % 2), 0.0);
  }
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiSurfaceTopologyExplicitI& getTopology() const override { return topology; }
};

/// Structured surface mesh; Base fixes the geometry kind.
template <typename Base, typename Geometry>
struct SurfaceMeshIj : Base {
  const Geometry& geometry;
  const KiTopologyIj& topology;
  SurfaceMeshIj(const Geometry& g, const KiTopologyIj& t) : geometry(g), topology(t) {}
  const Geometry& getGeometry() const override { return geometry; }
  const KiTopologyIj& getTopology() const override { return topology; }
};

using SurfaceMeshRegular = SurfaceMeshIj<KiSurfaceMeshRegular, KiGeometryRegular>;
using SurfaceMeshRectilinear =
    SurfaceMeshIj<KiSurfaceMeshRectilinear, KiSurfaceGeometryRectilinear>;
using SurfaceMeshCurvilinear = SurfaceMeshIj<KiSurfaceMeshCurvilinear, KiGeometryIj>;

/// A structured volume mesh that keeps the default KiMeshIjk dump.
struct VolumeMeshCurvilinear : KiVolumeMeshCurvilinear {
  const KiTopologyIjk& topology;
  explicit VolumeMeshCurvilinear(const KiTopologyIjk& t) : topology(t) {}
  const KiTopologyIjk& getTopology() const override { return topology; }
  const KiGeometryIjk& getGeometry() const override { throw KiAbstractMethodError("unused"); }
};

template <typename T>
struct DataSetI : KiDataSetI<T> {
  std::string name;
  KiDataSet::DataBinding binding;
  T min, max;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  DataSetI(std::string n, KiDataSet::DataBinding b, T lo, T hi)
      : name(std::move(n)), binding(b), min(lo), max(hi) {}
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return name; }
  KiDataSet::DataBinding getBinding() const override { return binding; }
  T getMin() const override { return min; }
  T getMax() const override { return max; }
  T get(std::size_t) const override { return min; }
};

/// (i, j, k) of a cell.
using Ijk = std::array<std::size_t, 3>;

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

/// An ijk topology that throws from its n-th count request on.
struct ThrowingTopologyIjk : TopologyIjk {
  mutable std::size_t countdown;
  explicit ThrowingTopologyIjk(std::size_t n) : TopologyIjk(2, 2, 2), countdown(n) {}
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

}  // namespace stubs
