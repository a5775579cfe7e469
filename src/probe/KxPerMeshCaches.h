// The process-wide per-mesh caches of the probes.
#pragma once

#include "gridlux/KiMesh.h"
#include "probe/KxCellOctreeUnstructuredI.h"
#include "probe/KxPerMeshCache.h"

// Each cache has its own lock; no code holds two of them at once. The caches live until the
// process ends and are never destroyed, so holders released during static destruction are safe.
class KxPerMeshCaches {
 public:
  using Unstructured = KxPerMeshCache<KiVolumeMeshUnstructured, KxCellOctreeUnstructuredI>;

  // Octrees of unstructured volume meshes, also of the unstructured views of ijk meshes.
  static Unstructured& unstructured();
};
