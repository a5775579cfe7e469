// Cells of a vertex-hexahedron-ijk mesh with a cache of two slabs, walked by a cell iterator.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "framework/KxHexahedronIjkCell.h"
#include "framework/KxTripletIterator.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTopology.h"

class KxHexahedronIjkCellSet;

// One cached cell and whether its corners are current.
struct KxHexahedronIjkCellSlot {
  KxHexahedronIjkCell cell;
  bool valid = false;
};

// Walks the cells in the loop order of the largest extent (Ijk when ni is largest, else Kji when
// nk >= nj, else Jki) through the set's ring of two slabs, so that the current cell and its
// forward neighbours are each fetched from the application once per walk. Copies share the
// set's ring and own their position. One thread at a time.
class KxHexahedronIjkCellIterator {
 public:
  explicit KxHexahedronIjkCellIterator(KxHexahedronIjkCellSet& set);
  KxHexahedronIjkCellIterator(const KxHexahedronIjkCellIterator& other);
  KxHexahedronIjkCellIterator& operator=(const KxHexahedronIjkCellIterator& other);
  ~KxHexahedronIjkCellIterator();

  /// Rebuilds the cache when the extents changed, marks every cached cell stale and moves to the
  /// first cell; with an extent of 0 it moves to the end at once.
  void begin();
  /// Rebuilds the cache when the extents changed and moves past the last cell.
  void end();

  bool operator!=(const KxHexahedronIjkCellIterator& other) const;
  bool operator==(const KxHexahedronIjkCellIterator& other) const { return !(*this != other); }
  /// The current cell, fetched on first use. @throw std::logic_error before begin or end.
  const KxHexahedronIjkCell& operator*() const;
  /// The cell one step further along each chosen axis, or null outside the walked extents.
  const KxHexahedronIjkCell* getNeighbour(bool di, bool dj, bool dk) const;
  KxHexahedronIjkCellIterator& operator++();

  /// The current (i, j, k); null before begin or end.
  const KxTripletIterator* getTriplet() const { return m_triplet.get(); }
  std::size_t getStrideI() const { return m_strideI; }
  std::size_t getStrideJ() const { return m_strideJ; }
  std::size_t getStrideK() const { return m_strideK; }

 private:
  void rebuild();
  KxHexahedronIjkCell& slotCell(std::size_t index, std::size_t i, std::size_t j,
                                std::size_t k) const;

  std::size_t m_strideI = 0, m_strideJ = 0, m_strideK = 0;
  std::unique_ptr<KxTripletIterator> m_triplet;
  KxHexahedronIjkCellSet* m_set;
  std::vector<KxHexahedronIjkCellSlot>* m_ring;
  std::size_t m_ringIndex = 0;
};

// The cell source of a vertex-hexahedron-ijk mesh: borrowed topology and geometry, the stamps
// its owner records, one scratch cell, the ring of cached cells and the master iterator.
class KxHexahedronIjkCellSet {
 public:
  explicit KxHexahedronIjkCellSet(const KiVolumeMeshVertexHexahedronIjk& mesh);
  KxHexahedronIjkCellSet(const KxHexahedronIjkCellSet&) = delete;
  KxHexahedronIjkCellSet& operator=(const KxHexahedronIjkCellSet&) = delete;
  ~KxHexahedronIjkCellSet();

  std::size_t getNumCellsI() const { return m_topology.getNumCellsI(); }
  std::size_t getNumCellsJ() const { return m_topology.getNumCellsJ(); }
  std::size_t getNumCellsK() const { return m_topology.getNumCellsK(); }
  bool isDead(std::size_t i, std::size_t j, std::size_t k) const {
    return m_topology.isDead(i, j, k);
  }
  /// Fills the scratch cell with the corners of (i, j, k) and returns it.
  const KxHexahedronIjkCell& getCell(std::size_t i, std::size_t j, std::size_t k);
  /// Writes the corners of (i, j, k) into cell.
  void fillCell(std::size_t i, std::size_t j, std::size_t k, KxHexahedronIjkCell& cell) const;

  /// A walk from the first cell: the master iterator's begin, copied.
  KxHexahedronIjkCellIterator begin();
  /// The past-the-end position: the master iterator's end, copied.
  KxHexahedronIjkCellIterator end();
  /// Frees the cached cells; the next begin or end rebuilds the ring.
  void clearRing();
  /// Slots of the ring: two slabs of the current loop order, 0 before the first walk.
  std::size_t getRingSize() const { return m_ring.size(); }

  const KiTopologyIjk& getTopology() const { return m_topology; }
  const KiGeometryHexahedronIjk& getGeometry() const { return m_geometry; }
  std::size_t getTopologyStamp() const { return m_topologyStamp; }
  std::size_t getGeometryStamp() const { return m_geometryStamp; }
  std::size_t getTimeStamp() const { return m_stamp; }
  void setStamps(std::size_t topology, std::size_t geometry, std::size_t own) {
    m_topologyStamp = topology;
    m_geometryStamp = geometry;
    m_stamp = own;
  }

 private:
  friend class KxHexahedronIjkCellIterator;

  const KiTopologyIjk& m_topology;
  const KiGeometryHexahedronIjk& m_geometry;
  std::size_t m_topologyStamp, m_geometryStamp, m_stamp;
  KxHexahedronIjkCell m_cell;
  std::vector<KxHexahedronIjkCellSlot> m_ring;
  KxHexahedronIjkCellIterator m_master;
};
