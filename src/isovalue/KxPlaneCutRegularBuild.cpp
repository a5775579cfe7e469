// The build of the regular plane cut: per block of rows of cells the cases and counts, then the
// new nodes and the polygons.
#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"
#include "isovalue/KxPlaneCutRegular.h"
#include "isovalue/KxPlaneCutRegularTables.h"

namespace {

// Set bits of a mask of a few edges.
std::size_t popCount(unsigned mask) {
  std::size_t n = 0;
  for (; mask != 0; mask &= mask - 1) ++n;
  return n;
}

// Slot of local edge e of cell (i, j, k) among the cut edges, from the node rows' transitions
// and slots (read through plain pointers, which the passes' writes cannot alias).
struct SlotFinder {
  const kx_plane_cut::EdgeInfo* edges;
  const std::size_t* transitions;
  const std::size_t* edgeBase;
  const std::size_t* edgeBlockBase;
  std::size_t ni, nj;

  // A node row's slots hold its cut edge along i, if any, then those along j, then those along k.
  // With ni = 10, transition 4, 7 on the next row in j and 2 on the next in k, the edge along i
  // takes base, those along j at i = 4 to 6 take base + 1 to base + 3, and those along k at i = 2
  // and 3 take base + 4 and base + 5. The edge must be cut, or the subtraction can wrap.
  std::size_t operator()(int e, std::size_t i, std::size_t j, std::size_t k) const {
    const kx_plane_cut::EdgeInfo& info = edges[e];
    const std::size_t nodesJ = nj + 1;
    const std::size_t ii = i + static_cast<std::size_t>(info.lower[0]);
    const std::size_t jj = j + static_cast<std::size_t>(info.lower[1]);
    const std::size_t kk = k + static_cast<std::size_t>(info.lower[2]);
    const std::size_t r = jj + kk * nodesJ;
    const std::size_t t = transitions[r];
    const std::size_t base = edgeBlockBase[r / KxPlaneCutRegular::kRowBlock] + edgeBase[r];
    if (info.axis == 0) return base;
    // A transition of 0 or ni + 1 leaves the whole row on one side, so it has no cut edge along i.
    const std::size_t numX = t >= 1 && t <= ni ? 1 : 0;
    if (info.axis == 1) return base + numX + (ii - std::min(t, transitions[r + 1]));
    // In the last row of a layer, r + 1 is already the first row of the next layer in k, so no
    // edges along j are counted there.
    const std::size_t numY = jj < nj ? kx_plane_cut::absDiff(t, transitions[r + 1]) : 0;
    return base + numX + numY + (ii - std::min(t, transitions[r + nodesJ]));
  }
};

}  // namespace

// Cut.

unsigned KxPlaneCutRegular::caseOf(std::size_t i, std::size_t j, std::size_t k) const {
  // Bits 0 to 3 are the nodes of layer k, taken around the cell from (i, j), and bits 4 to 7 the
  // same four at k + 1; a set bit means below the level. With all four transitions at 4 and no
  // suffix, cell i = 3 has only its nodes at i below: 1 + 8 + 16 + 128 = 153.
  const std::size_t nodesJ = m_grid.nj + 1;
  const std::size_t r = j + k * nodesJ;
  const std::size_t* t = m_transitions.data();
  const bool suffix = m_suffix;
  auto below = [suffix](std::size_t at, std::size_t transition) {
    return suffix ? at >= transition : at < transition;
  };
  const unsigned id = static_cast<unsigned>(below(i, t[r])) |
                      static_cast<unsigned>(below(i + 1, t[r])) << 1 |
                      static_cast<unsigned>(below(i + 1, t[r + 1])) << 2 |
                      static_cast<unsigned>(below(i, t[r + 1])) << 3 |
                      static_cast<unsigned>(below(i, t[r + nodesJ])) << 4 |
                      static_cast<unsigned>(below(i + 1, t[r + nodesJ])) << 5 |
                      static_cast<unsigned>(below(i + 1, t[r + nodesJ + 1])) << 6 |
                      static_cast<unsigned>(below(i, t[r + nodesJ + 1])) << 7;
  // With all eight nodes below nothing is cut, just as with none, so both share case 0.
  return id == 255 ? 0 : id;
}

// Needs a filter and a cell inside its row's crossed run: m_accepted holds answers for no other
// cells, and an i before the run would wrap the index.
bool KxPlaneCutRegular::accepted(std::size_t i, std::size_t j, std::size_t k) const {
  const std::size_t c = j + k * m_grid.nj;
  return m_accepted[crossedBase(c) + (i - m_runFirst[c])] != 0;
}

