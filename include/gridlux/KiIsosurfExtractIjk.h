// Public isosurface extractor of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// The isosurface of a per-node (i, j, k) scalar field on a structured volume mesh.
///
/// The mesh is cut as the hexahedra it describes: cell (i, j, k) is the result cells' parent cell
/// i + j ni + k ni nj, node (i, j, k) the input node i + j (ni + 1) + k (ni + 1)(nj + 1). The
/// result, caching and callbacks are those of the unstructured isosurface of the same hexahedra.
/// The mesh may be resized or moved between calls.
///
/// Never tessellated: the factories accept a tessellator and ignore it; `parallel` is honoured.
/// One application thread at a time.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ, getNumCellsK and getTimeStamp; the
///   geometry's getTimeStamp and coordinates (regular: getMin and getMax, the box; rectilinear:
///   getX, getY and getZ; curvilinear: getCoord (i, j, k)); the scalar set's get (i, j, k),
///   getBinding, getMax and getTimeStamp.
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell); a cell filter (acceptCell (i, j, k), getTimeStamp); for extractScalarSet
///   and extractVec3Set, the data sets' get (i, j, k), getBinding, getName and getTimeStamp.
/// - Threads: with `parallel`, the topology's counts and isDead (i, j, k), the geometry's
///   coordinates, the cell filter's acceptCell (i, j, k) and the data sets' get (i, j, k) are
///   called from several threads at once; otherwise every call comes from the calling thread.
///   `parallel` is honoured, the result identical to the serial one; the tessellator is ignored:
///   the result is untessellated.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
class GRIDLUX_API KiIsosurfExtractIjk : public virtual KiBaseExtractor {
 public:
  KiIsosurfExtractIjk() = default;
  KiIsosurfExtractIjk(const KiIsosurfExtractIjk&) {}
  KiIsosurfExtractIjk& operator=(const KiIsosurfExtractIjk&) { return *this; }
  ~KiIsosurfExtractIjk() override = default;

  /// A new extractor on mesh (borrowed, must outlive it), owned by the caller.
  /// @param parallel run on the module's threads; the result is identical to the serial one.
  static KiIsosurfExtractIjk* getNewInstance(const KiVolumeMeshRegular& mesh, bool parallel,
                                             KiTessellator* tessellator = nullptr);
  /// @copydoc getNewInstance(const KiVolumeMeshRegular&, bool, KiTessellator*)
  static KiIsosurfExtractIjk* getNewInstance(const KiVolumeMeshCurvilinear& mesh, bool parallel,
                                             KiTessellator* tessellator = nullptr);
  /// @copydoc getNewInstance(const KiVolumeMeshRegular&, bool, KiTessellator*)
  static KiIsosurfExtractIjk* getNewInstance(const KiVolumeMeshRectilinear& mesh, bool parallel,
                                             KiTessellator* tessellator = nullptr);

  /// The isosurface of scalarSet at isovalue over the cells that cellFilter accepts (all when
  /// null) and that are not dead. A set not bound per node gives an empty surface.
  /// @return the result mesh, owned by the extractor.
  virtual const KiSurfaceMeshUnstructured& extractIsosurf(
      double isovalue, const KiScalardSetIjk& scalarSet,
      const KiCellFilterIjk* cellFilter = nullptr) = 0;

  /// Carries a set of either binding onto the last result: per-node values interpolated along
  /// the cut edges, per-cell values from each polygon's parent cell.
  /// @return the result set, owned by the result mesh.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) = 0;

  /// The last result without recomputation (an empty mesh before the first extraction).
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
