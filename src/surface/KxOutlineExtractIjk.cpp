// Outlines of regular, rectilinear and curvilinear volume meshes.
#include "surface/KxOutlineExtractIjk.h"

#include "framework/KxDeadCellFilter.h"
#include "structured/KxGeometryIFromIjk.h"

// Draws the cell edges at which the accepted part of a structured volume grid has an outward
// corner. extractOutline passes update the steps to refresh the lattice, move nodes or rebuild.
// Without a filter, buildBlock writes the twelve sides of the grid as polylines directly into the
// result; with one, walkFiltered examines each accepted cell and collects loose segments, which
// walkSlabs appends in order.
KiOutlineExtractIjk* KiOutlineExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxOutlineExtractVolumeRegular(mesh, parallel);
}

KiOutlineExtractIjk* KiOutlineExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxOutlineExtractVolumeRectilinear(mesh, parallel);
}

KiOutlineExtractIjk* KiOutlineExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                         bool parallel, KiTessellator*) {
  return new KxOutlineExtractVolumeCurvilinear(mesh, parallel);
}

KxOutlineExtractIjk::~KxOutlineExtractIjk() = default;

const KiLineMeshUnstructured& KxOutlineExtractIjk::extractOutline(
    const KiCellFilterIjk* cellFilter) {
  // The later steps test nothing but the filter taken from this scope, so dead cells can count
  // only through it. The scope must stay alive while that filter is in use.
  const KxDeadCellFilterScopeIjk scope(m_topology, cellFilter);
  const KiCellFilterIjk* filter = scope.get();
  return update(
      filter,
      // A view derived from the counts or the box follows a moved or resized mesh.
      [&](const KxBlock<3>::Counts& n) { m_lattice.update(n[0], n[1], n[2]); },
      [&] {
        // Recorded node ids are linear, the lattice is addressed by i, j, k. The ids were formed
        // with the same counts, as this step runs only when the geometry alone changed.
        const KxGeometryIFromIjk byId(m_lattice.get(), m_n[0], m_n[1], m_n[2]);
        m_result.updateCoords(byId);
      },
      [&] {
        if (filter == nullptr) {
          buildBlock();
        } else {
          // Cells are judged one by one, so slabs start at 0 and the closing call of walkSlabs,
          // with an empty range, adds nothing.
          walkSlabs(0, m_n[0], [&](std::size_t i0, std::size_t i1, std::vector<Segment>& out) {
            walkFiltered(*filter, i0, i1, out);
          });
        }
      });
}

std::size_t KxOutlineExtractIjk::addNode(const std::size_t (&p)[3]) {
  const std::size_t id = m_result.getNodeIds().size();
  m_result.getWritableGeometry().addCoord(m_lattice.get().getCoord(p[0], p[1], p[2]));
  // With ni = 2 and nj = 3, node (1, 2, 1) gets input id 1 + 3 * (2 + 4 * 1) = 19.
  m_result.getNodeIds().push_back(p[0] + (m_n[0] + 1) * (p[1] + (m_n[1] + 1) * p[2]));
  return id;
}

void KxOutlineExtractIjk::polyline(const std::size_t (&start)[3], int axis,
                                   const std::size_t (&cell)[3]) {
  std::size_t p[3] = {start[0], start[1], start[2]};
  std::size_t c[3] = {cell[0], cell[1], cell[2]};
  std::size_t previous = addNode(p);
  for (std::size_t t = 1; t <= m_n[axis]; ++t) {
    p[axis] = start[axis] + t;
    // Step t runs from node t - 1 to node t and so lies on cell t - 1; the other two cell indices
    // stay fixed.
    c[axis] = t - 1;
    m_result.getWritableTopology().addCell(previous, previous + 1);
    m_result.getCellIds().push_back(c[0] + m_n[0] * (c[1] + m_n[1] * c[2]));
    previous = addNode(p);
  }
}

