// Serial face pass of the skin.
#include "surface/KxSkinExtractTool.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "framework/KxBucketSort.h"
#include "surface/KeSkinTopologyBeforeTessellationI.h"

KxSkinExtractTool::KxSkinExtractTool(const KiVolumeTopologyExplicitI& topology,
                                     const KiGeometry& /*geometry*/)
    : m_topology(&topology) {
  m_changes.watch(KxInput::Topology, &topology, KxChange::Rebuild);
  m_changes.watch(KxInput::CellFilter, nullptr, KxChange::Rebuild);
}

bool KxSkinExtractTool::extract(KeSkinTopologyBeforeTessellationI& skin,
                                const KiCellFilterI* cellFilter) {
  if (!needsFacePass(cellFilter)) return false;
  const std::unique_ptr<KxSkinFaceOrder> faces = buildFaceOrder(cellFilter);
  store(skin, faces.get(), cellFilter);
  return true;
}

bool KxSkinExtractTool::needsFacePass(const KiCellFilterI* cellFilter) {
  m_changes.setInput(KxInput::CellFilter, cellFilter);
  return m_changes.classify() != KxChange::None;
}

void KxSkinExtractTool::store(KeSkinTopologyBeforeTessellationI& skin, const KxSkinFaceOrder* faces,
                              const KiCellFilterI* cellFilter) {
  if (faces != nullptr) {
    skin.addFaces(*faces);
  } else {
    skin.clear();
  }
  m_changes.setInput(KxInput::CellFilter, cellFilter);
  m_changes.record();
}

std::unique_ptr<KxSkinFaceOrder> KxSkinExtractTool::buildFaceOrder(
    const KiCellFilterI* cellFilter) {
  const FilterScope scope(m_cellFilter, cellFilter);
  std::unique_ptr<KxSkinFaceOrder> faces = runFacePass();
  if (faces != nullptr) checkOwnerCells(*faces);
  return faces;
}

std::unique_ptr<KxSkinFaces> KxSkinExtractTool::buildFaceTable(const KiCellFilterI* cellFilter) {
  const std::unique_ptr<KxSkinFaceOrder> order = buildFaceOrder(cellFilter);
  if (order == nullptr) return nullptr;
  std::vector<std::size_t> ids;
  auto keyOf = [&](const KxSkinFaceEntry& e) {
    ids.clear();
    m_topology->getCell(e.owner)->appendNodesIndexOfFacet(e.facet, ids);
    return KxSkinFace(e.owner, e.facet, ids.data(), ids.size());
  };
  if (order->isParallel()) {
    std::vector<std::vector<KxSkinFace>> runs;
    runs.reserve(order->getRuns().size());
    for (const KxSkinFaceOrder::Run& run : order->getRuns()) {
      runs.emplace_back();
      runs.back().reserve(run.size());
      for (const KxSkinFaceEntry& e : run) runs.back().push_back(keyOf(e));
    }
    return std::make_unique<KxSkinFaces>(std::move(runs));
  }
  // A chain lists its faces latest inserted first: inserted from the last, the table iterates
  // them in the order's order.
  auto table = std::make_unique<KxHashTableForSkin>();
  table->resetForCells(m_topology->getNumCells());
  table->reserve(order->size());
  for (auto run = order->getRuns().rbegin(); run != order->getRuns().rend(); ++run) {
    for (auto e = run->rbegin(); e != run->rend(); ++e) table->addOrErase(keyOf(*e));
  }
  return std::make_unique<KxSkinFaces>(std::move(table));
}

void KxSkinExtractTool::checkOwnerCells(const KxSkinFaceOrder& faces) const {
  const KxNodeIdRange nodeIds(*m_topology);
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::pair<std::size_t, std::size_t> bad{kNone, 0};
  for (const KxSkinFaceOrder::Run& run : faces.getRuns()) {
    const auto found = findBadOwner(run.data(), run.data() + run.size(), bad.first, nodeIds);
    if (found.first < bad.first) bad = found;
  }
  if (bad.first != kNone) nodeIds.throwOutside(bad.first, bad.second);
}

