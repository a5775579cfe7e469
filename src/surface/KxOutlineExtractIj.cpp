// Outlines of regular, rectilinear and curvilinear surface meshes.
#include "surface/KxOutlineExtractIj.h"

#include <memory>

// Turns the border of the live, accepted cells of a two-dimensional grid into line cells, with the
// mesh kinds differing in the geometry view they own. extractOutline hands update the steps for
// refreshing that view, moving nodes and rebuilding. A rebuild uses either buildRim, which writes
// connected polylines straight into the result, or walkFiltered, which only collects segments for
// walkSlabs to append. Both rely on the cell counts in m_n, which update sets first.
KiOutlineExtractIj* KiOutlineExtractIj::getNewInstance(const KiSurfaceMeshRegular& mesh,
                                                       bool parallel, KiTessellator*) {
  return new KxOutlineExtractSurfaceRegular(mesh, parallel);
}

KiOutlineExtractIj* KiOutlineExtractIj::getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                                       bool parallel, KiTessellator*) {
  return new KxOutlineExtractSurfaceRectilinear(mesh, parallel);
}

KiOutlineExtractIj* KiOutlineExtractIj::getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                                       bool parallel, KiTessellator*) {
  return new KxOutlineExtractSurfaceCurvilinear(mesh, parallel);
}

KxOutlineExtractIj::KxOutlineExtractIj(const KiTopologyIj& topology, const KiGeometry& watched,
                                       std::unique_ptr<KxGeometryIFromIj> view, bool parallel)
    : KxOutlineExtractBlock(topology, watched, parallel), m_view(std::move(view)) {}

KxOutlineExtractIj::~KxOutlineExtractIj() = default;

const KiLineMeshUnstructured& KxOutlineExtractIj::extractOutline(const KiCellFilterIj* filter) {
  return update(
      filter,
      // The views keep box, axes and strides: refreshed for a moved or resized mesh.
      [&](const KxBlock<2>::Counts& n) { m_view->update(n[0], n[1]); },
      [&] { m_result.updateCoords(*m_view); },
      [&] {
        // Dead cells force the walk even without a filter, because buildRim tests no cell at all.
        if (filter == nullptr && !m_topology.hasDeadCells()) {
          buildRim();
        } else {
          // Slabs start at column 1 since each column is compared with the one before it. With ni
          // = 1 no inner column exists and only the closing call with begin == ni adds lines.
          walkSlabs(1, m_n[0], [&](std::size_t i0, std::size_t i1, std::vector<Segment>& out) {
            walkFiltered(filter, i0, i1, out);
          });
        }
      });
}

std::size_t KxOutlineExtractIj::addNode(std::size_t i, std::size_t j) {
  const std::size_t id = m_result.getNodeIds().size();
  m_result.getWritableGeometry().addCoord(m_view->getCoord(i, j));
  // A row has ni + 1 nodes: with ni = 4, node (2, 3) gets input id 2 + 5 * 3 = 17. The returned id
  // is instead the position in the result.
  m_result.getNodeIds().push_back(i + (m_n[0] + 1) * j);
  return id;
}

void KxOutlineExtractIj::polyline(std::size_t i0, std::size_t j0, int axis, std::size_t ci,
                                  std::size_t cj) {
  std::size_t previous = addNode(i0, j0);
  const std::size_t n = axis == 0 ? m_n[0] : m_n[1];
  for (std::size_t t = 1; t <= n; ++t) {
    // The index along the axis overwrites the argument passed in; the other one stays on the
    // side's row or column of cells.
    if (axis == 0) ci = t - 1;
    if (axis == 1) cj = t - 1;
    // Names a node that does not exist yet: the addNode at the end of the step must be the next
    // one added to get id previous + 1.
    m_result.getWritableTopology().addCell(previous, previous + 1);
    m_result.getCellIds().push_back(ci + m_n[0] * cj);
    previous = axis == 0 ? addNode(i0 + t, j0) : addNode(i0, j0 + t);
  }
}

