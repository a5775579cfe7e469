// One box of ni x nj x nk unit cells, node (i, j, k) at (i, j, k) unless placed otherwise, in every
// block form: regular, rectilinear, curvilinear, hexahedron-ijk and unstructured-ijk, with dead
// cells and (i, j, k) value sets.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "UnitCubeGrid.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace app {

using V = KbVec3d;

/// ni x nj x nk cells, optionally some dead; every change takes a new stamp.
class BoxTopology : public KiTopologyIjk {
 public:
  // The counts are not checked, and the forms built on this topology read them live through a
  // pointer, so a later change of n reaches their counts and id formulas at once.
  BoxTopology(std::size_t ni, std::size_t nj, std::size_t nk) : n{ni, nj, nk} {}
  std::size_t n[3];
  // Order does not matter and a duplicate is harmless, since isDead scans for the first match.
  // Editing this list or n leaves the stamp as it was; call touch() afterwards so that the change
  // shows in getTimeStamp().
  std::vector<std::size_t> dead;  // cell ids i + j ni + k ni nj

  std::size_t getNumCellsI() const override { return n[0]; }
  std::size_t getNumCellsJ() const override { return n[1]; }
  std::size_t getNumCellsK() const override { return n[2]; }
  std::size_t getTimeStamp() const override { return m_stamp; }
  bool hasDeadCells() const override { return !dead.empty(); }
  // Flattens (i, j, k) with i fastest and searches the list linearly. In a box of 3 x 2 x 2 cells,
  // cell (2, 1, 1) is 2 + 3 * (1 + 2 * 1) = 11, the last of 12 ids.
  bool isDead(std::size_t i, std::size_t j, std::size_t k) const override {
    for (std::size_t d : dead)
      if (d == i + n[0] * (j + n[1] * k)) return true;
    return false;
  }
  void touch() { m_stamp = KxTimeStamp::getTimeStamp(); }

 private:
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

/// Node (i, j, k) at place(i, j, k), by default (i, j, k) itself.
using BoxPlace = std::function<V(std::size_t, std::size_t, std::size_t)>;
inline V unitPlace(std::size_t i, std::size_t j, std::size_t k) {
  return V(static_cast<double>(i), static_cast<double>(j), static_cast<double>(k));
}

// Gives only the two extreme corners, from which a regular grid's nodes follow. The far corner is
// computed from the topology's current counts, which puts the spacing at 1 along each axis. The
// topology must outlive this object.
class BoxRegularGeometry : public KiGeometryRegular {
 public:
  explicit BoxRegularGeometry(const BoxTopology& t) : m_t(&t) {}
  V getMin() const override { return V(0, 0, 0); }
  V getMax() const override { return unitPlace(m_t->n[0], m_t->n[1], m_t->n[2]); }
  std::size_t getTimeStamp() const override { return m_stamp; }

 private:
  const BoxTopology* m_t;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

// Each coordinate depends on its own index alone, so the planes are one unit apart and the nodes
// match those of the regular form. Only the bounds consult the topology, which must outlive this
// object.
class BoxRectilinearGeometry : public KiGeometryRectilinear {
 public:
  explicit BoxRectilinearGeometry(const BoxTopology& t) : m_t(&t) {}
  double getX(std::size_t i) const override { return static_cast<double>(i); }
  double getY(std::size_t j) const override { return static_cast<double>(j); }
  double getZ(std::size_t k) const override { return static_cast<double>(k); }
  V getMin() const override { return V(0, 0, 0); }
  V getMax() const override { return unitPlace(m_t->n[0], m_t->n[1], m_t->n[2]); }
  std::size_t getTimeStamp() const override { return m_stamp; }

