// Logical slices of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "framework/KxDeadCellFilter.h"
#include "framework/KxExtractor.h"
#include "framework/KxGridCounts.h"
#include "framework/KxInputTimeStamps.h"
#include "gridlux/KeXtractedSurfaceMeshCurvilinear.h"
#include "gridlux/KeXtractedSurfaceMeshRectilinear.h"
#include "gridlux/KeXtractedSurfaceMeshRegular.h"
#include "gridlux/KiLogicalSliceExtractCurvilinear.h"
#include "gridlux/KiLogicalSliceExtractRectilinear.h"
#include "gridlux/KiLogicalSliceExtractRegular.h"
#include "surface/KxLogicalSliceExtractDataSet.h"

// Everything of a structured logical slice but its geometry: change detection over topology,
// geometry, filter, axis, index and node layer; the rebuild (clear, cell counts, dead marking,
// then fillGeometry of the mesh kind); the data sets. A rebuild that throws leaves the record
// stale, so the next call rebuilds.
template <typename Interface, typename Mesh, typename Result, typename ResultInterface>
class KxLogicalSliceExtractStructured : public Interface,
                                        public KxLogicalSliceExtractDataSet,
                                        public KxExtractor {
 public:
  ~KxLogicalSliceExtractStructured() override = default;

  const ResultInterface& extractLogicalSlice(KiSliceAxis axis, std::size_t sliceIndex,
                                             bool upperFace,
                                             const KiCellFilterIjk* cellFilter) override {
    const KiTopologyIjk& topology = m_mesh.getTopology();
    const KxDeadCellFilterScopeIjk scope(topology, cellFilter);
    const KiCellFilterIjk* filter = scope.get();
    const std::size_t node = kxSliceNodeLayer(sliceIndex, upperFace);
    if (m_upToDate && !m_stamps.isMeshChanged(filter) && axis == m_axis &&
        sliceIndex == m_sliceIndex && node == m_nodeLayer) {
      return m_result;
    }
    KxGridCounts::of("logical slice", topology);
    beginCallback(true, true, false);
    m_upToDate = false;
    m_result.clear();
    KxSliceLayer layer;
    if (KxSliceLayer::make(axis, sliceIndex, node, topology, layer)) {
      m_result.setDimensions(layer.nP, layer.nQ);
      if (filter != nullptr) {
        for (std::size_t p = 0; p < layer.nP; ++p) {
          for (std::size_t q = 0; q < layer.nQ; ++q) {
            const std::array<std::size_t, 3> v = layer.ijk(p, q, layer.cell);
            m_result.setDeadCell(p, q, !filter->acceptCell(v[0], v[1], v[2]));
          }
        }
      }
      fillGeometry(layer);
    } else {
      m_result.setDimensions(0, 0);
    }
    m_stamps.update(filter);
    m_axis = axis;
    m_sliceIndex = sliceIndex;
    m_nodeLayer = node;
    m_extracted = true;
    m_upToDate = true;
    endCallback(true, true, false);
    return m_result;
  }

  const KeXDataSetIj<double>& extractScalarSet(const KiScalardSetIjk& dataSet) override {
    return mapSet(dataSet, m_result.addScalarSet(dataSet.getName(), dataSet.getBinding()));
  }
  const KeXDataSetIj<KbVec3<double>>& extractVec3Set(const KiVec3dSetIjk& dataSet) override {
    return mapSet(dataSet, m_result.addVec3Set(dataSet.getName(), dataSet.getBinding()));
  }
  const ResultInterface& getExtract() const override { return m_result; }

  const Result& getResult() const { return m_result; }

 protected:
  explicit KxLogicalSliceExtractStructured(const Mesh& mesh)
      : KxLogicalSliceExtractDataSet(mesh.getTopology()),
        m_mesh(mesh),
        m_stamps(&mesh.getTopology(), &mesh.getGeometry()),
        m_sliceIndex(static_cast<std::size_t>(std::rand())) {}

  // Writes the geometry of the layer into the surface, whose cell counts are set.
  virtual void fillGeometry(const KxSliceLayer& layer) = 0;

  const Mesh& m_mesh;
  Result m_result;

 private:
  template <typename T, typename R>
  const R& mapSet(const KiDataSetIjk<T>& dataSet, R* result) {
    const std::size_t topologyStamp = m_result.getTopology().getTimeStamp();
    if (result->matchesInputStamps(topologyStamp, dataSet.getTimeStamp())) return *result;
    beginCallback(false, false, true);
    result->setInputStamps(SIZE_MAX, SIZE_MAX);
    if (m_extracted) {
      fill(m_axis, dataSet, m_sliceIndex, m_nodeLayer, *result);
    } else {
      result->resize(0, 0);
    }
    result->setInputStamps(topologyStamp, dataSet.getTimeStamp());
    endCallback(false, false, true);
    return *result;
  }

  KxInputTimeStamps m_stamps;
  KiSliceAxis m_axis = KiSliceAxis::I;
  std::size_t m_sliceIndex;
  std::size_t m_nodeLayer = 0;
  bool m_extracted = false;
  bool m_upToDate = false;
};

// The face of the mesh's box at the layer's plane.
class KxLogicalSliceExtractRegular
    : public KxLogicalSliceExtractStructured<KiLogicalSliceExtractRegular, KiVolumeMeshRegular,
                                             KeXtractedSurfaceMeshRegular, KeXSurfaceMeshRegular> {
 public:
  explicit KxLogicalSliceExtractRegular(const KiVolumeMeshRegular& mesh)
      : KxLogicalSliceExtractStructured(mesh) {}

 protected:
  void fillGeometry(const KxSliceLayer& layer) override;
};

// The grid lines of the two in-plane axes, in the plane of the layer's grid line.
class KxLogicalSliceExtractRectilinear
    : public KxLogicalSliceExtractStructured<
          KiLogicalSliceExtractRectilinear, KiVolumeMeshRectilinear,
          KeXtractedSurfaceMeshRectilinear, KeXSurfaceMeshRectilinear> {
 public:
  explicit KxLogicalSliceExtractRectilinear(const KiVolumeMeshRectilinear& mesh)
      : KxLogicalSliceExtractStructured(mesh) {}

 protected:
  void fillGeometry(const KxSliceLayer& layer) override;
};

// A copy of the node layer of the point lattice.
class KxLogicalSliceExtractCurvilinear
    : public KxLogicalSliceExtractStructured<
          KiLogicalSliceExtractCurvilinear, KiVolumeMeshCurvilinear,
          KeXtractedSurfaceMeshCurvilinear, KeXSurfaceMeshCurvilinear> {
 public:
  explicit KxLogicalSliceExtractCurvilinear(const KiVolumeMeshCurvilinear& mesh)
      : KxLogicalSliceExtractStructured(mesh) {}

 protected:
  void fillGeometry(const KxSliceLayer& layer) override;
};