std::pair<std::size_t, std::size_t> KxSkinExtractTool::findBadOwner(
    const KxSkinFaceEntry* first, const KxSkinFaceEntry* end, std::size_t bound,
    const KxNodeIdRange& nodeIds) const {
  std::pair<std::size_t, std::size_t> bad{bound, 0};
  for (const KxSkinFaceEntry* face = first; face != end; ++face) {
    const std::size_t owner = face->owner;
    if (owner >= bad.first) continue;
    const KiVolumeCell* cell = m_topology->getCell(owner);
    if (cell == nullptr) continue;
    const std::size_t numNodes = cell->getNumNodes();
    for (std::size_t i = 0; i < numNodes; ++i) {
      const std::size_t id = cell->getNodeIndex(i);
      if (!nodeIds.contains(id)) {
        bad = {owner, id};
        break;
      }
    }
  }
  return bad;
}

namespace {

[[noreturn]] void throwTooManyFacets(std::size_t cell) {
  throw std::length_error("skin extraction: cell " + std::to_string(cell) +
                          " has 2^32 facets or more");
}

// The faces left in table as entries of the skin's order, sorted; numBuckets is the serial
// table's bucket count. A counting sort by bucket, then the faces of each bucket (a few, but the
// hash guarantees nothing) among themselves: a comparison sort of all the faces took several
// times as long.
template <typename Table>
KxSkinFaceOrder::Run sortedFaces(const Table& table, std::size_t numBuckets) {
  KxSkinFaceOrder::Run faces;
  faces.reserve(table.size());
  const auto buckets = static_cast<std::uint32_t>(numBuckets);
  table.forEach([&](const KxSkinFace& face) {
    faces.push_back(KxSkinFaceEntry{face.getOwnerCell(),
                                    static_cast<std::uint32_t>(face.facetIndex),
                                    KxFacet::computeHashCode()(face) % buckets});
  });
  // A lambda, not the function's address, so that the comparison is inlined.
  const auto before = [](const KxSkinFaceEntry& a, const KxSkinFaceEntry& b) {
    return KxSkinFaceOrder::comesBefore(a, b);
  };
  if (faces.size() >= UINT32_MAX) {
    std::sort(faces.begin(), faces.end(), before);
    return faces;
  }
  KxSkinFaceOrder::Run sorted = kxSortByBucket<KxSkinFaceOrder::Run>(
      faces.begin(), faces.end(), numBuckets, KxBucketOrder::Input,
      [](const KxSkinFaceEntry& face, std::size_t) { return face.bucket; });
  for (std::size_t begin = 0; begin < sorted.size();) {
    std::size_t end = begin + 1;
    while (end < sorted.size() && sorted[end].bucket == sorted[begin].bucket) ++end;
    if (end - begin > 16) {
      std::sort(sorted.begin() + begin, sorted.begin() + end, before);
    } else {
      for (std::size_t i = begin + 1; i < end; ++i) {
        const KxSkinFaceEntry face = sorted[i];
        std::size_t k = i;
        for (; k > begin && before(face, sorted[k - 1]); --k) sorted[k] = sorted[k - 1];
        sorted[k] = face;
      }
    }
    begin = end;
  }
  return sorted;
}

template <typename Table>
KxSkinFaceOrder::Run serialPass(
    const KxSkinExtractTool& tool, std::size_t numCells, const KxNodeIdRange& nodeIds,
    void (KxSkinExtractTool::*insert)(Table&, std::size_t, std::size_t, std::vector<std::size_t>&,
                                      const KxNodeIdRange&, KxNodeIdFault*) const) {
  Table work;
  work.reset(numCells, nodeIds);
  std::vector<std::size_t> scratch;
  scratch.reserve(10);
  (tool.*insert)(work, 0, numCells, scratch, nodeIds, nullptr);
  return sortedFaces(
      work, KxHashTablePrimes::getBucketCount(KxHashTableForSkin::getExpectedFaces(numCells)));
}

}  // namespace

