// Stamp handling of the topologies before tessellation.
#include "results/KeSurfaceTopologyBeforeTessellationI.h"

#include "gridlux/KxTimeStamp.h"

KeSurfaceTopologyBeforeTessellationI::KeSurfaceTopologyBeforeTessellationI()
    : m_timeStamp(KxTimeStamp::getTimeStamp()) {}

void KeSurfaceTopologyBeforeTessellationI::clear() { m_timeStamp = KxTimeStamp::getTimeStamp(); }
