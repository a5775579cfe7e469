// Explicit ijk views of structured and hexahedron-ijk topologies: one hexahedron object per view
// and per thread.
#pragma once

#include <cstddef>

#include "gridlux/KiTopology.h"
#include "gridlux/KxHexahedronCell.h"
#include "gridlux/KxHexahedronCellImplicit.h"
#include "structured/KxPerThread.h"

// Implicit hexahedra of a structured topology: cell (i, j, k) uses the grid nodes at its corners,
// node id i + j (ni + 1) + k (ni + 1)(nj + 1). Counts are asked from the wrapped topology on every
// call. getCell refills and returns the calling thread's cell object of this view, valid until the
// thread's next getCell on the view; several threads may call at once. Indices are not checked.
class KxVolumeTopologyExplicitIjk : public KiVolumeTopologyExplicitIjk {
 public:
  explicit KxVolumeTopologyExplicitIjk(const KiTopologyIjk& topology);
  KxVolumeTopologyExplicitIjk(const KxVolumeTopologyExplicitIjk& other);
  KxVolumeTopologyExplicitIjk& operator=(const KxVolumeTopologyExplicitIjk&) = delete;
  ~KxVolumeTopologyExplicitIjk() override = default;

  std::size_t getNumCellsI() const override { return m_topology.getNumCellsI(); }
  std::size_t getNumCellsJ() const override { return m_topology.getNumCellsJ(); }
  std::size_t getNumCellsK() const override { return m_topology.getNumCellsK(); }
  bool isDead(std::size_t i, std::size_t j, std::size_t k) const override {
    return m_topology.isDead(i, j, k);
  }
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const override;
  /// (ni + 1)(nj + 1)(nk + 1).
  std::size_t getEndNodeId() const override;
  std::size_t getTimeStamp() const override { return m_topology.getTimeStamp(); }
  bool hasDeadCells() const override { return m_topology.hasDeadCells(); }

  /// The node ids most recently written into the calling thread's cell, in local order.
  const std::size_t* getLastNodeIds() const { return m_cells.local().nodeIds; }

  /// Writes the node ids of cell (i, j, k) of a topology of ni x nj x any cells, in local order,
  /// to ids and into cell, as getCell does.
  static void setCellNodes(std::size_t ni, std::size_t nj, std::size_t i, std::size_t j,
                           std::size_t k, std::size_t* ids, KxHexahedronCellImplicit& cell);

 protected:
  struct Cell {
    KxHexahedronCellImplicit cell;
    std::size_t nodeIds[8] = {};
  };

  const KiTopologyIjk& m_topology;
  KxPerThread<Cell> m_cells;
};

// The implicit hexahedra of a structured topology in one cell object of its own, for the calls
// of one thread in one scope: getCell refills it, so a cell is valid until the next getCell.
// What a look-up of one cell needs, without KxVolumeTopologyExplicitIjk's per-thread slot.
class KxImplicitHexahedra {
 public:
  explicit KxImplicitHexahedra(const KiTopologyIjk& topology)
      : m_ni(topology.getNumCellsI()), m_nj(topology.getNumCellsJ()) {}
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const {
    std::size_t ids[8];
    KxVolumeTopologyExplicitIjk::setCellNodes(m_ni, m_nj, i, j, k, ids, m_cell);
    return &m_cell;
  }

 private:
  std::size_t m_ni, m_nj;
  mutable KxHexahedronCellImplicit m_cell;
};

// The application's hexahedra of a hexahedron-ijk topology: the eight node ids it gives for
// (i, j, k) in the calling thread's KxHexahedronCell of this view, valid until the thread's next
// getCell on the view.
class KxHexahedronTopologyExplicitIjk : public KiVolumeTopologyExplicitIjk {
 public:
  explicit KxHexahedronTopologyExplicitIjk(const KiHexahedronTopologyExplicitIjk& topology);
  KxHexahedronTopologyExplicitIjk(const KxHexahedronTopologyExplicitIjk& other);
  KxHexahedronTopologyExplicitIjk& operator=(const KxHexahedronTopologyExplicitIjk&) = delete;
  ~KxHexahedronTopologyExplicitIjk() override = default;

  std::size_t getNumCellsI() const override { return m_topology.getNumCellsI(); }
  std::size_t getNumCellsJ() const override { return m_topology.getNumCellsJ(); }
  std::size_t getNumCellsK() const override { return m_topology.getNumCellsK(); }
  bool isDead(std::size_t i, std::size_t j, std::size_t k) const override {
    return m_topology.isDead(i, j, k);
  }
  const KxHexahedronCell* getCell(std::size_t i, std::size_t j, std::size_t k) const override;
  // The application's node ids of hexahedron (i, j, k) into cell, as getCell reads them, for
  // callers keeping cells of their own.
  void readCell(std::size_t i, std::size_t j, std::size_t k, KxHexahedronCell& cell) const {
    std::size_t n[8] = {};
    m_topology.getCellNodeIds(i, j, k, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
    cell.setNodeIds(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
  }
  std::size_t getEndNodeId() const override { return m_topology.getEndNodeId(); }
  std::size_t getTimeStamp() const override { return m_topology.getTimeStamp(); }
  bool hasDeadCells() const override { return m_topology.hasDeadCells(); }

 protected:
  const KiHexahedronTopologyExplicitIjk& m_topology;
  KxPerThread<KxHexahedronCell> m_cells;
};
