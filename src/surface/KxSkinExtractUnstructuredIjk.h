// Skins of unstructured-ijk and hexahedron-ijk meshes.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "framework/KxNodeIdRange.h"
#include "structured/KxVolumeMeshHexahedronIjk.h"
#include "surface/KxFaceList.h"
#include "surface/KxSkinExtractUnstructuredIjkBase.h"

// Skin of an unstructured-ijk mesh. A facet of cell (i, j, k) can only be shared with the cell
// across it, so each pair is examined once, from the lower cell; the pair is interior when every
// node id of the lower cell's facet occurs in the upper cell's. The cells' facets are placed on
// the block sides through a map taken from the first live cell (facet f lies on side axis + 3 *
// side of its iso-parametric coordinates); every cell must number its facets alike.
//
// An extraction first walks the block into a face list, checking every node id of the cells it
// reads against the topology's range; only then does it call the callback and refill the
// result, so a throwing walk leaves result and stamps as they were.
class KxSkinExtractUnstructuredIjk : public KxSkinExtractUnstructuredIjkBase<std::size_t> {
 public:
  explicit KxSkinExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh,
                                        bool parallel = false);
  ~KxSkinExtractUnstructuredIjk() override;

 protected:
  // For the hexahedron form: `mesh` is its view, stamps follow the application's objects.
  KxSkinExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh,
                               const KiTopology* stampTopology, const KiGeometry* stampGeometry,
                               bool parallel);

  void updateSkin(const KiCellFilterIjk* filter) override;
  void buildSkin(const KiCellFilterIjk* filter) override;
  const KiTopologyIjk& getInputTopology() const override { return m_mesh.getTopology(); }

  // Runs walk(i0, i1, faces) over slabs of I that together cover [0, ni), one slab unless the
  // extraction is parallel and the block large enough, and joins their faces in slab order.
  template <typename Walk>
  void walkSlabs(const Walk& walk);
  // Appends one face of the walk to out, unless it has no node.
  static void emitFace(KxFaceList& out, const std::size_t* first, const std::size_t* last,
                       std::size_t source);
  // Throws std::out_of_range naming cell (i, j, k) for an id outside the topology's range, read
  // once at the start of the walk.
  void checkNodeIds(const std::size_t* first, const std::size_t* last, std::size_t i, std::size_t j,
                    std::size_t k) const;

  const KiVolumeMeshUnstructuredIjk& m_mesh;
  // The topology's node ids during the walk.
  KxNodeIdRange m_nodeIds{0, 0};

 private:
  // Facet of every block side of the model cell (slot = axis + 3 * side).
  void buildFacetMap(const KiVolumeCell& model, std::size_t i, std::size_t j, std::size_t k);
  // The faces of the cells i in [i0, i1).
  void walkCells(const KiCellFilterIjk* filter, std::size_t i0, std::size_t i1,
                 KxFaceList& out) const;

  // The faces of the last walk.
  KxFaceList m_faces;
  std::array<std::size_t, 6> m_facetMap{};
};

// Skin of a hexahedron-ijk mesh through its unstructured-ijk view, walked by
// KxHexahedronIjkFaceWalk on the application's hexahedra: a pair of neighbouring facets is
// interior when the upper one lists the lower one's nodes in exact reverse orientation.
class KxSkinExtractHexahedronIjk : public KxSkinExtractUnstructuredIjk {
 public:
  explicit KxSkinExtractHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh, bool parallel = false);
  ~KxSkinExtractHexahedronIjk() override;

 protected:
  void buildSkin(const KiCellFilterIjk* filter) override;

 private:
  KxSkinExtractHexahedronIjk(std::unique_ptr<KxVolumeMeshHexahedronIjk> view,
                             const KiVolumeMeshHexahedronIjk& mesh, bool parallel);
  std::unique_ptr<KxVolumeMeshHexahedronIjk> m_view;
  const KiHexahedronTopologyExplicitIjk& m_hexahedra;
};
