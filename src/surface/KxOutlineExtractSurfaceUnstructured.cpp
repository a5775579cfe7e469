// Outline of unstructured surface meshes.
#include "surface/KxOutlineExtractSurfaceUnstructured.h"

#include <cmath>

#include "framework/KxCellIterator.h"
#include "framework/KxDeadCellFilter.h"
#include "framework/KxNodeIdRange.h"

// Extracts the boundary edges of an unstructured surface mesh as a line mesh, doing only the work
// that the change since the last call demands. A rebuild collects the accepted cells, enters their
// edges in m_lineTopology and tessellates what remains into m_lineResult; lighter changes reuse
// those stored edges or just move the nodes. Data sets are interpolated on the lines of the latest
// extraction, so extractOutline has to run first.
KxOutlineExtractSurfaceUnstructured::KxOutlineExtractSurfaceUnstructured(
    const KiSurfaceMeshUnstructured& mesh, KiTessellator* tessellator)
    : KxLineExtractor(mesh, tessellator), m_mesh(mesh), m_lineTopology(mesh.getTopology()) {
  m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
  // Watches the pointer as passed in, null included; a change here leaves the collected edges
  // valid.
  m_changes.watch(KxInput::Tessellator, static_cast<const KiTessellator*>(tessellator),
                  KxChange::Retessellate);
}

KxOutlineExtractSurfaceUnstructured::~KxOutlineExtractSurfaceUnstructured() = default;

const KiLineMeshUnstructured& KxOutlineExtractSurfaceUnstructured::extractOutline(
    const KiCellFilterI* cellFilter) {
  const KiSurfaceTopologyExplicitI& topology = m_mesh.getTopology();
  const KxDeadCellFilterScopeI scope(topology, cellFilter);
  const KiCellFilterI* filter = scope.get();
  // The filter has to be registered before classify(), otherwise a different filter would not
  // count as a change. If nothing changed, no branch runs and the previous result is returned.
  m_changes.setInput(KxInput::CellFilter, filter);
  const KxChange change = m_changes.classify();
  if (change == KxChange::Rebuild) {
    // Kept outside runUpdate because it throws on a bad node id, which leaves the edges and lines
    // of the last extraction in place.
    const std::vector<std::size_t> cells = acceptedCells(filter);
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
      buildLineTopology(cells);
      tessellate();
    });
  } else if (change == KxChange::Retessellate) {
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] { tessellate(); });
  } else if (change == KxChange::MoveNodes) {
    runUpdate(&m_changes, KxCallbackFlags::nodesMoved(),
              [&] { m_lineResult.updateGeometry(m_mesh.getGeometry()); });
  }
  return m_lineResult;
}

std::vector<std::size_t> KxOutlineExtractSurfaceUnstructured::acceptedCells(
    const KiCellFilterI* filter) const {
  const KiSurfaceTopologyExplicitI& topology = m_mesh.getTopology();
  const KxNodeIdRange range(topology);
  std::vector<std::size_t> cells;
  KxSurfaceCellFilterIterator it(topology, filter), last(topology, filter);
  last.toEnd();
  for (it.begin(); it != last; it.increment()) {
    const std::size_t cellId = static_cast<std::size_t>(it.getCurrent());
    const KiSurfaceCell* cell = topology.getCell(cellId);
    // Ids without a cell are dropped here, which lets buildLineTopology dereference getCell
    // without a check.
    if (cell == nullptr) continue;
    const std::size_t n = cell->getNumNodes();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t id = cell->getNodeIndex(i);
      if (!range.contains(id)) range.throwOutside(cellId, id);
    }
    cells.push_back(cellId);
  }
  return cells;
}

void KxOutlineExtractSurfaceUnstructured::buildLineTopology(const std::vector<std::size_t>& cells) {
  const KiSurfaceTopologyExplicitI& topology = m_mesh.getTopology();
  const double numCells = static_cast<double>(topology.getNumCells());
  // The size follows the total cell count, not the accepted one, and the root is cut to an integer
  // before the product: 10 cells give 4 * 3 = 12, 10000 give 400.
  m_lineTopology.reset(4 * static_cast<std::size_t>(std::sqrt(numCells)));
  for (std::size_t cellId : cells) {
    m_lineTopology.addCellEdges(*topology.getCell(cellId), cellId);
  }
  // Must follow the loop: an edge counts as boundary only once no further face can bring it again.
  m_lineTopology.buildCells();
}

// Reads the edges left by the last buildLineTopology, so it also serves a tessellator change on
// its own.
void KxOutlineExtractSurfaceUnstructured::tessellate() {
  setTessellatorInput();
  m_lineResult.tessellate(*getTessellator(), m_lineTopology);
}

const KiScalardSetI& KxOutlineExtractSurfaceUnstructured::extractScalarSet(
    const KiScalardSetI& dataSet) {
  auto* result = m_lineResult.addScalarSet(dataSet.getName(), dataSet.getBinding());
  // The stamp passed is that of the tessellated lines, not of the input mesh, as the values belong
  // to the line nodes and cells.
  return carryDataSet(*result, dataSet, m_lineResult.getTopology().getTimeStamp(),
                      KxCarryCallback::Announce,
                      [&] { m_lineResult.interpolateScalarSet(dataSet, *result); });
}

const KiVec3dSetI& KxOutlineExtractSurfaceUnstructured::extractVec3Set(const KiVec3dSetI& dataSet) {
  auto* result = m_lineResult.addVec3Set(dataSet.getName(), dataSet.getBinding());
  return carryDataSet(*result, dataSet, m_lineResult.getTopology().getTimeStamp(),
                      KxCarryCallback::Announce,
                      [&] { m_lineResult.interpolateVec3Set(dataSet, *result); });
}
