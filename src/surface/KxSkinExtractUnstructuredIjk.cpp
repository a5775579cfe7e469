// Skins of unstructured-ijk and hexahedron-ijk meshes.
#include "surface/KxSkinExtractUnstructuredIjk.h"

#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "framework/KxBatchRun.h"
#include "framework/KxNodeIdRange.h"
#include "structured/KxCellNodeIdCheck.h"
#include "surface/KxSkinExtractUnstructuredIjkWalk.h"

namespace {

// Neighbour offsets of the block sides, slot = axis + 3 * side.
constexpr int kSlotOffset[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1},
                                   {1, 0, 0},  {0, 1, 0},  {0, 0, 1}};

std::string cellName(std::size_t i, std::size_t j, std::size_t k) {
  return "(" + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k) + ")";
}

// The neighbour of (i, j, k) across an offset, false when it lies outside the block.
bool neighbourOf(const int* d, std::size_t i, std::size_t j, std::size_t k, std::size_t ni,
                 std::size_t nj, std::size_t nk, std::size_t& ni2, std::size_t& nj2,
                 std::size_t& nk2) {
  // The lower bounds are tested before adding, because 0 - 1 would wrap in the unsigned index. The
  // upper bounds are tested after: with ni = 4, i = 3 and offset +1 give 4, which is outside. The
  // outputs count only when true is returned.
  if ((d[0] < 0 && i == 0) || (d[1] < 0 && j == 0) || (d[2] < 0 && k == 0)) return false;
  ni2 = i + d[0];
  nj2 = j + d[1];
  nk2 = k + d[2];
  return ni2 < ni && nj2 < nj && nk2 < nk;
}

// Floor of 6 n^(2/3): the surface-to-volume estimate of the reservations.
std::size_t surfaceEstimate(std::size_t n) {
  // A 10x10x10 block has 1000 cells and 600 outer faces, and 6 * 1000^(2/3) gives about 600. A
  // long thin block has more, so the value serves for reserving and not as a bound.
  return static_cast<std::size_t>(6.0 * std::pow(static_cast<double>(n), 2.0 / 3.0));
}

}  // namespace

KiSkinExtractUnstructuredIjk* KiSkinExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel, KiTessellator* /*tessellator*/) {
  return new KxSkinExtractUnstructuredIjk(mesh, parallel);
}

KiSkinExtractUnstructuredIjk* KiSkinExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel, KiTessellator* /*tessellator*/) {
  return new KxSkinExtractHexahedronIjk(mesh, parallel);
}

KxSkinExtractUnstructuredIjk::KxSkinExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh,
                                                           bool parallel)
    : KxSkinExtractUnstructuredIjk(mesh, &mesh.getTopology(), &mesh.getGeometry(), parallel) {}

// The stamped topology and geometry are passed apart from the mesh that is walked, so the
// hexahedron extractor can read through its view while changes are detected on the caller's own
// objects.
KxSkinExtractUnstructuredIjk::KxSkinExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh,
                                                           const KiTopology* stampTopology,
                                                           const KiGeometry* stampGeometry,
                                                           bool parallel)
    : KxSkinExtractUnstructuredIjkBase<std::size_t>(
          std::make_unique<KeSurfaceMeshUnstructured<std::size_t>>(), stampTopology, stampGeometry,
          parallel),
      m_mesh(mesh) {}

KxSkinExtractUnstructuredIjk::~KxSkinExtractUnstructuredIjk() = default;

void KxSkinExtractUnstructuredIjk::updateSkin(const KiCellFilterIjk* filter) {
  // The filter is recorded before classify, so that a change of filter counts in this very call.
  m_changes.setInput(KxInput::CellFilter, filter);
  const KxChange change = m_changes.classify();
  if (change == KxChange::None) return;
  if (change == KxChange::MoveNodes) {
    runUpdate(&m_changes, KxCallbackFlags::nodesMoved(),
              [&] { m_result->updateCoords(m_mesh.getGeometry()); });
    return;
  }
  m_faces.clear();
  const KiVolumeTopologyExplicitIjk& topology = m_mesh.getTopology();
  // Both kinds of walk check ids against this range, so it is refreshed before buildSkin.
  m_nodeIds = KxNodeIdRange(topology.getBeginNodeId(), topology.getEndNodeId());
  // The faces are gathered outside runUpdate: a cell or node id refused here throws while m_result
  // still holds the previous skin.
  buildSkin(filter);

  runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
    const KiVolumeTopologyExplicitIjk& t = m_mesh.getTopology();
    m_result->clear();
    m_result->reserveCoords(surfaceEstimate(t.getEndNodeId()));
    m_result->reserveCells(surfaceEstimate(t.getNumCellsI() * t.getNumCellsJ() * t.getNumCellsK()) +
                           1);
    m_faces.appendTo(*m_result, m_mesh.getGeometry());
  });
}

