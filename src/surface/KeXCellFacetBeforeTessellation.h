// A facet of a chosen volume cell before tessellation, kept light for cell extractions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiTopology.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"

// Facet f of a parent volume cell, fetched again from the input topology at every use (a
// topology may refill one cell object at every getCell). A facet the parent keeps whole stores
// its node ids, up to four in the cell itself and more in one block of its own; a facet the
// parent splits into sub-triangles stores none and answers with the parent's nodes and
// sub-triangles, wound as the parent winds them. The topology is borrowed.
class KeXCellFacetBeforeTessellation : public KeXSurfaceCellBeforeTessellation {
 public:
  // parent is topology's cell parentCellIndex as just fetched.
  KeXCellFacetBeforeTessellation(const KiVolumeTopologyExplicitI& topology,
                                 const KiVolumeCell& parent, std::size_t parentCellIndex,
                                 std::size_t facet);
  KeXCellFacetBeforeTessellation(const KeXCellFacetBeforeTessellation& other);
  KeXCellFacetBeforeTessellation& operator=(const KeXCellFacetBeforeTessellation& other);
  KeXCellFacetBeforeTessellation(KeXCellFacetBeforeTessellation&&) noexcept = default;
  KeXCellFacetBeforeTessellation& operator=(KeXCellFacetBeforeTessellation&&) noexcept = default;
  ~KeXCellFacetBeforeTessellation() override = default;

  bool isKnownWhole() const override { return m_numIds != 0; }
  std::size_t getNumEdges() const override { return m_numIds; }
  std::size_t getNumNodes() const override;
  // @throw std::out_of_range when a whole facet has no node i
  std::size_t getNodeIndex(std::size_t i) const override;
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override;
  // The parent's coordinate of the parent node that sits at position i of this cell.
  // @throw std::logic_error when the facet's node is not a node of the parent
  KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex) const override;
  std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& triangleNodes) const override;
  const KiCell* getParentCell() const override { return parent(); }

  // The stored ids (none for a split facet).
  const std::size_t* getNodeIds() const { return m_more ? m_more.get() : m_ids; }
  std::size_t getNumNodeIds() const { return m_numIds; }
  std::size_t getFacet() const { return m_facet; }

 protected:
  // "Polygon Cell (" the stored ids separated by "," ")", no line end.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  static constexpr std::size_t kInlineIds = 4;

  // @throw std::logic_error when the topology no longer has the cell
  const KiVolumeCell* parent() const;
  void copyIds(const KeXCellFacetBeforeTessellation& other);

  const KiVolumeTopologyExplicitI* m_topology;
  std::uint32_t m_facet;
  std::uint32_t m_numIds = 0;
  std::size_t m_ids[kInlineIds] = {};
  std::unique_ptr<std::size_t[]> m_more;
};
