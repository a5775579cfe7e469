// Per-cell-to-per-node conversion on the logical grid of structured surface and volume meshes.
#pragma once

#include "gridlux/KbVec3.h"
#include "gridlux/KeDataSetCollection.h"
#include "gridlux/KeXtractedDataSetIj.h"
#include "gridlux/KeXtractedDataSetIjk.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiPerCellToPerNodeExtractIj.h"
#include "gridlux/KiPerCellToPerNodeExtractIjk.h"
#include "results/KxPerCellToPerNodeExtract.h"
#include "structured/KxBlock.h"

// The conversion interface of a block dimension and its result sets.
template <int Dim>
struct KxPerCellToPerNodeOf;

template <>
struct KxPerCellToPerNodeOf<2> {
  using Interface = KiPerCellToPerNodeExtractIj;
  using ScalarResult = KeXtractedScalarSetIj<double>;
  using Vec3Result = KeXtractedVec3SetIj<KbVec3<double>>;
};

template <>
struct KxPerCellToPerNodeOf<3> {
  using Interface = KiPerCellToPerNodeExtractIjk;
  using ScalarResult = KeXtractedScalarSetIjk<double>;
  using Vec3Result = KeXtractedVec3SetIjk<KbVec3<double>>;
};

// A node's value is the mean of the live cells around it; only the mesh's topology is read.
template <int Dim>
class KxPerCellToPerNodeExtractBlock
    : public KxPerCellToPerNodeOf<Dim>::Interface,
      public KxPerCellToPerNodeExtract<typename KxBlock<Dim>::Mesh> {
 public:
  using Block = KxBlock<Dim>;

  // mesh is borrowed and must outlive the extractor. Made parallel, the cells and nodes are read
  // and averaged on the module's arena (topology and input read from several threads at once),
  // to the bit as serially; the result set is filled on the calling thread.
  KxPerCellToPerNodeExtractBlock(const typename Block::Mesh& mesh, bool parallel);
  ~KxPerCellToPerNodeExtractBlock() override;

  const typename Block::template DataSet<double>& extractScalarSet(
      const typename Block::template DataSet<double>& scalarSet) override;
  const typename Block::template DataSet<KbVec3<double>>& extractVec3Set(
      const typename Block::template DataSet<KbVec3<double>>& vec3Set) override;

 private:
  bool m_parallel;
  KeDataSetCollection<typename KxPerCellToPerNodeOf<Dim>::ScalarResult> m_scalarSets;
  KeDataSetCollection<typename KxPerCellToPerNodeOf<Dim>::Vec3Result> m_vec3Sets;
};

extern template class KxPerCellToPerNodeExtractBlock<2>;
extern template class KxPerCellToPerNodeExtractBlock<3>;

using KxPerCellToPerNodeExtractIj = KxPerCellToPerNodeExtractBlock<2>;
using KxPerCellToPerNodeExtractIjk = KxPerCellToPerNodeExtractBlock<3>;
