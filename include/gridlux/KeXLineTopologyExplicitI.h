// Extension interface that marks the library's own explicit line topologies.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiTopology.h"

/// An explicit line topology built by the library; adds no operation.
class GRIDLUX_API KeXLineTopologyExplicitI : public KiLineTopologyExplicitI {
 public:
  KeXLineTopologyExplicitI() = default;
  KeXLineTopologyExplicitI(const KeXLineTopologyExplicitI&) = default;
  KeXLineTopologyExplicitI& operator=(const KeXLineTopologyExplicitI&) { return *this; }
  ~KeXLineTopologyExplicitI() override = default;
};
