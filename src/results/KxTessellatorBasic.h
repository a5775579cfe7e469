// Basic tessellator: copies cells (or their sub-triangles / sub-edges) and renumbers their nodes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "results/KxTessellatorBase.h"

// Never refines. Output nodes are the input nodes used, numbered densely in order of first use
// since the last begin; their coordinates are fetched once, at the end of the run, in increasing
// input id. The node map is an array indexed by input id over the input topology's node range
// (ids beyond it, which a consistent mesh never names, go to an ordered map), so that a look-up
// costs one read.
class KxTessellatorBasic : public KxTessellatorBase {
 public:
  KxTessellatorBasic();
  KxTessellatorBasic(const KxTessellatorBasic& other);
  KxTessellatorBasic& operator=(const KxTessellatorBasic&) = default;
  ~KxTessellatorBasic() override;

  // Also notes the topology's node range for the node map.
  void setInput(const KiTopologyExplicitI& topology, const KiGeometryI& geometry) override;

  void beginSurfaceTessellation(KeWSurfaceTopologyExplicitI& topology,
                                KeWGeometryI& geometry) override;
  void endSurfaceTessellation() override;
  std::size_t tessellateSurfaceCell(const KiSurfaceCell* cell, const KiCell* parentCell) override;
  void beginLineTessellation(KeWLineTopologyExplicitI& topology, KeWGeometryI& geometry) override;
  void endLineTessellation() override;
  std::size_t tessellateLineCell(const KiLineCell* cell, const KiCell* parentCell) override;

  // Input ids the array covers at most (64 MB of map); larger ids use the map.
  static constexpr std::size_t kMaxArrayIds = std::size_t(1) << 24;

  // Instances constructed and destroyed since load (lets tests check ownership).
  static std::size_t getCreationCount() { return s_created.load(); }
  static std::size_t getDestructionCount() { return s_destroyed.load(); }

 private:
  std::size_t mapNode(std::size_t inputNodeId);
  // Forgets every mapped node.
  void clearNodeMap();
  // Adds to topology the numSubCells sub-cells of arity (at most 3) local nodes listed in
  // m_subCellNodes, or the whole cell of numNodes nodes when there are none, over renumbered
  // nodes. Returns the number of cells added.
  template <typename Topology>
  std::size_t addMappedCells(Topology& topology, const KiCell* cell, std::size_t numNodes,
                             std::size_t arity, std::size_t numSubCells);
  void writeCoords();

  // Output id of each input id below the array's size, kUnmapped when not used since the begin.
  // 32 bits halve the array that every first run fills; an output id that does not fit (after
  // 2^32 - 1 mapped nodes) goes to the map.
  static constexpr std::uint32_t kUnmapped = UINT32_MAX;
  std::vector<std::uint32_t> m_outputIds;
  // Input ids in output order (the dense ones, below kMaxArrayIds), and the input ids that the
  // array does not hold.
  std::vector<std::uint32_t> m_usedInputs;
  std::map<std::size_t, std::size_t> m_farNodes;
  std::size_t m_numMapped = 0;
  // Size of the array for the current input.
  std::size_t m_arrayIds = 0;
  std::vector<std::size_t> m_subCellNodes;
  std::vector<std::size_t> m_cellIds;

  static std::atomic<std::size_t> s_created;
  static std::atomic<std::size_t> s_destroyed;
};
