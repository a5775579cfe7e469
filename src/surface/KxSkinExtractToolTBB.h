// Parallel face pass of the skin: one face table per chunk of cells, merged in order.
#pragma once

#include <memory>

#include <tbb/partitioner.h>

#include "surface/KxSkinExtractTool.h"

// The chunks run on the module's task arena. Each chunk owns its table, sized for the whole
// mesh; the merge walks them in the order they were appended. The partitioner is the tool's own
// (it replays the chunk-to-thread mapping between runs), so two extractors never share one.
class KxSkinExtractToolTBB : public KxSkinExtractTool {
 public:
  explicit KxSkinExtractToolTBB(const KiVolumeTopologyExplicitI& topology);
  // A copy gets a partitioner of its own.
  KxSkinExtractToolTBB(const KxSkinExtractToolTBB& other);
  ~KxSkinExtractToolTBB() override;

 protected:
  std::unique_ptr<KxHashTableForSkin> runFacePass() override;

 private:
  std::unique_ptr<tbb::affinity_partitioner> m_partitioner;
};
