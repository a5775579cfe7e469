// Isolines of structured surface meshes and their factories.
#include "isovalue/KxIsolineExtractIj.h"

#include <memory>

// Extracts isolines of structured surface meshes by passing each call to an unstructured engine
// that works on a view of the mesh, with a factory for each mesh kind.
KiIsolineExtractIj* KiIsolineExtractIj::getNewInstance(const KiSurfaceMeshRegular& mesh,
                                                       bool parallel) {
  return new KxIsolineExtractRegular(mesh, parallel);
}

KiIsolineExtractIj* KiIsolineExtractIj::getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                                       bool parallel) {
  return new KxIsolineExtractRectilinear(mesh, parallel);
}

KiIsolineExtractIj* KiIsolineExtractIj::getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                                       bool parallel) {
  return new KxIsolineExtractCurvilinear(mesh, parallel);
}

KxIsolineExtractIj::~KxIsolineExtractIj() = default;

std::unique_ptr<KxIsolineExtractUnstructured> KxIsolineExtractIj::makeEngine(
    const KxBlock<2>::View& view, bool parallel) {
  return std::make_unique<KxIsolineExtractUnstructured>(view, parallel);
}

// The engine sorts isovalues in place and drops duplicates: {2, 1, 2} comes back as {1, 2}, and
// the returned meshes follow that order.
const std::vector<const KiLineMeshUnstructured*>& KxIsolineExtractIj::extractIsoline(
    std::vector<double>& isovalues, const KiScalardSetIj& scalars,
    const KiCellFilterIj* cellFilter) {
  // Comes first because the views of the set and the filter are both made from these counts.
  const KxBlock<2>::Counts n = refreshCounts();
  const auto set = KxBlock<2>::dataSetView(scalars, n);
  // decltype(auto) passes the engine's list on by reference; plain auto would make the lambda
  // return a copy.
  return withFilter(cellFilter, n, [&](const KiCellFilterI* filter) -> decltype(auto) {
    return inner().extractIsoline(isovalues, set, filter);
  });
}

const std::vector<const KiScalardSetI*>& KxIsolineExtractIj::extractScalarSet(
    const KiScalardSetIj& dataSet) {
  return extractSet<double>(dataSet);
}

const std::vector<const KiVec3dSetI*>& KxIsolineExtractIj::extractVec3Set(
    const KiVec3dSetIj& dataSet) {
  return extractSet<KbVec3<double>>(dataSet);
}
