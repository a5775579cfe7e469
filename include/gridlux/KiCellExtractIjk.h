// Public cell extractor of structured volume meshes (regular, rectilinear, curvilinear).
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Shows chosen cells of a volume mesh addressed by (i, j, k) as a surface: the six faces of
/// every chosen hexahedron, each cell optionally shrunk towards its centre, exactly as
/// KiCellExtractUnstructured does on the same cells given explicitly (cell (i, j, k) is cell
/// i + ni j + ni nj k there). Cells are chosen by an (i, j, k) cell filter or by a list of
/// (i, j, k); dead cells are never chosen. Change detection, callbacks, exceptions and the
/// lifetime of results are those of KiCellExtractUnstructured.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ, getNumCellsK and getTimeStamp; the
///   geometry's getTimeStamp and coordinates (regular: getMin and getMax, the box; rectilinear:
///   getX, getY and getZ; curvilinear: getCoord (i, j, k)).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell); a cell filter (acceptCell (i, j, k), getTimeStamp); for extractScalarSet
///   and extractVec3Set, the data sets' get (i, j, k), getBinding, getName and getTimeStamp.
/// - Threads: every call comes from the calling thread unless the extractor is made with
///   `parallel`, which is honoured: the chosen cells are then collected and their shrunk node
///   copies written on the module's task arena, and the application's const interfaces may be
///   called from several threads at once; the result is the serial one to the bit. An unshrunk
///   result, a change of factor alone and the data sets are computed on the calling thread. The
///   tessellator is ignored: the extraction is untessellated.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
class GRIDLUX_API KiCellExtractIjk : public virtual KiBaseExtractor {
 public:
  /// One cell of a list.
  struct CellIjk {
    std::size_t i, j, k;
  };

  KiCellExtractIjk() = default;
  KiCellExtractIjk(const KiCellExtractIjk&) {}
  KiCellExtractIjk& operator=(const KiCellExtractIjk&) { return *this; }
  ~KiCellExtractIjk() override = default;

  /// A new extractor, owned by the caller; the mesh is borrowed and must outlive it. The flag and
  /// the tessellator are ignored (the cells are linear).
  static KiCellExtractIjk* getNewInstance(const KiVolumeMeshRegular& mesh, bool parallel = false,
                                          KiTessellator* tessellator = nullptr);
  /// The rectilinear twin.
  static KiCellExtractIjk* getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                          bool parallel = false,
                                          KiTessellator* tessellator = nullptr);
  /// The curvilinear twin.
  static KiCellExtractIjk* getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                          bool parallel = false,
                                          KiTessellator* tessellator = nullptr);

  /// The cells that cellFilter accepts (every cell when null), shrunk by shrinkFactor.
  /// @throw std::invalid_argument for a NaN or infinite factor (nothing changes)
  /// @return the result mesh, owned by the extractor.
  virtual const KiSurfaceMeshUnstructured& extractCells(
      double shrinkFactor, const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// The cells of a list, shrunk by shrinkFactor. Order and repeats do not matter; cells outside
  /// the mesh, cells the filter refuses (asked once per entry inside the mesh) and dead cells are
  /// left out without error.
  virtual const KiSurfaceMeshUnstructured& extractCells(
      const std::vector<CellIjk>& cells, double shrinkFactor,
      const KiCellFilterIjk* cellFilter = nullptr) = 0;

  /// Carries a scalar set onto the last result: a PER_NODE set (node (i, j, k) of the grid of
  /// (ni + 1)(nj + 1)(nk + 1) nodes) to the result nodes, any other binding (one value per cell)
  /// to each result cell from the cell it comes from. The result set is owned by the result mesh.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) = 0;

  /// The last result without recomputation (an empty mesh before the first extraction).
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
