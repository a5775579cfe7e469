// Serial face pass of the skin.
#include "surface/KxSkinExtractTool.h"

#include <algorithm>
#include <cstdint>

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
  const std::unique_ptr<KxSkinFaces> faces = buildFaceTable(cellFilter);
  store(skin, faces.get(), cellFilter);
  return true;
}

bool KxSkinExtractTool::needsFacePass(const KiCellFilterI* cellFilter) {
  m_changes.setInput(KxInput::CellFilter, cellFilter);
  return m_changes.classify() != KxChange::None;
}

void KxSkinExtractTool::store(KeSkinTopologyBeforeTessellationI& skin, const KxSkinFaces* faces,
                              const KiCellFilterI* cellFilter) {
  if (faces != nullptr) {
    skin.addFaces(*faces);
  } else {
    skin.clear();
  }
  m_changes.setInput(KxInput::CellFilter, cellFilter);
  m_changes.record();
}

std::unique_ptr<KxSkinFaces> KxSkinExtractTool::buildFaceTable(const KiCellFilterI* cellFilter) {
  const FilterScope scope(m_cellFilter, cellFilter);
  std::unique_ptr<KxSkinFaces> faces = runFacePass();
  if (faces != nullptr) checkOwnerCells(*faces);
  return faces;
}

void KxSkinExtractTool::checkOwnerCells(const KxSkinFaces& faces) const {
  const KxNodeIdRange nodeIds(*m_topology);
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::pair<std::size_t, std::size_t> bad{kNone, 0};
  faces.forEach([&](const KxSkinFace& face) {
    const auto found = findBadOwner(&face, &face + 1, bad.first, nodeIds);
    if (found.first < bad.first) bad = found;
  });
  if (bad.first != kNone) nodeIds.throwOutside(bad.first, bad.second);
}

std::pair<std::size_t, std::size_t> KxSkinExtractTool::findBadOwner(
    const KxSkinFace* first, const KxSkinFace* end, std::size_t bound,
    const KxNodeIdRange& nodeIds) const {
  std::pair<std::size_t, std::size_t> bad{bound, 0};
  for (const KxSkinFace* face = first; face != end; ++face) {
    const std::size_t owner = face->getOwnerCell();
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

std::unique_ptr<KxSkinFaces> KxSkinExtractTool::runFacePass() {
  const std::size_t numCells = m_topology->getNumCells();
  const KxNodeIdRange nodeIds(*m_topology);
  std::vector<KxSkinFace> left;
  {
    KxSkinFaceTable work;
    work.reset(numCells, nodeIds);
    std::vector<std::size_t> scratch;
    scratch.reserve(10);
    insertFaces(work, 0, numCells, scratch, nodeIds, nullptr);
    left.reserve(work.size());
    work.forEach([&](const KxSkinFace& face) { left.push_back(face); });
  }

  // The faces left go into a table of the hash's buckets, each bucket's faces in the order the
  // pass met them: its chains then list them latest first, as if the pass had filled it.
  auto table = std::make_unique<KxHashTableForSkin>();
  table->resetForCells(numCells);
  table->reserve(left.size());
  const auto numBuckets = static_cast<std::uint32_t>(table->getNumBuckets());
  struct Key {
    std::size_t owner;
    std::size_t facet;
    std::size_t index;
    std::uint32_t bucket;
  };
  std::vector<Key> keys;
  keys.reserve(left.size());
  for (std::size_t i = 0; i < left.size(); ++i) {
    const KxSkinFace& face = left[i];
    keys.push_back(Key{face.getOwnerCell(), face.facetIndex, i,
                       KxFacet::computeHashCode()(face) % numBuckets});
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.bucket != b.bucket) return a.bucket < b.bucket;
    if (a.owner != b.owner) return a.owner < b.owner;
    return a.facet < b.facet;
  });
  for (const Key& key : keys) table->addOrErase(left[key.index]);
  return std::make_unique<KxSkinFaces>(std::move(table));
}

void KxSkinExtractTool::insertFaces(KxSkinFaceTable& table, std::size_t begin, std::size_t end,
                                    std::vector<std::size_t>& scratch, const KxNodeIdRange& nodeIds,
                                    KxNodeIdFault* fault) const {
  const KiCellFilterI* filter = m_cellFilter;
  for (std::size_t id = begin; id < end; ++id) {
    if (filter != nullptr && !filter->acceptCell(id)) continue;
    const KiVolumeCell* cell = m_topology->getCell(id);
    // A topology that has no cell object for an id contributes nothing for it.
    if (cell == nullptr) continue;
    const std::size_t numFacets = cell->getNumFacets();
    for (std::size_t f = 0; f < numFacets; ++f) {
      scratch.clear();
      cell->appendNodesIndexOfFacet(f, scratch);
      // The ids actually appended count, not the returned number, which a cell may misreport.
      const std::size_t outside = nodeIds.findOutside(scratch.data(), scratch.size());
      if (outside != scratch.size()) {
        if (fault == nullptr) nodeIds.throwOutside(id, scratch[outside]);
        fault->record(id, scratch[outside]);
        return;
      }
      table.addOrErase(id, f, scratch.data(), scratch.size());
    }
  }
}
