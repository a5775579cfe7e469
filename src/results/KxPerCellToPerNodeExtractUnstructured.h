// Per-cell-to-per-node conversion on an unstructured mesh (also serving hexahedron-ijk meshes
// through an unstructured view).
#pragma once

#include "gridlux/KbVec3.h"
#include "gridlux/KeDataSetCollection.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiPerCellToPerNodeExtractUnstructured.h"
#include "results/KxPerCellToPerNodeExtract.h"

class KxPerCellToPerNodeExtractUnstructured
    : public KiPerCellToPerNodeExtractUnstructured,
      public KxPerCellToPerNodeExtract<KiMeshUnstructuredI> {
 public:
  // mesh is borrowed and must outlive the extractor.
  explicit KxPerCellToPerNodeExtractUnstructured(const KiMeshUnstructuredI& mesh);
  ~KxPerCellToPerNodeExtractUnstructured() override;

  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override;

 private:
  KeDataSetCollection<KeXtractedScalarSetI<double>> m_scalarSets;
  KeDataSetCollection<KeXtractedVec3SetI<KbVec3<double>>> m_vec3Sets;
};
