// One-id surface topology view of a structured surface topology, serving implicit quadrangles.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "gridlux/KiTopology.h"
#include "gridlux/KxIToIj.h"
#include "gridlux/KxQuadrangleCellImplicit.h"
#include "structured/KxPerThread.h"

// A KiTopologyIj seen through one cell id i + j ni; cell (i, j) uses nodes i + j (ni + 1) and
// its neighbours. The counts are read at construction and by update() only. getCell refills and
// returns the calling thread's quadrangle of this view, valid until the thread's next getCell on
// the view; several threads may call at once.
class KxSurfaceTopologyExplicitIFromIj : public KiSurfaceTopologyExplicitI,
                                         public KiTopologyIj,
                                         public KxIToIj {
 public:
  explicit KxSurfaceTopologyExplicitIFromIj(const KiTopologyIj& topology);
  KxSurfaceTopologyExplicitIFromIj(const KxSurfaceTopologyExplicitIFromIj& other);
  KxSurfaceTopologyExplicitIFromIj& operator=(const KxSurfaceTopologyExplicitIFromIj&) = delete;
  ~KxSurfaceTopologyExplicitIFromIj() override = default;

  /// Re-reads ni and nj from the wrapped topology.
  void update();

  /// The quadrangle of (id mod ni, id / ni). @throw std::out_of_range on a grid without cells.
  const KiSurfaceCell* getCell(std::size_t cellId) const override;
  /// The quadrangle of (i, j); indices are not checked.
  virtual const KiSurfaceCell* getCell(std::size_t i, std::size_t j) const;
  /// (ni + 1)(nj + 1).
  std::size_t getEndNodeId() const override;

  std::size_t getNumCellsI() const override { return getStride(); }
  std::size_t getNumCellsJ() const override { return m_numCellsJ; }
  /// ni nj.
  std::size_t getNumCells() const override;
  /// The wrapped topology's answer, through either face.
  bool isDead(std::size_t i, std::size_t j) const override;
  bool isDead(std::size_t cellId) const override;
  using KiTopologyI::getCellName;
  using KiTopologyI::getNodeName;
  using KiTopologyIj::getCellName;
  using KiTopologyIj::getNodeName;

  std::size_t getTimeStamp() const override { return m_topology.getTimeStamp(); }
  bool hasDeadCells() const override { return m_topology.hasDeadCells(); }

 protected:
  std::ostream& toStream(std::ostream& os) const override;

 private:
  std::size_t m_numCellsJ;
  const KiTopologyIj& m_topology;
  KxPerThread<KxQuadrangleCellImplicit> m_cells;
};
