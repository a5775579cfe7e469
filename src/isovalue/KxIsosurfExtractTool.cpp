// Isosurface engine: pass 1 (crossing cells) and pass 2 (polygons of the crossing cells).
#include "isovalue/KxIsosurfExtractTool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "isovalue/KeIsosurfMeshBeforeTessellationI.h"
#include "isovalue/KxSubTetrahedronCell.h"

namespace {

constexpr std::size_t kSeparator = static_cast<std::size_t>(-1);

// Clears the run inputs and the list when a run ends, also through an application exception.
class RunScope {
 public:
  explicit RunScope(std::vector<std::size_t>& list) : m_list(list) {}
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  ~RunScope() { m_list.clear(); }

 private:
  std::vector<std::size_t>& m_list;
};

}  // namespace

KxIsosurfExtractTool::KxIsosurfExtractTool(const KiVolumeTopologyExplicitI& topology)
    : m_topology(&topology) {}

KxIsosurfExtractTool::KxIsosurfExtractTool(const KxIsosurfExtractTool& other, RunInputs)
    : m_topology(other.m_topology),
      m_signs(other.m_signs),
      m_filter(other.m_filter),
      m_words(other.m_words) {}

KxIsosurfExtractTool::~KxIsosurfExtractTool() = default;

void KxIsosurfExtractTool::extract(KeIsosurfMeshBeforeTessellationI& result,
                                   std::vector<bool>& signs, const KiCellFilterI* filter) {
  extract(result, signs, nullptr, filter);
}

void KxIsosurfExtractTool::extract(KeIsosurfMeshBeforeTessellationI& result,
                                   std::vector<bool>& signs, const std::uint64_t* signWords,
                                   const KiCellFilterI* filter) {
  m_signs = &signs;
  m_filter = filter;
  m_result = &result;
  {
    RunScope scope(m_crossingCells);
    m_crossingCells.clear();
    if (signWords != nullptr) {
      m_words = signWords;
    } else {
      packSigns();
    }
    cutCrossingCells();
  }
  m_signs = nullptr;
  m_filter = nullptr;
  m_result = nullptr;
  m_words = nullptr;
}

void KxIsosurfExtractTool::findCrossingCells(std::vector<bool>& signs,
                                             const KiCellFilterI* filter) {
  m_signs = &signs;
  m_filter = filter;
  m_crossingCells.clear();
  packSigns();
  findCrossingCells();
  m_signs = nullptr;
  m_filter = nullptr;
}

void KxIsosurfExtractTool::findCrossingCells() {
  findCrossingCellsInRange(0, m_topology->getNumCells());
}

void KxIsosurfExtractTool::findCrossingCellsInRange(std::size_t first, std::size_t end) {
  if (first >= end) return;

  // A surface through r cells meets about r^(2/3) of them. Parallel bodies scan many ranges one
  // after another, so the list grows geometrically rather than to the exact new need each time.
  const auto expected =
      static_cast<std::size_t>(std::pow(static_cast<double>(end - first), 2.0 / 3.0));
  const std::size_t wanted = m_crossingCells.size() + expected;
  if (wanted > m_crossingCells.capacity()) {
    m_crossingCells.reserve(std::max(wanted, 2 * m_crossingCells.capacity()));
  }

  scanRange(first, end, [this](std::size_t id) { m_crossingCells.push_back(id); });
}

template <typename OnCrossing>
void KxIsosurfExtractTool::scanRange(std::size_t first, std::size_t end,
                                     OnCrossing&& onCrossing) {
  const std::size_t beginNodeId = m_topology->getBeginNodeId();
  const std::size_t numSigns = m_signs->size();
  const std::uint64_t* words = m_words;
  for (std::size_t id = first; id < end; ++id) {
    if (m_filter != nullptr && !m_filter->acceptCell(id)) continue;
    const KiVolumeCell* cell = m_topology->getCell(id);
    if (cell == nullptr) continue;
    const std::size_t numNodes = cell->getNumNodes();
    if (numNodes < 2) continue;
    // Some node below and some not. A node id outside the topology's range has no side: such a
    // cell never crosses (the unsigned difference also catches ids below the begin id), so pass
    // 2 never meets a bad id.
    std::uint64_t anyBelow = 0;
    std::uint64_t allBelow = 1;
    bool inRange = true;
    for (std::size_t i = 0; i < numNodes; ++i) {
      const std::size_t k = cell->getNodeIndex(i) - beginNodeId;
      if (k >= numSigns) {
        inRange = false;
        break;
      }
      const std::uint64_t below = (words[k >> 6] >> (k & 63)) & 1u;
      anyBelow |= below;
      allBelow &= below;
    }
    if (inRange && anyBelow != allBelow) onCrossing(id);
  }
}

