// Logical slices of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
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

// Writes the geometry of the layer into a surface whose cell counts are set: the face of the
// mesh's box at the layer's plane (regular), the grid lines of the two in-plane axes in the plane
// of the layer's grid line (rectilinear), a copy of the node layer of the point lattice
// (curvilinear; with parallel, large layers on several threads at once).
void kxFillSliceGeometry(const KiGeometryRegular& geometry, const KxSliceLayer& layer,
                         bool parallel, KeXtractedSurfaceMeshRegular& result);
void kxFillSliceGeometry(const KiGeometryRectilinear& geometry, const KxSliceLayer& layer,
                         bool parallel, KeXtractedSurfaceMeshRectilinear& result);
void kxFillSliceGeometry(const KiGeometryIjk& geometry, const KxSliceLayer& layer, bool parallel,
                         KeXtractedSurfaceMeshCurvilinear& result);

// A structured logical slice: change detection over topology, geometry, filter, axis, index and
// node layer (any change rebuilds); the rebuild (clear, cell counts, dead marking, then the
// geometry of the mesh kind); the data sets. A rebuild that throws leaves no record, so the next
// call rebuilds. With parallel, the filter, the coordinates and the data sets of large layers are
// read on several threads at once; the result equals the serial one.
template <typename Interface, typename Mesh, typename Result, typename ResultInterface>
class KxLogicalSliceExtractStructured : public Interface,
                                        public KxLogicalSliceExtractDataSet,
                                        public KxExtractor {
 public:
  KxLogicalSliceExtractStructured(const Mesh& mesh, bool parallel)
      : KxLogicalSliceExtractDataSet(mesh.getTopology(), parallel), m_mesh(mesh), m_changes() {
    m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
    m_changes.watch(KxInput::Geometry, &mesh.getGeometry(), KxChange::Rebuild);
    m_changes.watchParameter(KxParameter::Index, KxChange::Rebuild);
  }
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
      KxSliceLayer layer;
      const bool made = KxSliceLayer::make(axis, sliceIndex, node, topology, layer);
      clearResult(made ? &layer : nullptr);
      if (made) {
        m_result.setDimensions(layer.nP, layer.nQ);
        if (filter != nullptr) markRefused(layer, *filter);
        kxFillSliceGeometry(m_mesh.getGeometry(), layer, m_parallel, m_result);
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

 private:
  // Clears the result for a rebuild of layer (null: none). The points of a curvilinear result
  // already sized for the layer stay, since the fill overwrites every one: sized anew they
  // would be zeroed first.
  void clearResult(const KxSliceLayer* layer) {
    if constexpr (std::is_same<Result, KeXtractedSurfaceMeshCurvilinear>::value) {
      const KeXtractedGeometryIj& points = m_result.getPoints();
      if (layer != nullptr && points.getNumPointsI() == layer->nP + 1 &&
          points.getNumPointsJ() == layer->nQ + 1) {
        m_result.KeXtractedSurfaceMeshIj::clear();
        return;
      }
    }
    m_result.clear();
  }

  // Marks the layer's cells that the filter refuses dead; the filter is asked with P outer.
  void markRefused(const KxSliceLayer& layer, const KiCellFilterIjk& filter) {
    std::vector<unsigned char> refused(layer.nP * layer.nQ);
    kxForSliceRows(m_parallel, layer.nP, layer.nQ, [&](std::size_t first, std::size_t end) {
      for (std::size_t p = first; p < end; ++p) {
        for (std::size_t q = 0; q < layer.nQ; ++q) {
          const std::array<std::size_t, 3> v = layer.ijk(p, q, layer.cell);
          refused[p * layer.nQ + q] = filter.acceptCell(v[0], v[1], v[2]) ? 0 : 1;
        }
      }
    });
    for (std::size_t p = 0; p < layer.nP; ++p) {
      for (std::size_t q = 0; q < layer.nQ; ++q) {
        if (refused[p * layer.nQ + q] != 0) m_result.setDeadCell(p, q, true);
      }
    }
  }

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

  const Mesh& m_mesh;
  Result m_result;
  KxChangeTracker m_changes;
};

using KxLogicalSliceExtractRegular =
    KxLogicalSliceExtractStructured<KiLogicalSliceExtractRegular, KiVolumeMeshRegular,
                                    KeXtractedSurfaceMeshRegular, KeXSurfaceMeshRegular>;
using KxLogicalSliceExtractRectilinear =
    KxLogicalSliceExtractStructured<KiLogicalSliceExtractRectilinear, KiVolumeMeshRectilinear,
                                    KeXtractedSurfaceMeshRectilinear, KeXSurfaceMeshRectilinear>;
using KxLogicalSliceExtractCurvilinear =
    KxLogicalSliceExtractStructured<KiLogicalSliceExtractCurvilinear, KiVolumeMeshCurvilinear,
                                    KeXtractedSurfaceMeshCurvilinear, KeXSurfaceMeshCurvilinear>;
