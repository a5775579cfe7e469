// The grid-plane slice extractors of each mesh kind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/KxParallel.h"
#include "gridlux/KiGridPlaneSliceExtractIjk.h"
#include "gridlux/KiGridPlaneSliceExtractUnstructured.h"
#include "gridlux/KiGridPlaneSliceExtractUnstructuredIjk.h"
#include "probe/KxGeometryBox.h"
#include "probe/KxGridPlaneCellBins.h"
#include "probe/KxGridPlaneFrame.h"
#include "probe/KxGridPlaneSliceExtract.h"
#include "probe/KxPerMeshCache.h"
#include "probe/KxPointProbeVolumeCurvilinear.h"
#include "probe/KxPointProbeVolumeHexahedronIjk.h"
#include "probe/KxPointProbeVolumeRectilinear.h"
#include "probe/KxPointProbeVolumeRegular.h"
#include "probe/KxPointProbeVolumeUnstructured.h"
#include "probe/KxPointProbeVolumeUnstructuredIjk.h"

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

class KxGridPlaneSliceExtractUnstructured
    : public virtual KiGridPlaneSliceExtractUnstructured,
      public KxGridPlaneSliceExtract<KxPointProbeVolumeUnstructured> {
 public:
  KxGridPlaneSliceExtractUnstructured(const KiVolumeMeshUnstructured& mesh, bool parallel);
  KxPointProbeVolumeUnstructured* createProbe() const override;
  const KeXSurfaceMeshCurvilinear& extractGridPlaneSlice(const KbVec3<double>& normal,
                                                         double distance, double step,
                                                         const KiCellFilterI* cellFilter) override;
  const KeXDataSetIj<double>& extractScalarSet(const KiScalardSetI& dataSet) override;
  const KeXDataSetIj<KbVec3<double>>& extractVec3Set(const KiVec3dSetI& dataSet) override;
  const KeXSurfaceMeshCurvilinear& getExtract() const override { return m_result; }

 protected:
  // The rows located run by run of nodes in one octree leaf: the same cells and weights as a
  // look-up per node.
  void sampleRows(KxPointProbeVolumeUnstructured& probe, const Grid& grid, std::size_t first,
                  std::size_t last) override;
  // The mesh's octree, a rebuild taking the slice's box.
  void refreshSearch(const KxGeometryBox& box) override { m_probe->refreshOctree(&box); }
  // Samples without the octree while no holder has one and this extractor did not sample the mesh
  // at its current stamps yet: an extractor made for one slice reads every cell once and keeps
  // only those near the plane. Its next slice at the same stamps builds the shared octree (taking
  // the slice's box) and keeps it.
  bool prepareSampling(const KxGeometryBox& box, const Frame& frame) override;
  // Without the octree, the rows located from the cells kept near the plane: the same cells and
  // weights as the octree's look-ups.
  void sampleGrid(const Grid& grid) override;

 private:
  const KiVolumeMeshUnstructured* m_mesh;
  KxGridPlaneColdBins m_cold;
};

// Regular and rectilinear meshes: Mesh and its concrete probe.
template <typename Mesh, typename ConcreteProbe>
class KxGridPlaneSliceExtractStructured
    : public KxGridPlaneSliceExtractIjk<KxPointProbeIjk, KiGridPlaneSliceExtractIjk> {
 public:
  KxGridPlaneSliceExtractStructured(const Mesh& mesh, bool parallel)
      : KxGridPlaneSliceExtractIjk(mesh.getTopology(), mesh.getGeometry(), parallel, false),
        m_mesh(&mesh) {
    setProbe(createProbe());
  }
  KxPointProbeIjk* createProbe() const override {
    return new ConcreteProbe(*m_mesh, this->m_parallel);
  }

 private:
  const Mesh* m_mesh;
};

using KxGridPlaneSliceExtractRegular =
    KxGridPlaneSliceExtractStructured<KiVolumeMeshRegular, KxPointProbeVolumeRegular>;
using KxGridPlaneSliceExtractRectilinear =
    KxGridPlaneSliceExtractStructured<KiVolumeMeshRectilinear, KxPointProbeVolumeRectilinear>;

// Curvilinear meshes: probes on the mesh's shared octree, which they take at their first query.
class KxGridPlaneSliceExtractCurvilinear
    : public KxGridPlaneSliceExtractIjk<KxPointProbeIjk, KiGridPlaneSliceExtractIjk> {
 public:
  KxGridPlaneSliceExtractCurvilinear(const KiVolumeMeshCurvilinear& mesh, bool parallel);
  KxPointProbeIjk* createProbe() const override;

 protected:
  // The rows located run by run of nodes in one octree leaf: the same cells and weights as a
  // look-up per node.
  void sampleRows(KxPointProbeIjk& probe, const Grid& grid, std::size_t first,
                  std::size_t last) override;
  // The mesh's octree, a build taking the slice's box.
  void refreshSearch(const KxGeometryBox& box) override { octreeProbe().refreshOctree(&box); }
  // As the unstructured kind's: a first slice reads every cell without the octree.
  bool prepareSampling(const KxGeometryBox& box, const Frame& frame) override;
  void sampleGrid(const Grid& grid) override;

 private:
  KxPointProbeVolumeCurvilinear& octreeProbe() {
    return static_cast<KxPointProbeVolumeCurvilinear&>(*m_probe);
  }

  const KiVolumeMeshCurvilinear* m_mesh;
  KxGridPlaneColdBins m_cold;
};

