// Per-cell-to-per-node conversion on an unstructured mesh (also serving hexahedron-ijk meshes
// through an unstructured view).
#pragma once

#include <memory>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KeDataSetCollection.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiPerCellToPerNodeExtractUnstructured.h"
#include "results/KxPerCellToPerNodeExtract.h"

struct KxPerCellMeanScratch;

class KxPerCellToPerNodeExtractUnstructured
    : public KiPerCellToPerNodeExtractUnstructured,
      public KxPerCellToPerNodeExtract<KiMeshUnstructuredI> {
 public:
  // mesh is borrowed and must outlive the extractor. Made parallel, the means are computed on the
  // module's arena (the topology and the input set read from several threads at once), to the
  // bit as serially.
  explicit KxPerCellToPerNodeExtractUnstructured(const KiMeshUnstructuredI& mesh,
                                                 bool parallel = false);
  ~KxPerCellToPerNodeExtractUnstructured() override;

  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override;

 private:
  // The node means of input, serially or in parallel.
  template <typename T>
  std::vector<T> average(const KiDataSetI<T>& input) const;

  bool m_parallel;
  // The parallel form's scratch, made by its first conversion and reused by the next ones.
  mutable std::unique_ptr<KxPerCellMeanScratch> m_scratch;
  KeDataSetCollection<KeXtractedScalarSetI<double>> m_scalarSets;
  KeDataSetCollection<KeXtractedVec3SetI<KbVec3<double>>> m_vec3Sets;
};
