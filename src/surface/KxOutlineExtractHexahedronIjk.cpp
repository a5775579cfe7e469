// Outline of hexahedron-ijk volume meshes through their skin.
#include "surface/KxOutlineExtractHexahedronIjk.h"

#include <tbb/enumerable_thread_specific.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/KxBatchRun.h"
#include "framework/KxDeadCellFilter.h"
#include "framework/KxGridCounts.h"
#include "framework/KxNodeIdRange.h"
#include "structured/KxBindingCheck.h"
#include "structured/KxDataSetIFromIjk.h"
#include "surface/KxOutlineSetFill.h"
#include "surface/KxSkinExtractUnstructuredIjkWalk.h"

namespace {

// Reduces a hexahedron mesh to its outline in two stages: the skin faces are gathered first, then
// their edges are toggled into the result, which turns the surviving ones into lines.
// extractOutline asks the change tracker what differs since the last call and then does nothing,
// recopies coordinates or runs build. The scalar and vector calls look up values by the node and
// cell ids recorded with the lines, so they follow the outline last extracted.
constexpr std::size_t kMaxId = INT_MAX;

// A skin face: its node ids in order and its cell.
struct SkinFace {
  // Ids narrowed to 32 bits make a face 20 bytes instead of 40, which counts because the whole
  // skin is held at once. The narrowing relies on checkIdRange having passed.
  std::uint32_t ids[4];
  std::uint32_t cell;
};

// Refuses cell counts or node ids that the 32-bit id sets cannot hold; counted without overflow.
void checkIdRange(std::size_t ni, std::size_t nj, std::size_t nk, std::size_t endNodeId) {
  // Dividing the limit keeps the products from wrapping, and the zero tests guard the divisions.
  // For 50000 x 50000 x 1 cells, kMaxId / 50000 is 42949, so nj already fails and ni * nj is not
  // used.
  const bool cellsFit =
      (ni == 0 || nj <= kMaxId / ni) && (ni * nj == 0 || nk <= kMaxId / (ni * nj));
  if (!cellsFit) {
    throw std::length_error("hexahedron-ijk outline: " + std::to_string(ni) + " x " +
                            std::to_string(nj) + " x " + std::to_string(nk) +
                            " cells exceed 2^31 - 1");
  }
  if (endNodeId > kMaxId) {
    throw std::length_error("hexahedron-ijk outline: " + std::to_string(endNodeId) +
                            " node ids exceed 2^31 - 1");
  }
}

}  // namespace

KiOutlineExtractUnstructuredIjk* KiOutlineExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel, KiTessellator*) {
  return new KxOutlineExtractHexahedronIjk(mesh, parallel);
}

KxOutlineExtractHexahedronIjk::KxOutlineExtractHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh,
                                                             bool parallel)
    : m_mesh(mesh), m_parallel(parallel) {
  // The tracker compares the stamps of these two objects at each extraction. The mesh itself is
  // held by reference and must outlive the extractor.
  m_changes.watchMesh(&mesh.getTopology(),
                      &static_cast<const KiMeshUnstructured&>(mesh).getGeometry());
}

KxOutlineExtractHexahedronIjk::~KxOutlineExtractHexahedronIjk() = default;

const KiLineMeshUnstructured& KxOutlineExtractHexahedronIjk::extractOutline(
    const KiCellFilterIjk* cellFilter) {
  // The scope must live until the end of the call, because the filter taken from it is used
  // throughout build. Tracker and walk get that filter, not the caller's cellFilter.
  const KxDeadCellFilterScopeIjk scope(m_mesh.getTopology(), cellFilter);
  const KiCellFilterIjk* filter = scope.get();
  m_changes.setInput(KxInput::CellFilter, filter);
  const KxChange change = m_changes.classify();
  // Moved nodes leave the choice of lines intact, so only coordinates are recopied. Without a
  // change both branches are skipped and the previous result is returned.
  if (change == KxChange::MoveNodes) {
    runUpdate(&m_changes, KxCallbackFlags::nodesMoved(),
              [&] { m_result.updateCoords(m_mesh.getGeometry()); });
  } else if (change != KxChange::None) {
    build(filter);
  }
  return m_result;
}

