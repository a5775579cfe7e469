// Per-cell-to-per-node conversion of hexahedron-ijk meshes through an unstructured view.
#pragma once

#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiPerCellToPerNodeExtractUnstructuredIjk.h"
#include "results/KxPerCellToPerNodeExtractUnstructured.h"
#include "structured/KxBlockFrontEnd.h"

// The unstructured extractor on the view does the work and reports to the callback; this
// object's own callback is never called. The view is updated whenever the topology stamp differs
// from the one last seen, so its cell count and cells follow the application's topology; the
// geometry is never read.
class KxPerCellToPerNodeExtractUnstructuredIjk
    : public KiPerCellToPerNodeExtractUnstructuredIjk,
      public KxBlockFrontEnd<3, KxPerCellToPerNodeExtractUnstructured> {
 public:
  // mesh is borrowed and must outlive the extractor.
  KxPerCellToPerNodeExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh, bool parallel);
  ~KxPerCellToPerNodeExtractUnstructuredIjk() override;

  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
};
