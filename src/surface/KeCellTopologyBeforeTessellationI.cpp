// Cells before tessellation of the cell extraction.
#include "surface/KeCellTopologyBeforeTessellationI.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"

void KeCellTopologyBeforeTessellationI::CellList::shareVolumeCells(
    const std::shared_ptr<const std::vector<std::size_t>>& ids, std::size_t first,
    std::size_t count) {
  // The sizes are compared before std::equal runs, and the end of the shared range is checked too,
  // so neither sequence is read past its end. Any mismatch leaves the list with its own ids.
  if (count == 0 || volumeCells.size() != count || ids == nullptr || first + count > ids->size() ||
      !std::equal(volumeCells.begin(), volumeCells.end(), ids->begin() + first)) {
    return;
  }
  // Holding the shared pointer keeps the ids alive as long as this list; from here on cellsBegin
  // and numVolumeCells answer from the shared range.
  m_sharedCells = ids;
  m_sharedFirst = first;
  m_sharedCount = count;
  // Assigning an empty vector gives the storage back, where clear() would keep the capacity.
  volumeCells = std::vector<std::size_t>();
}

KeCellTopologyBeforeTessellationI::~KeCellTopologyBeforeTessellationI() { release(); }

const KeXSurfaceCellBeforeTessellation* KeCellTopologyBeforeTessellationI::getCell(
    std::size_t cellId) const {
  // If makeFacets throws, the flag stays unset, so the exception reaches the caller and the next
  // getCell tries again.
  if (m_topology != nullptr) std::call_once(*m_facetsMade, [this] { makeFacets(); });
  // The last list starting at or before cellId; empty lists share their base with the next.
  const std::size_t list =
      m_lists.size() == 1
          ? 0
          : static_cast<std::size_t>(std::upper_bound(m_bases.begin(), m_bases.end() - 1, cellId) -
                                     m_bases.begin() - 1);
  // With bases 0, 3, 3, 5, cell 3 is found in list 2 at position 0, past the empty list 1, and
  // cell 2 in list 0 at position 2.
  const std::size_t k = cellId - m_bases[list];
  if (m_topology != nullptr) return &m_facets[list][k];
  return &m_lists[list].surfaceCells[k];
}

// Needs a non-null m_topology, so it serves only lists of volume cells.
const KiVolumeCell& KeCellTopologyBeforeTessellationI::volumeCell(std::size_t cellId) const {
  const KiVolumeCell* cell = m_topology->getCell(cellId);
  if (cell == nullptr) {
    throw std::logic_error("KeCellTopologyBeforeTessellationI: the input topology lost cell " +
                           std::to_string(cellId));
  }
  return *cell;
}

void KeCellTopologyBeforeTessellationI::makeFacets() const {
  // Filled locally and moved into m_facets at the end, so a throw halfway leaves no partial set
  // behind.
  std::vector<KxBlockStore<KeXCellFacetBeforeTessellation>> facets(m_lists.size());
  for (std::size_t l = 0; l < m_lists.size(); ++l) {
    for (const std::size_t* c = m_lists[l].cellsBegin(); c != m_lists[l].cellsEnd(); ++c) {
      const std::size_t cellId = *c;
      const KiVolumeCell& cell = volumeCell(cellId);
      const std::size_t numFacets = cell.getNumFacets();
      for (std::size_t f = 0; f < numFacets; ++f)
        facets[l].emplace_back(*m_topology, cell, cellId, f);
    }
    // The bases were summed from numFacets when the lists were assigned. Another count now would
    // make getCell's positions point at the wrong facet or past the end.
    if (facets[l].size() != m_lists[l].numFacets) {
      throw std::logic_error(
          "KeCellTopologyBeforeTessellationI: the input cells changed their facets");
    }
  }
  m_facets = std::move(facets);
}

