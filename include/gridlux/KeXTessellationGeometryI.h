// Output geometry of a tessellation: coordinates plus parametric coordinates and source nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeWGeometryI.h"
#include "gridlux/KeXtractedGeometry.h"

/// Nodes written by a tessellator. Node i has a coordinate, and, when the tessellator records
/// them, a parametric coordinate in the parent input cell and the input node it copies
/// (SIZE_MAX for a node created inside a cell). Source nodes take 32 bits each while every one
/// fits; parametric coordinates take no room while every one is (+0, +0, +0), as for nodes that
/// copy the nodes of a cell kept whole. One thread at a time.
class GRIDLUX_API KeXTessellationGeometryI : public KeWGeometryI, public KeXtractedGeometry {
 public:
  /// Empty, fresh stamp.
  KeXTessellationGeometryI();
  /// Deep copy that keeps the stamp and the bounding box of the source.
  KeXTessellationGeometryI(const KeXTessellationGeometryI& other);
  KeXTessellationGeometryI& operator=(const KeXTessellationGeometryI& other);
  ~KeXTessellationGeometryI() override;

  /// Coordinate i; i must be below getSize().
  KbVec3<double> getCoord(std::size_t i) const override;
  std::size_t getSize() const override;

  void addCoord(const KbVec3<double>& point) override;
  void resizeCoords(std::size_t n) override;
  void setCoord(std::size_t i, const KbVec3<double>& point) override;
  void addParametricCoord(const KbVec3<double>& point) override;
  void resizeParametricCoords(std::size_t n) override;
  void setParametricCoord(std::size_t i, const KbVec3<double>& point) override;
  void addSourceNodeIndex(std::size_t inputNodeId) override;
  /// Parametric coordinate i; i must be below getNumParametricCoords().
  virtual KbVec3<double> getParametricCoord(std::size_t i) const;

  /// Empties coordinates, parametric coordinates and source nodes; new stamp, box invalid.
  void clear() override;

  std::size_t getNumParametricCoords() const {
    return m_parametricCoords.size() + m_zeroParametric;
  }
  std::size_t getNumSourceNodes() const {
    return m_wideSources ? m_sourceNodes.size() : m_narrowSources.size();
  }
  /// Input node that node i copies, or SIZE_MAX; i must be below getNumSourceNodes().
  std::size_t getSourceNodeIndex(std::size_t i) const;
  /// Reserves room for n nodes in every per-node vector.
  void reserve(std::size_t n);
  /// Reserves room for n nodes: coordinates and source nodes, parametric coordinates only when
  /// parametric is true.
  void reserve(std::size_t n, bool parametric);
  /// Marks coordinates rewritten in place: new stamp, bounding box invalid.
  void coordsChanged();
  /// Replaces every node at once: coordinates and source nodes (one per node, or none), no
  /// parametric coordinate; new stamp, bounding box invalid.
  void assignNodes(std::vector<KbVec3<double>> coords, std::vector<std::size_t> sourceNodes);
  /// The same with source nodes below UINT32_MAX, or UINT32_MAX for SIZE_MAX.
  void assignNarrowNodes(std::vector<KbVec3<double>> coords,
                         std::vector<std::uint32_t> sourceNodes);

 protected:
  /// "#Geometry I", the coordinates, then the parametric coordinates, one item per line.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  /// Moves the source nodes to 64 bits.
  void widenSources();
  /// Writes the parametric coordinates not stored yet (all zero) out.
  void storeParametric();
  void reserveSources(std::size_t n);
  void reserveParametric(std::size_t n);

  /// The parametric coordinates: while none but (+0, +0, +0) was added, only their number
  /// (m_zeroParametric, m_parametricCoords empty); then all of them.
  std::vector<KbVec3<double>> m_parametricCoords;
  std::size_t m_zeroParametric = 0;
  /// Room asked for the parametric coordinates while not stored.
  std::size_t m_parametricRoom = 0;
  /// The source nodes: 32 bits each (UINT32_MAX for SIZE_MAX) until one does not fit, then 64.
  std::vector<std::uint32_t> m_narrowSources;
  std::vector<std::size_t> m_sourceNodes;
  bool m_wideSources = false;
};