std::unique_ptr<KxSkinFaceOrder> KxSkinExtractTool::runFacePass() {
  const std::size_t numCells = m_topology->getNumCells();
  const KxNodeIdRange nodeIds(*m_topology);
  // The faces left are sorted into the order of a table of the hash's buckets, each bucket's
  // faces in the order the pass met them listed latest first, as if the pass had filled it.
  std::vector<KxSkinFaceOrder::Run> runs(1);
  if (KxSkinFaceTable::fits(numCells, nodeIds)) {
    runs[0] = serialPass<KxSkinFaceTable>(*this, numCells, nodeIds,
                                          &KxSkinExtractTool::insertFaces<KxSkinFaceTable>);
  } else {
    runs[0] = serialPass<KxSkinFaceTableWide>(*this, numCells, nodeIds,
                                              &KxSkinExtractTool::insertFaces<KxSkinFaceTableWide>);
  }
  return std::make_unique<KxSkinFaceOrder>(std::move(runs), false);
}

template <typename Table>
void KxSkinExtractTool::insertFaces(Table& table, std::size_t begin, std::size_t end,
                                    std::vector<std::size_t>& scratch, const KxNodeIdRange& nodeIds,
                                    KxNodeIdFault* fault) const {
  const KiCellFilterI* filter = m_cellFilter;
  // The faces of one cell are read first, their buckets fetched ahead while the application
  // lists the next facets, then go through the table in facet order.
  constexpr std::size_t kBatch = 8;
  typename Table::Pending pending[kBatch];
  std::size_t numPending = 0;
  auto flush = [&](std::size_t owner) {
    table.addOrErase(owner, pending, numPending);
    numPending = 0;
  };
  for (std::size_t id = begin; id < end; ++id) {
    if (filter != nullptr && !filter->acceptCell(id)) continue;
    const KiVolumeCell* cell = m_topology->getCell(id);
    // A topology that has no cell object for an id contributes nothing for it.
    if (cell == nullptr) continue;
    const std::size_t numFacets = cell->getNumFacets();
    if (numFacets > UINT32_MAX) throwTooManyFacets(id);
    for (std::size_t f = 0; f < numFacets; ++f) {
      scratch.clear();
      cell->appendNodesIndexOfFacet(f, scratch);
      // The ids actually appended count, not the returned number, which a cell may misreport.
      // The table checks them against the node range as it reads them.
      const std::size_t* ids = scratch.data();
      const std::size_t count = scratch.size();
      bool inside;
      if (count <= 4) {
        // The faces of linear cells, their count a constant of the inlined read.
        typename Table::Pending& face = pending[numPending];
        if (count == 4) {
          inside = table.readFace(f, ids, 4, face);
        } else if (count == 3) {
          inside = table.readFace(f, ids, 3, face);
        } else {
          inside = table.readFace(f, ids, count, face);
        }
        if (inside && ++numPending == kBatch) flush(id);
      } else {
        flush(id);
        inside = table.addOrErase(id, f, ids, count);
      }
      if (!inside) {
        const std::size_t outside = nodeIds.findOutside(ids, count);
        if (fault == nullptr) nodeIds.throwOutside(id, ids[outside]);
        fault->record(id, ids[outside]);
        return;
      }
    }
    flush(id);
  }
}

template void KxSkinExtractTool::insertFaces<KxSkinFaceTable>(KxSkinFaceTable&, std::size_t,
                                                              std::size_t,
                                                              std::vector<std::size_t>&,
                                                              const KxNodeIdRange&,
                                                              KxNodeIdFault*) const;
template void KxSkinExtractTool::insertFaces<KxSkinFaceTableWide>(KxSkinFaceTableWide&, std::size_t,
                                                                  std::size_t,
                                                                  std::vector<std::size_t>&,
                                                                  const KxNodeIdRange&,
                                                                  KxNodeIdFault*) const;