// Unstructured-ijk and hexahedron-ijk meshes: PER_CELL sets by (i, j, k), PER_NODE sets by id.
template <typename Mesh, typename ConcreteProbe>
class KxGridPlaneSliceExtractExplicitIjk
    : public virtual KiGridPlaneSliceExtractUnstructuredIjk,
      public KxGridPlaneSliceExtractIjk<ConcreteProbe, KiGridPlaneSliceExtractUnstructuredIjk> {
  using Base = KxGridPlaneSliceExtractIjk<ConcreteProbe, KiGridPlaneSliceExtractUnstructuredIjk>;

 public:
  KxGridPlaneSliceExtractExplicitIjk(const Mesh& mesh, bool parallel)
      : KxGridPlaneSliceExtractExplicitIjk(mesh, parallel, true) {}
  ConcreteProbe* createProbe() const override {
    return new ConcreteProbe(*m_mesh, this->m_parallel);
  }

  using Base::extractScalarSet;
  using Base::extractVec3Set;
  const KeXDataSetIj<double>& extractScalarSet(const KiScalardSetI& dataSet) override {
    checkBindingOf(dataSet);
    return this->extractSet(*this->m_result.addScalarSet(dataSet.getName(), KiDataSet::PER_NODE),
                            dataSet);
  }
  const KeXDataSetIj<KbVec3<double>>& extractVec3Set(const KiVec3dSetI& dataSet) override {
    checkBindingOf(dataSet);
    return this->extractSet(*this->m_result.addVec3Set(dataSet.getName(), KiDataSet::PER_NODE),
                            dataSet);
  }

 protected:
  // makeProbe false: the leaf sets the probe.
  KxGridPlaneSliceExtractExplicitIjk(const Mesh& mesh, bool parallel, bool makeProbe)
      : Base(mesh.getTopology(), mesh.getGeometry(), parallel, true), m_mesh(&mesh) {
    if (makeProbe) this->setProbe(createProbe());
  }

  const Mesh* m_mesh;
};

// Probes on the mesh's shared unstructured view, whose octree they take at their first query.
class KxGridPlaneSliceExtractUnstructuredIjk
    : public KxGridPlaneSliceExtractExplicitIjk<KiVolumeMeshUnstructuredIjk,
                                                KxPointProbeVolumeUnstructuredIjk> {
 public:
  KxGridPlaneSliceExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh, bool parallel);
  KxPointProbeVolumeUnstructuredIjk* createProbe() const override;

 protected:
  // The rows located run by run of nodes in one leaf of the view's octree: the same cells and
  // weights as a look-up per node.
  void sampleRows(KxPointProbeVolumeUnstructuredIjk& probe, const Grid& grid, std::size_t first,
                  std::size_t last) override;
  // As the unstructured kind's, over the view: a first slice reads every cell without the
  // view's octree.
  bool prepareSampling(const KxGeometryBox& box, const Frame& frame) override;
  void sampleGrid(const Grid& grid) override;

 private:
  KxGridPlaneColdBins m_cold;
};
// Probes on the mesh's shared octree, which they take at their first query.
class KxGridPlaneSliceExtractHexahedronIjk
    : public KxGridPlaneSliceExtractExplicitIjk<KiVolumeMeshHexahedronIjk,
                                                KxPointProbeVolumeHexahedronIjk> {
 public:
  KxGridPlaneSliceExtractHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh, bool parallel);
  KxPointProbeVolumeHexahedronIjk* createProbe() const override;

 protected:
  // The rows located run by run of nodes in one octree leaf: the same cells and weights as a
  // look-up per node.
  void sampleRows(KxPointProbeVolumeHexahedronIjk& probe, const Grid& grid, std::size_t first,
                  std::size_t last) override;
  // The mesh's octree, a build taking the slice's box.
  void refreshSearch(const KxGeometryBox& box) override { m_probe->refreshOctree(&box); }
  // As the unstructured kind's: a first slice reads every cell without the octree.
  bool prepareSampling(const KxGeometryBox& box, const Frame& frame) override;
  void sampleGrid(const Grid& grid) override;

 private:
  KxGridPlaneColdBins m_cold;
};
