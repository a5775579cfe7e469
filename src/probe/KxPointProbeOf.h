// The front end of the point probes of one block-mesh kind.
#pragma once

#include <utility>

#include "framework/KxParallel.h"
#include "gridlux/KbVec3.h"
#include "probe/KxFinitePoint.h"

// Face is KxPointProbeIj or KxPointProbeIjk, Mesh the application's mesh interface. Holds the
// mesh and the `parallel` flag; probe checks the counts and the point, then asks locate, the
// kind's own search. Without `parallel`, the shared objects the probe builds (octrees, views)
// build on the calling thread: share and searchSerially serve the kinds that have such objects.
template <typename Face, typename Mesh>
class KxPointProbeOf : public Face {
 public:
  using CellFilter = typename Face::CellFilter;

  bool probe(const KbVec3<double>& point, const CellFilter* cellFilter = nullptr) override {
    this->checkCounts();
    if (!kxIsFinitePoint(point)) return this->setNotFound();
    return locate(point, cellFilter);
  }
  auto getMesh() const -> decltype(std::declval<const Face&>().getMesh()) override {
    return m_mesh;
  }
  bool isParallel() const { return m_parallel; }

 protected:
  KxPointProbeOf(const Mesh* mesh, bool parallel) : m_mesh(mesh), m_parallel(parallel) {}

  // The cell holding a finite point, once the counts were checked.
  virtual bool locate(const KbVec3<double>& point, const CellFilter* cellFilter) = 0;

  // The octree's answer as the probe's (Face KxPointProbeIjk).
  template <typename Octree>
  bool findIn(Octree& octree, const KbVec3<double>& point, const CellFilter* cellFilter) {
    return searchSerially(
        [&] { return this->setFoundCell(octree.findCell(point, this->m_weights, cellFilter)); });
  }
  // search(), on this thread unless the probe is parallel.
  template <typename Search>
  auto searchSerially(const Search& search) const -> decltype(search()) {
    const KxParallel::SerialScope scope(!m_parallel);
    return search();
  }

  const Mesh* m_mesh;
  const bool m_parallel;
};
