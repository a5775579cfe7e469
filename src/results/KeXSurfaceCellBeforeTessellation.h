// Surface cells before tessellation: polygons cut from, or lying on, a parent input cell.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <ostream>
#include <vector>

#include "framework/KxLargeArray.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXCell.h"
#include "gridlux/KiTopology.h"

class KeInterpolatedGeometryI;

// A polygon that remembers its parent input cell and that cell's index in the input topology,
// so that tessellators can evaluate the parent's shape functions on it.
class KeXSurfaceCellBeforeTessellation : public KeXSurfaceCell {
 public:
  explicit KeXSurfaceCellBeforeTessellation(std::size_t parentCellIndex)
      : m_parentCellIndex(parentCellIndex) {}
  KeXSurfaceCellBeforeTessellation(const KeXSurfaceCellBeforeTessellation&) = default;
  KeXSurfaceCellBeforeTessellation& operator=(const KeXSurfaceCellBeforeTessellation&) = default;
  ~KeXSurfaceCellBeforeTessellation() override = default;

  // The input cell this polygon belongs to; borrowed from the input topology.
  virtual const KiCell* getParentCell() const = 0;
  std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& triangleNodes) const override = 0;
  // Index of the parent cell in the input topology.
  std::size_t getParentCellIndex() const { return m_parentCellIndex; }
  // True when the cell is known to have no sub-triangles (getSubTriangleNodesIndex gives 0), so
  // that a tessellation may skip asking; false says nothing.
  virtual bool isKnownWhole() const { return false; }

 protected:
  // The parent as topology hands it out now.
  // @throw std::logic_error when the topology no longer has the cell
  template <typename Topology>
  auto parentIn(const Topology& topology) const {
    const auto* cell = topology.getCell(m_parentCellIndex);
    if (cell == nullptr) throwLostParent();
    return cell;
  }

  std::size_t m_parentCellIndex;

 private:
  [[noreturn]] void throwLostParent() const;
};

// A polygon whose parent is a volume cell; weights and iso-parametric coordinates are the
// parent's, since tessellators work in the parent's iso-parametric space. A cell that knows the
// input topology asks it for the parent again at every use, since a topology may hand out one
// cell object that it refills at every getCell; otherwise it keeps the pointer it was given.
class KeXSurfaceCellBeforeTessellationFromVolume : public KeXSurfaceCellBeforeTessellation {
 public:
  KeXSurfaceCellBeforeTessellationFromVolume(const KiVolumeCell* parent,
                                             std::size_t parentCellIndex)
      : KeXSurfaceCellBeforeTessellation(parentCellIndex), m_parent(parent) {}
  KeXSurfaceCellBeforeTessellationFromVolume(const KiVolumeCell* parent,
                                             std::size_t parentCellIndex,
                                             const std::vector<std::size_t>& nodeIds)
      : KeXSurfaceCellBeforeTessellation(parentCellIndex), m_parent(parent), m_nodeIds(nodeIds) {}
  KeXSurfaceCellBeforeTessellationFromVolume(const KeXSurfaceCellBeforeTessellationFromVolume&) =
      default;
  KeXSurfaceCellBeforeTessellationFromVolume& operator=(
      const KeXSurfaceCellBeforeTessellationFromVolume&) = default;
  KeXSurfaceCellBeforeTessellationFromVolume(
      KeXSurfaceCellBeforeTessellationFromVolume&&) noexcept = default;
  KeXSurfaceCellBeforeTessellationFromVolume& operator=(
      KeXSurfaceCellBeforeTessellationFromVolume&&) noexcept = default;
  ~KeXSurfaceCellBeforeTessellationFromVolume() override = default;

  std::size_t getNumEdges() const override { return m_nodeIds.size(); }
  std::size_t getNumNodes() const override { return m_nodeIds.size(); }
  std::size_t getNodeIndex(std::size_t i) const override;
  // p is a point of the parent's iso-parametric space; one weight per parent node.
  void getWeight(const KbVec3<double>& isoCoord, std::vector<double>& weights) const override;
  // The parent's coordinate of its local node i.
  KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex) const override;
  const KiCell* getParentCell() const override;
  const KiVolumeCell* getParentVolumeCell() const { return parent(); }
  const std::vector<std::size_t>& getNodeIds() const { return m_nodeIds; }

 protected:
  // "Polygon Cell (" the stored ids separated by "," ")", no line end.
  std::ostream& toStream(std::ostream& os) const override;

  // The parent as the input topology hands it out now, or the pointer given at construction.
  // @throw std::logic_error when the topology no longer has the cell
  const KiVolumeCell* parent() const;

  const KiVolumeCell* m_parent;
  std::vector<std::size_t> m_nodeIds;
  // The input topology the parent is fetched from again, or null.
  const KiVolumeTopologyExplicitI* m_sourceTopology = nullptr;
};

