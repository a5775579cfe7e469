// Cell boxes of meshes whose cells are addressed by (i, j, k).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/KxParallel.h"
#include "framework/KxTriplet.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTopology.h"
#include "probe/KxCellBboxUnstructured.h"

// Holds the storing manager of (i, j, k) cells.
class KxCellBboxIjk : public virtual KxCellBbox<KxTriplet> {
 public:
  // Stores the box of cell (i, j, k) at i + ni j + ni nj k. The counts and strides are taken
  // anew at every build, so a mesh whose counts changed is stored to its new cells; a cell
  // outside the counts of the last build gets the empty box.
  class StorageManagerIjk : public KxCellBbox<KxTriplet>::StorageManager {
   public:
    explicit StorageManagerIjk(const KiTopologyIjk& topology);
    void setCalculator(const KxCellBbox<KxTriplet>::Calculator* calculator) override;

   protected:
    const KxBox3d& storedBbox(const KxTriplet& id) const override;

   private:
    const KiTopologyIjk* m_topology;
    std::size_t m_ni = 0, m_nj = 0, m_nk = 0;
  };

 protected:
  KxCellBboxIjk(const KiTopologyIjk& topology, bool cacheBoxes);
};

// Boxes of curvilinear cells: the 8 grid nodes (i, j, k) to (i + 1, j + 1, k + 1).
class KxCellBboxCurvilinear : public KxCellBboxIjk {
 public:
  // The boxes of the cells of one (j, k) line, from rows of nodes read by getCoordRow: per node
  // column i, the box of its nodes (i, j, k), (i, j, k + 1) at j and at j + 1 (the pair at j + 1
  // kept for the next line), the box of the column's four nodes, and every cell's box from its
  // two columns, all computed when the line is read. Minimum and maximum keep the first of equal
  // values and skip NaN, so folding the eight nodes in computeBbox's order or the columns' boxes
  // one after the other gives the same bits.
  class LineBoxes {
   public:
    // The box of cell (i, j, k) of a grid of ni cells along i, its line read first when it is not
    // the last line read; false (box unwritten) when the line's rows could not be read.
    bool boxOf(const KiGeometryIjk& geometry, std::size_t ni, std::size_t i, std::size_t j,
               std::size_t k, KxBox3d& box) {
      if (j != m_j || k != m_k) readLine(geometry, ni, j, k);
      if (!m_read) return false;
      copyBox(m_cells[i], box);
      return true;
    }

   private:
    // Written as the pairs (0, 1), (2, 3) and (4, 5), as the compact box and the quantiser read it
    // right after: a load spanning two stores waits until both reach the cache.
    static void copyBox(const KxBox3d& from, KxBox3d& to) {
#if defined(__SSE2__)
      for (int p = 0; p < 6; p += 2) _mm_storeu_pd(to.v + p, _mm_loadu_pd(from.v + p));
#else
      to = from;
#endif
    }
    void readLine(const KiGeometryIjk& geometry, std::size_t ni, std::size_t j, std::size_t k);
    // pairs[c]: the box of nodes (c, j, k) and (c, j, k + 1), c from 0 to ni.
    void readPairs(const KiGeometryIjk& geometry, std::size_t ni, std::size_t j, std::size_t k,
                   std::vector<KxBox3d>& pairs);

    std::size_t m_j = SIZE_MAX, m_k = SIZE_MAX;
    bool m_read = false;
    // The line whose j + 1 pairs m_upper holds (SIZE_MAX: none).
    std::size_t m_upperJ = SIZE_MAX, m_upperK = SIZE_MAX;
    // The pairs at j and j + 1; the boxes of the line's cells.
    std::vector<KxBox3d> m_lower, m_upper, m_cells;
    // Rows (j, m_keptK) for j below m_keptRows, read while walking the plane below; rows
    // (j, m_nextK) for j below m_nextRows, read while walking this plane, for the next (a chunk
    // that walks whole planes reads every row once); scratch rows.
    std::size_t m_keptK = SIZE_MAX, m_keptRows = 0, m_nextK = SIZE_MAX, m_nextRows = 0;
    std::vector<KbVec3<double>> m_kept, m_next, m_row, m_upperRow;
  };

