// Per-cell-to-per-node conversion on the logical grid of structured surface meshes.
#pragma once

#include "gridlux/KbVec3.h"
#include "gridlux/KeDataSetCollection.h"
#include "gridlux/KeXtractedDataSetIj.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiPerCellToPerNodeExtractIj.h"
#include "results/KxPerCellToPerNodeExtract.h"

class KxPerCellToPerNodeExtractIj : public KiPerCellToPerNodeExtractIj,
                                    public KxPerCellToPerNodeExtract<KiMeshIj> {
 public:
  // mesh is borrowed and must outlive the extractor; only its topology is read.
  explicit KxPerCellToPerNodeExtractIj(const KiMeshIj& mesh);
  ~KxPerCellToPerNodeExtractIj() override;

  const KiScalardSetIj& extractScalarSet(const KiScalardSetIj& scalarSet) override;
  const KiVec3dSetIj& extractVec3Set(const KiVec3dSetIj& vec3Set) override;

 private:
  KeDataSetCollection<KeXtractedScalarSetIj<double>> m_scalarSets;
  KeDataSetCollection<KeXtractedVec3SetIj<KbVec3<double>>> m_vec3Sets;
};
