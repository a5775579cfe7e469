// Process-wide per-mesh caches.
#include "probe/KxPerMeshCaches.h"

// Hands out four process-wide caches, each created on the heap by the first call of its accessor;
// a function-local static makes concurrent first calls share one object.
KxPerMeshCaches::Unstructured& KxPerMeshCaches::unstructured() {
  static auto* cache = new Unstructured();
  return *cache;
}

KxPerMeshCaches::Curvilinear& KxPerMeshCaches::curvilinear() {
  static auto* cache = new Curvilinear();
  return *cache;
}

KxPerMeshCaches::UnstructuredIjk& KxPerMeshCaches::unstructuredIjk() {
  static auto* cache = new UnstructuredIjk();
  return *cache;
}

KxPerMeshCaches::HexahedronIjk& KxPerMeshCaches::hexahedronIjk() {
  static auto* cache = new HexahedronIjk();
  return *cache;
}
