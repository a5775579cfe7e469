// Extension interfaces that mark the library's own topologies on one index.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiTopology.h"

/// A KiTopologyI of the library; adds no operation.
class GRIDLUX_API KeXTopologyI : public KiTopologyI {};

/// A KiSurfaceTopologyExplicitI of the library; adds no operation.
class GRIDLUX_API KeXSurfaceTopologyExplicitI : public KiSurfaceTopologyExplicitI {};