 private:
  const BoxTopology* m_t;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

// Evaluates place on every getCoord call and stores no coordinates, so a new place takes effect
// immediately.
class BoxCurvilinearGeometry : public KiGeometryIjk {
 public:
  // Must not be empty, as calling an empty std::function throws. Assigning it does not change the
  // stamp; call touch() afterwards.
  BoxPlace place = unitPlace;
  V getCoord(std::size_t i, std::size_t j, std::size_t k) const override { return place(i, j, k); }
  V getMin() const override { return V(0, 0, 0); }
  V getMax() const override { return V(1, 1, 1); }
  std::size_t getTimeStamp() const override { return m_stamp; }
  void touch() { m_stamp = KxTimeStamp::getTimeStamp(); }

 private:
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

/// Node id i + j (ni + 1) + k (ni + 1)(nj + 1) of the lattice of t.
inline std::size_t boxNodeId(const BoxTopology& t, std::size_t i, std::size_t j, std::size_t k) {
  // A row has ni + 1 nodes and a layer nj + 1 rows. With 2 x 1 x 1 cells, node (1, 1, 1) is 1 + 3
  // * (1 + 2 * 1) = 10 of the ids 0 to 11.
  return i + (t.n[0] + 1) * (j + (t.n[1] + 1) * k);
}

/// The lattice nodes by node id.
class BoxNodeGeometry : public KiGeometryI {
 public:
  std::vector<V> coords;
  // Unchecked access: fill must have run, and id must be below the node count of the topology it
  // ran with.
  V getCoord(std::size_t id) const override { return coords[id]; }
  V getMin() const override { return V(0, 0, 0); }
  V getMax() const override { return V(1, 1, 1); }
  std::size_t getTimeStamp() const override { return m_stamp; }
  // Stores a snapshot, so a later change of the counts or of the placement needs another call.
  void fill(const BoxTopology& t, const BoxPlace& place) {
    coords.clear();
    // The bounds are inclusive because there is one more node than cells along each axis. With k
    // outermost and i innermost, each node lands at the position boxNodeId gives it; another loop
    // order would break that match.
    for (std::size_t k = 0; k <= t.n[2]; ++k)
      for (std::size_t j = 0; j <= t.n[1]; ++j)
        for (std::size_t i = 0; i <= t.n[0]; ++i) coords.push_back(place(i, j, k));
    m_stamp = KxTimeStamp::getTimeStamp();
  }

 private:
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

/// The 8 lattice node ids of cell (i, j, k) in the hexahedron kernel's order.
inline void boxCellNodes(const BoxTopology& t, std::size_t i, std::size_t j, std::size_t k,
                         std::size_t out[8]) {
  // Goes around the face at k, then around the face at k + 1 in the same sense, so corner c + 4
  // lies above corner c. With 2 x 1 x 1 cells, cell (0, 0, 0) gets the ids 0, 1, 4, 3, 6, 7, 10,
  // 9.
  static const std::size_t corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (int c = 0; c < 8; ++c)
    out[c] = boxNodeId(t, i + corner[c][0], j + corner[c][1], k + corner[c][2]);
}

/// The lattice's hexahedra by (i, j, k), dead cells those of the topology.
class BoxHexahedra : public KiHexahedronTopologyExplicitIjk {
 public:
  explicit BoxHexahedra(const BoxTopology& t) : m_t(&t) {}
  std::size_t getNumCellsI() const override { return m_t->n[0]; }
  std::size_t getNumCellsJ() const override { return m_t->n[1]; }
  std::size_t getNumCellsK() const override { return m_t->n[2]; }
  // Forwarded, so a touch() of the topology restamps this form too.
  std::size_t getTimeStamp() const override { return m_t->getTimeStamp(); }
  bool hasDeadCells() const override { return m_t->hasDeadCells(); }
  bool isDead(std::size_t i, std::size_t j, std::size_t k) const override {
    return m_t->isDead(i, j, k);
  }
  std::size_t getEndNodeId() const override {
    // One past the largest node id: 2 x 1 x 1 cells give 3 * 2 * 2 = 12, while the far corner is
    // node 11.
    return (m_t->n[0] + 1) * (m_t->n[1] + 1) * (m_t->n[2] + 1);
  }
  void getCellNodeIds(std::size_t i, std::size_t j, std::size_t k, std::size_t& n0, std::size_t& n1,
                      std::size_t& n2, std::size_t& n3, std::size_t& n4, std::size_t& n5,
                      std::size_t& n6, std::size_t& n7) const override {
    std::size_t h[8];
    // Ids are computed on each call from the current counts, so unlike BoxCellTopology this form
    // has nothing to rebuild.
    boxCellNodes(*m_t, i, j, k, h);
    n0 = h[0], n1 = h[1], n2 = h[2], n3 = h[3], n4 = h[4], n5 = h[5], n6 = h[6], n7 = h[7];
  }

