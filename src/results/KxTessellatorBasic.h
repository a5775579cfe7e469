// Basic tessellator: copies cells (or their sub-triangles / sub-edges) and renumbers their nodes.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <vector>

#include "results/KxTessellatorBase.h"

// Never refines. Output nodes are the input nodes used, numbered densely in order of first use
// since the last begin; their coordinates are fetched once, at the end of the run.
class KxTessellatorBasic : public KxTessellatorBase {
 public:
  KxTessellatorBasic();
  KxTessellatorBasic(const KxTessellatorBasic& other);
  KxTessellatorBasic& operator=(const KxTessellatorBasic&) = default;
  ~KxTessellatorBasic() override;

  void beginSurfaceTessellation(KeWSurfaceTopologyExplicitI& topology,
                                KeWGeometryI& geometry) override;
  void endSurfaceTessellation() override;
  std::size_t tessellateSurfaceCell(const KiSurfaceCell* cell, const KiCell* parentCell) override;
  void beginLineTessellation(KeWLineTopologyExplicitI& topology, KeWGeometryI& geometry) override;
  void endLineTessellation() override;
  std::size_t tessellateLineCell(const KiLineCell* cell, const KiCell* parentCell) override;

  // Instances constructed and destroyed since load (lets tests check ownership).
  static std::size_t getCreationCount() { return s_created.load(); }
  static std::size_t getDestructionCount() { return s_destroyed.load(); }

 private:
  std::size_t mapNode(std::size_t inputNodeId);
  // Adds to topology the numSubCells sub-cells of arity (at most 3) local nodes listed in
  // m_subCellNodes, or the whole cell of numNodes nodes when there are none, over renumbered
  // nodes. Returns the number of cells added.
  template <typename Topology>
  std::size_t addMappedCells(Topology& topology, const KiCell* cell, std::size_t numNodes,
                             std::size_t arity, std::size_t numSubCells);
  void writeCoords();

  std::map<std::size_t, std::size_t> m_nodeMap;
  std::vector<std::size_t> m_subCellNodes;
  std::vector<std::size_t> m_outputIds;

  static std::atomic<std::size_t> s_created;
  static std::atomic<std::size_t> s_destroyed;
};
