// Public cell extractor of structured surface meshes (regular, rectilinear, curvilinear).
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Shows chosen quadrangles of a surface mesh addressed by (i, j), each optionally shrunk towards
/// its centre, exactly as KiCellExtractUnstructured does on the same quadrangles given
/// explicitly (cell (i, j) is cell i + ni j there). Cells are chosen by an (i, j) cell filter or
/// by a list of (i, j); dead cells are never chosen. Change detection, callbacks, exceptions and
/// the lifetime of results are those of KiCellExtractUnstructured.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ and getTimeStamp; the geometry's
///   getTimeStamp and coordinates (regular: getMin and getMax, a flat box; rectilinear: getX and
///   getY, and optionally getNormal ((0, 0, 1)) and getDistance (0); curvilinear: getCoord (i, j)).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j) (no dead cell); a cell filter (acceptCell (i, j), getTimeStamp); for extractScalarSet and
///   extractVec3Set, the data sets' get (i, j), getBinding, getName and getTimeStamp.
/// - Threads: every call comes from the calling thread unless the extractor is made with
///   `parallel`, which is honoured: the chosen cells are then collected and their shrunk node
///   copies written on the module's task arena, and the application's const interfaces may be
///   called from several threads at once; the result is the serial one to the bit. An unshrunk
///   result, a change of factor alone and the data sets are computed on the calling thread. The
///   tessellator is ignored: the extraction is untessellated.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
class GRIDLUX_API KiCellExtractIj : public virtual KiBaseExtractor {
 public:
  /// One cell of a list.
  struct CellIj {
    std::size_t i, j;
  };

  KiCellExtractIj() = default;
  KiCellExtractIj(const KiCellExtractIj&) {}
  KiCellExtractIj& operator=(const KiCellExtractIj&) { return *this; }
  ~KiCellExtractIj() override = default;

  /// A new extractor, owned by the caller; the mesh is borrowed and must outlive it. The flag and
  /// the tessellator are ignored.
  static KiCellExtractIj* getNewInstance(const KiSurfaceMeshRegular& mesh, bool parallel = false,
                                         KiTessellator* tessellator = nullptr);
  /// The rectilinear twin.
  static KiCellExtractIj* getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                         bool parallel = false,
                                         KiTessellator* tessellator = nullptr);
  /// The curvilinear twin.
  static KiCellExtractIj* getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                         bool parallel = false,
                                         KiTessellator* tessellator = nullptr);

  /// The cells that cellFilter accepts (every cell when null), shrunk by shrinkFactor.
  /// @throw std::invalid_argument for a NaN or infinite factor (nothing changes)
  virtual const KiSurfaceMeshUnstructured& extractCells(
      double shrinkFactor, const KiCellFilterIj* cellFilter = nullptr) = 0;
  /// The cells of a list, shrunk by shrinkFactor; cells outside the mesh, cells the filter
  /// refuses and dead cells are left out without error.
  virtual const KiSurfaceMeshUnstructured& extractCells(
      const std::vector<CellIj>& cells, double shrinkFactor,
      const KiCellFilterIj* cellFilter = nullptr) = 0;

  /// Carries a scalar set onto the last result: a PER_NODE set (node (i, j) of the grid of
  /// (ni + 1)(nj + 1) nodes) to the result nodes, any other binding to each result cell.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIj& scalarSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIj& vec3Set) = 0;

  /// The last result without recomputation (an empty mesh before the first extraction).
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
