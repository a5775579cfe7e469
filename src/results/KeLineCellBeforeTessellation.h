// Line cells before tessellation: edges of surface cells that remember their parent input cell.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KeXCell.h"
#include "gridlux/KiTopology.h"

// Weights and iso-parametric coordinates live in the parent's space, so tessellators evaluate
// the parent's shape functions along the edge.
class KeLineCellBeforeTessellation : public KeXLineCell {
 public:
  explicit KeLineCellBeforeTessellation(std::size_t parentCellIndex)
      : m_parentCellIndex(parentCellIndex) {}
  ~KeLineCellBeforeTessellation() override = default;

  // The parent input cell, read from the input topology on every call (may be null when the
  // application gives none).
  virtual const KiCell* getParentCell() const = 0;
  std::size_t getParentCellIndex() const { return m_parentCellIndex; }

  // The parent's weights. @throw std::logic_error without a parent
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override;
  // The parent's coordinate of its local node. @throw std::logic_error without a parent
  KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex) const override;

 protected:
  const KiCell& requireParent() const;

  std::size_t m_parentCellIndex;
};

// Parent taken from the input volume topology (borrowed).
class KeLineCellBeforeTessellationFromVolume : public KeLineCellBeforeTessellation {
 public:
  KeLineCellBeforeTessellationFromVolume(const KiVolumeTopologyExplicitI* topology,
                                         std::size_t parentCellIndex)
      : KeLineCellBeforeTessellation(parentCellIndex), m_topology(topology) {}
  const KiCell* getParentCell() const override { return m_topology->getCell(m_parentCellIndex); }

 protected:
  const KiVolumeTopologyExplicitI* m_topology;
};

// Parent taken from the input surface topology (borrowed).
class KeLineCellBeforeTessellationFromSurface : public KeLineCellBeforeTessellation {
 public:
  KeLineCellBeforeTessellationFromSurface(const KiSurfaceTopologyExplicitI* topology,
                                          std::size_t parentCellIndex)
      : KeLineCellBeforeTessellation(parentCellIndex), m_topology(topology) {}
  const KiCell* getParentCell() const override { return m_topology->getCell(m_parentCellIndex); }

 protected:
  const KiSurfaceTopologyExplicitI* m_topology;
};

// A straight edge between input nodes a < b; no sub-edges, so tessellators copy it whole.
template <typename From, typename Topology>
class KeSLineCellBeforeTessellation : public From {
 public:
  KeSLineCellBeforeTessellation(const Topology* topology, std::size_t parentCellIndex,
                                std::size_t a, std::size_t b)
      : From(topology, parentCellIndex), m_a(a), m_b(b) {}

  std::size_t getNumEdges() const override { return 1; }
  std::size_t getNumNodes() const override { return 2; }
  // a for 0, b otherwise.
  std::size_t getNodeIndex(std::size_t i) const override { return i == 0 ? m_a : m_b; }
  // Node 0 or 1 of the edge answers the parent's coordinate of node a or b; any other index is
  // the parent's own local node. @throw std::logic_error when the parent lacks the node
  KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex) const override;
  double getLength(const KiGeometryI* meshGeometry) const override {
    const KbVec3<double> d = meshGeometry->getCoord(m_b) - meshGeometry->getCoord(m_a);
    return d.length();
  }

 private:
  std::size_t m_a;
  std::size_t m_b;
};

class KeSLineCellBeforeTessellationFromVolume final
    : public KeSLineCellBeforeTessellation<KeLineCellBeforeTessellationFromVolume,
                                           KiVolumeTopologyExplicitI> {
 public:
  using KeSLineCellBeforeTessellation::KeSLineCellBeforeTessellation;
};

class KeSLineCellBeforeTessellationFromSurface final
    : public KeSLineCellBeforeTessellation<KeLineCellBeforeTessellationFromSurface,
                                           KiSurfaceTopologyExplicitI> {
 public:
  using KeSLineCellBeforeTessellation::KeSLineCellBeforeTessellation;
};

// An edge of a parent that splits into sub-cells: the cell's nodes are the parent's, and its one
// sub-edge joins the two parent-local ends, so tessellators walk the parent's own edge.
template <typename From, typename Topology>
class KeQLineCellBeforeTessellation : public From {
 public:
  KeQLineCellBeforeTessellation(const Topology* topology, std::size_t parentCellIndex)
      : From(topology, parentCellIndex) {}

  // Turns the input node ids a and b into parent-local ends taken from the candidates.
  // @return false when an end is not among the candidates (the cell is then unusable)
  virtual bool setEndNodes(std::size_t a, std::size_t b);
  // Parent-local node indices the ends are looked up in.
  virtual void getCandidateNodes(std::vector<std::size_t>& candidates) const = 0;

  std::size_t getNumEdges() const override { return this->requireParent().getNumEdges(); }
  std::size_t getNumNodes() const override { return this->requireParent().getNumNodes(); }
  std::size_t getNodeIndex(std::size_t i) const override {
    return this->requireParent().getNodeIndex(i);
  }
  // Writes the two local ends from the first element (growing a shorter vector); returns 1.
  std::size_t getSubEdgeNodesIndex(std::vector<std::size_t>& edgeNodes) const override;

  const std::vector<std::size_t>& getEnds() const { return m_ends; }

 protected:
  std::vector<std::size_t> m_ends;
};

class KeQLineCellBeforeTessellationFromVolume final
    : public KeQLineCellBeforeTessellation<KeLineCellBeforeTessellationFromVolume,
                                           KiVolumeTopologyExplicitI> {
 public:
  // The ends of the edge (a, b) met on facet of the parent; check isValid before use.
  KeQLineCellBeforeTessellationFromVolume(const KiVolumeTopologyExplicitI* topology,
                                          std::size_t parentCellIndex, std::size_t facet,
                                          std::size_t a, std::size_t b);
  // The parent's sub-triangle nodes of the facet.
  void getCandidateNodes(std::vector<std::size_t>& candidates) const override;
  bool isValid() const { return m_valid; }
  std::size_t getFacet() const { return m_facet; }

 private:
  std::size_t m_facet;
  bool m_valid;
};

class KeQLineCellBeforeTessellationFromSurface final
    : public KeQLineCellBeforeTessellation<KeLineCellBeforeTessellationFromSurface,
                                           KiSurfaceTopologyExplicitI> {
 public:
  KeQLineCellBeforeTessellationFromSurface(const KiSurfaceTopologyExplicitI* topology,
                                           std::size_t parentCellIndex, std::size_t a,
                                           std::size_t b);
  // The parent's sub-triangle nodes.
  void getCandidateNodes(std::vector<std::size_t>& candidates) const override;
  bool isValid() const { return m_valid; }

 private:
  bool m_valid;
};
