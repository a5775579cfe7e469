// The plane slice of a regular grid: finds the crossed cells from the plane's values along the
// grid's node rows and cuts only those, row by row in parallel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxLargeArray.h"
#include "framework/KxNodeValueSet.h"
#include "framework/KxShapeFunctorValues.h"
#include "isovalue/KxIsosurfExtractUnstructured.h"
#include "isovalue/KxPlaneFunctor.h"
#include "structured/KeGeometryIjkRegular.h"
#include "structured/KxGeometryIFromVolumeRegular.h"

// The isosurface extractor of a regular grid's unstructured view at the level 0 of a plane's
// function, with the search and the cut replaced: change detection, callbacks, carried sets and
// the result (node and cell order, edges, factors, coordinates) are the extractor's, bit for bit.
//
// A node's value ((ny y + nx x) + nz z) - d, with x = i sx + ox and so on, is monotone along
// each row of nodes, since every rounded product and sum is monotone in its varying operand; so
// the nodes below a level form a prefix of each row (a suffix when nx < 0), found by a galloping
// search from the row's affine estimate. The crossed cells of a row of cells are then one run,
// and each cut edge of the grid has a slot of its node row. The nudge (when some values equal 0)
// needs each row's zeros and its values next to 0, found the same way. An edge takes its node
// number where the serial build first meets it: in the lowest accepted cell holding it, at its
// first vertex there. Passes: the rows' transitions (and the nudge), the runs of crossed cells
// and the cut-edge slots (and the filter's answers), then per block of rows of cells the count of
// new nodes, polygons and vertices (keeping each cell's case), their numbering with edges,
// factors and coordinates, and the polygons. Every pass runs in parallel; between them only the
// few block totals are summed serially, and the result's storage is resized without being filled.
//
// Grids the path cannot read exactly (non-finite or overflowing values, a nudge that needs more
// than its first round, no cells) go through the extractor's own passes over every node's value,
// as the general slice computes them.
class KxPlaneCutRegular : public KxIsosurfExtractUnstructured {
 public:
  // Rows of cells (or of nodes) per block of the passes that number crossed cells, cut edges,
  // nodes, polygons and vertices: an item's index is its block's first index plus the count of
  // the items before it in the block.
  static constexpr std::size_t kRowBlock = 64;

  // view is the regular grid's unstructured view (borrowed); parallel as for the extractor.
  KxPlaneCutRegular(const KiVolumeMeshUnstructured& view, bool parallel);
  ~KxPlaneCutRegular() override;

  // The slice at the level 0 of functor (borrowed for the call) over the cells cellFilter
  // accepts (all when null).
  const KiSurfaceMeshUnstructured& extractSlice(const KxPlaneFunctor& functor,
                                                const KiCellFilterI* cellFilter);

 protected:
  double findCrossingCells(double isovalue, const KiScalardSetI& scalarSet,
                           const KiCellFilterI* cellFilter) override;
  void buildIsosurface(double level, const KiScalardSetI& scalarSet) override;
  void updateGeometry() override;

 private:
  // The plane and the grid's coordinates and cell counts.
  struct Grid {
    KeGeometryIjkRegular coords;
    KbVec3<double> normal;
    double distance = 0.0;
    std::size_t ni = 0, nj = 0, nk = 0;

    double value(std::size_t i, std::size_t j, std::size_t k) const {
      return KxPlaneFunctor::valueAt(normal, distance, coords.getGridCoord(i, j, k));
    }
  };

  // The plane's node values as the extractor's input set: its stamp changes with the grid and the
  // plane; a value is computed when asked for.
  class Values : public KiScalardSetI {
   public:
    Values() : m_stamp(KxTimeStamp::getTimeStamp()) {}
    // Takes the plane and grid with a new stamp.
    void reset(const Grid& grid) {
      m_grid = grid;
      m_stamp = KxTimeStamp::getTimeStamp();
    }
    double get(std::size_t nodeId) const override;
    // Over every node.
    double getMin() const override;
    double getMax() const override;
    std::size_t getTimeStamp() const override { return m_stamp; }
    std::string getName() const override { return ""; }
    KiDataSet::DataBinding getBinding() const override { return KiDataSet::PER_NODE; }

   private:
    Grid m_grid;
    std::size_t m_stamp;
  };

