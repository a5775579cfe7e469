// Cell extraction of structured surface and volume meshes through an unstructured view and the
// engine.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "gridlux/KiCellExtractIj.h"
#include "gridlux/KiCellExtractIjk.h"
#include "structured/KxBlockFrontEnd.h"
#include "structured/KxMeshKindLeaf.h"
#include "surface/KxCellExtractUnstructured.h"

// The cell extraction interface of a block dimension and the indices of its listed cells.
template <int Dim>
struct KxCellExtractOf;

template <>
struct KxCellExtractOf<2> {
  using Interface = KiCellExtractIj;
  using Cell = KiCellExtractIj::CellIj;
  static std::array<std::size_t, 2> indices(const Cell& c) { return {c.i, c.j}; }
};

template <>
struct KxCellExtractOf<3> {
  using Interface = KiCellExtractIjk;
  using Cell = KiCellExtractIjk::CellIjk;
  static std::array<std::size_t, 3> indices(const Cell& c) { return {c.i, c.j, c.k}; }
};

// A view of the mesh by one cell id (a quadrangle per cell on a surface) and an inner engine on
// that view, which holds the result, the stored list and factor, and issues every callback. A
// surface engine tessellates with a basic tessellator of its own. The view is refreshed before
// each extraction of cells when the mesh's topology or geometry changed.
template <int Dim>
class KxCellExtractBlock : public virtual KxCellExtractOf<Dim>::Interface,
                           public KxBlockFrontEnd<Dim, KxCellExtractUnstructured> {
 public:
  using Block = KxBlock<Dim>;
  using Cell = typename KxCellExtractOf<Dim>::Cell;

  // mesh is borrowed; tessellator (borrowed, may be null) goes to a volume engine; parallel to
  // the engine.
  template <typename Mesh>
  KxCellExtractBlock(const Mesh& mesh, bool parallel, KiTessellator* tessellator)
      : KxBlockFrontEnd<Dim, KxCellExtractUnstructured>(
            mesh, parallel,
            [tessellator](const typename Block::View& view, bool parallelEngine) {
              return makeEngine(view, tessellator, parallelEngine);
            },
            false) {}
  ~KxCellExtractBlock() override;

  const KiSurfaceMeshUnstructured& extractCells(
      double shrinkFactor, const typename Block::CellFilter* cellFilter) override;
  const KiSurfaceMeshUnstructured& extractCells(
      const std::vector<Cell>& cells, double shrinkFactor,
      const typename Block::CellFilter* cellFilter) override;
  const KiScalardSetI& extractScalarSet(
      const typename Block::template DataSet<double>& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(
      const typename Block::template DataSet<KbVec3<double>>& vec3Set) override;
  const KiSurfaceMeshUnstructured& getExtract() const override;

 private:
  static std::unique_ptr<KxCellExtractUnstructured> makeEngine(const typename Block::View& view,
                                                               KiTessellator* tessellator,
                                                               bool parallel);
};

template <>
std::unique_ptr<KxCellExtractUnstructured> KxCellExtractBlock<2>::makeEngine(
    const KxBlock<2>::View& view, KiTessellator* tessellator, bool parallel);
template <>
std::unique_ptr<KxCellExtractUnstructured> KxCellExtractBlock<3>::makeEngine(
    const KxBlock<3>::View& view, KiTessellator* tessellator, bool parallel);

extern template class KxCellExtractBlock<2>;
extern template class KxCellExtractBlock<3>;

using KxCellExtractSurfaceRegular = KxMeshKindLeaf<KxCellExtractBlock<2>, KiSurfaceMeshRegular>;
using KxCellExtractSurfaceRectilinear =
    KxMeshKindLeaf<KxCellExtractBlock<2>, KiSurfaceMeshRectilinear>;
using KxCellExtractSurfaceCurvilinear =
    KxMeshKindLeaf<KxCellExtractBlock<2>, KiSurfaceMeshCurvilinear>;
using KxCellExtractVolumeRegular = KxMeshKindLeaf<KxCellExtractBlock<3>, KiVolumeMeshRegular>;
using KxCellExtractVolumeRectilinear =
    KxMeshKindLeaf<KxCellExtractBlock<3>, KiVolumeMeshRectilinear>;
using KxCellExtractVolumeCurvilinear =
    KxMeshKindLeaf<KxCellExtractBlock<3>, KiVolumeMeshCurvilinear>;
