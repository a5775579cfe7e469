// Result geometry whose nodes lie on input edges, each cut edge stored once.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/KxHashTable.h"
#include "framework/KxLargeArray.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KeXtractedGeometry.h"
#include "gridlux/KiDataSet.h"
#include "results/KxInterpolatedEdge.h"
#include "results/KxRecentEdges.h"

// Node k is the k-th distinct edge added (order of first use). The edges are kept next to the
// coordinates, so a moved input only needs computeCoords, a new field or level only
// computeEdgeFactors, and per-node data are carried by the same factors.
class KeInterpolatedGeometryI : public KeXtractedGeometryI {
 public:
  // The expected edge count result meshes pass.
  static constexpr std::size_t kResultExpectedEdges = 90001;

  explicit KeInterpolatedGeometryI(std::size_t expectedEdges);
  // Copies coordinates (with their stamp) and edges; the copy owns its own edge records.
  KeInterpolatedGeometryI(const KeInterpolatedGeometryI& other);
  KeInterpolatedGeometryI& operator=(const KeInterpolatedGeometryI&) = delete;
  ~KeInterpolatedGeometryI() override;

  // Index of the node on edge (a, b), created on first use; the order of a and b is irrelevant.
  std::size_t addEdge(std::size_t a, std::size_t b) {
    const std::size_t id0 = a < b ? a : b;
    const std::size_t id1 = a < b ? b : a;
    KxRecentEdges::Slot& slot = m_recent.getSlot(id0, id1);
    if (KxRecentEdges::holds(slot, id0, id1)) return slot.node;
    const std::size_t node = insertEdge(KxInterpolatedEdge(id0, id1));
    slot = KxRecentEdges::Slot{id0, id1, node};
    return node;
  }
  // Inserts a key (ids only are read); returns the index of the node holding that pair.
  std::size_t insertEdge(const KxInterpolatedEdge& key);
  // t = (v(a) - level) / (v(a) - v(b)) per edge, a the smaller id: a linear field interpolated
  // at the node equals the level. An edge with v(a) == v(b) gets t = 0.
  // parallel: on the module's task arena, same values.
  void computeEdgeFactors(double isovalue, const KiScalardSetI& values, bool parallel = false);
  // The same factor on every edge.
  void setEdgeFactors(double factor);
  // Coordinates of all nodes from the input geometry; nothing happens without edges.
  void computeCoords(const KiGeometryI& inputGeometry, bool parallel = false);
  // Per-node input values carried onto the nodes by the edge factors; the caller checks the
  // binding.
  void interpolateDataSet(const KiScalardSetI& input, KeXtractedScalarSetI<double>& output,
                          bool parallel = false) const;
  void interpolateDataSet(const KiVec3dSetI& input, KeXtractedVec3SetI<KbVec3<double>>& output,
                          bool parallel = false) const;
  // Empties coordinates (new stamp) and edges; sizes the edge hash for the expected count.
  void reset(std::size_t expectedEdges);
  // Sizes the edge hash and list for expectedEdges while no edge is held (a larger count than
  // the reset's); nothing otherwise.
  void expectEdges(std::size_t expectedEdges);

  // Replaces the edges by numEdges records that setEdge fills, for builders that number the
  // edges themselves (several threads at once, each on its own nodes). The hash is rebuilt only
  // when an edge is inserted afterwards. The coordinates take a new stamp and numEdges unspecified
  // values, for assignCoords or computeCoords to replace before the mesh is read.
  void assignEdges(std::size_t numEdges);
  // Node k lies on edge (a, b), a < b; k must be below the count given to assignEdges.
  void setEdge(std::size_t k, std::size_t a, std::size_t b) {
    KxInterpolatedEdge& record = m_records[k];
    record.nodeIndex = k;
    record.id0 = a;
    record.id1 = b;
    record.factor = 0.0;
    m_edges[k] = &record;
  }
  // The same with the node's factor.
  void setEdge(std::size_t k, std::size_t a, std::size_t b, double factor) {
    setEdge(k, a, b);
    m_records[k].factor = factor;
  }
  // One coordinate per edge (new stamp), returned for builders that write them in place (several
  // threads at once, each on its own nodes); their values are unspecified until written.
  KbVec3<double>* assignCoords() {
    resizeCoords(m_edges.size());
    return m_coords.data();
  }

  std::size_t getNumEdges() const { return m_edges.size(); }
  // Edge record of node k; k must be below getNumEdges().
  const KxInterpolatedEdge& getEdge(std::size_t k) const;
  // Factor of node k; k must be below getNumEdges().
  double getEdgeFactor(std::size_t k) const { return getEdge(k).factor; }

 private:
  KxHashTable<KxInterpolatedEdge, KxInterpolatedEdge::computeHashCode> m_edgeHash;
  // Puts the records of assignEdges into the hash.
  void rehashRecords();

  // Records live in the hash's node pool, whose nodes never move until the next reset, or in
  // m_records after assignEdges.
  KxLargeUninitVector<KxInterpolatedEdge*> m_edges;
  std::vector<KxInterpolatedEdge, KxLargeAllocator<KxInterpolatedEdge>> m_records;
  // False after assignEdges until an insertion puts the records into the hash.
  bool m_hashHoldsEdges = true;
  // Edges of the last addEdge calls; cleared whenever the numbering is replaced.
  KxRecentEdges m_recent;
};
