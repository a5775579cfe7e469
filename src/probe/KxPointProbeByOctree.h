// The front end of the block-mesh point probes that search a shared cell octree.
#pragma once

#include <cstddef>
#include <utility>

#include "framework/KxParallel.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiCellFilter.h"
#include "probe/KxGeometryBox.h"

// Base is the kind's probe front end (a KxPointProbeOf over KxPointProbeIjk, or a subclass),
// Cache the per-mesh cache of its octree over Mesh. The octree is taken at construction, or with
// `deferred` at the first query or refreshOctree, and given back at destruction. locate is the
// octree's answer; probeFromCell tries the hinted cell first, which holdsHint tests (filling the
// weights).
template <typename Base, typename Cache, typename Mesh>
class KxPointProbeByOctree : public Base {
 public:
  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k,
                     const KiCellFilterIjk* cellFilter = nullptr) override {
    return this->probeHinted(point, i, j, k, cellFilter, [&] { return holdsHint(point, i, j, k); });
  }

  // The shared octree; null while a deferred probe has not taken it.
  const auto* getOctree() const { return m_octree.get(); }
  // The shared octree brought up to date as a query brings it (a changed mesh rebuilds it here,
  // on this thread unless the probe is parallel), for callers that walk it themselves; a build
  // takes known's box when it is the geometry's at its current stamp (KxCellOctree::refresh).
  const auto& refreshOctree(const KxGeometryBox* known = nullptr) {
    this->searchSerially([&] {
      take(known);
      m_octree->refresh(m_octreeMesh->getGeometry(), false, known);
    });
    return *m_octree;
  }

 protected:
  template <typename... Args>
  KxPointProbeByOctree(Cache& cache, const Mesh& mesh, bool deferred, Args&&... args)
      : Base(std::forward<Args>(args)...), m_cache(&cache), m_octreeMesh(&mesh) {
    if (!deferred) this->searchSerially([&] { take(nullptr); });
  }

  bool locate(const KbVec3<double>& point, const KiCellFilterIjk* cellFilter) override {
    if (!m_octree) this->searchSerially([&] { take(nullptr); });
    return this->findIn(*m_octree, point, cellFilter);
  }
  // Whether the live cell (i, j, k), accepted and inside the counts, holds the point.
  virtual bool holdsHint(const KbVec3<double>& point, std::size_t i, std::size_t j,
                         std::size_t k) = 0;

 private:
  // The mesh's octree from the cache unless taken (a new one built with known's box).
  void take(const KxGeometryBox* known) {
    if (!m_octree) m_octree = typename Cache::Handle(*m_cache, *m_octreeMesh, known);
  }

  Cache* m_cache;
  const Mesh* m_octreeMesh;
  typename Cache::Handle m_octree;
};
