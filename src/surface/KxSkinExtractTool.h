// Face pass of the skin: every facet of every accepted cell through one face table.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "gridlux/KiCellFilter.h"
#include "gridlux/KiTopology.h"
#include "surface/KxHashTableForSkin.h"

// Serial face pass. The topology is borrowed; the cell filter is borrowed for one pass only.
class KxSkinExtractTool {
 public:
  explicit KxSkinExtractTool(const KiVolumeTopologyExplicitI& topology);
  KxSkinExtractTool(const KxSkinExtractTool&) = default;
  KxSkinExtractTool& operator=(const KxSkinExtractTool&) = delete;
  virtual ~KxSkinExtractTool() = default;

  // The faces left after the pass over the accepted cells (null filter: every cell), in a table
  // owned by the caller.
  std::unique_ptr<KxHashTableForSkin> buildFaceTable(const KiCellFilterI* cellFilter);

 protected:
  // The pass proper, with m_cellFilter set for its duration.
  virtual std::unique_ptr<KxHashTableForSkin> runFacePass();

  // Adds or erases every facet of the accepted cells of [begin, end) in increasing id order.
  // scratch receives the node ids of one facet at a time.
  void insertFaces(KxHashTableForSkin& table, std::size_t begin, std::size_t end,
                   std::vector<std::size_t>& scratch) const;

  const KiVolumeTopologyExplicitI* m_topology;
  const KiCellFilterI* m_cellFilter = nullptr;
};
