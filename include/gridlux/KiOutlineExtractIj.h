// Outline of structured surface meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Extracts the outline of a regular, rectilinear or curvilinear surface mesh as line cells over
/// copies of the grid nodes. Without a filter and dead cells it is the four sides of the grid,
/// each a polyline through the grid nodes (the polylines share no node); otherwise it is every
/// grid edge between an accepted live cell and a refused or dead one or the outside, each line
/// cell with two nodes of its own. A grid with no cell along an axis has an empty outline. A
/// geometry change alone re-reads the coordinates of the same nodes.
///
/// The result is owned by the extractor and stays valid until the next extraction or the
/// extractor's deletion. Meshes, filters and data sets are borrowed. One thread at a time.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ and getTimeStamp; the geometry's
///   getTimeStamp and coordinates (regular: getMin and getMax, a flat box; rectilinear: getX and
///   getY, and optionally getNormal ((0, 0, 1)) and getDistance (0); curvilinear: getCoord (i, j)).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j) (no dead cell); a cell filter (acceptCell (i, j), getTimeStamp); for extractScalarSet and
///   extractVec3Set, the data sets' get (i, j), getBinding, getName and getTimeStamp.
/// - Threads: `parallel` is honoured. With it, the walk of a filtered grid (or one with dead cells)
///   of 4096 cells or more runs in slabs on the module's threads, which call acceptCell, isDead
///   and the coordinates at once; the outline is the serial run's. The four sides of an unfiltered
///   grid, and every data-set mapping, are built on the calling thread. The tessellator is
///   ignored: the outline is untessellated.
/// - Result: a KiLineMeshUnstructured owned by the extractor. Data-set mappings are carried without
///   any callback. Throws std::length_error when the block's counts overflow size_t.
class GRIDLUX_API KiOutlineExtractIj : public virtual KiBaseExtractor {
 public:
  KiOutlineExtractIj() = default;
  KiOutlineExtractIj(const KiOutlineExtractIj&) = default;
  KiOutlineExtractIj& operator=(const KiOutlineExtractIj&) { return *this; }

  /// New extractors owned by the caller; the tessellator is ignored.
  static KiOutlineExtractIj* getNewInstance(const KiSurfaceMeshRegular& mesh, bool parallel = false,
                                            KiTessellator* tessellator = nullptr);
  static KiOutlineExtractIj* getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                            bool parallel = false,
                                            KiTessellator* tessellator = nullptr);
  static KiOutlineExtractIj* getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                            bool parallel = false,
                                            KiTessellator* tessellator = nullptr);

  /// The outline of the cells the filter accepts (null: every cell); dead cells never take part.
  /// Recomputed only as far as the inputs changed.
  virtual const KiLineMeshUnstructured& extractOutline(
      const KiCellFilterIj* cellFilter = nullptr) = 0;
  /// Carries a set onto the last outline: PER_NODE values at the nodes they copy, any other
  /// binding one value per line cell from the cell it was taken from. Refilled only when the
  /// outline or the set changed; no callback.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIj& dataSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIj& dataSet) = 0;
  /// The last outline (empty before the first), without recomputation.
  virtual const KiLineMeshUnstructured& getExtract() const = 0;
};
