// The state and steps of one polyhedral-to-linear conversion, and the data-set mapping onto it.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "framework/KxFacet.h"
#include "framework/KxHashTable.h"
#include "framework/KxNodeIdRange.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeVolumeCellSetI.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KeXtractedGeometry.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

// A conversion runs beginExtract, addCell per accepted cell in cell order, then endExtract. It
// writes into the cell set and geometry given to beginExtract and into lists of its own that
// only endExtract publishes, so the data-set mapping keeps reading the last completed
// conversion when one fails half-way (the owner commits the cells and geometry likewise).
class KxTessellatedVolumeExtractTool {
 public:
  // Facet index of a new-node source that stands for the centre of the whole cell.
  static constexpr std::size_t kCellCentre = static_cast<std::size_t>(-1);
  // (input cell, facet or kCellCentre) of one new node.
  using NodeSource = std::pair<std::size_t, std::size_t>;

  // Asks the mesh once for its topology and geometry; both must outlive the tool.
  explicit KxTessellatedVolumeExtractTool(const KiVolumeMeshUnstructured& mesh);
  KxTessellatedVolumeExtractTool(const KxTessellatedVolumeExtractTool&) = delete;
  KxTessellatedVolumeExtractTool& operator=(const KxTessellatedVolumeExtractTool&) = delete;

  // Gives the cell set the input's node-id range, sizes the geometry to the input's end node id
  // with the input coordinates at their ids ((0,0,0) below the begin id), and resets the facet
  // table and the pending lists. Both objects must stay alive until endExtract.
  void beginExtract(KeVolumeCellSetI& cells, KeXtractedGeometryI& geometry);
  // Copies a linear cell, splits any other. @throw std::out_of_range when the cell or one of its
  // facets names a node id outside the input's range.
  void addCell(const KiVolumeCell& cell, std::size_t cellIndex);
  // Splits a cell around its centroid, facet by facet.
  void splitCell(const KiVolumeCell& cell, std::size_t cellIndex);
  // Publishes the parent list and new-node sources of the conversion for the data-set mapping.
  void endExtract();

  // The values of the input set mapped onto the last conversion: PER_NODE one per result node,
  // else one per result cell. @throw std::out_of_range when a recorded cell is no longer in the
  // topology, lost a recorded facet or names a node id outside the recorded range.
  template <typename T>
  std::vector<T> mapValues(const KiDataSetI<T>& input) const;
  // Fill result (emptied first) with mapValues, computed before result is touched.
  void mapScalarSet(const KiScalardSetI& input, KeXtractedScalarSetI<double>& result) const;
  void mapVec3Set(const KiVec3dSetI& input, KeXtractedVec3SetI<KbVec3<double>>& result) const;
  // Replaces the values of result (statistics forgotten, new stamp).
  template <typename T, typename Result>
  static void storeValues(const std::vector<T>& values, Result& result) {
    result.clear();
    result.reserve(values.size());
    for (const T& v : values) result.append(v);
  }

  // The topology the mesh gave at construction.
  const KiVolumeTopologyExplicitI& getTopology() const { return m_topology; }
  // The input cell of every result cell of the last conversion.
  const std::vector<std::size_t>& getParents() const { return m_parents; }
  // The source of every new node of the last conversion, in node-id order.
  const std::vector<NodeSource>& getNewNodeSources() const { return m_sources; }

 private:
  using FacetTable = KxHashTable<KxFacet, KxFacet::computeHashCode>;

  template <typename T>
  std::vector<T> mapNodeValues(const KiDataSetI<T>& input) const;
  template <typename T>
  std::vector<T> mapCellValues(const KiDataSetI<T>& input) const;
  // The input cell of a recorded cell index; std::out_of_range when the topology lost it.
  const KiVolumeCell* recordedCell(std::size_t cellIndex) const;

  const KiVolumeTopologyExplicitI& m_topology;
  const KiGeometryI& m_geometry;
  KeVolumeCellSetI* m_cells = nullptr;
  KeXtractedGeometryI* m_outGeometry = nullptr;
  // Of the last completed conversion.
  std::vector<std::size_t> m_parents;
  std::vector<NodeSource> m_sources;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_converted = false;
  // Of the conversion under way.
  std::vector<std::size_t> m_newParents;
  std::vector<NodeSource> m_newSources;
  std::size_t m_newBegin = 0;
  std::size_t m_newEnd = 0;
  FacetTable m_facets;
  KxFacet m_key;
  // Scratch lists, kept between cells to save allocations.
  std::vector<std::size_t> m_facetNodes;
  std::vector<std::size_t> m_cellNodes;
};