 private:
  const BoxTopology* m_t;
};

/// An application hexahedron that may lack iso-parametric coordinates.
class BoxHexCell : public HexCell {
 public:
  bool withoutIsoCoords = false;
  // Storage that the inherited nodes pointer is aimed at by BoxCellTopology::rebuild. A plain copy
  // of a cell keeps pointing at the ids of its source.
  std::size_t ids[8] = {};
  V getIsoParametricCoord(std::size_t i) const override {
    // The qualified call skips the HexCell override and gives the interface's own answer.
    if (withoutIsoCoords) return KiVolumeCell::getIsoParametricCoord(i);
    return HexCell::getIsoParametricCoord(i);
  }
};

/// The lattice's hexahedra as application cells; one cell's node ids may be edited.
class BoxCellTopology : public KiVolumeTopologyExplicitIjk {
 public:
  explicit BoxCellTopology(const BoxTopology& t) : m_t(&t) { rebuild(); }
  std::vector<BoxHexCell> cells;
  /// Cells for which getCell answers null.
  std::set<std::size_t> nulls;

  // Needed after the counts change, since the cell vector keeps its old size while lookups use the
  // new counts. It discards edited node ids and withoutIsoCoords flags.
  void rebuild() {
    cells.assign(m_t->n[0] * m_t->n[1] * m_t->n[2], BoxHexCell());
    for (std::size_t k = 0; k < m_t->n[2]; ++k)
      for (std::size_t j = 0; j < m_t->n[1]; ++j)
        for (std::size_t i = 0; i < m_t->n[0]; ++i) {
          BoxHexCell& c = cells[i + m_t->n[0] * (j + m_t->n[1] * k)];
          boxCellNodes(*m_t, i, j, k, c.ids);
        }
    // The pointers are set once the vector has its final size; growing it later would move the
    // cells and leave nodes pointing at freed storage.
    for (BoxHexCell& c : cells) c.nodes = c.ids;
  }
  // Edits of ids show at once through nodes, but do not restamp; call touch() on the topology for
  // that. Do not keep the reference across rebuild().
  BoxHexCell& cell(std::size_t i, std::size_t j, std::size_t k) {
    return cells[i + m_t->n[0] * (j + m_t->n[1] * k)];
  }
  std::size_t getNumCellsI() const override { return m_t->n[0]; }
  std::size_t getNumCellsJ() const override { return m_t->n[1]; }
  std::size_t getNumCellsK() const override { return m_t->n[2]; }
  std::size_t getTimeStamp() const override { return m_t->getTimeStamp(); }
  bool hasDeadCells() const override { return m_t->hasDeadCells(); }
  bool isDead(std::size_t i, std::size_t j, std::size_t k) const override {
    return m_t->isDead(i, j, k);
  }
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const override {
    const std::size_t id = i + m_t->n[0] * (j + m_t->n[1] * k);
    return nulls.count(id) != 0 ? nullptr : &cells[id];
  }
  std::size_t getEndNodeId() const override {
    return (m_t->n[0] + 1) * (m_t->n[1] + 1) * (m_t->n[2] + 1);
  }

