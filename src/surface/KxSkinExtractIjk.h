// Skins of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include <cstddef>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KeSkinMesh.h"
#include "gridlux/KiSkinExtractIjk.h"
#include "structured/KxIjkCoordinates.h"

// The skin of a block of ni x nj x nk hexahedra over the lattice nodes i + j (ni + 1) + k (ni +
// 1)(nj + 1). Every face gets four nodes of its own (4q to 4q + 3 for face q); the skin also
// keeps, per face, the input node ids of its corners and the cell behind it, from which data sets
// are carried. Every face's right-hand normal points into its parent cell. Without filter and
// dead cells the six block sides are emitted in the order i = 0, i = ni, j = 0, j = nj, k = 0,
// k = nk; otherwise one walk emits every face between an accepted cell and a refused one or the
// outside. A change of the geometry alone recomputes the
// coordinates of the same faces. A block with an extent of 0 has an empty skin and reads nothing.
class KxSkinExtractIjk : public virtual KiSkinExtractIjk, public KxExtractor {
 public:
  // mesh (regular, rectilinear or curvilinear) is borrowed.
  template <typename Mesh>
  explicit KxSkinExtractIjk(const Mesh& mesh) : m_topology(mesh.getTopology()), m_lattice(mesh) {
    m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
  }
  ~KxSkinExtractIjk() override;

  const KiSurfaceMeshUnstructured& extractSkin(const KiCellFilterIjk* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& dataSet) override;
  const KiSurfaceMeshUnstructured& getExtract() const override { return m_skin; }

  const KeSkinMesh& getSkin() const { return m_skin; }
  const KxChangeTracker& getChanges() const { return m_changes; }

 private:
  // Change detection and rebuild; filter null: the six block sides.
  void build(const KiCellFilterIjk* filter);
  void buildBlockSkin();
  void buildFilteredSkin(const KiCellFilterIjk& filter);
  // Emits one face over the lattice nodes c[0..3] (i, j, k each), listed with their normal
  // towards the lower index, with parent cell (pi, pj, pk); ownerAbove: the parent lies on the
  // higher side, and the face is turned so that its normal points into the parent.
  void emit(const std::size_t (&c)[4][3], std::size_t pi, std::size_t pj, std::size_t pk,
            bool ownerAbove);
  template <typename R, typename T>
  const R& mapSet(const KiDataSetIjk<T>& dataSet, R* result);

  KeSkinMesh m_skin;
  const KiTopologyIjk& m_topology;
  KxIjkCoordinates m_lattice;
  KxChangeTracker m_changes;
  // State of the build in progress.
  bool m_topologyChanged = false;
  std::size_t m_ni = 0, m_nj = 0, m_nk = 0, m_numFaces = 0;
};