  bool runsInParallel() const;
  // Reads the plane and the grid; false when the path cannot take them.
  bool loadGrid();
  // Pass: the transition of every node row at level. With checkZeros, true when some value
  // equals 0 (level must be 0).
  bool findTransitions(double level, bool checkZeros);
  // The nudged level after findTransitions at 0 found zeros; false when only the full shift can
  // tell it.
  bool nudge(double& level);
  // Pass: the run of crossed cells of every row of cells with the filter's answers, and the cut
  // edges of every node row.
  void findCrossedRuns();
  // Build passes: the cases of the accepted cells with the new nodes, polygons and vertices per
  // block, then the nodes (edges, factors, coordinates), then the polygons.
  void countBlocks();
  void numberNodes(KeInterpolatedGeometryI& geometry, KbVec3<double>* coords);
  void writePolygons(KeIsosurfTopologyBeforeTessellationI& topology);

  // Marching case of cell (i, j, k) from the transitions.
  unsigned caseOf(std::size_t i, std::size_t j, std::size_t k) const;
  // Index among all crossed cells of the first crossed cell of cell row c.
  std::size_t crossedBase(std::size_t c) const {
    return m_cellBlockBase[c / kRowBlock] + m_cellBase[c];
  }
  // visit(i, n) for each cell i of cell row c that the filter accepts, in order of i; n is its
  // index among all crossed cells.
  template <typename Visit>
  void forAcceptedCells(std::size_t c, const Visit& visit) const {
    const std::size_t base = crossedBase(c);
    const std::size_t numCells = m_runEnd[c] - m_runFirst[c];
    for (std::size_t n = 0; n < numCells; ++n) {
      if (m_filter == nullptr || m_accepted[base + n] != 0) visit(m_runFirst[c] + n, base + n);
    }
  }
  // Where cell row (j, k) sits in the grid, as bits 2 to 5 of the bounds of cutTables; with
  // cellBounds, the bits of its cell i.
  unsigned rowBounds(std::size_t j, std::size_t k) const;
  unsigned cellBounds(unsigned row, std::size_t i) const;
  // Of the local edges edgeMask of the accepted cell (i, j, k) at bounds, those it is the first
  // accepted cell to hold.
  unsigned ownedEdges(unsigned edgeMask, unsigned bounds, std::size_t i, std::size_t j,
                      std::size_t k) const;
  // True when the cell (i, j, k), accepted, is the first accepted cell holding its local edge e.
  bool ownsEdge(int e, std::size_t i, std::size_t j, std::size_t k) const;
  bool accepted(std::size_t i, std::size_t j, std::size_t k) const;

  const KiVolumeTopologyExplicitI* m_topology;
  const KxGeometryIFromVolumeRegular* m_gridGeometry;
  bool m_parallel;
  Values m_values;
  // Topology, geometry and plane of the values' stamp.
  KxChangeTracker m_valueChanges;
  const KxPlaneFunctor* m_functor = nullptr;

  // The last search went through the extractor's own passes, over these node values.
  bool m_general = false;
  KxShapeFunctorValues m_generalValuesRecord;
  KxNodeValueSet m_generalValues;
  // The last build wrote the coordinates.
  bool m_coordsWritten = false;

  // State of the last search, read by the build.
  Grid m_grid;
  double m_level = 0.0;
  // The nodes below the level are those from the transition on (else those before it).
  bool m_suffix = false;
  const KiCellFilterI* m_filter = nullptr;
  // Per node row (J + K (nj + 1)): the transition, and the first slot of its cut edges within
  // its block; per block of node rows, its first slot (one more: the total).
  std::vector<std::size_t> m_transitions;
  std::vector<std::size_t> m_edgeBase;
  std::vector<std::size_t> m_edgeBlockBase;
  // Per row of cells (j + k nj): its run of crossed cells [first, end), and the index of the
  // first among all crossed cells within its block; per block of rows, its first crossed cell
  // (one more: the total). Per crossed cell: with a filter, its answer; if accepted, its case.
  std::vector<std::size_t> m_runFirst;
  std::vector<std::size_t> m_runEnd;
  std::vector<std::size_t> m_cellBase;
  std::vector<std::size_t> m_cellBlockBase;
  KxLargeUninitVector<std::uint8_t> m_accepted;
  KxLargeUninitVector<std::uint8_t> m_cases;
  // Per block of rows of cells: first new node, polygon and vertex (one more: the totals).
  std::vector<std::size_t> m_blockNodes;
  std::vector<std::size_t> m_blockPolygons;
  std::vector<std::size_t> m_blockVertices;
  // Node of each cut edge slot.
  KxLargeUninitVector<std::size_t> m_edgeNodes;
};
