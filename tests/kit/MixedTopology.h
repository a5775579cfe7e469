// Volume cells of mixed kinds, each over a node-id vector of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace app {

/// Cells of any kit kind (add<HexCell>, add<TetCell>, ...) over node-id vectors of their own, which
/// idsOf lets a test edit; dead cells by id; touch() takes a new stamp.
class MixedTopology : public KiVolumeTopologyExplicitI {
 public:
  std::set<std::size_t> dead;
  std::size_t endNode = 0;

  template <typename CellT>
  void add(std::vector<std::size_t> ids) {
    m_ids.push_back(std::make_unique<std::vector<std::size_t>>(std::move(ids)));
    auto cell = std::make_unique<CellT>();
    cell->nodes = m_ids.back()->data();
    m_cells.push_back(std::move(cell));
  }
  std::vector<std::size_t>& idsOf(std::size_t cell) { return *m_ids[cell]; }

  std::size_t getNumCells() const override { return m_cells.size(); }
  const KiVolumeCell* getCell(std::size_t id) const override { return m_cells.at(id).get(); }
  std::size_t getEndNodeId() const override { return endNode; }
  std::size_t getTimeStamp() const override { return m_stamp; }
  bool hasDeadCells() const override { return !dead.empty(); }
  bool isDead(std::size_t id) const override { return dead.count(id) != 0; }
  void touch() { m_stamp = KxTimeStamp::getTimeStamp(); }

 private:
  std::vector<std::unique_ptr<std::vector<std::size_t>>> m_ids;
  std::vector<std::unique_ptr<Cell>> m_cells;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

}  // namespace app
