// Abstract topology of surface cells before tessellation, with its own time stamp.
#pragma once

#include <cstddef>

#include "gridlux/KeXTopologyI.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"

// Every cell it hands out is a KeXSurfaceCellBeforeTessellation. The stamp is taken on
// construction and on every clear, so a mesh built from it can tell a rebuilt topology.
class KeSurfaceTopologyBeforeTessellationI : public KeXSurfaceTopologyExplicitI {
 public:
  KeSurfaceTopologyBeforeTessellationI();
  KeSurfaceTopologyBeforeTessellationI(const KeSurfaceTopologyBeforeTessellationI&) = default;
  KeSurfaceTopologyBeforeTessellationI& operator=(const KeSurfaceTopologyBeforeTessellationI&) =
      default;
  ~KeSurfaceTopologyBeforeTessellationI() override = default;

  const KeXSurfaceCellBeforeTessellation* getCell(std::size_t cellId) const override = 0;
  std::size_t getEndNodeId() const override = 0;
  // Takes a new stamp; derived topologies also drop their cells.
  virtual void clear();
  std::size_t getTimeStamp() const override { return m_timeStamp; }

 protected:
  std::size_t m_timeStamp;
};