void KxSkinExtractUnstructuredIjk::emitFace(KxFaceList& out, const std::size_t* first,
                                            const std::size_t* last, std::size_t source) {
  if (first != last) out.add(first, last, source);
}

template <typename Walk>
void KxSkinExtractUnstructuredIjk::walkSlabs(const Walk& walk) {
  const KiTopologyIjk& t = getInputTopology();
  const std::size_t ni = t.getNumCellsI();
  const bool parallel = m_parallel && ni * t.getNumCellsJ() * t.getNumCellsK() >= kMinParallelCells;
  if (!parallel) {
    walk(std::size_t{0}, ni, m_faces);
    return;
  }
  for (const KxFaceList& slab : kxWalkSlabs<KxFaceList>(ni, true, walk)) m_faces.append(slab);
}

void KxSkinExtractUnstructuredIjk::checkNodeIds(const std::size_t* first, const std::size_t* last,
                                                std::size_t i, std::size_t j, std::size_t k) const {
  const std::size_t count = static_cast<std::size_t>(last - first);
  // A result equal to count means that no id lies outside; otherwise it is the position of the
  // offending id, reported with its cell.
  const std::size_t bad = m_nodeIds.findOutside(first, count);
  if (bad != count) kxCheckNodeId(m_nodeIds, KxTriplet(i, j, k), first[bad]);
}

// Fills m_facetMap, which gives for each block side the facet number lying on it. A facet belongs
// to the side whose axis has the same parametric coordinate, 0 or 1, at all its nodes. The cell's
// own facet numbering is therefore free, but the map is then applied to the other cells of the
// block, which must number their facets like the model.
void KxSkinExtractUnstructuredIjk::buildFacetMap(const KiVolumeCell& model, std::size_t i,
                                                 std::size_t j, std::size_t k) {
  const auto refuse = [&](const std::string& why) {
    throw std::invalid_argument("cell " + cellName(i, j, k) + ": " + why);
  };
  const std::size_t nf = model.getNumFacets();
  if (nf != 6)
    refuse("a block cell needs one facet per block side, it has " + std::to_string(nf) + " facets");
  bool filled[6] = {};
  std::vector<std::size_t> ids;
  for (std::size_t f = 0; f < nf; ++f) {
    ids.clear();
    model.appendNodesIndexOfFacet(f, ids);
    // Without a node every axis would stay marked as common, and the search below would settle on
    // axis 0 without having read a coordinate.
    if (ids.empty()) refuse("facet " + std::to_string(f) + " has no node");
    bool common[3] = {true, true, true};
    KbVec3<double> first;
    for (std::size_t n = 0; n < ids.size(); ++n) {
      std::size_t local = model.getNumNodes();
      // Facets name global node ids while the parametric coordinates go by local index, hence this
      // search. If it finds nothing, local keeps the node count, which is tested below.
      for (std::size_t l = 0; l < model.getNumNodes(); ++l) {
        if (model.getNodeIndex(l) == ids[n]) {
          local = l;
          break;
        }
      }
      if (local == model.getNumNodes()) {
        refuse("facet " + std::to_string(f) + " names node id " + std::to_string(ids[n]) +
               ", not a node of the cell");
      }
      const KbVec3<double> c = model.getIsoParametricCoord(local);
      if (n == 0) first = c;
      for (int a = 0; a < 3; ++a) common[a] = common[a] && c[a] == first[a];
    }
    int axis = 0;
    while (axis < 3 && !common[axis]) ++axis;
    if (axis == 3 || (first[axis] != 0.0 && first[axis] != 1.0)) {
      refuse("facet " + std::to_string(f) + " lies on no block side");
    }
    // A facet whose nodes all have coordinate 1 on axis 1 gets slot 1 + 3 * 1 = 4, the side with
    // offset (0, 1, 0) in kSlotOffset.
    const std::size_t slot = axis + 3 * static_cast<std::size_t>(first[axis]);
    // Six facets on six different slots fill the whole map, so no entry is left over from an
    // earlier model.
    if (filled[slot]) refuse("two facets lie on one block side");
    filled[slot] = true;
    m_facetMap[slot] = f;
  }
}

