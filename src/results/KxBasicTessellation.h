// The basic tessellator's surface result computed in bulk, serially or in parallel.
#pragma once

#include <cstddef>

#include "gridlux/KeXtractedTessellatedSurfaceMeshI.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiTopology.h"
#include "results/KeSurfaceTopologyBeforeTessellationI.h"

// Gives mesh what mesh.tessellate(basic, cells) gives for a basic tessellator set on (topology,
// geometry): the same cells, node numbering (order of first use), coordinates, source nodes and
// source cells, without a virtual call per output node. In parallel the cells are read in
// fixed chunks on the module's arena; every node's first use is the lowest position naming it
// (an atomic minimum), and the first uses, counted per chunk, are numbered with prefix sums.
class KxBasicTessellation {
 public:
  // False, with mesh unchanged, when a cell names an id the basic tessellator keeps in its
  // overflow map (at or above the node array it sizes from topology): the caller then runs the
  // tessellator itself. Throws std::out_of_range, with mesh unchanged, when a cell reports more
  // sub-triangles than it wrote.
  static bool tessellate(KeXtractedTessellatedSurfaceMeshI& mesh,
                         const KeSurfaceTopologyBeforeTessellationI& cells,
                         const KiTopologyExplicitI& topology, const KiGeometryI& geometry,
                         bool parallel);
};