 private:
  const BoxTopology* m_t;
};

/// One lattice in every form.
struct BoxLattice {
  // Must stay the first member: members are initialised in declaration order, and the cell
  // topology already reads the counts in its constructor. Others keep its address, so a copied
  // lattice would still refer to the topology of its source.
  BoxTopology topology;
  BoxRegularGeometry regularGeometry{topology};
  BoxRectilinearGeometry rectilinearGeometry{topology};
  // Its place is separate from the node coordinates. To deform all the forms that allow it, set
  // place here and pass the same function to nodeGeometry.fill.
  BoxCurvilinearGeometry curvilinearGeometry;
  BoxNodeGeometry nodeGeometry;
  BoxHexahedra hexahedronTopology{topology};
  BoxCellTopology cellTopology{topology};
  // The meshes follow the geometries and topologies they are constructed from. The last two share
  // nodeGeometry, so one fill moves both.
  GridMesh<KiVolumeMeshRegular, KiGeometryRegular, KiTopologyIjk> regular{regularGeometry,
                                                                          topology};
  GridMesh<KiVolumeMeshRectilinear, KiGeometryRectilinear, KiTopologyIjk> rectilinear{
      rectilinearGeometry, topology};
  GridMesh<KiVolumeMeshCurvilinear, KiGeometryIjk, KiTopologyIjk> curvilinear{curvilinearGeometry,
                                                                              topology};
  GridMesh<KiVolumeMeshHexahedronIjk, KiGeometryI, KiHexahedronTopologyExplicitIjk> hexahedronIjk{
      nodeGeometry, hexahedronTopology};
  GridMesh<KiVolumeMeshUnstructuredIjk, KiGeometryI, KiVolumeTopologyExplicitIjk> unstructuredIjk{
      nodeGeometry, cellTopology};

  BoxLattice(std::size_t ni, std::size_t nj, std::size_t nk) : topology(ni, nj, nk) {
    // Runs after the meshes are constructed, so they are bound to nodeGeometry while it is still
    // empty.
    nodeGeometry.fill(topology, unitPlace);
  }
};

/// Values by (i, j, k), i fastest, over the nodes or the cells of a topology.
template <typename T>
class BoxSetIjk : public KiDataSetIjk<T> {
 public:
  BoxSetIjk(std::string name, KiDataSet::DataBinding binding)
      : m_name(std::move(name)), m_binding(binding) {}
  std::vector<T> values;
  // Row length and rows per layer as of the last sample(); get relies on them rather than on the
  // topology. Anyone filling values by hand must set them as well.
  std::size_t si = 0, sj = 0;

  /// f at every node (PER_NODE) or cell (PER_CELL) of t, given (i, j, k).
  void sample(const BoxTopology& t,
              const std::function<T(std::size_t, std::size_t, std::size_t)>& f) {
    // Nodes outnumber cells by one along each axis: 2 x 1 x 1 cells give 3 * 2 * 2 = 12 node
    // values but 2 cell values. Any binding other than PER_NODE is sized by cells.
    const std::size_t add = m_binding == KiDataSet::PER_NODE ? 1 : 0;
    si = t.n[0] + add;
    sj = t.n[1] + add;
    values.clear();
    for (std::size_t k = 0; k < t.n[2] + add; ++k)
      for (std::size_t j = 0; j < sj; ++j)
        for (std::size_t i = 0; i < si; ++i) values.push_back(f(i, j, k));
    m_stamp = KxTimeStamp::getTimeStamp();
  }
  T get(std::size_t i, std::size_t j, std::size_t k) const override {
    // at() throws when the flattened index is past the end, as it is before the first sample(). An
    // i beyond its row may still land on a value of the next row.
    return values.at(i + si * (j + sj * k));
  }
  std::size_t getTimeStamp() const override { return m_stamp; }
  std::string getName() const override { return m_name; }
  KiDataSet::DataBinding getBinding() const override { return m_binding; }
  T getMin() const override { return T(); }
  T getMax() const override { return T(); }

 private:
  std::string m_name;
  KiDataSet::DataBinding m_binding;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

}  // namespace app
