// Cell extraction of unstructured volume meshes: a chosen cell shows all its facets.
#pragma once

#include "surface/KxCellExtractUnstructured.h"

// Every facet of a chosen cell becomes a skin cell before tessellation, facets shared with other
// chosen cells included.
class KxCellExtractVolumeUnstructured : public KxCellExtractUnstructured {
 public:
  // mesh and tessellator are borrowed; a null tessellator is replaced by an owned basic one.
  KxCellExtractVolumeUnstructured(const KiVolumeMeshUnstructured& mesh, KiTessellator* tessellator,
                                  bool parallel);

 protected:
  void appendAcceptedCells(CellList& cells, double shrinkFactor,
                           const KiCellFilterI* cellFilter) override;
  void appendCell(CellList& cells, std::size_t cellId, double shrinkFactor) override;

 private:
  const KiVolumeTopologyExplicitI* m_topology;
};
