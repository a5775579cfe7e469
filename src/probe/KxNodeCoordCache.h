// The node coordinates a walk over consecutive cells asked last, so that of a cell's nodes those
// its neighbours in index order named are not asked of the geometry again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "gridlux/KbVec3.h"
#include "gridlux/KiGeometry.h"

// A direct-mapped table by node id, owned by one walk on one thread and dropped after it: the
// geometry is the only source of every point (each held one is a copy of its answer for that id
// in the same walk), so it serves a pass over a geometry that does not change during it. Ids
// reaching it are checked first: every id is below the range's end, so SIZE_MAX marks an empty
// entry.
class KxNodeCoordCache {
 public:
  KxNodeCoordCache() {
    for (Entry& entry : m_entries) entry.id = SIZE_MAX;
  }
  KxNodeCoordCache(const KxNodeCoordCache&) = delete;
  KxNodeCoordCache& operator=(const KxNodeCoordCache&) = delete;

  // Writes the coordinates of node id into slot (room for a KbVec3<double>), from the table when
  // it holds id, else from geometry.getCoord(id), which then replaces the entry. A call that
  // throws leaves the entry as it was.
  __attribute__((always_inline)) void get(const KiGeometryI& geometry, std::size_t id, void* slot) {
    Entry& entry = m_entries[id & (s_size - 1)];
    if (__builtin_expect(entry.id == id, 1)) {
      new (slot) KbVec3<double>(entry.x, entry.y, entry.z);
      return;
    }
    const KbVec3<double>* point = new (slot) KbVec3<double>(geometry.getCoord(id));
    entry.x = point->x;
    entry.y = point->y;
    entry.z = point->z;
    entry.id = id;
  }

  // Entries, a power of two: a row of hexahedra on a lattice of up to about 128 cells a side
  // names four lines of nodes, two of which the next row names again; with 256 entries those were
  // lost on 128 cells a side.
  static constexpr std::size_t s_size = 512;

 private:
  struct Entry {
    double x, y, z;
    std::size_t id;
  };
  Entry m_entries[s_size];
};