// Without a filter the owner depends only on which neighbours exist, which the bounds tell, so a
// table lookup is enough. With one, an earlier neighbour may have been refused and the edge passes
// to a later cell, so each edge is tested.
unsigned KxPlaneCutRegular::ownedEdges(unsigned edgeMask, unsigned bounds, std::size_t i,
                                       std::size_t j, std::size_t k) const {
  if (m_filter == nullptr) return kx_plane_cut::cutTables().ownedEdges[bounds] & edgeMask;
  unsigned owned = 0;
  for (int e = 0; e < 12; ++e) {
    if (((edgeMask >> e) & 1u) != 0 && ownsEdge(e, i, j, k)) owned |= 1u << e;
  }
  return owned;
}

// Both bits of a direction are set when the grid is one cell thick there: nj = 1 gives 4 + 8 = 12
// for a row inside the grid in k.
unsigned KxPlaneCutRegular::rowBounds(std::size_t j, std::size_t k) const {
  return static_cast<unsigned>(j == 0) << 2 | static_cast<unsigned>(j + 1 == m_grid.nj) << 3 |
         static_cast<unsigned>(k == 0) << 4 | static_cast<unsigned>(k + 1 == m_grid.nk) << 5;
}

unsigned KxPlaneCutRegular::cellBounds(unsigned row, std::size_t i) const {
  return row | static_cast<unsigned>(i == 0) | static_cast<unsigned>(i + 1 == m_grid.ni) << 1;
}

// The cell owns the edge unless a cell earlier in the serial order holds it too, exists and is
// accepted. A cut edge of an accepted cell thus has exactly one owner, which lets the blocks count
// and number nodes independently.
bool KxPlaneCutRegular::ownsEdge(int e, std::size_t i, std::size_t j, std::size_t k) const {
  const kx_plane_cut::EdgeInfo& info = kx_plane_cut::cutTables().edges[e];
  const std::size_t at[3] = {i, j, k};
  const std::size_t counts[3] = {m_grid.ni, m_grid.nj, m_grid.nk};
  for (int b = 0; b < info.numBefore; ++b) {
    std::size_t cell[3];
    bool exists = true;
    for (int a = 0; a < 3; ++a) {
      const int d = info.before[b][a];
      // An earlier cell may still lie one step up in i if it lies one step down in j or k, so both
      // ends of the grid are tested. Adding a negative offset wraps to the right unsigned index,
      // and cell is used only when it exists.
      exists = exists && !(d < 0 && at[a] == 0) && !(d > 0 && at[a] + 1 >= counts[a]);
      cell[a] = at[a] + static_cast<std::size_t>(d);
    }
    // The edge is cut, so every cell holding it is crossed.
    if (exists && (m_filter == nullptr || accepted(cell[0], cell[1], cell[2]))) return false;
  }
  return true;
}

// Each block writes only its own entry b + 1, and blockBases then turns the counts into starts:
// blocks with 5, 0 and 7 nodes start at 0, 5 and 5, with 12 as the total. The later passes rely on
// these starts to write without overlap.
void KxPlaneCutRegular::countBlocks() {
  const Grid& g = m_grid;
  const std::size_t numRows = g.nj * g.nk;
  const std::size_t numCellBlocks = kx_plane_cut::numBlocks(numRows);
  m_blockNodes.resize(numCellBlocks + 1);
  m_blockPolygons.resize(numCellBlocks + 1);
  m_blockVertices.resize(numCellBlocks + 1);
  // One entry per crossed cell, of which only the accepted ones are filled; the later passes go
  // through forAcceptedCells and so never read the rest.
  m_cases.resize(m_cellBlockBase.back());
  const kx_plane_cut::CutTables& tables = kx_plane_cut::cutTables();
  KxParallel::forRanges(
      numCellBlocks, 1, runsInParallel(), [&](std::size_t firstBlock, std::size_t endBlock) {
        for (std::size_t b = firstBlock; b < endBlock; ++b) {
          std::size_t nodes = 0, polygons = 0, vertices = 0;
          for (std::size_t c = b * kRowBlock; c < std::min(numRows, (b + 1) * kRowBlock); ++c) {
            const std::size_t j = c % g.nj;
            const std::size_t k = c / g.nj;
            const unsigned bounds = rowBounds(j, k);
            forAcceptedCells(c, [&](std::size_t i, std::size_t n) {
              const unsigned id = caseOf(i, j, k);
              m_cases[n] = static_cast<std::uint8_t>(id);
              const kx_plane_cut::CaseInfo& info = tables.cases[id];
              nodes += popCount(ownedEdges(info.edgeMask, cellBounds(bounds, i), i, j, k));
              polygons += info.numPolygons;
              vertices += info.numPolygonVertices;
            });
          }
          m_blockNodes[b + 1] = nodes;
          m_blockPolygons[b + 1] = polygons;
          m_blockVertices[b + 1] = vertices;
        }
      });
  kx_plane_cut::blockBases(m_blockNodes);
  kx_plane_cut::blockBases(m_blockPolygons);
  kx_plane_cut::blockBases(m_blockVertices);
}

