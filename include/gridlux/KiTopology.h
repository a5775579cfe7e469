// Topology interfaces: which cells exist, which are dead, which node ids they use.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "gridlux/Export.h"
#include "gridlux/KiCell.h"

/// Root of the topology family. Implementations must change the stamp whenever cells, node ids
/// or dead flags change.
class GRIDLUX_API KiTopology {
 public:
  KiTopology() = default;
  KiTopology(const KiTopology&) = default;
  KiTopology& operator=(const KiTopology&) { return *this; }
  virtual ~KiTopology() = default;

  virtual std::size_t getTimeStamp() const = 0;
  /// False by default.
  virtual bool hasDeadCells() const;

  friend GRIDLUX_API std::ostream& operator<<(std::ostream& os, const KiTopology& t);

 protected:
  /// Writes nothing by default.
  virtual std::ostream& toStream(std::ostream& os) const;
};

/// Cells addressed by one id, 0 to getNumCells() - 1.
class GRIDLUX_API KiTopologyI : public virtual KiTopology {
 public:
  virtual std::size_t getNumCells() const = 0;
  /// False by default.
  virtual bool isDead(std::size_t cellId) const;
  /// The id in decimal by default.
  virtual std::string getCellName(std::size_t cellId) const;
  /// The id in decimal by default.
  virtual std::string getNodeName(std::size_t nodeId) const;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Cells given explicitly, with node ids in [getBeginNodeId, getEndNodeId).
class GRIDLUX_API KiTopologyExplicitI : public virtual KiTopologyI {
 public:
  /// The cell of an id; null by default. The object may be shared and overwritten by the next call
  /// (each extractor's header says what it needs). Its node ids must lie in [getBeginNodeId,
  /// getEndNodeId): the library never repairs a cell naming another id, nor passes such an id
  /// on; an extraction meeting one throws std::out_of_range naming the cell and the id, and
  /// keeps its previous result.
  virtual const KiCell* getCell(std::size_t cellId) const;
  /// One past the largest node id used.
  virtual std::size_t getEndNodeId() const = 0;
  /// 0 by default.
  virtual std::size_t getBeginNodeId() const;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Explicit topology of surface cells.
class GRIDLUX_API KiSurfaceTopologyExplicitI : public KiTopologyExplicitI {
 public:
  const KiSurfaceCell* getCell(std::size_t cellId) const override = 0;
  std::size_t getEndNodeId() const override = 0;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Explicit topology of volume cells.
class GRIDLUX_API KiVolumeTopologyExplicitI : public KiTopologyExplicitI {
 public:
  const KiVolumeCell* getCell(std::size_t cellId) const override = 0;
  std::size_t getEndNodeId() const override = 0;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Explicit topology of line cells.
class GRIDLUX_API KiLineTopologyExplicitI : public KiTopologyExplicitI {
 public:
  const KiLineCell* getCell(std::size_t cellId) const override = 0;
  std::size_t getEndNodeId() const override = 0;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Cells addressed by (i, j).
class GRIDLUX_API KiTopologyIj : public virtual KiTopology {
 public:
  virtual std::size_t getNumCellsI() const = 0;
  virtual std::size_t getNumCellsJ() const = 0;
  /// False by default.
  virtual bool isDead(std::size_t i, std::size_t j) const;
  /// "(i,j)" by default.
  virtual std::string getCellName(std::size_t i, std::size_t j) const;
  /// "(i,j)" by default.
  virtual std::string getNodeName(std::size_t i, std::size_t j) const;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Cells addressed by (i, j, k).
class GRIDLUX_API KiTopologyIjk : public virtual KiTopology {
 public:
  virtual std::size_t getNumCellsI() const = 0;
  virtual std::size_t getNumCellsJ() const = 0;
  virtual std::size_t getNumCellsK() const = 0;
  /// False by default.
  virtual bool isDead(std::size_t i, std::size_t j, std::size_t k) const;
  /// "(i,j,k)" by default.
  virtual std::string getCellName(std::size_t i, std::size_t j, std::size_t k) const;
  /// "(i,j,k)" by default.
  virtual std::string getNodeName(std::size_t i, std::size_t j, std::size_t k) const;

 protected:
  std::ostream& toStream(std::ostream& os) const override;
};

/// Explicit volume cells addressed by (i, j, k), with one node numbering.
class GRIDLUX_API KiVolumeTopologyExplicitIjk : public KiTopologyIjk {
 public:
  virtual const KiVolumeCell* getCell(std::size_t i, std::size_t j, std::size_t k) const = 0;
  virtual std::size_t getEndNodeId() const = 0;
  /// 0 by default.
  virtual std::size_t getBeginNodeId() const;
  using KiTopologyIjk::getNodeName;
  /// The node id in decimal by default.
  virtual std::string getNodeName(std::size_t nodeId) const;
};

/// Explicit hexahedra addressed by (i, j, k), given by their eight node ids.
class GRIDLUX_API KiHexahedronTopologyExplicitIjk : public KiTopologyIjk {
 public:
  virtual void getCellNodeIds(std::size_t i, std::size_t j, std::size_t k, std::size_t& n0,
                              std::size_t& n1, std::size_t& n2, std::size_t& n3, std::size_t& n4,
                              std::size_t& n5, std::size_t& n6, std::size_t& n7) const = 0;
  virtual std::size_t getEndNodeId() const = 0;
};
