// The shape slice of a structured or ijk volume mesh.
#include "isovalue/KxShapeSliceIjkAdaptor.h"

#include "structured/KxCellFilterIFromIjk.h"
#include "structured/KxDataSetIFromIjk.h"

// Runs (i, j, k) requests on an unstructured slice of the mesh's view, wrapping filters and sets
// in adaptors. Only extract refreshes the view; the set methods take their cell counts from the
// keeper's topology.
const KiSurfaceMeshUnstructured& KxShapeSliceIjkAdaptor::extract(
    const KxShapeFunctor& functor, const KiCellFilterIjk* cellFilter) {
  std::size_t ni, nj, nk;
  // Comes first: it fills ni and nj, which start uninitialised.
  m_keeper.refresh(ni, nj, nk);
  if (cellFilter == nullptr) return m_inner.extractSlice(functor, nullptr);
  // Splitting a cell id needs no nk: with ni = 4 and nj = 3, id 17 is (1, 1, 1).
  const KxCellFilterIFromIjk filter(*cellFilter, ni, nj);
  return m_inner.extractSlice(functor, &filter);
}

const KiScalardSetI& KxShapeSliceIjkAdaptor::extractScalarSet(const KiScalardSetIjk& scalarSet) {
  const KiTopologyIjk& t = m_keeper.getTopologyIjk();
  return m_inner.extractScalarSet(
      KxDataSetIFromIjk<double>(scalarSet, t.getNumCellsI(), t.getNumCellsJ(), t.getNumCellsK()));
}

const KiVec3dSetI& KxShapeSliceIjkAdaptor::extractVec3Set(const KiVec3dSetIjk& vec3Set) {
  const KiTopologyIjk& t = m_keeper.getTopologyIjk();
  return m_inner.extractVec3Set(KxDataSetIFromIjk<KbVec3<double>>(
      vec3Set, t.getNumCellsI(), t.getNumCellsJ(), t.getNumCellsK()));
}
