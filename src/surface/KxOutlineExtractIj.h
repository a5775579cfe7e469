// Outlines of regular, rectilinear and curvilinear surface meshes.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "structured/KxGeometryIFromIj.h"
#include "structured/KxGeometryIViewOf.h"
#include "structured/KxMeshKindLeaf.h"
#include "surface/KxOutlineExtractBlock.h"

// Lines over copies of the grid nodes i + j (ni + 1); each line cell records the cell i + j ni
// it was taken from. Without filter and dead cells the four sides are polylines (j = 0, j = nj,
// i = 0, i = ni); otherwise every edge between an on cell (accepted and live) and an off one or
// the outside is a line of two new nodes, attributed to the on cell. The owned view is refreshed
// with the current counts whenever the topology or the geometry changed, before any coordinate
// is read; a grid with an extent of 0 has an empty outline and reads nothing. The four sides are
// few and always built serially.
class KxOutlineExtractIj : public KxOutlineExtractBlock<2> {
 public:
  // topology is borrowed; view: the owned geometry view; watched: the geometry whose stamp is
  // followed.
  KxOutlineExtractIj(const KiTopologyIj& topology, const KiGeometry& watched,
                     std::unique_ptr<KxGeometryIFromIj> view, bool parallel = false);
  // mesh (regular, rectilinear or curvilinear) is borrowed; the view is its kind's.
  template <typename Mesh>
  KxOutlineExtractIj(const Mesh& mesh, bool parallel)
      : KxOutlineExtractIj(mesh.getTopology(), mesh.getGeometry(), makeGeometryIView(mesh),
                           parallel) {}
  ~KxOutlineExtractIj() override;

  const KiLineMeshUnstructured& extractOutline(const KiCellFilterIj* cellFilter) override;

 private:
  void buildRim();
  // The inner edges of columns i in [begin, end) (from 1), or with begin == ni the rows and
  // columns of the rim after them.
  void walkFiltered(const KiCellFilterIj* filter, std::size_t begin, std::size_t end,
                    std::vector<Segment>& out) const;
  bool isOn(const KiCellFilterIj* filter, std::size_t i, std::size_t j) const;
  void polyline(std::size_t i0, std::size_t j0, int axis, std::size_t ci, std::size_t cj);
  void emit(std::vector<Segment>& out, std::size_t ia, std::size_t ja, std::size_t ib,
            std::size_t jb, std::size_t ci, std::size_t cj) const;
  std::size_t addNode(std::size_t i, std::size_t j);

  std::unique_ptr<KxGeometryIFromIj> m_view;
};

using KxOutlineExtractSurfaceRegular = KxMeshKindLeaf<KxOutlineExtractIj, KiSurfaceMeshRegular>;
using KxOutlineExtractSurfaceRectilinear =
    KxMeshKindLeaf<KxOutlineExtractIj, KiSurfaceMeshRectilinear>;
using KxOutlineExtractSurfaceCurvilinear =
    KxMeshKindLeaf<KxOutlineExtractIj, KiSurfaceMeshCurvilinear>;
