// The basic tessellator's surface and line results computed in bulk, serially or in parallel.
#pragma once

#include <cstddef>

#include "gridlux/KeXtractedTessellatedLineMeshI.h"
#include "gridlux/KeXtractedTessellatedSurfaceMeshI.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiTopology.h"
#include "results/KeSurfaceTopologyBeforeTessellationI.h"

class KeLineTopologyBeforeTessellationI;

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
  // The same for line cells, as mesh.tessellate(basic, cells) gives them: false, with mesh
  // unchanged, also when a cell without sub-edges has other than two nodes (the tessellator's
  // path then refuses it); std::out_of_range when a cell reports more sub-edges than it wrote.
  static bool tessellate(KeXtractedTessellatedLineMeshI& mesh,
                         const KeLineTopologyBeforeTessellationI& cells,
                         const KiTopologyExplicitI& topology, const KiGeometryI& geometry,
                         bool parallel);
};
