// Surface result that numbers its nodes in order of first use of their keys.
#pragma once

#include <cstddef>
#include <map>
#include <type_traits>
#include <vector>

#include "framework/KxDataSetCarry.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedSurfaceMeshI.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiGeometry.h"
#include "results/KxCoord3.h"

// A polygon surface whose nodes are keys of the input (node ids, or exact corner positions)
// mapped to output ids 0, 1, ... in order of first use; every polygon remembers its source cell.
// Invariants: the map holds exactly the output ids 0 to n - 1 (n coordinates), the source list
// one entry per polygon, and the end node id is n after every append. Data sets are carried per
// polygon from the source cell, or per node from the key (node-id keys only). One thread at a
// time.
template <typename K>
class KeSurfaceMeshUnstructured : public KeXtractedSurfaceMeshI {
 public:
  using NodeMap = std::map<K, std::size_t>;

  KeSurfaceMeshUnstructured() = default;
  // Deep copy: data sets, cells, coordinates, node map, source list; same stamps.
  KeSurfaceMeshUnstructured(const KeSurfaceMeshUnstructured&) = default;
  ~KeSurfaceMeshUnstructured() override = default;

  KeSurfaceMeshUnstructured* getNewClone() const override {
    return new KeSurfaceMeshUnstructured(*this);
  }

  // Data sets emptied (kept attached), cells removed (new topology stamp, node ids 0),
  // coordinates, source list and node map emptied.
  void clear() override {
    KeXtractedSurfaceMeshI::clear();
    m_sourceCells.clear();
    m_nodeMap.clear();
  }

  // Room for the coordinates of a rebuild: new geometry stamp, box invalid.
  void reserveCoords(std::size_t n) { KeXtractedGeometryI::reserve(n); }
  // Room for the polygons and source entries of a rebuild: new topology stamp.
  void reserveCells(std::size_t n) {
    KePolygonsSetI::reserve(n);
    m_sourceCells.reserve(n);
  }

  // Appends one polygon over input node ids [first, last) from source cell `source`, copying the
  // coordinates of ids met for the first time from `geometry`.
  template <typename It>
  void addCell(It first, It last, std::size_t source, const KiGeometryI& geometry) {
    static_assert(std::is_same<K, std::size_t>::value, "node-id keys only");
    std::size_t n = getSize();
    m_scratch.clear();
    for (It it = first; it != last; ++it) {
      const auto inserted = m_nodeMap.emplace(*it, n);
      if (inserted.second) {
        addCoord(geometry.getCoord(*it));
        m_scratch.push_back(n++);
      } else {
        m_scratch.push_back(inserted.first->second);
      }
    }
    m_sourceCells.push_back(source);
    addPolygon(m_scratch);
    setEndNodeId(n);
  }

  // Appends one face over corner points [first, last) from source cell `parent`: consecutive
  // equal points (the last one counting as before the first) are dropped and equal points share
  // one node. Fewer than three remaining nodes add no polygon; nodes met first stay.
  template <typename It>
  void addFace(It first, It last, std::size_t parent) {
    static_assert(std::is_same<K, KxCoord3<double>>::value, "point keys only");
    if (first == last) return;
    std::size_t n = getSize();
    m_scratch.clear();
    K prev = *(last - 1);
    for (It it = first; it != last; ++it) {
      const K p = *it;
      if (p == prev) continue;
      prev = p;
      const auto inserted = m_nodeMap.emplace(p, n);
      if (inserted.second) {
        addCoord(p.toVec3());
        m_scratch.push_back(n++);
      } else {
        m_scratch.push_back(inserted.first->second);
      }
    }
    setEndNodeId(n);
    if (m_scratch.size() < 3) return;
    m_sourceCells.push_back(parent);
    addPolygon(m_scratch);
  }

  // Re-reads the coordinate of every mapped input id; cells, map and data sets stay.
  void updateCoords(const KiGeometryI& geometry) {
    static_assert(std::is_same<K, std::size_t>::value, "node-id keys only");
    KeXtractedGeometryI::resize(m_nodeMap.size());
    for (const auto& entry : m_nodeMap) setCoord(entry.second, geometry.getCoord(entry.first));
  }

  // The attached set of the input's name and binding, refilled unless already computed for this
  // topology and this input stamp. PER_NODE sets are read at the input node of every output
  // node (node-id keys only), any other binding at the source cell of every polygon.
  const ScalarSet& mapScalarSet(const KiScalardSetI& set) {
    return mapSet(set, addScalarSet(set.getName(), set.getBinding()));
  }
  const Vec3Set& mapVec3Set(const KiVec3dSetI& set) {
    return mapSet(set, addVec3Set(set.getName(), set.getBinding()));
  }

  const std::vector<std::size_t>& getSourceCells() const { return m_sourceCells; }
  const NodeMap& getNodeMap() const { return m_nodeMap; }

 private:
  template <typename T, typename R>
  const R& mapSet(const KiDataSetI<T>& set, R* result) {
    // Its extractors carry their sets without any callback.
    return kxCarryDataSet<KxCarryCallback::Silent>(
        *result, set, KePolygonsSetI::getTimeStamp(), [&] {
          if (set.getBinding() != KiDataSet::PER_NODE) {
            result->resize(m_sourceCells.size());
            for (std::size_t c = 0; c < m_sourceCells.size(); ++c) {
              result->set(c, set.get(m_sourceCells[c]));
            }
          } else {
            fillPerNode(set, *result);
          }
        });
  }

  template <typename T, typename R>
  void fillPerNode(const KiDataSetI<T>& set, R& result) {
    result.resize(m_nodeMap.size());
    if constexpr (std::is_same<K, std::size_t>::value) {
      for (const auto& entry : m_nodeMap) result.set(entry.second, set.get(entry.first));
    }
  }

  NodeMap m_nodeMap;
  std::vector<std::size_t> m_sourceCells;
  std::vector<std::size_t> m_scratch;
};

// The result of the vertex-hexahedron skin: nodes keyed by exact corner positions.
class KeSurfaceMeshUnstructuredFromVertices : public KeSurfaceMeshUnstructured<KxCoord3<double>> {
 public:
  KeSurfaceMeshUnstructuredFromVertices() = default;
  KeSurfaceMeshUnstructuredFromVertices(const KeSurfaceMeshUnstructuredFromVertices&) = default;
  ~KeSurfaceMeshUnstructuredFromVertices() override = default;

  KeSurfaceMeshUnstructuredFromVertices* getNewClone() const override {
    return new KeSurfaceMeshUnstructuredFromVertices(*this);
  }
};
