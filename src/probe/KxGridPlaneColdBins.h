// The bins of a grid-plane slice sampled without the mesh's shared octree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/KxParallel.h"
#include "probe/KxGeometryBox.h"
#include "probe/KxGridPlaneCellBins.h"
#include "probe/KxGridPlaneFrame.h"
#include "probe/KxPerMeshCache.h"

// A grid sampled without the mesh's shared octree: the cells kept near its plane, binned
// (KxGridPlaneCellBins), and the mesh's stamps of the last grid so sampled.
class KxGridPlaneColdBins {
 public:
  // Bins the cells of mesh near frame's grid inside the octree's box over box, when no holder has
  // the mesh's octree (`unheld`) and no grid was sampled so at the mesh's stamps topology and
  // geometry: an extractor made for one slice reads every cell once, its next slice at the same
  // stamps builds the octree. True when the grid is to be sampled through the bins (isCold); the
  // bins' errors pass, nothing recorded.
  template <typename Octree, typename Mesh>
  bool prepare(const Mesh& mesh, bool unheld, std::size_t topology, std::size_t geometry,
               const KxGeometryBox& box, const KxGridPlaneFrame& frame, bool parallel) {
    m_cold = false;
    if (!unheld || (m_topologyStamp == topology && m_geometryStamp == geometry)) return false;
    const KxParallel::SerialScope scope(!parallel);
    if (!m_bins.build(mesh, Octree::boxOf(box.min, box.max), frame, parallel)) return false;
    m_topologyStamp = topology;
    m_geometryStamp = geometry;
    m_cold = true;
    return true;
  }
  // prepare for an extractor whose probe holds the mesh's octree from cache: the mesh is unheld
  // when neither the probe nor another holder has it. Otherwise the probe's octree is refreshed
  // (a build taking box) and false returned.
  template <typename Mesh, typename Octree, typename Probe>
  bool prepareOrRefresh(Probe& probe, const KxPerMeshCache<Mesh, Octree>& cache, const Mesh& mesh,
                        std::size_t topology, std::size_t geometry, const KxGeometryBox& box,
                        const KxGridPlaneFrame& frame, bool parallel) {
    const bool unheld = probe.getOctree() == nullptr && cache.getCount(&mesh) == 0;
    if (prepare<Octree>(mesh, unheld, topology, geometry, box, frame, parallel)) return true;
    probe.refreshOctree(&box);
    return false;
  }
  bool isCold() const { return m_cold; }
  const KxGridPlaneCellBins& getBins() const { return m_bins; }
  // Frees the bins once the grid is sampled.
  void release() { m_bins.clear(); }

 private:
  KxGridPlaneCellBins m_bins;
  bool m_cold = false;
  std::size_t m_topologyStamp = SIZE_MAX, m_geometryStamp = SIZE_MAX;
};
