// Cell extraction of structured surface and volume meshes and their factories.
#include "surface/KxCellExtractBlock.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "surface/KxCellExtractSurfaceUnstructured.h"
#include "surface/KxCellExtractVolumeUnstructured.h"

// Runs cell extraction on structured meshes of two and three dimensions with one template. Each
// factory makes the class for its mesh kind, owned by the caller, and passes a null tessellator
// whatever it was given. The constructor uses makeEngine to put an unstructured engine on a view
// of the mesh. Both extractCells check the factor, refresh the view and then let that engine work;
// data sets and getExtract go to the same engine, which holds the result.
KiCellExtractIj* KiCellExtractIj::getNewInstance(const KiSurfaceMeshRegular& mesh, bool parallel,
                                                 KiTessellator*) {
  return new KxCellExtractSurfaceRegular(mesh, parallel, nullptr);
}

KiCellExtractIj* KiCellExtractIj::getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                                 bool parallel, KiTessellator*) {
  return new KxCellExtractSurfaceRectilinear(mesh, parallel, nullptr);
}

KiCellExtractIj* KiCellExtractIj::getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                                 bool parallel, KiTessellator*) {
  return new KxCellExtractSurfaceCurvilinear(mesh, parallel, nullptr);
}

KiCellExtractIjk* KiCellExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh, bool parallel,
                                                   KiTessellator*) {
  return new KxCellExtractVolumeRegular(mesh, parallel, nullptr);
}

KiCellExtractIjk* KiCellExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                   bool parallel, KiTessellator*) {
  return new KxCellExtractVolumeRectilinear(mesh, parallel, nullptr);
}

KiCellExtractIjk* KiCellExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                   bool parallel, KiTessellator*) {
  return new KxCellExtractVolumeCurvilinear(mesh, parallel, nullptr);
}

template <>
std::unique_ptr<KxCellExtractUnstructured> KxCellExtractBlock<2>::makeEngine(
    const KxBlock<2>::View& view, KiTessellator*, bool parallel) {
  return std::make_unique<KxCellExtractSurfaceUnstructured>(view, parallel);
}

// Only the volume engine takes the tessellator; the surface variant above drops it.
template <>
std::unique_ptr<KxCellExtractUnstructured> KxCellExtractBlock<3>::makeEngine(
    const KxBlock<3>::View& view, KiTessellator* tessellator, bool parallel) {
  return std::make_unique<KxCellExtractVolumeUnstructured>(view, tessellator, parallel);
}

template <int Dim>
KxCellExtractBlock<Dim>::~KxCellExtractBlock() = default;

template <int Dim>
const KiSurfaceMeshUnstructured& KxCellExtractBlock<Dim>::extractCells(
    double shrinkFactor, const typename Block::CellFilter* cellFilter) {
  // Checked first, so that a rejected factor leaves the view and the last result as they were.
  KxCellExtractUnstructured::checkFactor(shrinkFactor);
  this->refreshView();
  // The lambda gets the filter in the form the engine takes, by single cell id. decltype(auto)
  // hands the extract on as a reference, where plain auto would copy the mesh.
  return this->withFilter(cellFilter, [&](const KiCellFilterI* filter) -> decltype(auto) {
    this->inner().extractCells(shrinkFactor, filter);
    return this->inner().getExtract();
  });
}

// Turns the listed cells into single ids and drops those outside the mesh or refused by the
// filter. The ids keep the order of the list, and a cell listed twice is passed on twice.
template <int Dim>
const KiSurfaceMeshUnstructured& KxCellExtractBlock<Dim>::extractCells(
    const std::vector<Cell>& cells, double shrinkFactor,
    const typename Block::CellFilter* cellFilter) {
  KxCellExtractUnstructured::checkFactor(shrinkFactor);
  this->refreshView();
  const typename Block::Counts n = this->getCounts();
  std::vector<std::size_t> ids;
  ids.reserve(cells.size());
  for (const Cell& c : cells) {
    const auto index = KxCellExtractOf<Dim>::indices(c);
    bool inside = true;
    // Each axis is tested by itself because the id alone would hide an overrun: with 4 by 3 cells,
    // (5, 0) would give id 5, which is cell (1, 1). The filter is asked only about cells inside.
    for (int a = 0; a < Dim; ++a) inside = inside && index[a] < n[a];
    if (!inside) continue;
    if (cellFilter != nullptr &&
        !std::apply([&](auto... at) { return cellFilter->acceptCell(at...); }, index)) {
      continue;
    }
    // I fastest: i + ni (j + nj k).
    std::size_t id = index[Dim - 1];
    // With 4, 3 and 2 cells, (1, 2, 1) starts at 1, becomes 2 + 3 * 1 = 5 and then 1 + 4 * 5 = 21.
    for (int a = Dim - 2; a >= 0; --a) id = index[a] + n[a] * id;
    ids.push_back(id);
  }
  // The filter has been applied above on the structured indices, so the engine gets none.
  return this->inner().extractCells(ids, shrinkFactor, nullptr);
}

template <int Dim>
const KiScalardSetI& KxCellExtractBlock<Dim>::extractScalarSet(
    const typename Block::template DataSet<double>& scalarSet) {
  return this->template extractSet<double>(scalarSet);
}

template <int Dim>
const KiVec3dSetI& KxCellExtractBlock<Dim>::extractVec3Set(
    const typename Block::template DataSet<KbVec3<double>>& vec3Set) {
  return this->template extractSet<KbVec3<double>>(vec3Set);
}

template <int Dim>
const KiSurfaceMeshUnstructured& KxCellExtractBlock<Dim>::getExtract() const {
  return this->getInner().getExtract();
}

// The header declares both instantiations extern, so other sources link to these. They come last
// because an explicit instantiation covers only the members defined before it.
template class KxCellExtractBlock<2>;
template class KxCellExtractBlock<3>;
