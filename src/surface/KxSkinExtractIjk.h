// Skins of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KeSkinMesh.h"
#include "gridlux/KiSkinExtractIjk.h"
#include "structured/KxIjkCoordinates.h"
#include "structured/KxMeshKindLeaf.h"

// The skin of a block of ni x nj x nk hexahedra over the lattice nodes i + j (ni + 1) + k (ni +
// 1)(nj + 1). Every face gets four nodes of its own (4q to 4q + 3 for face q); the skin also
// keeps, per face, the input node ids of its corners and the cell behind it, from which data sets
// are carried. Every face's right-hand normal points into its parent cell. Without filter and
// dead cells the six block sides are emitted in the order i = 0, i = ni, j = 0, j = nj, k = 0,
// k = nk; otherwise one walk emits every face between an accepted cell and a refused one or the
// outside. A change of the geometry alone recomputes the
// coordinates of the same faces. A block with an extent of 0 has an empty skin and reads nothing.
// With `parallel`, the block sides are split into rows and the filtered walk into slabs of I,
// run on the module's threads and joined in walk order: the same skin as a serial run.
class KxSkinExtractIjk : public virtual KiSkinExtractIjk, public KxExtractor {
 public:
  // mesh (regular, rectilinear or curvilinear) is borrowed.
  template <typename Mesh>
  explicit KxSkinExtractIjk(const Mesh& mesh, bool parallel = false)
      : m_topology(mesh.getTopology()), m_lattice(mesh), m_parallel(parallel) {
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
  // A face of the filtered walk: its lowest lattice node, the axis it is normal to, and whether
  // its cell lies above it (at the same (i, j, k)) rather than below.
  struct Face {
    std::size_t i, j, k;
    int axis;
    bool above;
  };
  // Where faces go: appended to the skin in face order (a serial build), or written by face
  // index into storage sized beforehand (a parallel one). Coordinates always; the input node ids
  // and parent only on a topology change.
  struct Sink {
    KeSkinMesh* skin;
    bool topology;
    KbVec3<double>* coords;  // null: append
    KeSkinMesh::QuadStorage faces;
    // Faces q to q + n - 1: 4 corners and 4 input node ids each, one parent each.
    void put(std::size_t q, const KbVec3<double>* corners, const std::size_t* ids,
             const std::size_t* parents, std::size_t n) const {
      if (coords == nullptr) {
        skin->appendCoords(corners, 4 * n);
        if (topology) skin->appendQuads(ids, parents, n);
        return;
      }
      std::copy(corners, corners + 4 * n, coords + 4 * q);
      if (topology) {
        std::copy(ids, ids + 4 * n, faces.inputIds + 4 * q);
        std::copy(parents, parents + n, faces.sourceCells + q);
      }
    }
  };

  // Change detection and rebuild; filter null: the six block sides.
  void build(const KiCellFilterIjk* filter);
  void buildBlockSkin(bool parallel);
  void buildFilteredSkin(const KiCellFilterIjk& filter, bool parallel);
  // Faces of the main walk for cells i in [i0, i1), or with i0 == ni the upper sides' faces.
  void walk(const KiCellFilterIjk& filter, std::size_t i0, std::size_t i1,
            std::vector<Face>& out) const;
  // Puts face q: coordinates 4q to 4q + 3, turned so that the normal points into the parent,
  // and on a topology change its input node ids and parent.
  void putFace(std::size_t q, const Face& f, const Sink& sink) const;
  // Sizes the skin for numFaces faces, appended (serial) or written by index (parallel).
  Sink prepare(std::size_t numFaces, bool parallel);
  template <typename R, typename T>
  const R& mapSet(const KiDataSetIjk<T>& dataSet, R* result);

  KeSkinMesh m_skin;
  const KiTopologyIjk& m_topology;
  KxIjkCoordinates m_lattice;
  KxChangeTracker m_changes;
  const bool m_parallel;
  // State of the build in progress.
  bool m_topologyChanged = false;
  std::size_t m_ni = 0, m_nj = 0, m_nk = 0, m_numFaces = 0;
};

using KxSkinExtractRegular = KxMeshKindLeaf<KxSkinExtractIjk, KiVolumeMeshRegular>;
using KxSkinExtractRectilinear = KxMeshKindLeaf<KxSkinExtractIjk, KiVolumeMeshRectilinear>;
using KxSkinExtractCurvilinear = KxMeshKindLeaf<KxSkinExtractIjk, KiVolumeMeshCurvilinear>;
