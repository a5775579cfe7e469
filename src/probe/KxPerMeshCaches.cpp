// Process-wide per-mesh caches.
#include "probe/KxPerMeshCaches.h"

KxPerMeshCaches::Unstructured& KxPerMeshCaches::unstructured() {
  static auto* cache = new Unstructured();
  return *cache;
}
