// Fractional-index slices of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KiInterpolatedLogicalSliceExtractUnstructuredIjk.h"
#include "gridlux/KxIjkToI.h"
#include "isovalue/KxIsosurfExtractUnstructuredIjk.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

// The slice is the isosurface, at the fraction, of a per-node field holding each layer cell's
// iso-parametric coordinate along the axis, over the layer's cells only. Field and layer filter
// are rebuilt when the layer changes; the front end's isosurface engine owns the result, its data
// sets and its callbacks. The mesh is borrowed.
class KxInterpolatedLogicalSliceExtractUnstructuredIjk
    : public KxIsosurfFrontEndIjk<KiInterpolatedLogicalSliceExtractUnstructuredIjk> {
 public:
  // One bit per cell of the mesh, cell (i, j, k) at i + j ni + k ni nj.
  class KxCellFilterIjk : public KiCellFilterIjk, public KxIjkToI {
   public:
    // ni x nj x nk cells, all refused; a new stamp.
    KxCellFilterIjk(std::size_t ni, std::size_t nj, std::size_t nk);
    ~KxCellFilterIjk() override = default;

    bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override;
    std::size_t getTimeStamp() const override { return m_timeStamp; }

    // Every cell refused over the new counts; a new stamp.
    void reset(std::size_t ni, std::size_t nj, std::size_t nk);
    void accept(std::size_t cellId) { m_bits[cellId] = true; }

   private:
    std::vector<bool> m_bits;
    std::size_t m_timeStamp;
  };

  // parallel goes to the inner isosurface extractor.
  KxInterpolatedLogicalSliceExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh,
                                                   bool parallel);
  KxInterpolatedLogicalSliceExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh,
                                                   bool parallel);
  ~KxInterpolatedLogicalSliceExtractUnstructuredIjk() override;

  const KiSurfaceMeshUnstructured& extractInterpolatedLogicalSlice(
      KiSliceAxis axis, double sliceIndex, const KiCellFilterIjk* cellFilter = nullptr) override;
  // The per-node field and the filter handed to the inner extractor.
  const KeXtractedScalarSetI<double>& getLayerField() const { return m_layerField; }
  const KxCellFilterIjk& getLayerFilter() const { return m_layerFilter; }

 private:
  // Field and filter of layer of axis. Every accepted live cell is read first, its node ids
  // checked, so that a bad id or a throwing cell leaves both as they were.
  void rebuildLayer(int axis, std::size_t layer, const KiCellFilterIjk* cellFilter);
  void watchInputs();

  std::unique_ptr<KxHexahedronTopologyExplicitIjk> m_topologyView;
  const KiVolumeTopologyExplicitIjk* m_topology;
  KeXtractedScalarSetI<double> m_layerField;
  KxCellFilterIjk m_layerFilter;
  // Topology, filter and (axis, layer) the field and filter were built for.
  KxChangeTracker m_changes;
  // Scratch of rebuildLayer: accepted cell ids, and (node id, value) per node of each.
  std::vector<std::size_t> m_layerCells;
  std::vector<std::size_t> m_nodeIds;
  std::vector<double> m_nodeValues;
};