void KxOutlineExtractHexahedronIjk::build(const KiCellFilterIjk* filter) {
  const KiHexahedronTopologyExplicitIjk& topology = m_mesh.getTopology();
  const std::size_t ni = topology.getNumCellsI(), nj = topology.getNumCellsJ(),
                    nk = topology.getNumCellsK();
  // Handled before any node id is looked at. An empty mesh still goes through runUpdate, so the
  // change to an empty outline is reported like any other rebuild.
  if (ni == 0 || nj == 0 || nk == 0) {
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] { m_result.reset(0); });
    return;
  }
  const std::size_t endNodeId = topology.getEndNodeId();
  checkIdRange(ni, nj, nk, endNodeId);

  // The counts as the skin walk refuses them.
  KxGridCounts::of("skin", topology);

  // The skin's faces, gathered before the result changes; the walk checks every node id it reads,
  // so every id kept is below endNodeId and every cell id below ni nj nk, both within 32 bits.
  const KxNodeIdRange nodeIds(0, endNodeId);
  // The product cannot overflow here, since checkIdRange has bounded it.
  const bool parallel = m_parallel && ni * nj * nk >= kMinParallelCells;
  // Each thread builds its own walk on its first call of local() and reuses it for later slabs, so
  // threads share no walk state.
  tbb::enumerable_thread_specific<KxHexahedronIjkFaceWalk> walks(
      [&] { return KxHexahedronIjkFaceWalk(topology, filter, nodeIds); });
  const std::vector<std::vector<SkinFace>> slabs = kxWalkSlabs<std::vector<SkinFace>>(
      ni, parallel, [&](std::size_t i0, std::size_t i1, std::vector<SkinFace>& out) {
        walks.local().run(i0, i1, [&out](const std::size_t* ids, std::size_t cell) {
          out.push_back({{static_cast<std::uint32_t>(ids[0]), static_cast<std::uint32_t>(ids[1]),
                          static_cast<std::uint32_t>(ids[2]), static_cast<std::uint32_t>(ids[3])},
                         static_cast<std::uint32_t>(cell)});
        });
      });
  std::size_t numFaces = 0;
  for (const std::vector<SkinFace>& slab : slabs) numFaces += slab.size();

  runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
    // Where each edge is shared by two faces, F quadrangles have 4F / 2 edges: a single cell has 6
    // faces and 12 edges.
    m_result.reset(2 * numFaces);
    for (const std::vector<SkinFace>& slab : slabs) {
      for (const SkinFace& face : slab) {
        for (std::size_t j = 0; j < 4; ++j) {
          // The modulo closes the loop: j = 3 joins ids[3] to ids[0]. Two cells in a row have 10
          // skin faces and 20 distinct edges; the 4 edges around their common facet are met from
          // both cells and drop out, which leaves 16 lines.
          m_result.toggleEdge(face.ids[j], face.ids[(j + 1) % 4], face.cell);
        }
      }
    }
    // Must follow the last toggle, because any later face could still remove an edge.
    m_result.buildLines(m_mesh.getGeometry());
  });
}

template <typename R, typename Set>
const R& KxOutlineExtractHexahedronIjk::mapSet(const Set& dataSet, R* result) {
  // Passing the topology's stamp ties a carried set to the outline it was filled for, so a rebuilt
  // outline leads to a refill even if the data set is unchanged.
  return carryDataSet(
      *result, dataSet, m_result.getTopology().getTimeStamp(), KxCarryCallback::Announce,
      [&] { kxFillFromSourceIds(*result, dataSet, m_result.getNodeIds(), m_result.getCellIds()); });
}

const KiScalardSetI& KxOutlineExtractHexahedronIjk::extractScalarSet(
    const KiScalardSetIjk& dataSet) {
  // Comes before addScalarSet, so that a throw here leaves the result without a new set.
  checkBindingOf(dataSet);
  const KiHexahedronTopologyExplicitIjk& t = m_mesh.getTopology();
  // The recorded ids are single numbers while this set is addressed by i, j, k; the view
  // translates with the current cell counts.
  const KxDataSetIFromIjk<double> view(dataSet, t.getNumCellsI(), t.getNumCellsJ(),
                                       t.getNumCellsK());
  return mapSet(view, m_result.addScalarSet(dataSet.getName(), dataSet.getBinding()));
}

const KiScalardSetI& KxOutlineExtractHexahedronIjk::extractScalarSet(const KiScalardSetI& dataSet) {
  checkBindingOf(dataSet);
  // This set is already addressed by a single id, so it needs no view.
  return mapSet(dataSet, m_result.addScalarSet(dataSet.getName(), dataSet.getBinding()));
}

const KiVec3dSetI& KxOutlineExtractHexahedronIjk::extractVec3Set(const KiVec3dSetIjk& dataSet) {
  checkBindingOf(dataSet);
  const KiHexahedronTopologyExplicitIjk& t = m_mesh.getTopology();
  const KxDataSetIFromIjk<KbVec3<double>> view(dataSet, t.getNumCellsI(), t.getNumCellsJ(),
                                               t.getNumCellsK());
  return mapSet(view, m_result.addVec3Set(dataSet.getName(), dataSet.getBinding()));
}

const KiVec3dSetI& KxOutlineExtractHexahedronIjk::extractVec3Set(const KiVec3dSetI& dataSet) {
  checkBindingOf(dataSet);
  return mapSet(dataSet, m_result.addVec3Set(dataSet.getName(), dataSet.getBinding()));
}
