// Cells before tessellation of the cell extraction.
#include "surface/KeCellTopologyBeforeTessellationI.h"

#include <algorithm>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"

KeCellTopologyBeforeTessellationI::~KeCellTopologyBeforeTessellationI() { release(); }

const KeXSurfaceCellBeforeTessellation* KeCellTopologyBeforeTessellationI::getCell(
    std::size_t cellId) const {
  if (m_lists.size() == 1) return m_lists.front().at(cellId);
  // The last list starting at or before cellId; empty lists share their base with the next.
  const std::size_t list = static_cast<std::size_t>(
      std::upper_bound(m_bases.begin(), m_bases.end() - 1, cellId) - m_bases.begin() - 1);
  return m_lists[list].at(cellId - m_bases[list]);
}

void KeCellTopologyBeforeTessellationI::release() {
  if (m_lists.size() > 1) {
    tbb::auto_partitioner partitioner;
    KxParallel::parallelFor(
        tbb::blocked_range<std::size_t>(0, m_lists.size(), 1),
        [this](const tbb::blocked_range<std::size_t>& r) {
          for (std::size_t l = r.begin(); l != r.end(); ++l) m_lists[l] = CellList();
        },
        partitioner);
  }
  m_lists.clear();
  m_bases.assign(1, 0);
}

void KeCellTopologyBeforeTessellationI::clear() {
  KeSurfaceTopologyBeforeTessellationI::clear();
  release();
}

void KeCellTopologyBeforeTessellationI::assign(CellList cells) {
  std::vector<CellList> lists;
  lists.push_back(std::move(cells));
  assign(std::move(lists));
}

void KeCellTopologyBeforeTessellationI::assign(std::vector<CellList> lists) {
  KeSurfaceTopologyBeforeTessellationI::clear();
  release();
  m_lists = std::move(lists);
  m_bases.resize(m_lists.size() + 1);
  for (std::size_t l = 0; l < m_lists.size(); ++l) m_bases[l + 1] = m_bases[l] + m_lists[l].size();
}