// An isosurface polygon: its nodes are nodes of an interpolated geometry, each on an edge of
// the parent cell between the local nodes of the two parallel lists. The polygons of a topology
// share one set of vertex lists and each views its run of them, so building a polygon allocates
// nothing of its own; a polygon built from lists of its own keeps a copy of them.
class KeXIsosurfaceCellBeforeTessellation : public KeXSurfaceCellBeforeTessellationFromVolume {
 public:
  // Per vertex: its node id and the parent's local ends of its edge (smaller input id first).
  // resize leaves new vertices unwritten, for builders that fill them on several threads.
  struct VertexLists {
    using List = KxLargeUninitVector<std::size_t>;
    List nodeIds;
    List firstLocal;
    List secondLocal;

    std::size_t size() const { return nodeIds.size(); }
    void clear() {
      nodeIds.clear();
      firstLocal.clear();
      secondLocal.clear();
    }
    void resize(std::size_t n) {
      nodeIds.resize(n);
      firstLocal.resize(n);
      secondLocal.resize(n);
    }
  };
  // A read-only run of ids, compared element by element.
  class Ids {
   public:
    using value_type = std::size_t;
    using const_iterator = const std::size_t*;
    using iterator = const_iterator;

    Ids(const std::size_t* data, std::size_t size) : m_data(data), m_size(size) {}
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t operator[](std::size_t i) const { return m_data[i]; }
    std::vector<std::size_t> toVector() const { return {begin(), end()}; }

    friend bool operator==(const Ids& a, const Ids& b) {
      return a.m_size == b.m_size && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const Ids& a, const std::vector<std::size_t>& b) {
      return a == Ids(b.data(), b.size());
    }
    friend bool operator==(const std::vector<std::size_t>& a, const Ids& b) { return b == a; }
    friend bool operator!=(const Ids& a, const Ids& b) { return !(a == b); }
    friend bool operator!=(const Ids& a, const std::vector<std::size_t>& b) { return !(a == b); }
    friend bool operator!=(const std::vector<std::size_t>& a, const Ids& b) { return !(b == a); }

   private:
    const std::size_t* m_data;
    std::size_t m_size;
  };

  // first[i] is the end of node i's edge with the smaller input id, second[i] the other end. The
  // cell keeps its own copy of the lists.
  KeXIsosurfaceCellBeforeTessellation(const KiVolumeCell* parent, std::size_t parentCellIndex,
                                      const std::vector<std::size_t>& nodeIds,
                                      const std::vector<std::size_t>& firstLocalNodes,
                                      const std::vector<std::size_t>& secondLocalNodes,
                                      const KeInterpolatedGeometryI* geometry);
  // Parent, index and edge lists of the model, with new node ids (a copy of its own).
  KeXIsosurfaceCellBeforeTessellation(const KeXIsosurfaceCellBeforeTessellation& model,
                                      const std::vector<std::size_t>& nodeIds,
                                      const KeInterpolatedGeometryI* geometry);
  // Vertices [firstVertex, firstVertex + numVertices) of lists, which are borrowed: they must
  // outlive the cell and may grow meanwhile (the cell reads them by position).
  KeXIsosurfaceCellBeforeTessellation(const KiVolumeCell* parent, std::size_t parentCellIndex,
                                      const VertexLists* lists, std::size_t firstVertex,
                                      std::size_t numVertices,
                                      const KeInterpolatedGeometryI* geometry) noexcept
      : KeXSurfaceCellBeforeTessellationFromVolume(parent, parentCellIndex),
        m_geometry(geometry),
        m_lists(lists),
        m_firstVertex(firstVertex),
        m_numVertices(numVertices) {}
  // A copy views the same lists, or shares the model's own copy.
  KeXIsosurfaceCellBeforeTessellation(const KeXIsosurfaceCellBeforeTessellation&) = default;
  KeXIsosurfaceCellBeforeTessellation& operator=(const KeXIsosurfaceCellBeforeTessellation&) =
      default;
  KeXIsosurfaceCellBeforeTessellation(KeXIsosurfaceCellBeforeTessellation&&) noexcept = default;
  KeXIsosurfaceCellBeforeTessellation& operator=(KeXIsosurfaceCellBeforeTessellation&&) noexcept =
      default;
  ~KeXIsosurfaceCellBeforeTessellation() override = default;

  // Makes a cell that views borrowed lists (built by the constructor above) the polygon of parent
  // over vertices [firstVertex, firstVertex + numVertices) of the same lists.
  void setRun(const KiVolumeCell* parent, std::size_t parentCellIndex, std::size_t firstVertex,
              std::size_t numVertices) {
    m_parent = parent;
    m_parentCellIndex = parentCellIndex;
    m_firstVertex = firstVertex;
    m_numVertices = numVertices;
  }

