// Cell extraction of unstructured volume meshes: a chosen cell shows all its facets.
#pragma once

#include "surface/KxCellExtractUnstructured.h"

// Every facet of a chosen cell becomes a polygon before tessellation, facets shared with other
// chosen cells included. The collection keeps the chosen cells and what their facets add; the
// facets are read again when tessellated.
class KxCellExtractVolumeUnstructured : public KxCellExtractUnstructured {
 public:
  // mesh and tessellator are borrowed; a null tessellator is replaced by an owned basic one.
  KxCellExtractVolumeUnstructured(const KiVolumeMeshUnstructured& mesh, KiTessellator* tessellator,
                                  bool parallel);

 protected:
  void appendAcceptedCells(CellList& cells, double shrinkFactor,
                           const KiCellFilterI* cellFilter) override;
  void appendCell(CellList& cells, std::size_t cellId, double shrinkFactor) override;
  const KiVolumeTopologyExplicitI* getVolumeTopology() const override { return m_topology; }

 private:
  const KiVolumeTopologyExplicitI* m_topology;
};