void KxOutlineExtractIj::buildRim() {
  const std::size_t ni = m_n[0], nj = m_n[1];
  const std::size_t cells = 2 * (ni + nj);
  m_result.getWritableTopology().reserve(cells);
  m_result.getCellIds().reserve(cells);
  // Each of the four polylines has one node more than lines, so corners are stored twice: 4 x 3
  // cells give 14 lines and 18 nodes.
  m_result.getNodeIds().reserve(cells + 4);
  m_result.getWritableGeometry().reserve(cells + 4);
  polyline(0, 0, 0, 0, 0);
  polyline(0, nj, 0, 0, nj - 1);
  polyline(0, 0, 1, 0, 0);
  polyline(ni, 0, 1, ni - 1, 0);
}

bool KxOutlineExtractIj::isOn(const KiCellFilterIj* filter, std::size_t i, std::size_t j) const {
  // In a parallel walk this runs on several threads at once, so acceptCell must stand concurrent
  // calls. Both indices must lie inside the grid.
  return (filter == nullptr || filter->acceptCell(i, j)) && !m_topology.isDead(i, j);
}

void KxOutlineExtractIj::emit(std::vector<Segment>& out, std::size_t ia, std::size_t ja,
                              std::size_t ib, std::size_t jb, std::size_t ci,
                              std::size_t cj) const {
  // Writes only to the caller's vector, which lets slabs run side by side without touching
  // m_result.
  out.push_back({ci + m_n[0] * cj, ia + (m_n[0] + 1) * ja, ib + (m_n[0] + 1) * jb,
                 m_view->getCoord(ia, ja), m_view->getCoord(ib, jb)});
}

void KxOutlineExtractIj::walkFiltered(const KiCellFilterIj* filter, std::size_t begin,
                                      std::size_t end, std::vector<Segment>& out) const {
  const std::size_t ni = m_n[0], nj = m_n[1];
  // Inner edges: the one below node (i, j) to (i, j + 1) between cells (i - 1, j) and (i, j),
  // the one from (i, j) to (i + 1, j) between cells (i, j - 1) and (i, j).
  for (std::size_t i = begin; i < end; ++i) {
    // Starting at 1 keeps j - 1 valid; the edges this leaves out in row 0 and column 0 are added
    // by the rim passes.
    for (std::size_t j = 1; j < nj; ++j) {
      const bool on = isOn(filter, i, j);
      // Exactly one of the two cells is on, so if it is not this one it is the neighbour. With (1,
      // 1) on and (2, 1) off, i = 2 gives the line from node (2, 1) to (2, 2) for cell (1, 1).
      if (on != isOn(filter, i - 1, j)) emit(out, i, j, i, j + 1, on ? i : i - 1, j);
      if (on != isOn(filter, i, j - 1)) emit(out, i, j, i + 1, j, i, on ? j : j - 1);
    }
  }
  // Slabs of inner columns stop here, so the rim is emitted once, by the closing call.
  if (begin < ni) return;
  // Rows j = 0 and j = nj, with the inner edges of row 0 along J.
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t j0 = pass == 0 ? 0 : nj, row = pass == 0 ? 0 : nj - 1;
    for (std::size_t i = 1; i <= ni; ++i) {
      // Beyond the rim there is only the outside, so the cell's own state decides.
      if (isOn(filter, i - 1, row)) emit(out, i - 1, j0, i, j0, i - 1, row);
      // Limited to the first pass, or these inner edges would be emitted twice.
      if (pass == 0 && i < ni) {
        const bool on = isOn(filter, i, 0);
        if (on != isOn(filter, i - 1, 0)) emit(out, i, 0, i, 1, on ? i : i - 1, 0);
      }
    }
  }
  // Columns i = 0 and i = ni, with the inner edges of column 0 along I.
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t i0 = pass == 0 ? 0 : ni, col = pass == 0 ? 0 : ni - 1;
    for (std::size_t j = 1; j <= nj; ++j) {
      if (isOn(filter, col, j - 1)) emit(out, i0, j - 1, i0, j, col, j - 1);
      // Same restriction as for the rows: j = nj is the outer side, not an inner edge.
      if (pass == 0 && j < nj) {
        const bool on = isOn(filter, 0, j);
        if (on != isOn(filter, 0, j - 1)) emit(out, 0, j, 1, j, 0, on ? j : j - 1);
      }
    }
  }
}
