// Parallel crossing-cell search on the module's task arena.
#include "isovalue/KxIsosurfExtractToolTBB.h"

#include "framework/KxParallel.h"

KxIsosurfExtractToolTBB::KxIsosurfExtractToolTBB(const KiVolumeTopologyExplicitI& topology)
    : KxIsosurfExtractTool(topology),
      m_partitioner(std::make_unique<tbb::affinity_partitioner>()) {}

KxIsosurfExtractToolTBB::KxIsosurfExtractToolTBB(KxIsosurfExtractToolTBB& other, tbb::split)
    : KxIsosurfExtractTool(other, RunInputs()) {}

KxIsosurfExtractToolTBB::~KxIsosurfExtractToolTBB() = default;

void KxIsosurfExtractToolTBB::operator()(const tbb::blocked_range<std::size_t>& range) {
  // Past a bad cell already met, nothing of this range can change what is thrown.
  if (m_fault->isRecordedBefore(range.begin())) return;
  findCrossingCellsInRange(range.begin(), range.end());
}

void KxIsosurfExtractToolTBB::join(KxIsosurfExtractToolTBB& right) {
  if (m_crossingCells.empty()) {
    m_crossingCells.swap(right.m_crossingCells);
    return;
  }
  m_crossingCells.insert(m_crossingCells.end(), right.m_crossingCells.begin(),
                         right.m_crossingCells.end());
}

void KxIsosurfExtractToolTBB::findCrossingCells() {
  const std::size_t numCells = m_topology->getNumCells();
  if (numCells == 0) return;
  KxNodeIdFault fault;
  struct Scope {
    KxNodeIdFault*& slot;
    ~Scope() { slot = nullptr; }
  } scope{m_fault};
  m_fault = &fault;
  KxParallel::parallelReduce(tbb::blocked_range<std::size_t>(0, numCells, 1), *this,
                             *m_partitioner);
  fault.throwIfAny(m_nodeIds);
}

void KxIsosurfExtractToolTBB::packSigns() {
  m_packedSigns.resize((m_signs->size() + 63) / 64);
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, m_packedSigns.size(), 1024),
      [this](const tbb::blocked_range<std::size_t>& words) {
        packSignWords(words.begin(), words.end());
      },
      partitioner);
  m_words = m_packedSigns.data();
}
