// The front end of the block-mesh point probes that search a shared cell octree.
#pragma once

#include <cstddef>
#include <utility>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCellFilter.h"

// Base is the kind's probe front end (a KxPointProbeOf over KxPointProbeIjk, or a subclass),
// Handle the per-mesh cache handle of its octree, taken at construction and given back at
// destruction. locate is the octree's answer; probeFromCell tries the hinted cell first, which
// holdsHint tests (filling the weights).
template <typename Base, typename Handle>
class KxPointProbeByOctree : public Base {
 public:
  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k,
                     const KiCellFilterIjk* cellFilter = nullptr) override {
    return this->probeHinted(point, i, j, k, cellFilter, [&] { return holdsHint(point, i, j, k); });
  }

  const auto* getOctree() const { return m_octree.get(); }
  // The shared octree brought up to date as a query brings it (a changed mesh rebuilds it here,
  // on this thread unless the probe is parallel), for callers that walk it themselves.
  const auto& refreshOctree() {
    this->searchSerially([&] { m_octree->refresh(this->m_mesh->getGeometry()); });
    return *m_octree;
  }

 protected:
  template <typename... Args>
  explicit KxPointProbeByOctree(Handle octree, Args&&... args)
      : Base(std::forward<Args>(args)...), m_octree(std::move(octree)) {}

  bool locate(const KbVec3<double>& point, const KiCellFilterIjk* cellFilter) override {
    return this->findIn(*m_octree, point, cellFilter);
  }
  // Whether the live cell (i, j, k), accepted and inside the counts, holds the point.
  virtual bool holdsHint(const KbVec3<double>& point, std::size_t i, std::size_t j,
                         std::size_t k) = 0;

 private:
  Handle m_octree;
};
