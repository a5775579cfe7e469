// A chosen surface cell of an input mesh, standing for itself before tessellation.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiTopology.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"

// Answers with the parent's nodes, node order, shape functions and sub-triangles. The parent is
// fetched from the input topology at every use, so a topology that refills one cell object at
// every getCell is read correctly. The topology is borrowed.
class KeXSurfaceCellBeforeTessellationFromSurface : public KeXSurfaceCellBeforeTessellation {
 public:
  KeXSurfaceCellBeforeTessellationFromSurface(const KiSurfaceTopologyExplicitI& topology,
                                              std::size_t cellId)
      : KeXSurfaceCellBeforeTessellation(cellId), m_topology(&topology) {}

  std::size_t getNumEdges() const override { return parent()->getNumEdges(); }
  std::size_t getNumNodes() const override { return parent()->getNumNodes(); }
  std::size_t getNodeIndex(std::size_t i) const override { return parent()->getNodeIndex(i); }
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override {
    parent()->getWeight(isoCoord, weights);
  }
  KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex) const override {
    return parent()->getIsoParametricCoord(nodeIndex);
  }
  std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& triangleNodes) const override {
    return parent()->getSubTriangleNodesIndex(triangleNodes);
  }
  const KiCell* getParentCell() const override { return parent(); }

 private:
  // @throw std::logic_error when the topology no longer has the cell
  const KiSurfaceCell* parent() const;

  const KiSurfaceTopologyExplicitI* m_topology;
};
