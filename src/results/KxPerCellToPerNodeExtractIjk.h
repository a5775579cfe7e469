// Per-cell-to-per-node conversion on the logical grid of structured volume meshes.
#pragma once

#include "gridlux/KbVec3.h"
#include "gridlux/KeDataSetCollection.h"
#include "gridlux/KeXtractedDataSetIjk.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiPerCellToPerNodeExtractIjk.h"
#include "results/KxPerCellToPerNodeExtract.h"

class KxPerCellToPerNodeExtractIjk : public KiPerCellToPerNodeExtractIjk,
                                     public KxPerCellToPerNodeExtract<KiMeshIjk> {
 public:
  // mesh is borrowed and must outlive the extractor; only its topology is read.
  explicit KxPerCellToPerNodeExtractIjk(const KiMeshIjk& mesh);
  ~KxPerCellToPerNodeExtractIjk() override;

  const KiScalardSetIjk& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiVec3dSetIjk& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;

 private:
  KeDataSetCollection<KeXtractedScalarSetIjk<double>> m_scalarSets;
  KeDataSetCollection<KeXtractedVec3SetIjk<KbVec3<double>>> m_vec3Sets;
};