  std::size_t getNumEdges() const override { return m_numVertices; }
  std::size_t getNumNodes() const override { return m_numVertices; }
  // @throw std::out_of_range when i is not below getNumNodes()
  std::size_t getNodeIndex(std::size_t i) const override;
  // Interpolated between the parent coordinates of the edge ends by the node's edge factor.
  // @throw std::out_of_range when nodeIndex is not below getNumNodes()
  KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex) const override;
  // 0 (untouched) in a linear parent; otherwise a fan of a triangle or quadrangle.
  std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& triangleNodes) const override;

  // Views valid while the cell and its lists are.
  Ids getNodeIds() const { return view(m_lists->nodeIds); }
  Ids getFirstLocalNodes() const { return view(m_lists->firstLocal); }
  Ids getSecondLocalNodes() const { return view(m_lists->secondLocal); }
  std::size_t getFirstVertex() const { return m_firstVertex; }

 protected:
  // "Polygon Cell (" the node ids separated by "," ")", no line end.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  Ids view(const VertexLists::List& list) const {
    return Ids(list.data() + m_firstVertex, m_numVertices);
  }
  // Throws std::out_of_range unless i is below getNumNodes().
  void checkVertex(std::size_t i) const;

  const KeInterpolatedGeometryI* m_geometry;
  const VertexLists* m_lists;
  std::size_t m_firstVertex;
  std::size_t m_numVertices;
  // The lists of a cell built from lists of its own (null when it views a topology's).
  std::shared_ptr<const VertexLists> m_ownLists;
};

// A skin face: facet f of the parent. A linear facet stores its ids; a facet the parent splits
// into sub-triangles stores none, and the cell then answers with the parent's own nodes.
class KeXSkinCellBeforeTessellation : public KeXSurfaceCellBeforeTessellationFromVolume {
 public:
  // How the sub-triangles of a split facet are wound: as the parent winds them, or like the
  // facet's node list (which faces into a volume cell), each triangle turned when the parent's
  // run the other way. Kernels differ: the quadratic hexahedra and wedge wind theirs out of the
  // cell, the quadratic tetrahedron into it.
  enum class Winding { kAsParent, kAsFacet };

  // No parent: the placeholder of a face whose cell the topology no longer has.
  KeXSkinCellBeforeTessellation() : KeXSurfaceCellBeforeTessellationFromVolume(nullptr, 0) {}
  KeXSkinCellBeforeTessellation(const KiVolumeCell* parent, std::size_t parentCellIndex,
                                std::size_t facet, Winding winding = Winding::kAsParent);
  // parent is topology's cell parentCellIndex as just fetched; later uses fetch it again from
  // topology (borrowed), so a refilled cell object is read with the right content.
  KeXSkinCellBeforeTessellation(const KiVolumeTopologyExplicitI& topology,
                                const KiVolumeCell* parent, std::size_t parentCellIndex,
                                std::size_t facet, Winding winding = Winding::kAsParent);
  KeXSkinCellBeforeTessellation(const KeXSkinCellBeforeTessellation&) = default;
  KeXSkinCellBeforeTessellation& operator=(const KeXSkinCellBeforeTessellation&) = default;
  KeXSkinCellBeforeTessellation(KeXSkinCellBeforeTessellation&&) noexcept = default;
  KeXSkinCellBeforeTessellation& operator=(KeXSkinCellBeforeTessellation&&) noexcept = default;
  ~KeXSkinCellBeforeTessellation() override = default;

  // True once the cell has a parent (constructed with one, or assigned).
  bool hasParent() const { return m_parent != nullptr; }
  // A facet stores its ids exactly when its parent gave it no sub-triangles.
  bool isKnownWhole() const override { return !m_nodeIds.empty(); }

  std::size_t getNumNodes() const override;
  std::size_t getNodeIndex(std::size_t i) const override;
  // The parent's coordinate of the parent node that sits at position i of this cell.
  // @throw std::logic_error when the facet's node is not a node of the parent
  KbVec3<double> getIsoParametricCoord(std::size_t nodeIndex) const override;
  // The parametric coordinate, in cell, of the cell's node whose id is nodeId.
  // @throw std::logic_error when nodeId is not a node of cell
  static KbVec3<double> getParentIsoParametricCoordOfId(const KiVolumeCell& cell,
                                                        std::size_t nodeId);
  // The parent's sub-triangles of the facet (local indices of the parent), wound as the cell
  // was built to wind them.
  std::size_t getSubTriangleNodesIndex(std::vector<std::size_t>& triangleNodes) const override;
  // The same triangles as the parent winds them.
  std::size_t getParentSubTriangleNodesIndex(std::vector<std::size_t>& triangleNodes) const;
  std::size_t getFacet() const { return m_facet; }
  // True when getSubTriangleNodesIndex turns the parent's triangles.
  bool isTurned() const { return m_turned; }

 private:
  // Stores the facet's ids unless the parent splits the facet into sub-triangles; with
  // Winding::kAsFacet, decides whether those triangles are to be turned.
  void readFacet(Winding winding);

  std::size_t m_facet = 0;
  bool m_turned = false;
};
