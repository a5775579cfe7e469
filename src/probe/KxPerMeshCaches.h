// The process-wide per-mesh caches of the probes.
#pragma once

#include "gridlux/KiMesh.h"
#include "probe/KxCellOctreeIjk.h"
#include "probe/KxCellOctreeUnstructuredI.h"
#include "probe/KxPerMeshCache.h"
#include "structured/KxVolumeMeshUnstructuredFromMeshIjk.h"

// Each cache has its own lock; no code holds two of them at once. A holder of an unstructured-ijk
// mesh acquires the view from unstructuredIjk, then the view's octree from unstructured (keyed by
// the view), and releases in the reverse order: two Handle members declared in that order do so.
// The caches live until the process ends and are never destroyed, so holders released during
// static destruction are safe.
class KxPerMeshCaches {
 public:
  using Unstructured = KxPerMeshCache<KiVolumeMeshUnstructured, KxCellOctreeUnstructuredI>;
  using Curvilinear = KxPerMeshCache<KiVolumeMeshCurvilinear, KxCellOctreeCurvilinear>;
  using UnstructuredIjk =
      KxPerMeshCache<KiVolumeMeshUnstructuredIjk, KxVolumeMeshUnstructuredFromUnstIjk>;
  using HexahedronIjk = KxPerMeshCache<KiVolumeMeshHexahedronIjk, KxCellOctreeHexahedronIjk>;

  // Octrees of unstructured volume meshes, also of the unstructured views of ijk meshes.
  static Unstructured& unstructured();
  static Curvilinear& curvilinear();
  // Unstructured views of unstructured-ijk meshes.
  static UnstructuredIjk& unstructuredIjk();
  static HexahedronIjk& hexahedronIjk();
};