// Repeats the walk and the ownership test of countBlocks, so a block that starts at
// m_blockNodes[b] ends just where the next one starts. A change to the visiting order or to the
// ownership must be made for both passes alike.
void KxPlaneCutRegular::numberNodes(KeInterpolatedGeometryI& geometry, KbVec3<double>* coords) {
  const Grid& g = m_grid;
  const std::size_t numRows = g.nj * g.nk;
  const std::size_t nodesI = g.ni + 1;
  // Step in node index along i, j and k: ni = 4 and nj = 3 give 1, 5 and 20.
  const std::size_t strides[3] = {1, nodesI, nodesI * (g.nj + 1)};
  const double level = m_level;
  const kx_plane_cut::CutTables& tables = kx_plane_cut::cutTables();
  m_edgeNodes.resize(m_edgeBlockBase.back());
  std::size_t* edgeNodes = m_edgeNodes.data();
  const SlotFinder slotOf{
      tables.edges, m_transitions.data(), m_edgeBase.data(), m_edgeBlockBase.data(), g.ni, g.nj};
  KxParallel::forRanges(
      kx_plane_cut::numBlocks(numRows), 1, runsInParallel(),
      [&](std::size_t firstBlock, std::size_t endBlock) {
        for (std::size_t b = firstBlock; b < endBlock; ++b) {
          std::size_t node = m_blockNodes[b];
          for (std::size_t c = b * kRowBlock; c < std::min(numRows, (b + 1) * kRowBlock); ++c) {
            const std::size_t j = c % g.nj;
            const std::size_t k = c / g.nj;
            const unsigned bounds = rowBounds(j, k);
            forAcceptedCells(c, [&](std::size_t i, std::size_t n) {
              const kx_plane_cut::CaseInfo& info = tables.cases[m_cases[n]];
              const unsigned owned = ownedEdges(info.edgeMask, cellBounds(bounds, i), i, j, k);
              if (owned == 0) return;
              for (int v = 0; v < info.numEdges; ++v) {
                const int e = info.firstEdges[v];
                if (((owned >> e) & 1u) == 0) continue;
                // Only the owner writes a slot, so no two threads write the same one, while every
                // accepted cell holding the edge reads it in writePolygons.
                edgeNodes[slotOf(e, i, j, k)] = node;
                // The edge from its lower end a to b, as the general build interpolates it.
                const kx_plane_cut::EdgeInfo& edge = tables.edges[e];
                const std::size_t ai = i + static_cast<std::size_t>(edge.lower[0]);
                const std::size_t aj = j + static_cast<std::size_t>(edge.lower[1]);
                const std::size_t ak = k + static_cast<std::size_t>(edge.lower[2]);
                const std::size_t bi = ai + (edge.axis == 0 ? 1 : 0);
                const std::size_t bj = aj + (edge.axis == 1 ? 1 : 0);
                const std::size_t bk = ak + (edge.axis == 2 ? 1 : 0);
                const KbVec3<double> pa = g.coords.getGridCoord(ai, aj, ak);
                const KbVec3<double> pb = g.coords.getGridCoord(bi, bj, bk);
                const double va = KxPlaneFunctor::valueAt(g.normal, g.distance, pa);
                const double vb = KxPlaneFunctor::valueAt(g.normal, g.distance, pb);
                // The share of the way from a to b: va = -1, vb = 3 and level 0 give -1 / -4 =
                // 0.25, a quarter of the way. Equal values would divide by zero, so they put the
                // node on a. Reordering the arithmetic could round differently from the extractor
                // and break the bitwise match.
                const double factor = va != vb ? (va - level) / (va - vb) : 0.0;
                const std::size_t a = ai + aj * strides[1] + ak * strides[2];
                geometry.setEdge(node, a, a + strides[edge.axis], factor);
                coords[node] = pa - (pa - pb) * factor;
                ++node;
              }
            });
          }
        }
      });
}

