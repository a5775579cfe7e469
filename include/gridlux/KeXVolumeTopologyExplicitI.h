// Extension interface that marks the library's own explicit volume topologies.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiTopology.h"

/// A KiVolumeTopologyExplicitI of the library; adds no operation.
class GRIDLUX_API KeXVolumeTopologyExplicitI : public KiVolumeTopologyExplicitI {};