void KeCellTopologyBeforeTessellationI::readRun(std::size_t run, KxPolygonSink& sink) const {
  const CellList& list = m_lists[run];
  std::vector<std::size_t> triangles, ids;
  for (const std::size_t* c = list.cellsBegin(); c != list.cellsEnd(); ++c) {
    const std::size_t cellId = *c;
    const KiVolumeCell& cell = volumeCell(cellId);
    const std::size_t numNodes = cell.getNumNodes();
    const std::size_t numFacets = cell.getNumFacets();
    for (std::size_t f = 0; f < numFacets; ++f) {
      std::size_t numTriangles = 0;
      if (!list.allWhole) {
        // Sized anew for each facet, as three indices per triangle: a cell of 8 nodes gets 48
        // entries, room for 16 triangles, and one of 4 nodes gets the minimum of 24, room for 8.
        triangles.assign(std::max<std::size_t>(24, 6 * numNodes), 0);
        numTriangles = cell.getSubTriangleNodesIndex(f, triangles);
        if (3 * numTriangles > triangles.size()) {
          throw std::out_of_range(
              "tessellateShrunk: a cell reported more sub-triangles than it wrote");
        }
      }
      // Zero means the facet goes out whole, either because the list has no split facet and the
      // cell was not asked, or because the cell gave no sub-triangles.
      if (numTriangles == 0) {
        ids.clear();
        cell.appendNodesIndexOfFacet(f, ids);
        // A facet without ids of its own stands for the whole cell, as its facet object does.
        if (ids.empty()) {
          for (std::size_t i = 0; i < numNodes; ++i) ids.push_back(cell.getNodeIndex(i));
        }
        sink.polygon(cellId, ids.data(), ids.size());
        continue;
      }
      for (std::size_t t = 0; t < numTriangles; ++t) {
        // The sub-triangle entries are positions among the cell's own nodes; getNodeIndex turns
        // them into node ids of the input mesh, the same kind of id the whole facets pass on.
        const std::size_t corners[3] = {cell.getNodeIndex(triangles[3 * t]),
                                        cell.getNodeIndex(triangles[3 * t + 1]),
                                        cell.getNodeIndex(triangles[3 * t + 2])};
        sink.polygon(cellId, corners, 3);
      }
    }
  }
}

void KeCellTopologyBeforeTessellationI::release() {
  if (m_lists.size() > 1) {
    tbb::auto_partitioner partitioner;
    // Emptying each list and its facet objects inside the tasks spreads the freeing over the
    // threads, so the clear() calls below only drop empty shells. A single list is freed by those
    // calls directly.
    KxParallel::parallelFor(
        tbb::blocked_range<std::size_t>(0, m_lists.size(), 1),
        [this](const tbb::blocked_range<std::size_t>& r) {
          for (std::size_t l = r.begin(); l != r.end(); ++l) {
            m_lists[l] = CellList();
            // m_facets has no entries until the first getCell on volume cells, hence the bounds
            // test.
            if (l < m_facets.size()) m_facets[l] = KxBlockStore<KeXCellFacetBeforeTessellation>();
          }
        },
        partitioner);
  }
  m_lists.clear();
  m_facets.clear();
  // One zero entry must remain, because getNumCells reads the last base.
  m_bases.assign(1, 0);
  m_topology = nullptr;
  // A once_flag cannot be reset, so a new one is needed; with the old one, facets of the next
  // lists would never be made.
  m_facetsMade = std::make_unique<std::once_flag>();
}

void KeCellTopologyBeforeTessellationI::clear() {
  KeSurfaceTopologyBeforeTessellationI::clear();
  release();
}

void KeCellTopologyBeforeTessellationI::assign(std::vector<CellList> lists,
                                               const KiVolumeTopologyExplicitI* topology) {
  KeSurfaceTopologyBeforeTessellationI::clear();
  // Must come before the new members are set, since it empties the lists and nulls the topology.
  release();
  m_lists = std::move(lists);
  m_topology = topology;
  m_bases.resize(m_lists.size() + 1);
  // Relies on release having left the first base at 0. Lists of 3, 0 and 2 cells give 0, 3, 3, 5,
  // and the last entry is the cell count.
  for (std::size_t l = 0; l < m_lists.size(); ++l) m_bases[l + 1] = m_bases[l] + m_lists[l].size();
}