void KxSkinExtractUnstructuredIjk::buildSkin(const KiCellFilterIjk* filter) {
  const KiVolumeTopologyExplicitIjk& t = m_mesh.getTopology();
  const std::size_t ni = t.getNumCellsI(), nj = t.getNumCellsJ(), nk = t.getNumCellsK();
  // The model cell: the first live cell that exists.
  bool haveModel = false;
  // The filter is not asked here: the facet map depends on the mesh alone. A refused model cell
  // ends the extraction with an exception rather than trying the next one.
  for (std::size_t i = 0; i < ni && !haveModel; ++i) {
    for (std::size_t j = 0; j < nj && !haveModel; ++j) {
      for (std::size_t k = 0; k < nk && !haveModel; ++k) {
        if (t.isDead(i, j, k)) continue;
        const KiVolumeCell* model = t.getCell(i, j, k);
        if (model == nullptr) continue;
        buildFacetMap(*model, i, j, k);
        haveModel = true;
      }
    }
  }
  // With no live cell to model, nothing is walked and m_faces stays empty, which makes an empty
  // skin.
  if (!haveModel) return;

  walkSlabs(
      [&](std::size_t i0, std::size_t i1, KxFaceList& out) { walkCells(filter, i0, i1, out); });
}

// Emits the skin faces of the accepted cells with i in [i0, i1). Neighbours are read past i1 too,
// and the side between two cells is compared from its lower cell only, so cutting the block into
// slabs neither loses nor doubles a face. It may run on several threads at once, so its buffers
// are local.
void KxSkinExtractUnstructuredIjk::walkCells(const KiCellFilterIjk* filter, std::size_t i0,
                                             std::size_t i1, KxFaceList& out) const {
  const KiVolumeTopologyExplicitIjk& t = m_mesh.getTopology();
  const std::size_t ni = t.getNumCellsI(), nj = t.getNumCellsJ(), nk = t.getNumCellsK();
  const auto accepted = [&](std::size_t i, std::size_t j, std::size_t k) {
    return filter == nullptr || filter->acceptCell(i, j, k);
  };
  std::vector<std::size_t> nodes, neighbourFacet;
  std::array<std::vector<std::size_t>, 6> facets;
  for (std::size_t i = i0; i < i1; ++i) {
    for (std::size_t j = 0; j < nj; ++j) {
      for (std::size_t k = 0; k < nk; ++k) {
        if (!accepted(i, j, k)) continue;
        const KiVolumeCell* cell = t.getCell(i, j, k);
        if (cell == nullptr) continue;
        const std::size_t nf = cell->getNumFacets();
        if (nf == 0) continue;
        // The facet buffers and the facet map have six entries, so a larger count must be refused
        // before they are indexed.
        if (nf > 6) {
          throw std::invalid_argument("cell " + cellName(i, j, k) + " has " + std::to_string(nf) +
                                      " facets, more than the block's six sides");
        }
        nodes.resize(cell->getNumNodes());
        for (std::size_t n = 0; n < nodes.size(); ++n) nodes[n] = cell->getNodeIndex(n);
        checkNodeIds(nodes.data(), nodes.data() + nodes.size(), i, j, k);
        // Copied before any neighbour is asked for: the topology may refill one cell object.
        for (std::size_t s = 0; s < nf; ++s) {
          facets[s].clear();
          cell->appendNodesIndexOfFacet(m_facetMap[s], facets[s]);
          checkNodeIds(facets[s].data(), facets[s].data() + facets[s].size(), i, j, k);
        }
        // The source index runs fastest along I: in a 4x3x2 block, cell (1, 2, 1) is 1 + 2 * 4 + 1
        // * 12 = 21.
        const std::size_t index = i + j * ni + k * ni * nj;
        for (std::size_t s = 0; s < nf; ++s) {
          const std::vector<std::size_t>& p = facets[s];
          std::size_t i2 = 0, j2 = 0, k2 = 0;
          // The bounds are tested first, since i2, j2 and k2 may be passed to the filter only when
          // the neighbour lies in the block.
          if (!neighbourOf(kSlotOffset[s], i, j, k, ni, nj, nk, i2, j2, k2) ||
              !accepted(i2, j2, k2)) {
            emitFace(out, p.data(), p.data() + p.size(), index);
            continue;
          }
          const KiVolumeCell* other = t.getCell(i2, j2, k2);
          if (other == nullptr) {
            // A missing cell is refused from both sides.
            emitFace(out, p.data(), p.data() + p.size(), index);
            continue;
          }
          // Slots 0 to 2 are the lower sides; the neighbour there compares the same pair as its
          // slot s + 3. This must follow the tests above, because a refused or missing neighbour
          // has no turn of its own and the face would be lost.
          if (s < 3) continue;
          neighbourFacet.clear();
          other->appendNodesIndexOfFacet(m_facetMap[s - 3], neighbourFacet);
          checkNodeIds(neighbourFacet.data(), neighbourFacet.data() + neighbourFacet.size(), i2, j2,
                       k2);
          // Node order is ignored, as two cells may list a common face in opposite directions: 1,
          // 2, 3, 4 matches 4, 3, 2, 1.
          const bool shared = std::all_of(p.begin(), p.end(), [&](std::size_t id) {
            return std::find(neighbourFacet.begin(), neighbourFacet.end(), id) !=
                   neighbourFacet.end();
          });
          if (shared) continue;
          // The cells are adjacent in the block but do not share these nodes, as across a split in
          // the grid. Both faces are then skin, each with its own cell as source.
          emitFace(out, p.data(), p.data() + p.size(), index);
          emitFace(out, neighbourFacet.data(), neighbourFacet.data() + neighbourFacet.size(),
                   i2 + j2 * ni + k2 * ni * nj);
        }
      }
    }
  }
}

