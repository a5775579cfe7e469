// The grid-plane slice extractors of each mesh kind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/KxParallel.h"
#include "gridlux/KiGridPlaneSliceExtractIjk.h"
#include "gridlux/KiGridPlaneSliceExtractUnstructured.h"
#include "gridlux/KiGridPlaneSliceExtractUnstructuredIjk.h"
#include "probe/KxGeometryBox.h"
#include "probe/KxGridPlaneColdBins.h"
#include "probe/KxGridPlaneFrame.h"
#include "probe/KxGridPlaneSliceExtract.h"
#include "probe/KxPerMeshCache.h"
#include "probe/KxPointProbeVolumeCurvilinear.h"
#include "probe/KxPointProbeVolumeHexahedronIjk.h"
#include "probe/KxPointProbeVolumeRectilinear.h"
#include "probe/KxPointProbeVolumeRegular.h"
#include "probe/KxPointProbeVolumeUnstructured.h"
#include "probe/KxPointProbeVolumeUnstructuredIjk.h"

// Unstructured meshes: probes on the mesh's shared octree, which they take at their first query.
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
