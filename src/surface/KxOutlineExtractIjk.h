// Outlines of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include <cstddef>
#include <vector>

#include "structured/KxIjkCoordinates.h"
#include "structured/KxMeshKindLeaf.h"
#include "surface/KxOutlineExtractBlock.h"

// Lines over copies of the lattice nodes i + j (ni + 1) + k (ni + 1)(nj + 1); each line cell
// records the cell i + j ni + k ni nj it was taken from. Without filter and dead cells the twelve
// block edges are polylines (along K, then I, then J); otherwise a walk over the accepted cells
// emits, as a line of two new nodes, each edge where two facets of the cell meet with neither
// neighbour across them accepted, unless the cell diagonal across the edge is accepted. When the
// topology or the geometry changed, an owned view is refreshed with the current counts before
// any coordinate is read; a block with an extent of 0 has an empty outline and reads nothing.
// The block edges are few and always built serially.
class KxOutlineExtractIjk : public KxOutlineExtractBlock<3> {
 public:
  // mesh (regular, rectilinear or curvilinear) is borrowed.
  template <typename Mesh>
  explicit KxOutlineExtractIjk(const Mesh& mesh, bool parallel = false)
      : KxOutlineExtractBlock(mesh.getTopology(), mesh.getGeometry(), parallel), m_lattice(mesh) {}
  ~KxOutlineExtractIjk() override;

  const KiLineMeshUnstructured& extractOutline(const KiCellFilterIjk* cellFilter) override;

 private:
  void buildBlock();
  // The segments of the accepted cells with c[0] in [i0, i1).
  void walkFiltered(const KiCellFilterIjk& filter, std::size_t i0, std::size_t i1,
                    std::vector<Segment>& out) const;
  // Nodes start + t e(axis) for t = 0..n; segment t from the cell cell + (t - 1) e(axis).
  void polyline(const std::size_t (&start)[3], int axis, const std::size_t (&cell)[3]);
  std::size_t addNode(const std::size_t (&p)[3]);

  KxIjkCoordinates m_lattice;
};

using KxOutlineExtractVolumeRegular = KxMeshKindLeaf<KxOutlineExtractIjk, KiVolumeMeshRegular>;
using KxOutlineExtractVolumeRectilinear =
    KxMeshKindLeaf<KxOutlineExtractIjk, KiVolumeMeshRectilinear>;
using KxOutlineExtractVolumeCurvilinear =
    KxMeshKindLeaf<KxOutlineExtractIjk, KiVolumeMeshCurvilinear>;
