// Shared base of the library's tessellators: remembers the input geometry and the output writers.
#pragma once

#include <cstddef>

#include "gridlux/KiTessellator.h"

class KeWGeometryI;
class KeWLineTopologyExplicitI;
class KeWSurfaceTopologyExplicitI;

// Borrows every object it points to; the tessellated-mesh owner keeps them alive for a run.
class KxTessellatorBase : public KiTessellator {
 public:
  KxTessellatorBase() = default;
  KxTessellatorBase(const KxTessellatorBase&) = default;
  KxTessellatorBase& operator=(const KxTessellatorBase&) = default;
  ~KxTessellatorBase() override = default;

  // Settings never change, so the stamp is constant.
  std::size_t getTimeStamp() const override { return 0; }
  // Only the geometry is kept; the topology is not needed to copy cells.
  void setInput(const KiTopologyExplicitI& topology, const KiGeometryI& geometry) override;
  void beginSurfaceTessellation(KeWSurfaceTopologyExplicitI& topology,
                                KeWGeometryI& geometry) override;
  void endSurfaceTessellation() override;
  void beginLineTessellation(KeWLineTopologyExplicitI& topology, KeWGeometryI& geometry) override;
  void endLineTessellation() override;

 protected:
  const KiGeometryI* m_inputGeometry = nullptr;
  KeWSurfaceTopologyExplicitI* m_outputSurfaceTopology = nullptr;
  KeWLineTopologyExplicitI* m_outputLineTopology = nullptr;
  KeWGeometryI* m_outputGeometry = nullptr;
};
