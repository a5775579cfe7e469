// The isosurface result before tessellation: polygons over nodes on cut input edges.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KeXMeshUnstructured.h"
#include "gridlux/KeXtractedMeshUnstructured.h"
#include "isovalue/KeIsosurfTopologyBeforeTessellationI.h"
#include "results/KeInterpolatedGeometryI.h"

// The extractor's result when the application gave no tessellator, and the input of the
// application's tessellator otherwise. Node k is the k-th distinct cut edge met (order of first
// use); polygons keep the marching tables' shapes (triangles to heptagons). Data sets carried onto
// the isosurface are attached here.
class KeIsosurfMeshBeforeTessellationI : public KeXSurfaceMeshUnstructured,
                                         public KeXtractedMeshUnstructured<double, KbVec3<double>> {
 public:
  KeIsosurfMeshBeforeTessellationI();
  // Same data sets, polygons, edges and coordinates, with the same node numbering.
  KeIsosurfMeshBeforeTessellationI(const KeIsosurfMeshBeforeTessellationI& other);
  KeIsosurfMeshBeforeTessellationI& operator=(const KeIsosurfMeshBeforeTessellationI&) = delete;
  ~KeIsosurfMeshBeforeTessellationI() override;

  // A new copy owned by the caller.
  KeIsosurfMeshBeforeTessellationI* getNewClone() const override;

  const KeInterpolatedGeometryI& getGeometry() const override { return m_geometry; }
  const KeIsosurfTopologyBeforeTessellationI& getTopology() const override { return m_topology; }
  KeInterpolatedGeometryI& getInterpolatedGeometry() { return m_geometry; }
  // For builders that place the polygons themselves.
  KeIsosurfTopologyBeforeTessellationI& getPolygonTopology() { return m_topology; }

  // Empties topology and geometry before a run over numInputCells cells; the edge hash is sized
  // for numInputCells^(2/3) edges, the polygon storage reserved for as many polygons.
  void reset(std::size_t numInputCells);
  // Makes room for the polygons of numCutCells cells before they are added one by one, so that
  // the storage grows in one step rather than by doubling: a cut cell of a linear mesh gives
  // about one polygon of up to six vertices and at most one new edge. Never shrinks; the edge
  // hash is sized again only while it holds no edge.
  void reserveForCutCells(std::size_t numCutCells);

  // Adds to the pending polygon the node on input edge (ga, gb), whose ends are the parent's
  // local nodes la and lb.
  void addPolygonVertex(std::size_t ga, std::size_t gb, std::size_t la, std::size_t lb) {
    const std::size_t node = m_geometry.addEdge(ga, gb);
    if (ga < gb) {
      m_topology.appendPendingVertex(node, la, lb);
    } else {
      m_topology.appendPendingVertex(node, lb, la);
    }
  }
  std::size_t getNumPendingVertices() const { return m_topology.getNumPendingNodes(); }
  // Closes the pending polygon into a cell of parent.
  void addPolygonCell(const KiVolumeCell* parent, std::size_t parentCellIndex) {
    m_topology.addPendingCell(parent, parentCellIndex);
  }
  // Drops the pending polygon.
  void clearPendingPolygon() { m_topology.clearPendingNodes(); }

 protected:
  // Topology, a line end, geometry, a line end, then the data sets.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  KeInterpolatedGeometryI m_geometry;
  KeIsosurfTopologyBeforeTessellationI m_topology;
};