void KxOutlineExtractIjk::buildBlock() {
  const std::size_t ni = m_n[0], nj = m_n[1], nk = m_n[2];
  const std::size_t cells = 4 * (ni + nj + nk);
  m_result.getWritableTopology().reserve(cells);
  m_result.getCellIds().reserve(cells);
  // Twelve polylines each have one node more than lines, so every corner is stored three times: 2
  // x 3 x 4 cells give 36 lines and 48 nodes.
  m_result.getNodeIds().reserve(cells + 12);
  m_result.getWritableGeometry().reserve(cells + 12);
  // The cell index beside a block side: 0 at the low side, n - 1 at the high one.
  auto side = [](std::size_t at, std::size_t n) { return at == 0 ? 0 : n - 1; };
  for (std::size_t i0 : {std::size_t{0}, ni}) {
    for (std::size_t j0 : {std::size_t{0}, nj}) {
      // The zero along the polyline's own axis is a placeholder that polyline overwrites at each
      // step.
      polyline({i0, j0, 0}, 2, {side(i0, ni), side(j0, nj), 0});
    }
  }
  for (std::size_t k0 : {std::size_t{0}, nk}) {
    for (std::size_t j0 : {std::size_t{0}, nj}) {
      polyline({0, j0, k0}, 0, {0, side(j0, nj), side(k0, nk)});
    }
  }
  for (std::size_t i0 : {std::size_t{0}, ni}) {
    for (std::size_t k0 : {std::size_t{0}, nk}) {
      polyline({i0, 0, k0}, 1, {side(i0, ni), 0, side(k0, nk)});
    }
  }
}

void KxOutlineExtractIjk::walkFiltered(const KiCellFilterIjk& filter, std::size_t i0,
                                       std::size_t i1, std::vector<Segment>& out) const {
  enum State { OUTSIDE, REFUSED, ACCEPTED };
  // Facet directions (-i, -j, -k, +i, +j, +k): direction d runs along axis d % 3.
  const std::size_t* n = m_n.data();
  const KiGeometryIjk& lattice = m_lattice.get();
  const auto nodeId = [&](const std::size_t(&p)[3]) {
    return p[0] + (n[0] + 1) * (p[1] + (n[1] + 1) * p[2]);
  };
  std::size_t c[3];
  for (c[0] = i0; c[0] < i1; ++c[0]) {
    for (c[1] = 0; c[1] < n[1]; ++c[1]) {
      for (c[2] = 0; c[2] < n[2]; ++c[2]) {
        // Refused cells are skipped, as a line is always attributed to an accepted cell.
        if (!filter.acceptCell(c[0], c[1], c[2])) continue;
        State state[6];
        for (int d = 0; d < 6; ++d) {
          const int a = d % 3;
          // Tested before the neighbour index is formed, so the filter is not asked about cells
          // outside the grid and c[a] - 1 cannot wrap below 0.
          if (d < 3 ? c[a] == 0 : c[a] + 1 >= n[a]) {
            state[d] = OUTSIDE;
            continue;
          }
          std::size_t nb[3] = {c[0], c[1], c[2]};
          nb[a] = d < 3 ? nb[a] - 1 : nb[a] + 1;
          state[d] = filter.acceptCell(nb[0], nb[1], nb[2]) ? ACCEPTED : REFUSED;
        }
        for (int e = 0; e < 5; ++e) {
          for (int g = e + 1; g < 6; ++g) {
            // Opposite facets share no edge, which leaves 12 of the 15 pairs, one for each edge of
            // the cell. Flat stretches and inward corners give no line, because there each
            // accepted cell at the edge has an accepted neighbour across one of the two facets.
            if (g == e + 3 || state[e] == ACCEPTED || state[g] == ACCEPTED) continue;
            const int ae = e % 3, ag = g % 3;
            // Only if both neighbours are inside the grid is the diagonal cell inside too. If it
            // is accepted, two accepted cells touch along this edge alone and neither draws it; a
            // drawn edge thus belongs to a single accepted cell.
            if (state[e] == REFUSED && state[g] == REFUSED) {
              std::size_t diagonal[3] = {c[0], c[1], c[2]};
              diagonal[ae] = e < 3 ? diagonal[ae] - 1 : diagonal[ae] + 1;
              diagonal[ag] = g < 3 ? diagonal[ag] - 1 : diagonal[ag] + 1;
              if (filter.acceptCell(diagonal[0], diagonal[1], diagonal[2])) continue;
            }
            std::size_t a[3] = {c[0], c[1], c[2]};
            if (e >= 3) ++a[ae];
            if (g >= 3) ++a[ag];
            std::size_t b[3] = {a[0], a[1], a[2]};
            // The axes 0, 1 and 2 sum to 3, so the subtraction yields the one the edge runs along.
            // For cell (2, 1, 0) with e = 1 (-j) and g = 3 (+i), a is node (3, 1, 0) and b is (3,
            // 1, 1).
            ++b[3 - ae - ag];
            out.push_back({c[0] + n[0] * (c[1] + n[1] * c[2]), nodeId(a), nodeId(b),
                           lattice.getCoord(a[0], a[1], a[2]), lattice.getCoord(b[0], b[1], b[2])});
          }
        }
      }
    }
  }
}