// Must run after numberNodes has finished, since a cell can use nodes that a cell of another block
// owns. The lists must already have their final size, because the threads write into them through
// plain pointers.
void KxPlaneCutRegular::writePolygons(KeIsosurfTopologyBeforeTessellationI& topology) {
  const Grid& g = m_grid;
  const std::size_t numRows = g.nj * g.nk;
  const kx_plane_cut::CutTables& tables = kx_plane_cut::cutTables();
  KeIsosurfTopologyBeforeTessellationI::VertexLists& lists = topology.getVertexLists();
  std::size_t* nodeIds = lists.nodeIds.data();
  std::size_t* firstLocal = lists.firstLocal.data();
  std::size_t* secondLocal = lists.secondLocal.data();
  const std::size_t* edgeNodes = m_edgeNodes.data();
  const SlotFinder slotOf{
      tables.edges, m_transitions.data(), m_edgeBase.data(), m_edgeBlockBase.data(), g.ni, g.nj};
  KxParallel::forRanges(
      kx_plane_cut::numBlocks(numRows), 1, runsInParallel(),
      [&](std::size_t firstBlock, std::size_t endBlock) {
        // The parent is this thread's cell object of the view, as the general cut hands it out.
        const KiVolumeCell* parent = nullptr;
        for (std::size_t b = firstBlock; b < endBlock; ++b) {
          std::size_t vertex = m_blockVertices[b];
          std::size_t polygon = m_blockPolygons[b];
          for (std::size_t c = b * kRowBlock; c < std::min(numRows, (b + 1) * kRowBlock); ++c) {
            const std::size_t j = c % g.nj;
            const std::size_t k = c / g.nj;
            forAcceptedCells(c, [&](std::size_t i, std::size_t n) {
              const std::size_t id = i + c * g.ni;
              if (parent == nullptr) parent = m_topology->getCell(id);
              const kx_plane_cut::CaseInfo& info = tables.cases[m_cases[n]];
              for (std::size_t p = 0; p < info.numPolygons; ++p) {
                const std::size_t firstVertex = vertex;
                const std::size_t last = info.polygonBegin[p] + info.polygonSize[p];
                for (std::size_t v = info.polygonBegin[p]; v < last; ++v, ++vertex) {
                  const int e = info.edge[v];
                  nodeIds[vertex] = edgeNodes[slotOf(e, i, j, k)];
                  firstLocal[vertex] = kx_plane_cut::kEdgeNodes[e][0];
                  secondLocal[vertex] = kx_plane_cut::kEdgeNodes[e][1];
                }
                topology.assignCell(polygon++, parent, id, firstVertex, info.polygonSize[p]);
              }
            });
          }
        }
      });
}

void KxPlaneCutRegular::buildIsosurface(double level, const KiScalardSetI& scalarSet) {
  m_coordsWritten = false;
  if (m_general) {
    KxIsosurfExtractUnstructured::buildIsosurface(
        level,
        m_functor != nullptr ? static_cast<const KiScalardSetI&>(m_generalValues) : scalarSet);
    return;
  }
  KeIsosurfMeshBeforeTessellationI& result = editMeshBeforeTessellation();
  struct EndRun {
    const KiCellFilterI*& filter;
    ~EndRun() { filter = nullptr; }
  } endRun{m_filter};
  const bool crossed = !m_cellBlockBase.empty() && m_cellBlockBase.back() != 0;
  if (crossed) countBlocks();
  // The block totals are current only after countBlocks, hence crossed is tested first. Crossed
  // cells can still yield nothing when the filter refuses them all.
  if (!crossed || (m_blockPolygons.back() == 0 && m_blockNodes.back() == 0)) {
    result.reset(0);
    return;
  }
  // The result's storage is resized, not emptied first: what it holds at the new size is
  // overwritten below.
  const std::size_t numNodes = m_blockNodes.back();
  KeInterpolatedGeometryI& geometry = result.getInterpolatedGeometry();
  // Nodes, coordinates and polygon lists get their final size here, before the parallel passes
  // write into them by index.
  geometry.assignEdges(numNodes);
  KbVec3<double>* coords = geometry.assignCoords();
  KeIsosurfTopologyBeforeTessellationI& topology = result.getPolygonTopology();
  topology.resizeCells(m_blockPolygons.back(), m_blockVertices.back(), numNodes, runsInParallel());
  numberNodes(geometry, coords);
  writePolygons(topology);
  m_coordsWritten = true;
}

// The flag serves one call: the first after a build that wrote the coordinates has nothing left to
// do, and a later one goes to the extractor. General builds and empty results leave the flag unset
// and go there at once.
void KxPlaneCutRegular::updateGeometry() {
  if (!m_general && m_coordsWritten) {
    m_coordsWritten = false;
    return;
  }
  KxIsosurfExtractUnstructured::updateGeometry();
}