void KxIsosurfExtractTool::cutCrossingCells() {
  const std::size_t beginNodeId = m_topology->getBeginNodeId();
  KxSubTetrahedronCell idTetrahedron;
  KxSubTetrahedronCell localTetrahedron;
  scanRange(0, m_topology->getNumCells(), [&](std::size_t id) {
    cutCell(id, beginNodeId, idTetrahedron, localTetrahedron);
  });
}

void KxIsosurfExtractTool::packSigns() {
  m_packedSigns.resize((m_signs->size() + 63) / 64);
  packSignWords(0, m_packedSigns.size());
  m_words = m_packedSigns.data();
}

void KxIsosurfExtractTool::packSignWords(std::size_t firstWord, std::size_t endWord) {
  const std::vector<bool>& signs = *m_signs;
  for (std::size_t w = firstWord; w < endWord; ++w) {
    const std::size_t first = 64 * w;
    const std::size_t end = std::min(first + 64, signs.size());
    std::uint64_t word = 0;
    auto it = signs.begin() + static_cast<std::ptrdiff_t>(first);
    for (std::size_t k = first; k < end; ++k, ++it) {
      word |= static_cast<std::uint64_t>(*it) << (k - first);
    }
    m_packedSigns[w] = word;
  }
}

void KxIsosurfExtractTool::buildPolygons() {
  const std::size_t beginNodeId = m_topology->getBeginNodeId();
  KxSubTetrahedronCell idTetrahedron;
  KxSubTetrahedronCell localTetrahedron;
  for (std::size_t id : m_crossingCells) cutCell(id, beginNodeId, idTetrahedron, localTetrahedron);
}

void KxIsosurfExtractTool::cutCell(std::size_t id, std::size_t beginNodeId,
                                   KxSubTetrahedronCell& idTetrahedron,
                                   KxSubTetrahedronCell& localTetrahedron) {
  const KiVolumeCell* cell = m_topology->getCell(id);
  // A count beyond what the cell wrote is not trusted.
  std::size_t numTetrahedra = cell->getSubTetrahedronNodesIndex(m_subTetrahedra);
  numTetrahedra = std::min(numTetrahedra, m_subTetrahedra.size() / 4);
  if (numTetrahedra == 0) {
    m_edges.clear();
    cell->getIsosurfTopology(cell->getMarchingCaseId(*m_signs, beginNodeId), m_edges);
    if (!m_edges.empty()) addPolygons(cell, id, *cell, nullptr, m_edges);
    return;
  }
  for (std::size_t t = 0; t < numTetrahedra; ++t) {
    const std::size_t* local = &m_subTetrahedra[4 * t];
    idTetrahedron.setNodeIds(cell->getNodeIndex(local[0]), cell->getNodeIndex(local[1]),
                             cell->getNodeIndex(local[2]), cell->getNodeIndex(local[3]));
    localTetrahedron.setNodeIds(local[0], local[1], local[2], local[3]);
    m_edges.clear();
    idTetrahedron.getIsosurfTopology(idTetrahedron.getMarchingCaseId(*m_signs, beginNodeId),
                                     m_edges);
    if (!m_edges.empty()) addPolygons(cell, id, idTetrahedron, &localTetrahedron, m_edges);
  }
}

void KxIsosurfExtractTool::addPolygons(const KiVolumeCell* parent, std::size_t parentCellIndex,
                                       const KiCell& idCell, const KiCell* localCell,
                                       const EdgePairs& edges) {
  KeIsosurfMeshBeforeTessellationI& result = *m_result;
  auto close = [&] {
    if (result.getNumPendingVertices() >= 3) {
      result.addPolygonCell(parent, parentCellIndex);
    } else {
      result.clearPendingPolygon();
    }
  };
  for (const auto& pair : edges) {
    if (pair.first == kSeparator && pair.second == kSeparator) {
      close();
      continue;
    }
    const std::size_t la = localCell ? localCell->getNodeIndex(pair.first) : pair.first;
    const std::size_t lb = localCell ? localCell->getNodeIndex(pair.second) : pair.second;
    result.addPolygonVertex(idCell.getNodeIndex(pair.first), idCell.getNodeIndex(pair.second), la,
                            lb);
  }
  close();
}
