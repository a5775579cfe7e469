// Cell extraction of unstructured surface meshes: a chosen cell shows itself.
#pragma once

#include "surface/KxCellExtractUnstructured.h"

// Always tessellates with a basic tessellator of its own.
class KxCellExtractSurfaceUnstructured : public KxCellExtractUnstructured {
 public:
  // mesh is borrowed.
  KxCellExtractSurfaceUnstructured(const KiSurfaceMeshUnstructured& mesh, bool parallel);

 protected:
  void appendAcceptedCells(CellList& cells, double shrinkFactor,
                           const KiCellFilterI* cellFilter) override;
  void appendCell(CellList& cells, std::size_t cellId, double shrinkFactor) override;

 private:
  const KiSurfaceTopologyExplicitI* m_topology;
};
