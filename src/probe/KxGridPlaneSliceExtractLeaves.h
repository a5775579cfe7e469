// The grid-plane slice extractors of each mesh kind.
#pragma once

#include "gridlux/KiGridPlaneSliceExtractIjk.h"
#include "gridlux/KiGridPlaneSliceExtractUnstructured.h"
#include "gridlux/KiGridPlaneSliceExtractUnstructuredIjk.h"
#include "probe/KxGridPlaneCellBins.h"
#include "probe/KxGridPlaneSliceExtract.h"
#include "probe/KxPointProbeVolumeCurvilinear.h"
#include "probe/KxPointProbeVolumeHexahedronIjk.h"
#include "probe/KxPointProbeVolumeRectilinear.h"
#include "probe/KxPointProbeVolumeRegular.h"
#include "probe/KxPointProbeVolumeUnstructured.h"
#include "probe/KxPointProbeVolumeUnstructuredIjk.h"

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
  KxGridPlaneCellBins m_bins;
  // Whether the grid being sampled is located through m_bins; the mesh's stamps of the last grid
  // so sampled.
  bool m_cold = false;
  std::size_t m_coldTopologyStamp = SIZE_MAX, m_coldGeometryStamp = SIZE_MAX;
};

// Regular, rectilinear and curvilinear meshes: Mesh and its concrete probe.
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

class KxGridPlaneSliceExtractCurvilinear
    : public KxGridPlaneSliceExtractStructured<KiVolumeMeshCurvilinear,
                                               KxPointProbeVolumeCurvilinear> {
 public:
  using KxGridPlaneSliceExtractStructured::KxGridPlaneSliceExtractStructured;

 protected:
  // The rows located run by run of nodes in one octree leaf: the same cells and weights as a
  // look-up per node.
  void sampleRows(KxPointProbeIjk& probe, const Grid& grid, std::size_t first,
                  std::size_t last) override;
};

// Unstructured-ijk and hexahedron-ijk meshes: PER_CELL sets by (i, j, k), PER_NODE sets by id.
template <typename Mesh, typename ConcreteProbe>
class KxGridPlaneSliceExtractExplicitIjk
    : public virtual KiGridPlaneSliceExtractUnstructuredIjk,
      public KxGridPlaneSliceExtractIjk<ConcreteProbe, KiGridPlaneSliceExtractUnstructuredIjk> {
  using Base = KxGridPlaneSliceExtractIjk<ConcreteProbe, KiGridPlaneSliceExtractUnstructuredIjk>;

 public:
  KxGridPlaneSliceExtractExplicitIjk(const Mesh& mesh, bool parallel)
      : Base(mesh.getTopology(), mesh.getGeometry(), parallel, true), m_mesh(&mesh) {
    this->setProbe(createProbe());
  }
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

 private:
  const Mesh* m_mesh;
};

class KxGridPlaneSliceExtractUnstructuredIjk
    : public KxGridPlaneSliceExtractExplicitIjk<KiVolumeMeshUnstructuredIjk,
                                                KxPointProbeVolumeUnstructuredIjk> {
 public:
  using KxGridPlaneSliceExtractExplicitIjk::KxGridPlaneSliceExtractExplicitIjk;

 protected:
  // The rows located run by run of nodes in one leaf of the view's octree: the same cells and
  // weights as a look-up per node.
  void sampleRows(KxPointProbeVolumeUnstructuredIjk& probe, const Grid& grid, std::size_t first,
                  std::size_t last) override;
};
class KxGridPlaneSliceExtractHexahedronIjk
    : public KxGridPlaneSliceExtractExplicitIjk<KiVolumeMeshHexahedronIjk,
                                                KxPointProbeVolumeHexahedronIjk> {
 public:
  using KxGridPlaneSliceExtractExplicitIjk::KxGridPlaneSliceExtractExplicitIjk;

 protected:
  // The rows located run by run of nodes in one octree leaf: the same cells and weights as a
  // look-up per node.
  void sampleRows(KxPointProbeVolumeHexahedronIjk& probe, const Grid& grid, std::size_t first,
                  std::size_t last) override;
};
