// Outline of hexahedron-ijk volume meshes through their skin.
#include "surface/KxOutlineExtractHexahedronIjk.h"

#include <climits>
#include <stdexcept>
#include <string>

#include "framework/KxDeadCellFilter.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KeXtractedDataSetIjk.h"
#include "structured/KxBindingCheck.h"
#include "structured/KxDataSetIFromIjk.h"
#include "surface/KxOutlineSetFill.h"
#include "surface/KxSkinExtractUnstructuredIjk.h"

namespace {

constexpr std::size_t kMaxId = INT_MAX;

// Refuses cell counts or node ids that the 32-bit id sets cannot hold; counted without overflow.
void checkIdRange(std::size_t ni, std::size_t nj, std::size_t nk, std::size_t endNodeId) {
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
  m_changes.watchMesh(&mesh.getTopology(),
                      &static_cast<const KiMeshUnstructured&>(mesh).getGeometry());
}

KxOutlineExtractHexahedronIjk::~KxOutlineExtractHexahedronIjk() = default;

const KiLineMeshUnstructured& KxOutlineExtractHexahedronIjk::extractOutline(
    const KiCellFilterIjk* cellFilter) {
  const KxDeadCellFilterScopeIjk scope(m_mesh.getTopology(), cellFilter);
  const KiCellFilterIjk* filter = scope.get();
  m_changes.setInput(KxInput::CellFilter, filter);
  const KxChange change = m_changes.classify();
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
  if (ni == 0 || nj == 0 || nk == 0) {
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] { m_result.reset(0); });
    return;
  }
  const std::size_t endNodeId = topology.getEndNodeId();
  checkIdRange(ni, nj, nk, endNodeId);

  // The skin and both id sets belong to this call; the skin checks every node id it reads.
  KxSkinExtractHexahedronIjk skinExtract(m_mesh, m_parallel);
  const KiSurfaceMeshUnstructured& skin = skinExtract.extractSkin(filter);
  KeXtractedScalarSetIjk<int> cellIds("cellIds", KiDataSet::PER_CELL);
  cellIds.resize(ni, nj, nk);
  for (std::size_t k = 0; k < nk; ++k) {
    for (std::size_t j = 0; j < nj; ++j) {
      for (std::size_t i = 0; i < ni; ++i) {
        cellIds.set(i, j, k, static_cast<int>(i + ni * (j + nj * k)));
      }
    }
  }
  const KiScalardSetI& faceCells = skinExtract.extractScalarSet(cellIds);
  KeXtractedScalarSetI<int> nodeIds("nodeIds", KiDataSet::PER_NODE);
  nodeIds.resize(endNodeId);
  for (std::size_t n = 0; n < endNodeId; ++n) nodeIds.set(n, static_cast<int>(n));
  const KiScalardSetI& skinNodes =
      skinExtract.extractScalarSet(static_cast<const KiScalardSetI&>(nodeIds));

  runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
    const KiSurfaceTopologyExplicitI& faces = skin.getTopology();
    const std::size_t numFaces = faces.getNumCells();
    m_result.reset(2 * numFaces);
    for (std::size_t f = 0; f < numFaces; ++f) {
      const KiSurfaceCell* face = faces.getCell(f);
      const std::size_t n = face->getNumNodes();
      const std::size_t cell = static_cast<std::size_t>(faceCells.get(f));
      for (std::size_t j = 0; j < n; ++j) {
        m_result.toggleEdge(
            static_cast<std::size_t>(skinNodes.get(face->getNodeIndex(j))),
            static_cast<std::size_t>(skinNodes.get(face->getNodeIndex((j + 1) % n))), cell);
      }
    }
    m_result.buildLines(m_mesh.getGeometry());
  });
}

template <typename R, typename Set>
const R& KxOutlineExtractHexahedronIjk::mapSet(const Set& dataSet, R* result) {
  return carryDataSet(
      *result, dataSet, m_result.getTopology().getTimeStamp(), KxCarryCallback::Announce,
      [&] { kxFillFromSourceIds(*result, dataSet, m_result.getNodeIds(), m_result.getCellIds()); });
}

const KiScalardSetI& KxOutlineExtractHexahedronIjk::extractScalarSet(
    const KiScalardSetIjk& dataSet) {
  checkBindingOf(dataSet);
  const KiHexahedronTopologyExplicitIjk& t = m_mesh.getTopology();
  const KxDataSetIFromIjk<double> view(dataSet, t.getNumCellsI(), t.getNumCellsJ(),
                                       t.getNumCellsK());
  return mapSet(view, m_result.addScalarSet(dataSet.getName(), dataSet.getBinding()));
}

const KiScalardSetI& KxOutlineExtractHexahedronIjk::extractScalarSet(const KiScalardSetI& dataSet) {
  checkBindingOf(dataSet);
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
