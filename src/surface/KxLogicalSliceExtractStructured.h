// Logical slices of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/KxDeadCellFilter.h"
#include "framework/KxExtractor.h"
#include "framework/KxGridCounts.h"
#include "gridlux/KeXtractedSurfaceMeshCurvilinear.h"
#include "gridlux/KeXtractedSurfaceMeshRectilinear.h"
#include "gridlux/KeXtractedSurfaceMeshRegular.h"
#include "gridlux/KiLogicalSliceExtractCurvilinear.h"
#include "gridlux/KiLogicalSliceExtractRectilinear.h"
#include "gridlux/KiLogicalSliceExtractRegular.h"
#include "surface/KxLogicalSliceExtractDataSet.h"

// Everything of a structured logical slice but its geometry: change detection over topology,
// geometry, filter, axis, index and node layer (any change rebuilds); the rebuild (clear, cell
// counts, dead marking, then fillGeometry of the mesh kind); the data sets. A rebuild that throws
// leaves no record, so the next call rebuilds.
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
    m_changes.setInput(KxInput::CellFilter, filter);
    m_changes.setParameter(KxParameter::Index, {static_cast<std::size_t>(axis), sliceIndex, node});
    if (m_changes.classify() == KxChange::None) return m_result;
    KxGridCounts::of("logical slice", topology);
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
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
    });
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
      : KxLogicalSliceExtractDataSet(mesh.getTopology()), m_mesh(mesh), m_changes() {
    m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
    m_changes.watch(KxInput::Geometry, &mesh.getGeometry(), KxChange::Rebuild);
    m_changes.watchParameter(KxParameter::Index, KxChange::Rebuild);
  }

  // Writes the geometry of the layer into the surface, whose cell counts are set.
  virtual void fillGeometry(const KxSliceLayer& layer) = 0;

  const Mesh& m_mesh;
  Result m_result;

 private:
  // The data set on the slice of the last successful extraction (axis, index, node layer);
  // empty before the first one.
  template <typename T, typename R>
  const R& mapSet(const KiDataSetIjk<T>& dataSet, R* result) {
    return carryDataSet(
        *result, dataSet, m_result.getTopology().getTimeStamp(), KxCarryCallback::Announce, [&] {
          const std::vector<std::size_t>& slice = m_changes.recordedIds(KxParameter::Index);
          if (slice.empty()) {
            result->resize(0, 0);
          } else {
            fill(static_cast<KiSliceAxis>(slice[0]), dataSet, slice[1], slice[2], *result);
          }
        });
  }

  KxChangeTracker m_changes;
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
