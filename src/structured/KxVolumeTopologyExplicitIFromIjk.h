// One-id volume topology views of structured, hexahedron-ijk and unstructured-ijk topologies.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "gridlux/KiTopology.h"
#include "gridlux/KxIToIjk.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

// A KiTopologyIjk seen through one cell id i + j ni + k ni nj. The strides are read at
// construction and by update(); the counts of the ijk face are asked on every call. getCell (id)
// serves the cell of the ijk face, so both faces give the same cells. Several threads may call
// at once, each with its own cell object.
class KxVolumeTopologyExplicitIFromIjk : public KiVolumeTopologyExplicitI,
                                         public KxVolumeTopologyExplicitIjk,
                                         public KxIToIjk {
 public:
  explicit KxVolumeTopologyExplicitIFromIjk(const KiTopologyIjk& topology);
  KxVolumeTopologyExplicitIFromIjk(const KxVolumeTopologyExplicitIFromIjk&) = delete;
  KxVolumeTopologyExplicitIFromIjk& operator=(const KxVolumeTopologyExplicitIFromIjk&) = delete;
  ~KxVolumeTopologyExplicitIFromIjk() override = default;

  /// Recomputes the cell strides from the wrapped topology's current counts.
  void update();

  using KxVolumeTopologyExplicitIjk::getCell;
  /// The cell of (i, j, k) of the id. @throw std::out_of_range on a grid without cells.
  const KiVolumeCell* getCell(std::size_t cellId) const override;
  std::size_t getEndNodeId() const override;
  std::size_t getBeginNodeId() const override;
  /// getNumCellsK () times the stored stride K.
  std::size_t getNumCells() const override;
  using KxVolumeTopologyExplicitIjk::isDead;
  bool isDead(std::size_t cellId) const override;
  using KxVolumeTopologyExplicitIjk::getCellName;
  std::string getCellName(std::size_t cellId) const override;
  using KxVolumeTopologyExplicitIjk::getNodeName;
  std::string getNodeName(std::size_t nodeId) const override;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

// A hexahedron-ijk topology by one cell id: the application's node ids in a KxHexahedronCell per
// thread.
class KxVolumeTopologyExplicitIFromHexaIjk : public KxVolumeTopologyExplicitIFromIjk {
 public:
  explicit KxVolumeTopologyExplicitIFromHexaIjk(const KiHexahedronTopologyExplicitIjk& topology);
  ~KxVolumeTopologyExplicitIFromHexaIjk() override = default;

  using KxVolumeTopologyExplicitIFromIjk::getCell;
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const override;
  std::size_t getEndNodeId() const override;

 private:
  KxHexahedronTopologyExplicitIjk m_hexahedra;
};

// An unstructured-ijk topology by one cell id: the application's own cell objects and node range.
class KxVolumeTopologyExplicitIFromExplicitIjk : public KxVolumeTopologyExplicitIFromIjk {
 public:
  explicit KxVolumeTopologyExplicitIFromExplicitIjk(const KiVolumeTopologyExplicitIjk& topology);
  ~KxVolumeTopologyExplicitIFromExplicitIjk() override = default;

  using KxVolumeTopologyExplicitIFromIjk::getCell;
  const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const override;
  std::size_t getEndNodeId() const override;
  std::size_t getBeginNodeId() const override;

 private:
  const KiVolumeTopologyExplicitIjk& m_explicit;
};