  // Positions of the box passes (KxParallel::forEachIndex) over a curvilinear grid: IjkWalk's
  // (i, j, k), with the line boxes of the chunk's thread; id(at) is the cell the calculator
  // computes from them.
  struct RowWalk {
    struct At : KxParallel::IjkWalk::At {
      // Scratch of the chunk's own thread, filled by the calculator as it reaches a new line.
      mutable LineBoxes lines;
    };
    struct Cell {
      const At* at;
      std::size_t ni;
      operator KxTriplet() const { return KxTriplet(at->i, at->j, at->k); }
    };
    KxParallel::IjkWalk cells;
    At start(std::size_t index) const {
      At at;
      static_cast<KxParallel::IjkWalk::At&>(at) = cells.start(index);
      return at;
    }
    void next(At& at) const { cells.next(at); }
    Cell id(const At& at) const { return Cell{&at, cells.ni}; }
  };

  // Final and defined here, so that the octree's box pass calls computeBbox directly.
  class CalculatorCurvilinear final : public KxCellBbox<KxTriplet>::Calculator {
   public:
    explicit CalculatorCurvilinear(const KiGeometryIjk& geometry) : m_geometry(&geometry) {}
    void computeBbox(const KxTriplet& id, KxBox3d& box) const override {
      box = KxBox3d::inverted();
      const std::size_t i = id.getI(), j = id.getJ(), k = id.getK();
      KxPointBlock<8> coords;
      for (std::size_t a = 0; a < 2; ++a) {
        for (std::size_t b = 0; b < 2; ++b) {
          for (std::size_t c = 0; c < 2; ++c)
            new (coords.slot(4 * a + 2 * b + c))
                KbVec3<double>(m_geometry->getCoord(i + a, j + b, k + c));
        }
      }
      box.extend(coords.data(), 8);
    }
    // The box of a RowWalk's cell, bit for bit computeBbox's of its (i, j, k). A line whose rows
    // could not be read has its cells computed one by one, which throw as computeBbox throws.
    void computeBbox(const RowWalk::Cell& cell, KxBox3d& box) const {
      const RowWalk::At& at = *cell.at;
      if (!at.lines.boxOf(*m_geometry, cell.ni, at.i, at.j, at.k, box))
        computeBbox(KxTriplet(cell), box);
    }
    const KiGeometryIjk& getGeometry() const { return *m_geometry; }

   private:
    const KiGeometryIjk* m_geometry;
  };

  KxCellBboxCurvilinear(const KiVolumeMeshCurvilinear& mesh, bool cacheBoxes);
};

// Boxes of the hexahedra of a hexahedron-ijk mesh, over its explicit node coordinates.
class KxCellBboxHexaIjk : public KxCellBboxUnstructured<KxTriplet>, public KxCellBboxIjk {
 public:
  // Final and defined here, so that the octree's box pass calls computeBbox directly.
  class CalculatorHexaIjk final : public KxCellBboxUnstructured<KxTriplet>::CalculatorUnstructured {
   public:
    CalculatorHexaIjk(const KiGeometryI& geometry, const KiHexahedronTopologyExplicitIjk& topology)
        : CalculatorUnstructured(geometry), m_topology(&topology) {}
    // Node ids outside [0, getEndNodeId) throw std::out_of_range before the geometry sees them.
    void computeBbox(const KxTriplet& id, KxBox3d& box) const override {
      box = KxBox3d::inverted();
      std::size_t n[8];
      m_topology->getCellNodeIds(id.getI(), id.getJ(), id.getK(), n[0], n[1], n[2], n[3], n[4],
                                 n[5], n[6], n[7]);
      const KxNodeIdRange nodes = getCheckedRange();
      KxPointBlock<8> coords;
      for (int c = 0; c < 8; ++c) {
        kxCheckNodeId(nodes, id, n[c]);
        new (coords.slot(static_cast<std::size_t>(c))) KbVec3<double>(m_geometry->getCoord(n[c]));
      }
      box.extend(coords.data(), 8);
    }

   protected:
    KxNodeIdRange getNodeRange() const override {
      return KxNodeIdRange(0, m_topology->getEndNodeId());
    }

   private:
    const KiHexahedronTopologyExplicitIjk* m_topology;
  };

  KxCellBboxHexaIjk(const KiVolumeMeshHexahedronIjk& mesh, bool cacheBoxes);
};