// The view is made in the argument list because the base class is constructed over it, before any
// member of this class exists.
KxSkinExtractHexahedronIjk::KxSkinExtractHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh,
                                                       bool parallel)
    : KxSkinExtractHexahedronIjk(std::make_unique<KxVolumeMeshHexahedronIjk>(mesh), mesh,
                                 parallel) {}

// The base is initialised before m_view, so *view is read while the pointer still owns the object;
// the later move changes the owner and leaves the object where it is.
KxSkinExtractHexahedronIjk::KxSkinExtractHexahedronIjk(
    std::unique_ptr<KxVolumeMeshHexahedronIjk> view, const KiVolumeMeshHexahedronIjk& mesh,
    bool parallel)
    : KxSkinExtractUnstructuredIjk(*view, &mesh.getTopology(),
                                   &static_cast<const KiMeshUnstructured&>(mesh).getGeometry(),
                                   parallel),
      m_view(std::move(view)),
      m_hexahedra(mesh.getTopology()) {}

KxSkinExtractHexahedronIjk::~KxSkinExtractHexahedronIjk() = default;

// Replaces the facet map and the general cell walk by a walk made for hexahedra, while walkSlabs
// still decides between serial and parallel.
void KxSkinExtractHexahedronIjk::buildSkin(const KiCellFilterIjk* filter) {
  // One walk per thread: its planes of cells are reused from slab to slab.
  tbb::enumerable_thread_specific<KxHexahedronIjkFaceWalk> walks(
      [&] { return KxHexahedronIjkFaceWalk(m_hexahedra, filter, m_nodeIds); });
  walkSlabs([&](std::size_t i0, std::size_t i1, KxFaceList& out) {
    // Faces arrive as four ids each, so they are added directly, without the empty test of
    // emitFace.
    walks.local().run(
        i0, i1, [&out](const std::size_t* ids, std::size_t cell) { out.add(ids, ids + 4, cell); });
  });
}
